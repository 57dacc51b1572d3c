#!/usr/bin/env bash
# A release signed with a throw-away certificate, checked file by file: makes a self-signed code-signing
# certificate for the run, signs the shipped binaries of both widths the way scripts/release.sh does,
# builds both installers signed (they sign their uninstaller), installs the 64-bit one under Wine and checks
# every signature against that certificate, the installed uninstaller's too; that the checks fail for
# another certificate, an unsigned file and a file changed after signing; and that a wrong password stops
# signing, and a release, with a clear message and nothing signed in part. The builds are given back as
# they were (unsigned binaries, unsigned installers rebuilt, which must be the same bytes as before).
# Prints GoogleTest-like lines and a summary that scripts/test-all.sh counts.
# Needs both Windows builds with their installers (build/windows-i686 beside build/windows).
# Usage: tests/release/run.sh <windows-build-dir>
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
build32="$(dirname "$build")/windows-i686"
setup64="$build/installer/Velmora-Setup.exe"
setup32="$build32/installer/Velmora-Setup-x86.exe"
for required in "$setup64" "$setup32"; do
    [[ -f "$required" ]] || { echo "release: $required not built (target installer of both presets)" >&2; exit 2; }
done

source "$root/scripts/lib/signing.sh"
source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/velmora-setup.sh"
source "$root/scripts/lib/cases.sh"
CASE_PREFIX="Release."
# Under wine/, where the other suites and the static checks look for no built files: the copies made here
# must not be taken for the build's own.
work="$build/wine/release-test"
rm -rf "$work" && mkdir -p "$work" || exit 1
unset VELMORA_SIGN_PKCS12 VELMORA_SIGN_PASSWORD VELMORA_SIGN_PASSWORD_FILE VELMORA_SIGN_TIMESTAMP_URL

# ---- Throw-away certificates: the signer's, and another that must not verify it ------------------------------

make_certificate() {
    # $1: folder, $2: common name. Writes cert.pem and, with a random password in password, signer.p12.
    mkdir -p "$1" && (
        umask 077
        cd "$1" &&
            openssl rand -base64 18 >password &&
            openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out cert.pem -days 2 -subj "/CN=$2" \
                -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" &&
            openssl pkcs12 -export -in cert.pem -inkey key.pem -out signer.p12 -passout file:password &&
            rm key.pem
    ) >"$1/make.log" 2>&1
}
make_certificate "$work/signer" "Velmora Release Test" && make_certificate "$work/other" "Someone Else" ||
    { echo "release: cannot make the throw-away certificates, see $work/*/make.log" >&2; exit 2; }
ca="$work/signer/cert.pem"
other_ca="$work/other/cert.pem"
sign_env=(VELMORA_SIGN_PKCS12="$work/signer/signer.p12" VELMORA_SIGN_PASSWORD_FILE="$work/signer/password")
printf 'not-the-password\n' >"$work/wrong-password"

verifies() { velmora_verify_signature "$1" "$2" >"$work/verify.log" 2>&1; }
expect_verifies() { verifies "$ca" "$1" || fail "$2 does not verify: $(grep -m1 -iE 'fail|error' "$work/verify.log")"; }
expect_refused() { ! verifies "$1" "$2" || fail "$3 verifies, but must not"; }

# ---- A wrong password: refused before anything is signed ------------------------------------------------------

