#!/usr/bin/env bash
# The 32-bit suite: Velmora's 32-bit programs as the two kinds of Windows run them. 32-bit programs run
# under the user-mode emulator here (scripts/install-deps.sh); where they cannot run at all, every case is
# skipped with the reason.
#
#   64-bit Windows (a 64-bit prefix with its 32-bit half), as Internet Explorer's 32-bit tabs load the
#   toolbar: Velmora-Setup.exe registering the 32-bit toolbar; the toolbar suite, every case, in a 32-bit
#   process with the 64-bit engine and stand-in; the story in the 32-bit demonstration browser with the
#   installed 64-bit engine and configuration manager.
#   32-bit Windows (a WINEARCH=win32 prefix): Velmora-Setup-x86.exe /S; the story with the 32-bit engine,
#   configuration manager and toolbar; the uninstaller keeping the settings; every case of the engine's
#   and the configuration manager's suites built for 32 bits.
#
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
timed() { echo "    ($1 took $((SECONDS - $2)) s)"; }

# The cases, in the order they run; the suites' own cases are counted by their GoogleTest summaries.
all_cases=(SetupRegistersThe32BitToolbarWithThe32BitRegsvr32 Regsvr32RegistersTheToolbarInThe32BitView
    Toolbar.EveryCase Story.The32BitDemonstrationBrowserWithThe64BitEngine
    Win32.SetupX86InstallsSilently Win32.StoryWithThe32BitProgramsInstalled Win32.UninstallKeepsTheSettings
    Win32.EngineSuite Win32.ConfigSuite)

skip_all() {
    local case
    for case in "${all_cases[@]}"; do skip "$case" "$1"; done
    summary x86
    exit 0
}

if reason="$(wine_x86_unavailable)"; then skip_all "$reason"; fi

setup="$build/installer/Velmora-Setup.exe"
setup32="$build32/installer/Velmora-Setup-x86.exe"
for required in "$setup" "$setup32" "$build32/installer/Velmora-Setup-x86.files" "$build/bin/Ospry.exe" \
    "$build/bin/OspryconStandin.exe" "$build32/bin/toolbar_winetests.exe" "$build32/bin/Osprybar.dll" \
    "$build32/bin/VelmoraStory.exe" "$build32/bin/engine_winetests.exe" "$build32/bin/config_winetests.exe"; do
    [[ -f "$required" ]] || { echo "x86: $required not built" >&2; exit 2; }
done
bar_clsid="$(sed -n 's/^!define VELMORA_BAR_CLSID "\(.*\)"$/\1/p' "$build/installer/VelmoraIds.nsh")"
[[ -n "$bar_clsid" ]] || { echo "x86: no toolbar CLSID in $build/installer/VelmoraIds.nsh" >&2; exit 2; }
# The library's identifier: the uuid just above "library" in the toolbar's IDL.
bar_libid="{$(grep -B4 '^library' "$root/src/toolbar/win32/Osprybar.idl" | sed -n 's/.*uuid(\([0-9A-Fa-f-]*\)).*/\1/p')}"
folder='C:\Program Files\Velmora'
folder_unix() { printf '%s/drive_c/Program Files/Velmora' "$WINEPREFIX"; }

# The story (tests/wine/demo) with the 32-bit demonstration browser in the installed prefix: the toolbar it
# loads starts the installed engine, which brings up the installed configuration manager; at the end nothing
# of ours runs and the engine's log holds the closed popups.
run_story() {
    local name="$1" killed
    wine_install browser "$build32/bin/VelmoraStory.exe"
    cp -r "$build32/bin/pages" "$WINEPREFIX/drive_c/browser/"
    wine_run 300 "$work/$name.txt" 'C:\browser\VelmoraStory.exe' || fail "the story went wrong (exit code $?), see $work/$name.txt"
    tr -d '\r' <"$work/$name.txt" | grep -E 'UNEXPECTED' | sed 's/^/    /'
    tr -d '\r' <"$work/$name.txt" | grep -qE 'toolbar loaded' || fail "the 32-bit browser did not load the toolbar"
    [[ -z "$(velmora_programs_running)" ]] || fail "still running after the last browser window: $(velmora_programs_running)"
    wine_settle 60 || fail "Wine's own programs still running after ours"
    killed=$(tr -d '\r' <"$(folder_unix)/ClosedWndLog.log" 2>/dev/null | grep -c .)
    ((killed >= 3)) || fail "the engine's log holds $killed lines"
    grep -qi '"Last_URL"=' "$WINEPREFIX/user.reg" || fail "the toolbar recorded no navigation"
}

classes32='Software\Classes\Wow6432Node'
bar32="$classes32\\CLSID\\$bar_clsid"
started_all=$SECONDS

# ==== 64-bit Windows with its 32-bit half ==================================================================

work="$build/wine/x86"
wine_prepare x86 "$build" "$work" || exit 2
trap 'wine_end 10' EXIT
[[ -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]] ||
    skip_all "the Wine prefix has no 32-bit half (booted before the 32-bit Wine was installed?)"
system="$WINEPREFIX/system.reg"

# ---- Velmora-Setup.exe: the 32-bit toolbar from the x86 folder, registered by the 32-bit regsvr32 ------

begin "${all_cases[0]}"
velmora_install_silently "$setup" "$work/install.txt" >/dev/null || fail "installer exit code $?"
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

# ---- The story: the 32-bit browser and toolbar, the installed 64-bit engine and configuration manager ----

begin "${all_cases[3]}"
started=$SECONDS
run_story story-64
timed "the story" "$started"
finish

