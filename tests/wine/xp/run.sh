#!/usr/bin/env bash
# Windows XP: Velmora's XP paths, run in Wine prefixes that report Windows XP. Wine has every function newer
# than XP, so each run forces the XP paths: VELMORA_AS_WINDOWS_XP=1 in the environment of every program
# makes the run-time lookups answer "absent" (src/shared/win32/SystemFunctions.h): no GetTickCount64, no
# integrity labels, no Internet Explorer functions; and the browsers run without ieframe.dll (disabled for
# them), as Internet Explorer 6 is.
#
# Quick (the default, and what scripts/test-all.sh runs), 64-bit, in a prefix reporting XP x64 ("winxp64"):
#   - Velmora-Setup.exe refuses Windows 2000 with its message's exit code, installing nothing;
#   - Velmora-Setup.exe installs silently on XP x64 (exit code 0 includes the Users' right to write the
#     log, granted without icacls);
#   - the story in the demonstration browser with the installed programs, and the engine and the
#     configuration manager it starts ran with the XP paths;
#   - the uninstaller ending a running configuration manager without taskkill (XP Home has none);
#   - the lookups' own cases (foundation suite) and the servers' security without a label (plumbing suite).
# Full (--full): the quick set, then with the XP paths forced the engine's, the toolbar's and the
# configuration manager's suites at 64 bits ("winxp64"), and in a 32-bit Windows reporting XP ("winxp"):
# Velmora-Setup-x86.exe refusing Windows 2000, installing, the story, the uninstaller, and the engine's, the
# toolbar's and the configuration manager's suites built for 32 bits. The suites reuse their own work
# folders (build/wine/<suite>). --x86 runs the 32-bit part of --full alone.
#
# Prints GoogleTest-like lines and a summary that scripts/test-all.sh counts.
# Usage: tests/wine/xp/run.sh <windows-build-dir> [windows-i686-build-dir] [--full | --x86]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
x64_quick=1 x64_suites=0 x86=0
arguments=()
for argument in "$@"; do
    case "$argument" in
        --full) x64_suites=1 x86=1 ;;
        --x86) x64_quick=0 x86=1 ;;
        *) arguments+=("$argument") ;;
    esac
done
build="$(cd "${arguments[0]:?usage: run.sh <windows-build-dir> [windows-i686-build-dir] [--full]}" && pwd)"
build32="$(cd "${arguments[1]:-$build/../windows-i686}" 2>/dev/null && pwd)" || build32="${arguments[1]:-}"

source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/velmora-setup.sh"

CASE_PREFIX=WindowsXp.
source "$root/scripts/lib/cases.sh"
timed() { echo "    ($1 took $((SECONDS - $2)) s)"; }

# Every program of every run takes the XP paths.
export VELMORA_AS_WINDOWS_XP=1
folder='C:\Program Files\Velmora'
folder_unix() { printf '%s/drive_c/Program Files/Velmora' "$WINEPREFIX"; }

# While <pid> runs, writes one line per server process seen: "with" when its environment holds the switch
# (Wine hands a program's Windows environment to its Linux process), "without" otherwise; and "ieframe"
# whenever the browser has ieframe.dll mapped.
watch_servers() {
    local pid=$1 out=$2 server browser seen=" "
    : >"$out"
    while kill -0 "$pid" 2>/dev/null; do
        for server in $(velmora_programs_running); do
            [[ "$seen" == *" $server "* ]] && continue
            seen+="$server "
            if tr '\0' '\n' <"/proc/$server/environ" 2>/dev/null | grep -qx 'VELMORA_AS_WINDOWS_XP=1'; then
                echo "with $server" >>"$out"
            else
                echo "without $server" >>"$out"
            fi
        done
        browser=$(wine_unix_pid VelmoraStory.exe) && grep -qi 'ieframe\.dll' "/proc/$browser/maps" 2>/dev/null &&
            echo "ieframe $browser" >>"$out"
        sleep 0.3
    done
}