begin "WrongPasswordSignsNothing"
# Both ways in: the signing script (the installer's), and the signing function itself, which osslsigncode
# refuses; either way the file stays as it was and nothing is left beside it.
mkdir -p "$work/wrong"
for way in script function; do
    cp "$build/bin/Ospry.exe" "$work/wrong/Ospry.exe"
    if [[ $way == script ]]; then
        env VELMORA_SIGN_PKCS12="$work/signer/signer.p12" VELMORA_SIGN_PASSWORD_FILE="$work/wrong-password" \
            "$root/scripts/sign-file.sh" "$work/wrong/Ospry.exe" >"$work/wrong.log" 2>&1
    else
        (export VELMORA_SIGN_PKCS12="$work/signer/signer.p12" VELMORA_SIGN_PASSWORD_FILE="$work/wrong-password"
            velmora_sign_in_place "$work/wrong/Ospry.exe") >"$work/wrong.log" 2>&1
    fi
    status=$?
    [[ $status -ne 0 ]] || fail "$way: signing with a wrong password succeeded"
    message='wrong password for the PKCS#12 file'
    [[ $way == function ]] && message="could not sign $work/wrong/Ospry.exe"
    grep -qF "$message" "$work/wrong.log" || fail "$way: no clear message: $(head -n 2 "$work/wrong.log")"
    cmp -s "$build/bin/Ospry.exe" "$work/wrong/Ospry.exe" || fail "$way: the file was changed"
    [[ "$(ls "$work/wrong")" == Ospry.exe ]] || fail "$way: left beside it: $(ls "$work/wrong" | tr '\n' ' ')"
    grep -qF "$(cat "$work/signer/password")" "$work/wrong.log" && fail "$way: the output shows the password"
done
finish

begin "WrongPasswordStopsTheRelease"
# The release command in a clean tagged clone of this commit: it stops before building, with the reason.
version="$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
clone="$work/clone"
if git clone -q "$root" "$clone" 2>"$work/clone.log" && git -C "$clone" tag -f "v$version" 2>>"$work/clone.log"; then
    (cd "$clone" && env VELMORA_SIGN_PKCS12="$work/signer/signer.p12" \
        VELMORA_SIGN_PASSWORD_FILE="$work/wrong-password" scripts/release.sh) >"$work/release.log" 2>&1
    status=$?
    [[ $status -ne 0 ]] || fail "the release succeeded with a wrong password"
    grep -qi 'wrong password' "$work/release.log" || fail "no clear message: $(tail -n 2 "$work/release.log")"
    [[ ! -e "$clone/build" ]] || fail "the release left $(cd "$clone" && find build -maxdepth 2 | head -n 3 | tr '\n' ' ')"
else
    fail "cannot make a tagged clone: $(cat "$work/clone.log")"
fi
finish

# ---- A signed release of both builds ------------------------------------------------------------------------

# The builds' own files, kept to give them back afterwards. They come back with new file times (newer than
# what they are made from, so nothing rebuilds): the installers rebuilt from them must not change.
mapfile -t shipped < <(velmora_shipped_binaries "$build32"; velmora_shipped_binaries "$build")
mkdir -p "$work/unsigned"
for file in "${shipped[@]}" "$setup32" "$setup64"; do
    mkdir -p "$work/unsigned$(dirname "$file")" && cp -p "$file" "$work/unsigned$file" || exit 1
done
installer_of() { cmake --build "$1" --target installer >"$work/installer-$(basename "$1").log" 2>&1; }
give_back() {
    local file
    for file in "${shipped[@]}"; do cp "$work/unsigned$file" "$file"; done
    installer_of "$build32" && installer_of "$build"
}
trap '[[ -n "${WINEPREFIX:-}" ]] && wine_end 30; give_back' EXIT

