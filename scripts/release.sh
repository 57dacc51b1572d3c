#!/usr/bin/env bash
# Makes the files a release publishes, from a clean checkout of its tag (vX.Y.Z or X.Y.Z):
#   build/release/<version>/Velmora-Setup-<version>.exe       64-bit Windows (with the 32-bit toolbar)
#   build/release/<version>/Velmora-Setup-x86-<version>.exe   32-bit Windows
#   build/release/<version>/SHA256SUMS                        the installers' SHA-256 sums (sha256sum -c)
#   build/release/<version>/RELEASE-NOTES.md                  that version's section of CHANGELOG.md
# It builds both widths from scratch (presets windows-i686 and windows, without the test programs) with the
# tag's version, signs every shipped binary, both installers and the uninstaller when a certificate is
# given (scripts/lib/signing.sh: VELMORA_SIGN_PKCS12 and its password from a file or the environment),
# runs the static checks of the binaries, checks that every binary carries the tag's version, and finally
# checks that two more builds of the commit, in other folders, give the same bytes
# (scripts/check-reproducible.sh). The folder appears only when everything has succeeded.
#
# Usage: scripts/release.sh [--skip-reproducibility-check] [--unsigned]
#   --unsigned                    ignores a certificate in the environment
#   --skip-reproducibility-check  leaves out the last step (scripts/check-reproducible.sh runs the release
#                                 builds it compares with this option)
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root" || exit 1
source scripts/lib/signing.sh

check_reproducible=yes
for argument in "$@"; do
    case "$argument" in
        --skip-reproducibility-check) check_reproducible=no ;;
        --unsigned) unset VELMORA_SIGN_PKCS12 ;;
        *) echo "usage: scripts/release.sh [--skip-reproducibility-check] [--unsigned]" >&2; exit 2 ;;
    esac
done

die() { echo "release: $*" >&2; exit 1; }
started=$SECONDS
step() { echo "=== $* (at $((SECONDS - started)) s)"; }

# ---- What is released: the tag, a clean tree, the notes ---------------------------------------------------

tag="$(git describe --exact-match --tags --match 'v[0-9]*' HEAD 2>/dev/null ||
    git describe --exact-match --tags --match '[0-9]*' HEAD 2>/dev/null)" ||
    die "HEAD is not a tagged commit: check out the tag of the release (vX.Y.Z)"
[[ "$tag" =~ ^v?([0-9]+\.[0-9]+\.[0-9]+)$ ]] || die "the tag $tag is not vX.Y.Z"
version="${BASH_REMATCH[1]}"
[[ -z "$(git status --porcelain)" ]] ||
    die "the checkout has changes or files git does not know (git status): release from a clean checkout"

# The version's section of the changelog: from its heading "## <version>" to the next "## ".
notes="$(awk -v version="$version" '
    /^## / { inside = ($2 == version || $2 == "v" version) }
    inside' CHANGELOG.md 2>/dev/null)"
[[ -n "$notes" ]] || die "CHANGELOG.md has no section \"## $version\" for the release's notes"

if velmora_signing_given; then
    velmora_signing_check >&2 || die "no release: the certificate cannot sign (see above)"
    signing=signed
else
    signing=unsigned
    echo "release: no certificate given (VELMORA_SIGN_PKCS12): an unsigned release"
fi

out="build/release/$version"
staging="build/release/.$version.partial"
rm -rf "$out" "$staging"
# Whatever fails leaves no release folder behind, signed in part or not.
trap 'rm -rf "$root/$staging"' EXIT

# Every file's time comes from the commit, not from the clock (compilers read it for __DATE__ and __TIME__).
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH

# ---- Both widths: build, sign the binaries, pack them ----------------------------------------------------

jobs="$(nproc 2>/dev/null || echo 2)"
release_width() {
    local preset=$1 build="build/$1" file
    step "build $preset ($version)"
    rm -rf "$build"
    cmake --preset "$preset" -DVELMORA_RELEASE_VERSION="$version" -DVELMORA_WINE_TESTS=OFF \
        >"build/release-$preset.log" 2>&1 &&
        cmake --build --preset "$preset" -j"$jobs" >>"build/release-$preset.log" 2>&1 ||
        { tail -n 40 "build/release-$preset.log"; die "building $preset failed (build/release-$preset.log)"; }
    if [[ $signing == signed ]]; then
        step "sign the binaries of $preset"
        mapfile -t files < <(velmora_shipped_binaries "$build")
        velmora_sign_in_place "${files[@]}" || die "signing the binaries of $preset failed"
    fi
    # The installer signs itself and its uninstaller when a certificate is given.
    step "installer of $preset"
    cmake --build --preset "$preset" --target installer >>"build/release-$preset.log" 2>&1 ||
        { tail -n 40 "build/release-$preset.log"; die "the installer of $preset failed (build/release-$preset.log)"; }
    grep -E ': (signed|unsigned)' "build/release-$preset.log" | tail -n 1
}
mkdir -p build
# The 32-bit build first: the 64-bit installer packs its toolbar.
release_width windows-i686
release_width windows

# ---- Checks ------------------------------------------------------------------------------------------------

step "static checks"
scripts/check-binaries.sh build/windows-i686 i386 >build/release-checks.log 2>&1 &&
    scripts/check-binaries.sh build/windows x86-64 >>build/release-checks.log 2>&1 ||
    { grep FAILED build/release-checks.log; die "the static checks failed (build/release-checks.log)"; }

# The version resource of each binary, as the resource compiler of its width reads it back.
version_of() {
    "$1" -i "$2" -O rc 2>/dev/null | sed -n 's/^ *VALUE "FileVersion", "\([^"]*\)".*/\1/p' | head -n 1
}
for build in build/windows-i686:i686-w64-mingw32-windres build/windows:x86_64-w64-mingw32-windres; do
    while read -r file; do
        found="$(version_of "${build#*:}" "$file")"
        [[ "$found" == "$version" ]] || die "$file carries version \"$found\", not $version"
    done < <(velmora_shipped_binaries "${build%%:*}")
done

if [[ $signing == signed ]]; then
    step "signatures"
    for file in $(velmora_shipped_binaries build/windows-i686) $(velmora_shipped_binaries build/windows) \
        build/windows-i686/installer/Velmora-Setup-x86.exe build/windows/installer/Velmora-Setup.exe; do
        velmora_is_signed "$file" || die "$file carries no signature"
    done
fi

# ---- The release folder ------------------------------------------------------------------------------------

mkdir -p "$staging"
cp build/windows/installer/Velmora-Setup.exe "$staging/Velmora-Setup-$version.exe" &&
    cp build/windows-i686/installer/Velmora-Setup-x86.exe "$staging/Velmora-Setup-x86-$version.exe" &&
    printf '%s\n' "$notes" >"$staging/RELEASE-NOTES.md" &&
    (cd "$staging" && sha256sum "Velmora-Setup-$version.exe" "Velmora-Setup-x86-$version.exe" >SHA256SUMS) ||
    die "cannot write the release folder"

if [[ $check_reproducible == yes ]]; then
    step "reproducibility: two more builds of this commit in other folders"
    scripts/check-reproducible.sh || die "two builds of this commit differ (see above)"
fi

mv "$staging" "$out" || die "cannot move the release into $out"
trap - EXIT
step "release $version ($signing) in $out"
(cd "$out" && ls -l && cat SHA256SUMS)