# The installer of one width in a prefix reporting Windows 2000: its message's exit code, nothing written.
refuses_windows_2000() {
    local label=$1 setup=$2 build_dir=$3 status
    VELMORA_WINE_VERSION=win2k wine_prepare xp "$build_dir" "$build_dir/wine/xp-win2k" || { fail "no prefix"; return; }
    velmora_install_silently "$setup" "$build_dir/wine/xp-win2k/install.txt" >/dev/null
    status=$?
    # Linux sees the low 8 bits of a Windows program's exit code: 1150 (ERROR_OLD_WIN_VERSION) is 126.
    [[ $status -eq $((1150 % 256)) ]] ||
        fail "$label exit code $status on Windows 2000, not 1150 (ERROR_OLD_WIN_VERSION) seen as $((1150 % 256))"
    [[ ! -e "$(folder_unix)" ]] || fail "$label installed files on Windows 2000"
    ! grep -qi 'Velmora' "$WINEPREFIX/system.reg" || fail "$label wrote to the registry on Windows 2000"
    wine_end 30
}

# Installs with <setup>, runs the story with <story> (the demonstration browser without ieframe.dll), checks
# that the servers ran with the XP paths, uninstalls.
install_story_uninstall() {
    local setup=$1 story=$2 pages=$3 name=$4 status killed started
    begin "$name.SetupInstallsSilently"
    velmora_install_silently "$setup" "$work/install.txt" || fail "installer exit code $?, see $work/install.txt"
    # Exit code 0 also says that the users' right to write the log was granted (Wine keeps no file ACLs to
    # read back).
    [[ -f "$(folder_unix)/Ospry.exe" && -f "$(folder_unix)/Osprybar.dll" ]] || fail "the programs are not installed"
    [[ -f "$(folder_unix)/ClosedWndLog.log" ]] || fail "no log file made"
    finish

    begin "$name.StoryWithTheXpPaths"
    started=$SECONDS
    wine_install browser "$story"
    cp -r "$pages" "$WINEPREFIX/drive_c/browser/"
    # No ieframe.dll in the browser's process, as Internet Explorer 6 has none.
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\AppDefaults\VelmoraStory.exe\DllOverrides]' \
        '"ieframe"=""' '' >"$work/no-ieframe.reg"
    wine_cmd 60 regedit /S "$(winepath_of "$work/no-ieframe.reg")" || fail "ieframe.dll could not be disabled for the browser"
    wine_run 300 "$work/story.txt" 'C:\browser\VelmoraStory.exe' &
    local story_pid=$!
    watch_servers "$story_pid" "$work/servers.txt"
    wait "$story_pid"
    status=$?
    [[ $status -eq 0 ]] || fail "the story went wrong (exit code $status), see $work/story.txt"
    tr -d '\r' <"$work/story.txt" | grep -E 'UNEXPECTED' | sed 's/^/    /'
    tr -d '\r' <"$work/story.txt" | grep -qE 'toolbar loaded' || fail "the browser did not load the toolbar"
    grep -q '^with ' "$work/servers.txt" || fail "no server of ours was seen running"
    ! grep -q '^without ' "$work/servers.txt" || fail "servers ran without the XP paths: $(grep '^without' "$work/servers.txt")"
    ! grep -q '^ieframe ' "$work/servers.txt" || fail "the browser loaded ieframe.dll"
    [[ -z "$(velmora_programs_running)" ]] || fail "still running after the last browser window: $(velmora_programs_running)"
    wine_settle 60 || fail "Wine's own programs still running after ours"
    killed=$(tr -d '\r' <"$(folder_unix)/ClosedWndLog.log" 2>/dev/null | grep -c .)
    ((killed >= 3)) || fail "the engine's log holds $killed lines"
    grep -qi '"Last_URL"=' "$WINEPREFIX/user.reg" || fail "the toolbar recorded no navigation"
    timed "the story" "$started"
    finish

    # The uninstaller ends a running configuration manager without taskkill (XP Home has none; the switch
    # makes the uninstaller take the same path).
    begin "$name.UninstallEndsTheRunningConfigManagerAndKeepsTheSettings"
    wine_run 120 "$work/osprycon.txt" "$folder\Osprycon.exe" &
    for _ in $(seq 60); do [[ -n "$(velmora_programs_running)" ]] && break; sleep 0.5; done
    [[ -n "$(velmora_programs_running)" ]] || fail "the configuration manager did not start"
    velmora_uninstall_silently "$work/uninstall.txt" "$folder" >/dev/null || fail "uninstaller exit code $?"
    [[ -z "$(velmora_programs_running)" ]] || fail "still running after the uninstallation: $(velmora_programs_running)"
    [[ ! -e "$(folder_unix)" ]] || fail "the program folder is left: $(ls "$(folder_unix)" | tr '\n' ' ')"
    ! grep -qiE 'Ospry|Osprybar|Osprycon' "$WINEPREFIX/system.reg" || fail "the registry still names Velmora's programs"
    grep -qi '^\[Software\\\\Velmora\\\\Settings\]' "$WINEPREFIX/user.reg" || fail "the settings are gone"
    finish
    wine_end 30
}