begin "SignedReleaseVerifiesFileByFile"
# Five binaries of each width: Ospry.exe, KTKBDHK.DLL, Osprybar.dll, Osprycon.exe, VelmoraConfigLoader.exe.
[[ ${#shipped[@]} -eq 10 ]] || fail "found ${#shipped[@]} of the 10 shipped binaries: ${shipped[*]}"
if (export "${sign_env[@]}" && velmora_sign_in_place "${shipped[@]}") >"$work/sign.log" 2>&1 &&
    env "${sign_env[@]}" cmake --build "$build32" --target installer >"$work/installer-signed.log" 2>&1 &&
    env "${sign_env[@]}" cmake --build "$build" --target installer >>"$work/installer-signed.log" 2>&1; then
    grep -q 'Velmora-Setup.exe: signed' "$work/installer-signed.log" || fail "the installer build does not say it signs"
    for file in "${shipped[@]}" "$setup32" "$setup64"; do
        expect_verifies "$file" "${file#"$(dirname "$build")/"}"
        velmora_is_signed "$file" || fail "${file#"$(dirname "$build")/"} counts as unsigned"
        expect_refused "$other_ca" "$file" "${file#"$(dirname "$build")/"} against another certificate"
    done
    # What the installer packs is what was signed.
    mkdir -p "$work/unpacked"
    if 7zz x -y -o"$work/unpacked" "$setup64" >/dev/null; then
        # NSIS's own plug-ins are not ours; 7-Zip lists the uninstaller that the installer writes, which is
        # checked installed, below.
        checked=0
        while read -r packed; do
            expect_verifies "$packed" "packed ${packed#"$work/unpacked/"}"
            checked=$((checked + 1))
        done < <(find "$work/unpacked" -type f \( -iname '*.exe' -o -iname '*.dll' \) -not -path '*PLUGINSDIR*' \
            -not -name Uninstall.exe)
        listed=$(tr -d '\r' <"$build/installer/Velmora-Setup.files" | grep -ciE '\.(exe|dll)$')
        [[ $checked -eq $listed && $checked -gt 0 ]] || fail "checked $checked packed binaries of the $listed listed"
    else
        fail "7-Zip cannot unpack $setup64"
    fi
else
    fail "signing failed: $(tail -n 5 "$work/sign.log" "$work/installer-signed.log" 2>/dev/null)"
fi
finish

begin "InstalledUninstallerIsSigned"
# The uninstaller exists only once the installer has written it: installed under Wine, it is taken from there.
if wine_prepare release "$build" "$work"; then
    velmora_install_silently "$setup64" "$work/install.log" >"$work/install-time.log" ||
        fail "the signed installer failed: $(cat "$work/install-time.log")"
    uninstaller="$WINEPREFIX/drive_c/Program Files/Velmora/Uninstall.exe"
    if [[ -f "$uninstaller" ]]; then
        expect_verifies "$uninstaller" "the installed Uninstall.exe"
        expect_refused "$other_ca" "$uninstaller" "the installed Uninstall.exe against another certificate"
        expect_verifies "$WINEPREFIX/drive_c/Program Files/Velmora/Ospry.exe" "the installed Ospry.exe"
    else
        fail "no Uninstall.exe in the installation"
    fi
    wine_end 30
else
    fail "no Wine prefix"
fi
finish

begin "ChangedOrUnsignedFileFails"
# One byte changed in a signed file, in its code and in its data; and the unsigned file itself.
signed="$build/bin/Osprybar.dll"
size=$(stat -c %s "$signed")
for offset in $((size / 4)) $((size / 2)); do
    cp "$signed" "$work/changed.dll"
    byte=$(od -An -tu1 -j "$offset" -N1 "$work/changed.dll" | tr -d ' ')
    printf "\\x$(printf '%02x' $(((byte + 1) % 256)))" | dd of="$work/changed.dll" bs=1 seek="$offset" conv=notrunc 2>/dev/null
    cmp -s "$signed" "$work/changed.dll" && fail "the byte at $offset was not changed"
    expect_refused "$ca" "$work/changed.dll" "Osprybar.dll with its byte at $offset changed"
done
expect_refused "$ca" "$work/unsigned$build/bin/Osprybar.dll" "the unsigned Osprybar.dll"
velmora_is_signed "$work/unsigned$build/bin/Osprybar.dll" && fail "the unsigned Osprybar.dll counts as signed"
finish

# ---- The builds given back --------------------------------------------------------------------------------

begin "UnsignedInstallersRebuiltAreTheSame"
# Built again later, unsigned, from the same bytes with other file times: the same installers (no build
# time or file time inside).
trap - EXIT
give_back || fail "rebuilding the unsigned installers failed: $(tail -n 5 "$work"/installer-windows*.log)"
for setup in "$setup32" "$setup64"; do
    cmp -s "$work/unsigned$setup" "$setup" || fail "$(basename "$setup") differs from the one built before"
    verifies "$ca" "$setup" && fail "$(basename "$setup") is still signed"
done
finish

# The copies of the binaries go; the logs stay.
rm -rf "$work/unsigned" "$work/unpacked" "$work/clone" "$work/wrong" "$work/changed.dll"

echo "[  PASSED  ] $passed tests."
if [[ ${#failures[@]} -ne 0 ]]; then
    echo "[  FAILED  ] ${#failures[@]} tests, listed below:"
    printf '[  FAILED  ] %s\n' "${failures[@]}"
    exit 1
fi
