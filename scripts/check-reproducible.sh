#!/usr/bin/env bash
# Checks that a commit builds to the same bytes wherever and whenever it is built: clones it into two new
# folders of different names, makes an unsigned release in each (scripts/release.sh), one after the other
# and with another time zone, and compares the SHA-256 of every shipped binary of both widths, both
# installers and the checksums; names every file that differs. Exits 0 when all are the same.
#
# Usage: scripts/check-reproducible.sh [--keep] [<commit>]
#   <commit>  what to build (default HEAD); a release builds its tag, so the clones tag it: with the tag it
#             has, or else with the project's version
#   --keep    keeps both clones (under a folder it prints) to look into a difference
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/signing.sh"

keep=no
commit=HEAD
for argument in "$@"; do
    case "$argument" in
        --keep) keep=yes ;;
        -*) echo "usage: scripts/check-reproducible.sh [--keep] [<commit>]" >&2; exit 2 ;;
        *) commit="$argument" ;;
    esac
done
commit="$(git -C "$root" rev-parse --verify "$commit^{commit}")" || exit 2

tag="$(git -C "$root" describe --exact-match --tags --match 'v[0-9]*' "$commit" 2>/dev/null)" ||
    tag="v$(git -C "$root" show "$commit:CMakeLists.txt" | sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p')"
version="${tag#v}"

work="$(mktemp -d "${TMPDIR:-/tmp}/velmora-reproducible.XXXXXX")" || exit 1
[[ $keep == yes ]] || trap 'rm -rf "$work"' EXIT
started=$SECONDS

# The two builds differ in folder (name and length), time and time zone; both are unsigned.
release_in() {
    local folder=$1 zone=$2 log="$work/$(basename "$1").log" begun=$SECONDS
    git clone -q "$root" "$folder" && git -C "$folder" checkout -q --detach "$commit" &&
        { git -C "$folder" rev-parse -q --verify "refs/tags/$tag" >/dev/null || git -C "$folder" tag "$tag"; } ||
        { echo "check-reproducible: cannot clone $commit into $folder" >&2; return 1; }
    echo "building $tag in $folder (TZ=$zone)"
    (cd "$folder" && env -u VELMORA_SIGN_PKCS12 TZ="$zone" scripts/release.sh --skip-reproducibility-check) \
        >"$log" 2>&1 || { tail -n 30 "$log"; echo "check-reproducible: the release in $folder failed ($log)" >&2; return 1; }
    echo "    took $((SECONDS - begun)) s"
}
first="$work/a"
second="$work/second-build-in-a-longer-folder"
release_in "$first" UTC || exit 1
release_in "$second" Pacific/Kiritimati || exit 1

# Every file to compare, relative to the checkout.
files_of() {
    local folder=$1 build
    (cd "$folder" && find "build/release/$version" -type f | sort)
    for build in build/windows-i686 build/windows; do
        velmora_shipped_binaries "$folder/$build" | sed "s|^$folder/||"
        find "$folder/$build" -name '*.tlb' -not -path '*/wine/*' | sed "s|^$folder/||" | sort
    done
}
mapfile -t files < <(files_of "$first")
different=()
for file in "${files[@]}"; do
    a="$(sha256sum <"$first/$file" | cut -d' ' -f1)"
    b="$(sha256sum <"$second/$file" 2>/dev/null | cut -d' ' -f1)"
    if [[ "$a" == "$b" ]]; then
        echo "same      $a  $file"
    else
        echo "DIFFERENT $file: $a / ${b:-missing}"
        different+=("$file")
    fi
done
# A file only the second build has is a difference too.
while read -r file; do
    printf '%s\n' "${files[@]}" | grep -qxF -- "$file" || { echo "DIFFERENT $file: only in the second build"; different+=("$file"); }
done < <(files_of "$second")

echo "compared ${#files[@]} files in $((SECONDS - started)) s"
[[ $keep == yes ]] && echo "the builds are kept in $work"
if [[ ${#different[@]} -ne 0 ]]; then
    echo "check-reproducible: ${#different[@]} files differ between the two builds: ${different[*]}" >&2
    exit 1
fi
echo "check-reproducible: the two builds of $commit are the same, byte for byte"