# One of the Wine suites with the XP paths forced, in a prefix reporting <version>.
run_suite() {
    local label=$1 version=$2 suite=$3 build_dir=$4 started=$SECONDS
    shift 4
    echo "[ RUN      ] WindowsXp.$label: the $suite suite"
    VELMORA_WINE_VERSION=$version bash "$root/tests/wine/$suite/run.sh" "$build_dir" "$@" ||
        failures+=("WindowsXp.$label (see $build_dir/wine/$suite/output.txt)")
    timed "the $suite suite" "$started"
}

started_all=$SECONDS
trap '[[ -z "${WINEPREFIX:-}" ]] || wine_end 10' EXIT

# ==== XP Professional x64 Edition ==========================================================================

if [[ $x64_quick -eq 1 ]]; then
    for required in "$build/installer/Velmora-Setup.exe" "$build/bin/VelmoraStory.exe" \
        "$build/bin/plumbing_winetests.exe"; do
        [[ -f "$required" ]] || { echo "xp: $required not built" >&2; exit 2; }
    done

    begin X64.SetupRefusesWindows2000
    refuses_windows_2000 Velmora-Setup.exe "$build/installer/Velmora-Setup.exe" "$build"
    finish

    work="$build/wine/xp-x64"
    export VELMORA_WINE_VERSION=winxp64
    wine_prepare xp "$build" "$work" || exit 2
    install_story_uninstall "$build/installer/Velmora-Setup.exe" "$build/bin/VelmoraStory.exe" "$build/bin/pages" X64
    unset VELMORA_WINE_VERSION

    run_suite X64.LookupsSuite winxp64 foundation "$build" --gtest_filter='SystemFunctions*:RegistryFunctions*'
    run_suite X64.ServerSecurity winxp64 plumbing "$build" --gtest_filter='ServerSecurity*'
fi

if [[ $x64_suites -eq 1 ]]; then
    run_suite X64.EngineSuite winxp64 engine "$build"
    # The Protected Mode case needs Internet Explorer 7's functions, which IE 6 (and this run) lacks.
    run_suite X64.ToolbarSuite winxp64 toolbar "$build" --gtest_filter='-*ProtectedMode*'
    run_suite X64.ConfigSuite winxp64 config "$build"
fi

# ==== Windows XP SP3, 32-bit ===============================================================================

if [[ $x86 -eq 1 ]]; then
    if reason="$(wine_x86_unavailable)"; then
        for case in X86.SetupRefusesWindows2000 X86.SetupInstallsSilently X86.StoryWithTheXpPaths \
            X86.UninstallEndsTheRunningConfigManagerAndKeepsTheSettings X86.EngineSuite X86.ToolbarSuite \
            X86.ConfigSuite; do
            skip "$case" "$reason"
        done
    elif [[ ! -f "$build32/installer/Velmora-Setup-x86.exe" || ! -f "$build32/bin/VelmoraStory.exe" ]]; then
        echo "xp: the windows-i686 build with its installer is needed for --full ($build32)" >&2
        exit 2
    else
        export VELMORA_WINEARCH=win32
        begin X86.SetupRefusesWindows2000
        refuses_windows_2000 Velmora-Setup-x86.exe "$build32/installer/Velmora-Setup-x86.exe" "$build32"
        finish

        work="$build32/wine/xp-x86"
        export VELMORA_WINE_VERSION=winxp
        wine_prepare xp "$build32" "$work" || exit 2
        install_story_uninstall "$build32/installer/Velmora-Setup-x86.exe" "$build32/bin/VelmoraStory.exe" \
            "$build32/bin/pages" X86
        unset VELMORA_WINE_VERSION

        run_suite X86.EngineSuite winxp engine "$build32"
        run_suite X86.ToolbarSuite winxp toolbar "$build32" --gtest_filter='-*ProtectedMode*'
        run_suite X86.ConfigSuite winxp config "$build32"
    fi
fi

timed "the Windows XP runs" "$started_all"
summary xp
