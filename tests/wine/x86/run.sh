#!/usr/bin/env bash
# The 32-bit suite: the 32-bit toolbar as Internet Explorer's 32-bit tabs load it on 64-bit Windows, with
# the 64-bit engine and configuration manager, in a 64-bit prefix with its 32-bit half. 32-bit programs run
# under the user-mode emulator here (scripts/install-deps.sh), which runs one-threaded 32-bit programs
# reliably and threaded ones not (tests/wine/x86/emulation-probe.sh): the cases that need threads in a
# 32-bit process are reported as skipped with the reason, never as passed. VELMORA_X86_THREADED=1 runs them
# anyway. Where 32-bit programs cannot run at all, every case is skipped with the reason.
# Prints GoogleTest-like lines and summaries that scripts/test-all.sh counts.
# Usage: tests/wine/x86/run.sh <windows-build-dir> [windows-i686-build-dir]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir> [windows-i686-build-dir]}" && pwd)"
build32="$(cd "${2:-$build/../windows-i686}" 2>/dev/null && pwd)" || build32="${2:-$build/../windows-i686}"

source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/velmora-setup.sh"
source "$root/tests/wine/installer/RegFiles.sh"

# ---- GoogleTest-like reporting -------------------------------------------------------------------------

CASE_PREFIX=X86.
source "$root/scripts/lib/cases.sh"
skips=()
skip() {
    echo "[  SKIPPED ] X86.$1: $2"
    skips+=("X86.$1: $2")
}
summary() {
    echo "[==========] x86: $((passed + ${#failures[@]} + ${#skips[@]})) cases"
    echo "[  PASSED  ] $passed tests."
    if [[ ${#skips[@]} -ne 0 ]]; then
        echo "[  SKIPPED ] ${#skips[@]} tests, listed below:"
        printf '[  SKIPPED ] %s\n' "${skips[@]}"
    fi
    if [[ ${#failures[@]} -ne 0 ]]; then
        echo "[  FAILED  ] ${#failures[@]} tests, listed below:"
        printf '[  FAILED  ] %s\n' "${failures[@]}"
        return 1
    fi
}

# The cases, in the order they run. Of the toolbar suite, the cases that keep to one thread in the 32-bit
# process run for real. The others need threads there: siting the band starts the 64-bit engine, and Wine's
# COM makes every call across processes from a worker thread while the apartment's thread pumps; the
# message-box watchers and the browser's own threads besides.
own_cases=(SetupRegistersThe32BitToolbarWithThe32BitRegsvr32 Regsvr32RegistersTheToolbarInThe32BitView)
single_threaded=(BandTest.AnswersBeforeAnySite BandTest.BandInfoWritesEveryMaskedFieldAndLeavesTheBackground
    RegistrationTest.RegistersTheBandAsAnApartmentInprocServerWithItsTypeLibrary
    RegistrationTest.UnregisteringRemovesWhatNamesThisLibraryOnly
    ClassTableTest.OnlyBarIsCreatableAndTheLibraryUnloadsAfterTheLastRelease)
threaded_reason="needs threads in the 32-bit process, which the emulator does not run reliably (crashes, Wine \
assertions, hangs: tests/wine/x86/emulation-probe.sh)"
threaded_cases=()
for case in $(sed -n 's/^TEST\(_F\)\?(\([A-Za-z0-9_]*\), \([A-Za-z0-9_]*\)).*/\2.\3/p' \
    "$root"/tests/wine/toolbar/*Tests.cpp); do
    [[ " ${single_threaded[*]} " == *" $case "* ]] || threaded_cases+=("Toolbar.$case")
done
threaded_cases+=(Story.The32BitDemonstrationBrowserWithThe64BitEngine)

skip_all() {
    local case
    for case in "${own_cases[@]}" Toolbar.SingleThreadedCases "${threaded_cases[@]}" Win32Prefix.SetupX86; do
        skip "$case" "$1"
    done
    summary
    exit 0
}

if reason="$(wine_x86_unavailable)"; then skip_all "$reason"; fi

setup="$build/installer/Velmora-Setup.exe"
for required in "$setup" "$build/bin/Ospry.exe" "$build/bin/OspryconStandin.exe" \
    "$build32/bin/toolbar_winetests.exe" "$build32/bin/Osprybar.dll"; do
    [[ -f "$required" ]] || { echo "x86: $required not built" >&2; exit 2; }
done
bar_clsid="$(sed -n 's/^!define VELMORA_BAR_CLSID "\(.*\)"$/\1/p' "$build/installer/VelmoraIds.nsh")"
[[ -n "$bar_clsid" ]] || { echo "x86: no toolbar CLSID in $build/installer/VelmoraIds.nsh" >&2; exit 2; }
# The library's identifier: the uuid just above "library" in the toolbar's IDL.
bar_libid="{$(grep -B4 '^library' "$root/src/toolbar/win32/Osprybar.idl" | sed -n 's/.*uuid(\([0-9A-Fa-f-]*\)).*/\1/p')}"

work="$build/wine/x86"
wine_prepare x86 "$build" "$work" || exit 2
trap 'wine_end 10' EXIT
[[ -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]] ||
    skip_all "the Wine prefix has no 32-bit half (booted before the 32-bit Wine was installed?)"

classes32='Software\Classes\Wow6432Node'
bar32="$classes32\\CLSID\\$bar_clsid"

# ---- Velmora-Setup.exe: the 32-bit toolbar from the x86 folder, registered by the 32-bit regsvr32 ------

begin "${own_cases[0]}"
velmora_install_silently "$setup" "$work/install.txt" >/dev/null || fail "installer exit code $?"
system="$WINEPREFIX/system.reg"
path="$(reg_text "$system" "$bar32\\InprocServer32" @)"
[[ "${path,,}" == 'c:\program files\velmora\x86\osprybar.dll' ]] || fail "32-bit InprocServer32 is '$path'"
[[ "$(reg_text "$system" "$bar32\\InprocServer32" ThreadingModel)" == Apartment ]] || fail "ThreadingModel"
# The type library's 32-bit path is written by the 32-bit registration only (Wine keeps it in the shared
# view, in its \\?\ form).
path="$(reg_text "$system" "Software\\Classes\\Typelib\\$bar_libid\\1.0\\0\\win32" @)"
path="${path#'\\?\'}"
[[ "${path,,}" == 'c:\program files\velmora\x86\osprybar.dll' ]] || fail "type library win32 path is '$path'"
reg_value "$system" 'Software\Wow6432Node\Microsoft\Internet Explorer\Toolbar' "$bar_clsid" >/dev/null ||
    fail "not listed for the 32-bit Internet Explorer"
finish

# ---- The toolbar suite's layout: the 32-bit suite and toolbar, the 64-bit engine and stand-in ---------

begin "${own_cases[1]}"
files=("$build32/bin/toolbar_winetests.exe" "$build32/bin/Osprybar.dll" "$build/bin/Ospry.exe"
    "$build/bin/OspryconStandin.exe")
[[ -f "$build/bin/KTKBDHK.DLL" ]] && files+=("$build/bin/KTKBDHK.DLL")
wine_install velmora-tests "${files[@]}"
for server in Ospry.exe OspryconStandin.exe; do
    wine_register x86 "$work/register-$server.txt" "C:\\velmora-tests\\$server" || fail "$server /RegServer"
done
wine_run 120 "$work/regsvr32.txt" 'C:\windows\syswow64\regsvr32.exe' /s 'C:\velmora-tests\Osprybar.dll' ||
    fail "32-bit regsvr32 exit code $?"
wine_settle 60 || fail "programs still running after the registration"
path="$(reg_text "$system" "$bar32\\InprocServer32" @)"
[[ "${path,,}" == 'c:\velmora-tests\osprybar.dll' ]] || fail "32-bit InprocServer32 is '$path'"
finish

# A case renamed in the toolbar suite would leave the filter matching nothing, which GoogleTest passes.
for case in "${single_threaded[@]}"; do
    grep -q "(${case%%.*}, ${case#*.})" "$root"/tests/wine/toolbar/*Tests.cpp ||
        failures+=("X86.Toolbar: $case is no longer in the toolbar suite")
done
filter="$(IFS=:; echo "${single_threaded[*]}")"
if [[ "${VELMORA_X86_THREADED:-0}" == 1 ]]; then
    filter='*'
else
    for case in "${threaded_cases[@]}"; do skip "$case" "$threaded_reason"; done
fi
echo "[ RUN      ] X86.Toolbar: the toolbar suite, 32-bit, --gtest_filter=$filter"
wine_gtest x86 300 "$work/toolbar.txt" 'C:\velmora-tests\toolbar_winetests.exe' --gtest_filter="$filter" ||
    failures+=("X86.Toolbar (toolbar_winetests.exe exit code, see $work/toolbar.txt)")

skip Win32Prefix.SetupX86 "a 32-bit prefix (WINEARCH=win32) runs Wine's own threaded 32-bit programs (wineboot, \
services, explorer) under the emulator and does not boot reliably"
summary