# ---- The toolbar suite's layout: the 32-bit suite and toolbar, the 64-bit engine and stand-in ---------

begin "${all_cases[1]}"
files=("$build32/bin/toolbar_winetests.exe" "$build32/bin/Osprybar.dll" "$build/bin/Ospry.exe"
    "$build/bin/OspryconStandin.exe")
[[ -f "$build/bin/KTKBDHK.DLL" ]] && files+=("$build/bin/KTKBDHK.DLL")
wine_install velmora-tests "${files[@]}"
# Internet Explorer's answers about its process, 32-bit, for the suite's program alone (its Protected Mode
# test), as the toolbar suite has them.
if [[ -f "$build32/bin/standin-ieframe/ieframe.dll" ]]; then
    wine_install velmora-tests "$build32/bin/standin-ieframe/ieframe.dll"
    wine_cmd 30 reg add 'HKCU\Software\Wine\AppDefaults\toolbar_winetests.exe\DllOverrides' \
        /v ieframe /d native,builtin /f || fail "the stand-in ieframe.dll's override"
fi
for server in Ospry.exe OspryconStandin.exe; do
    wine_register x86 "$work/register-$server.txt" "C:\\velmora-tests\\$server" || fail "$server /RegServer"
done
wine_run 120 "$work/regsvr32.txt" 'C:\windows\syswow64\regsvr32.exe' /s 'C:\velmora-tests\Osprybar.dll' ||
    fail "32-bit regsvr32 exit code $?"
wine_settle 60 || fail "programs still running after the registration"
path="$(reg_text "$system" "$bar32\\InprocServer32" @)"
[[ "${path,,}" == 'c:\velmora-tests\osprybar.dll' ]] || fail "32-bit InprocServer32 is '$path'"
finish

# Every case of the toolbar suite in a 32-bit process: siting the band starts the 64-bit engine across
# processes.
echo "[ RUN      ] X86.${all_cases[2]}: the toolbar suite, 32-bit"
started=$SECONDS
wine_gtest x86 600 "$work/toolbar.txt" 'C:\velmora-tests\toolbar_winetests.exe' ||
    failures+=("X86.${all_cases[2]} (toolbar_winetests.exe exit code, see $work/toolbar.txt)")
timed "the toolbar suite" "$started"
wine_end 30

# ==== 32-bit Windows =======================================================================================

export VELMORA_WINEARCH=win32
work="$build32/wine/x86-win32"
started=$SECONDS
wine_prepare x86 "$build32" "$work" || exit 2
timed "the 32-bit prefix (a copy of its template; the template's boot the first time)" "$started"
system="$WINEPREFIX/system.reg"

begin "${all_cases[4]}"
velmora_install_silently "$setup32" "$work/install.txt" || fail "installer exit code $?, see $work/install.txt"
while IFS= read -r name; do
    [[ -z "$name" || -f "$(folder_unix)/${name//\\//}" ]] || fail "missing file $folder\\$name"
done < <(tr -d '\r' <"$build32/installer/Velmora-Setup-x86.files")
cmp -s "$build32/bin/Ospry.exe" "$(folder_unix)/Ospry.exe" || fail "Ospry.exe is not the 32-bit one built"
# One registry view: the servers, the toolbar and its entry where 32-bit Windows keeps them.
for progid in Ospry.PopupController Osprycon.ConfigControl Velmora.Bar; do
    clsid="$(reg_text "$system" "Software\\Classes\\$progid\\CLSID" @)" || { fail "no ProgID $progid"; continue; }
    key="Software\\Classes\\CLSID\\$clsid"
    path="$(reg_text "$system" "$key\\LocalServer32" @ || reg_text "$system" "$key\\InprocServer32" @)"
    [[ "${path,,}" == *'c:\program files\velmora\'* ]] || fail "$progid is served by '$path'"
done
reg_value "$system" 'Software\Microsoft\Internet Explorer\Toolbar' "$bar_clsid" >/dev/null ||
    fail "the toolbar is not listed for Internet Explorer"
! grep -qi 'Wow6432Node' "$system" || fail "a 32-bit Windows got a Wow6432Node key"
finish

begin "${all_cases[5]}"
started=$SECONDS
run_story story-32
timed "the story" "$started"
finish

begin "${all_cases[6]}"
velmora_uninstall_silently "$work/uninstall.txt" "$folder" || fail "uninstaller exit code $?"
[[ ! -e "$(folder_unix)" ]] || fail "the program folder is left: $(ls "$(folder_unix)" | tr '\n' ' ')"
! grep -qiE 'Ospry|Osprybar|Osprycon' "$system" || fail "the system registry still names Velmora's programs"
grep -qi '^\[Software\\\\Velmora\\\\Settings\]' "$WINEPREFIX/user.reg" || fail "the settings are gone"
finish
wine_end 30

# The engine's and the configuration manager's suites, built for 32 bits, each in a 32-bit Windows of its
# own (about a minute and a half and under a minute).
for suite in engine config; do
    case_name="${all_cases[7]}"
    [[ $suite == config ]] && case_name="${all_cases[8]}"
    echo "[ RUN      ] X86.$case_name: the $suite suite, 32-bit, in a 32-bit Windows"
    started=$SECONDS
    bash "$root/tests/wine/$suite/run.sh" "$build32" ||
        failures+=("X86.$case_name (see $build32/wine/$suite/output.txt)")
    timed "the $suite suite" "$started"
done

timed "the 32-bit suite" "$started_all"
summary x86
