#!/usr/bin/env bash
# Runs Velmora-Setup.exe under Wine, each story in a fresh prefix of its own, and checks what a user's
# machine would hold afterwards: the files, the registrations, the toolbar and Add/Remove entries, the
# settings store, the processes. Prints GoogleTest-like lines and a summary that scripts/test-all.sh counts.
# Needs the `installer` target (cmake --build --preset windows --target installer) and UninstallDriver.exe,
# which the windows preset builds.
# Usage: tests/wine/installer/run.sh <windows-build-dir>
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
setup="$build/installer/Velmora-Setup.exe"
file_list="$build/installer/Velmora-Setup.files"
for required in "$setup" "$file_list"; do
    [[ -f "$required" ]] || { echo "installer: $required not built (target installer)" >&2; exit 2; }
done

source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/velmora-setup.sh"
source "$here/RegFiles.sh"
work="$build/wine/installer"
mkdir -p "$work"

# ---- What the build put into the installer, and the identifiers to look for ----------------------------

mapfile -t packed < <(tr -d '\r' <"$file_list" | sed '/^$/d')
# Fixed strings: the packed names hold backslashes (x86\Osprybar.dll), which a pattern would drop.
is_packed() { printf '%s\n' "${packed[@]}" | grep -qixF -- "$1"; }
idl_guids() { grep -o 'uuid([0-9A-Fa-f-]*)' "$@" | sed 's/uuid(\(.*\))/{\1}/' | tr a-f A-F; }
ospry_idl="$root/src/engine/win32/server/Ospry.idl"
libid="$(idl_guids "$ospry_idl" | head -n 1)"
# Every identifier of every server: none may stay behind after an uninstall.
mapfile -t our_guids < <(idl_guids "$ospry_idl" $(find "$root/src/toolbar" "$root/src/config" -name '*.idl' 2>/dev/null))
bar_clsid="$(sed -n 's/^!define VELMORA_BAR_CLSID "\(.*\)"$/\1/p' "$build/installer/VelmoraIds.nsh")"
our_guids+=("$bar_clsid")
nsh_define() { sed -n "s/^!define $1 \"\(.*\)\"\$/\1/p" "$build/installer/VelmoraIds.nsh"; }
# Internet Explorer's elevation policies for the engine and the configuration manager (both views).
policy_engine="$(nsh_define VELMORA_ELEVATION_ENGINE)"
policy_config="$(nsh_define VELMORA_ELEVATION_CONFIG)"
our_guids+=("$policy_engine" "$policy_config")
elevation_views=('Software\Microsoft\Internet Explorer\Low Rights\ElevationPolicy'
    'Software\Wow6432Node\Microsoft\Internet Explorer\Low Rights\ElevationPolicy')
# Another program's policy, which the uninstaller must leave alone.
foreign_policy='{5F0E7C7A-2B8D-4E8B-9C61-0D3A9E1B4C27}'
version="$(sed -n 's/^project(Velmora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
progids=(Ospry.PopupController Ospry.ConfigControl)
classes='Software\Classes'
classes32='Software\Classes\Wow6432Node'
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora'
toolbar_key='Software\Microsoft\Internet Explorer\Toolbar'
default_folder='C:\Program Files\Velmora'

# ---- GoogleTest-like reporting ---------------------------------------------------------------------------

source "$root/scripts/lib/cases.sh"
expect() { "$@" >/dev/null 2>&1 || fail "expected: $*"; }
expect_not() { ! "$@" >/dev/null 2>&1 || fail "not expected: $*"; }

# ---- Prefix helpers ----------------------------------------------------------------------------------------

unix_of() {
    # C:\a\b -> <prefix>/drive_c/a/b
    local path="${1#[Cc]:\\}"
    printf '%s/drive_c/%s' "$WINEPREFIX" "${path//\\//}"
}
system_reg() { printf '%s/system.reg' "$WINEPREFIX"; }
user_reg() { printf '%s/user.reg' "$WINEPREFIX"; }

# A process's command line (empty when it has just ended).
command_line() { { tr '\0' ' ' <"/proc/$1/cmdline"; } 2>/dev/null; }

# Linux processes of this prefix whose command line names one of our programs.
our_processes() {
    local environ pid
    for environ in $(grep -lzx "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        pid="${environ#/proc/}"
        pid="${pid%/environ}"
        command_line "$pid" | grep -qiE 'Ospry\.exe|Osprycon\.exe|Velmora' && echo "$pid"
    done
}

install_silently() { velmora_install_silently "$setup" "$work/$1.txt" "${2:-}"; }
uninstall_silently() { velmora_uninstall_silently "$work/$1.txt" "$2"; }

# Settings as an older installation may have left them, with odd values: the installer must keep them as
# they are.
write_old_settings() {
    printf '%s\r\n' 'REGEDIT4' '' \
        '[HKEY_CURRENT_USER\Software\Velmora\Settings]' '"Startup"="runonly"' '"txtPause"="abc"' \
        '"chkStopPop"="Maybe"' '' '[HKEY_CURRENT_USER\Software\Velmora\Exclude]' '"1"="http://kept.example/"' \
        '' >"$work/old-settings.reg"
    wine_cmd 60 regedit /S "$(winepath_of "$work/old-settings.reg")" && wine_settle 60
}
settings_snapshot() { reg_section "$(user_reg)" 'Software\Velmora'; }

# ---- Checks of an installation ----------------------------------------------------------------------

check_files() {
    local folder="$1" name
    for name in "${packed[@]}" Uninstall.exe ClosedWndLog.log; do
        [[ -f "$(unix_of "$folder")/${name//\\//}" ]] || fail "missing file $folder\\$name"
    done
    cmp -s "$build/bin/Ospry.exe" "$(unix_of "$folder")/Ospry.exe" || fail "Ospry.exe is not the built one"
    cmp -s "$build/bin/KTKBDHK.DLL" "$(unix_of "$folder")/KTKBDHK.DLL" || fail "KTKBDHK.DLL is not the built one"
}

check_local_server() {
    # $1: ProgID, $2: program file in the folder $3
    local clsid server
    clsid="$(reg_text "$(system_reg)" "$classes\\$1\\CLSID" @)" || { fail "no ProgID $1"; return; }
    server="$(reg_text "$(system_reg)" "$classes\\CLSID\\$clsid\\LocalServer32" @)"
    [[ "${server,,}" == "\"${3,,}\\${2,,}\"" ]] || fail "$1: LocalServer32 is '$server'"
    [[ "$(reg_text "$(system_reg)" "$classes\\CLSID\\$clsid\\TypeLib" @)" == "$libid" || "$2" != Ospry.exe ]] ||
        fail "$1: not tied to the type library $libid"
}

check_registrations() {
    local folder="$1" system progid path iid
    system="$(system_reg)"
    for progid in "${progids[@]}"; do check_local_server "$progid" Ospry.exe "$folder"; done
    is_packed Osprycon.exe && check_local_server Osprycon.ConfigControl Osprycon.exe "$folder"
    path="$(reg_text "$system" "$classes\\TypeLib\\$libid\\1.0\\0\\win64" @)"
    # Wine's LoadTypeLibEx registers the path in its \\?\ form.
    path="${path#'\\?\'}"
    [[ "${path,,}" == "${folder,,}\\ospry.exe" ]] || fail "type library win64 path is '$path'"
    # 32-bit clients: the library's win32 path and the dispatch interfaces in the 32-bit view.
    path="$(reg_text "$system" "$classes32\\TypeLib\\$libid\\1.0\\0\\win32" @ ||
        reg_text "$system" "$classes\\TypeLib\\$libid\\1.0\\0\\win32" @)"
    [[ "${path,,}" == "${folder,,}\\ospry.exe" ]] || fail "type library win32 path is '$path'"
    for iid in $(grep -B1 -E '^\s*dispinterface\s+\w+\s*\{' "$ospry_idl" | idl_guids /dev/stdin); do
        [[ "$(reg_text "$system" "$classes32\\Interface\\$iid\\ProxyStubClsid32" @)" == \
            "{00020420-0000-0000-C000-000000000046}" ]] || fail "32-bit view: interface $iid not marshalled"
    done
    if is_packed Osprybar.dll; then
        path="$(reg_text "$system" "$classes\\CLSID\\$bar_clsid\\InprocServer32" @)"
        [[ "${path,,}" == "${folder,,}\\osprybar.dll" ]] || fail "Bar: InprocServer32 is '$path'"
        [[ "$(reg_text "$system" "$classes\\Velmora.Bar\\CLSID" @)" == "$bar_clsid" ]] || fail "no ProgID Velmora.Bar"
    fi
}

check_toolbar_entry() {
    local folder="${1:-$default_folder}" system path
    system="$(system_reg)"
    if is_packed Osprybar.dll; then
        reg_value "$system" "$toolbar_key" "$bar_clsid" >/dev/null || fail "no 64-bit toolbar entry"
    else
        ! reg_value "$system" "$toolbar_key" "$bar_clsid" >/dev/null || fail "toolbar entry without a toolbar"
    fi
    # With a 32-bit subsystem the 32-bit toolbar is registered and listed in the 32-bit view; without one
    # it is copied, not registered, and not listed.
    if is_packed 'x86\Osprybar.dll' && ! wine_x86_unavailable >/dev/null; then
        reg_value "$system" "Software\\Wow6432Node\\Microsoft\\Internet Explorer\\Toolbar" "$bar_clsid" \
            >/dev/null || fail "no 32-bit toolbar entry"
        path="$(reg_text "$system" "$classes32\\CLSID\\$bar_clsid\\InprocServer32" @)"
        [[ "${path,,}" == "${folder,,}\\x86\\osprybar.dll" ]] || fail "32-bit Bar: InprocServer32 is '$path'"
    else
        ! reg_value "$system" "Software\\Wow6432Node\\Microsoft\\Internet Explorer\\Toolbar" "$bar_clsid" \
            >/dev/null || fail "32-bit toolbar entry without a registered 32-bit toolbar"
    fi
}

check_add_remove() {
    local folder="$1" system
    system="$(system_reg)"
    [[ "$(reg_text "$system" "$uninstall_key" DisplayName)" == Velmora ]] || fail "DisplayName"
    [[ "$(reg_text "$system" "$uninstall_key" DisplayVersion)" == "$version" ]] || fail "DisplayVersion"
    [[ "$(reg_text "$system" "$uninstall_key" Publisher)" == Velmora ]] || fail "Publisher"
    [[ "$(reg_text "$system" "$uninstall_key" UninstallString)" == "\"$folder\\Uninstall.exe\"" ]] ||
        fail "UninstallString is '$(reg_text "$system" "$uninstall_key" UninstallString)'"
    [[ "$(reg_text "$system" "$uninstall_key" InstallLocation)" == "$folder" ]] || fail "InstallLocation"
    [[ "$(reg_text "$system" "$uninstall_key" DisplayIcon)" == "$folder\\"* ]] || fail "DisplayIcon"
    [[ "$(reg_value "$system" "$uninstall_key" NoModify)" == dword:00000001 ]] || fail "NoModify"
    [[ "$(reg_value "$system" "$uninstall_key" NoRepair)" == dword:00000001 ]] || fail "NoRepair"
    local size
    size="$(reg_value "$system" "$uninstall_key" EstimatedSize)"
    [[ "$size" =~ ^dword:[0-9a-f]{8}$ && $((16#${size#dword:})) -gt 0 ]] || fail "EstimatedSize is '$size'"
}

# Each policy names the program, its folder and the class the toolbar creates (the one its ProgID names), and
# lets it start silently at medium integrity (3).
check_elevation_policies() {
    local folder="$1" system view guid app progid key clsid
    system="$(system_reg)"
    for view in "${elevation_views[@]}"; do
        for guid in "$policy_engine" "$policy_config"; do
            if [[ "$guid" == "$policy_engine" ]]; then
                app=Ospry.exe progid=Ospry.PopupController
            else
                is_packed Osprycon.exe || continue
                app=Osprycon.exe progid=Osprycon.ConfigControl
            fi
            key="$view\\$guid"
            clsid="$(reg_text "$system" "$classes\\$progid\\CLSID" @)"
            [[ "$(reg_text "$system" "$key" AppName)" == "$app" ]] || fail "$key: AppName"
            [[ "$(reg_text "$system" "$key" AppPath)" == "$folder" ]] ||
                fail "$key: AppPath is '$(reg_text "$system" "$key" AppPath)'"
            [[ -n "$clsid" && "$(reg_text "$system" "$key" CLSID)" == "$clsid" ]] ||
                fail "$key: CLSID is '$(reg_text "$system" "$key" CLSID)', $progid names '$clsid'"
            [[ "$(reg_value "$system" "$key" Policy)" == dword:00000003 ]] || fail "$key: Policy"
        done
    done
}

write_foreign_policy() {
    local view
    { printf '%s\r\n' 'REGEDIT4' ''
      for view in "${elevation_views[@]}"; do
          printf '%s\r\n' "[HKEY_LOCAL_MACHINE\\$view\\$foreign_policy]" '"AppName"="Other.exe"' '"Policy"=dword:00000003' ''
      done; } >"$work/foreign-policy.reg"
    wine_cmd 60 regedit /S "$(winepath_of "$work/foreign-policy.reg")" && wine_settle 60
}

check_foreign_policy_kept() {
    local view
    for view in "${elevation_views[@]}"; do
        [[ "$(reg_text "$(system_reg)" "$view\\$foreign_policy" AppName)" == Other.exe ]] ||
            fail "another program's policy is gone from $view"
    done
}

start_menu_folder() { printf '%s/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Velmora' "$WINEPREFIX"; }

check_start_menu() {
    [[ -f "$(start_menu_folder)/Uninstall Velmora.lnk" ]] || fail "no Start menu entry to uninstall"
    if is_packed Osprycon.exe; then
        [[ -f "$(start_menu_folder)/Velmora Configuration Manager.lnk" ]] || fail "no Start menu entry"
    fi
}

# Nothing of ours is left: files, Start menu, registry outside the settings store, processes.
check_nothing_left() {
    local folder="$1" guid system user
    [[ ! -e "$(unix_of "$folder")" ]] || fail "folder left: $(ls "$(unix_of "$folder")" | tr '\n' ' ')"
    [[ ! -e "$(start_menu_folder)" ]] || fail "Start menu folder left"
    system="$(system_reg)"
    user="$(user_reg)"
    for guid in "${our_guids[@]}"; do
        ! grep -qiF "$guid" "$system" || fail "system registry still names $guid"
    done
    ! grep -qiE 'Ospry|Osprycon|Velmora|Osprybar' "$system" || fail "system registry: $(grep -iE 'Ospry|Velmora' "$system" | head -n 3)"
    # In the user's registry only the settings store may name us.
    local outside
    outside="$(awk '/^\[/ { inside = tolower($0) ~ /^\[software\\\\velmora(\\\\|\])/ } !inside' "$user" |
        grep -iE 'Ospry|Velmora' | head -n 3)"
    [[ -z "$outside" ]] || fail "user registry: $outside"
    [[ -z "$(our_processes)" ]] || fail "processes left: $(our_processes)"
}

# ---- Story 1: fresh install, checks, a client, a second install, uninstall -----------------------------

echo "[==========] installer: stories under Wine"
echo "    Velmora-Setup.exe: $(stat -c %s "$setup") bytes; packs: ${packed[*]}"
wine_prepare installer "$build" "$work/fresh" || exit 2

begin Install.SilentInstallSucceeds
write_foreign_policy || fail "could not write another program's elevation policy"
install_silently install-1 || fail "installer exit code $?, see $work/install-1.txt"
finish

begin Install.ElevationPoliciesLetTheToolbarStartTheServersInBothViews
check_elevation_policies "$default_folder"
check_foreign_policy_kept
finish

begin Install.EveryFileIsInPlace
check_files "$default_folder"
finish

begin Install.ServersAndTypeLibraryAreRegisteredForBothWidths
check_registrations "$default_folder"
finish

begin Install.ToolbarEntryMatchesTheToolbarsInstalled
check_toolbar_entry
if is_packed 'x86\Osprybar.dll'; then
    [[ -f "$(unix_of "$default_folder")/x86/Osprybar.dll" ]] || fail "32-bit toolbar not copied"
fi
finish

begin Install.AddRemoveEntryIsComplete
check_add_remove "$default_folder"
finish

begin Install.StartMenuEntries
check_start_menu
finish

begin Install.SettingsStoreIsUntouched
# Wine's registry file lists only keys that hold values (or nothing at all): any key below counts.
[[ -z "$(settings_snapshot)" ]] || fail "the installer wrote the settings store"
finish

begin Install.ControllerIsCreatedLateBoundFromTheInstalledProgram
# A client session as the configuration manager holds one (VBScript passes nType by reference); the
# engine names its log beside itself, which shows where it runs from, and ends with its last client.
printf '%s\r\n' 'Set controller = CreateObject("Ospry.PopupController")' 'kind = 2' \
    'Set popup = controller.PopupInstance(4242, 1, kind)' \
    'WScript.Echo "status=" & popup.CurrentStatus & " clients=" & controller.RefCount' \
    'WScript.Echo "log=" & popup.LogFileName' 'Set popup = Nothing' 'controller.Release 4242, 1, kind' \
    >"$WINEPREFIX/drive_c/session.vbs"
wine_run 60 "$work/session.txt" cscript //nologo 'C:\session.vbs' || fail "script exit code $?"
grep -q '^status=[123] clients=1' "$work/session.txt" || fail "no session: $(cat "$work/session.txt")"
grep -qixF "log=$default_folder\ClosedWndLog.log" <(tr -d '\r' <"$work/session.txt") ||
    fail "engine not running from $default_folder: $(cat "$work/session.txt")"
wine_settle 30 || fail "the engine did not end after its last client"
finish

begin Install.SecondInstallOverTheFirstKeepsEverything
write_old_settings || fail "could not write the old settings"
settings_before="$(settings_snapshot)"
[[ -n "$settings_before" ]] || fail "no settings written"
install_silently install-2 || fail "second install exit code $?"
check_files "$default_folder"
check_registrations "$default_folder"
check_add_remove "$default_folder"
[[ "$(settings_snapshot)" == "$settings_before" ]] || fail "settings changed by the second install"
finish

begin Install.IntoAnotherFolderMovesTheInstallation
moved='C:\Apps\Velmora Moved'
install_silently install-moved "$moved" || fail "installer exit code $?"
[[ ! -e "$(unix_of "$default_folder")" ]] || fail "the old folder is left: $(ls "$(unix_of "$default_folder")" | tr '\n' ' ')"
check_files "$moved"
check_registrations "$moved"
check_add_remove "$moved"
check_toolbar_entry "$moved"
check_elevation_policies "$moved"
[[ "$(settings_snapshot)" == "$settings_before" ]] || fail "settings changed by the move"
finish

begin Uninstall.SilentUninstallLeavesOnlyTheSettings
uninstall_silently uninstall-1 "$moved" || fail "uninstaller exit code $?"
check_nothing_left "$moved"
check_nothing_left "$default_folder"
check_foreign_policy_kept
[[ "$(settings_snapshot)" == "$settings_before" ]] || fail "settings not kept"
finish
wine_end 30

# ---- Story 2: a chosen folder, a file removed by hand, then uninstall ----------------------------------

wine_prepare installer "$build" "$work/partial" || exit 2
chosen='C:\Apps\Velmora Test'

begin Install.ChosenFolder
install_silently install-chosen "$chosen" || fail "installer exit code $?"
check_files "$chosen"
check_registrations "$chosen"
check_add_remove "$chosen"
[[ ! -e "$(unix_of "$default_folder")" ]] || fail "something went to the default folder"
finish

begin Uninstall.PartlyDeletedInstallationIsRemovedCleanly
rm -f "$(unix_of "$chosen")/Ospry.exe"
uninstall_silently uninstall-partial "$chosen" || fail "uninstaller exit code $?"
check_nothing_left "$chosen"
finish
wine_end 30

# ---- Story 3: uninstall while the engine (and the configuration manager) run ----------------------------

wine_prepare installer "$build" "$work/running" || exit 2

begin Uninstall.RunningProgramsAreEndedFirst
install_silently install-running || fail "installer exit code $?"
cat >"$WINEPREFIX/drive_c/hold.js" <<'EOF'
// A client that keeps the engine running, as an open browser window does, for longer than the
// uninstaller waits for the engine to end by itself.
var controller = new ActiveXObject("Ospry.PopupController");
WScript.Echo("holding");
new ActiveXObject("WScript.Shell").Run("ping -n 30 127.0.0.1", 0, true);
EOF
wine_run 120 "$work/hold.txt" cscript //nologo 'C:\hold.js' &
holder=$!
if is_packed Osprycon.exe; then
    wine_run 120 "$work/osprycon.txt" "$default_folder\\Osprycon.exe" &
    manager=$!
fi
# The script says so once it holds the engine. Both clients start it at once: one engine must serve both.
for _ in $(seq 1 240); do
    grep -q holding "$work/hold.txt" 2>/dev/null && break
    sleep 0.25
done
grep -q holding "$work/hold.txt" ||
    fail "the engine did not start; the script said: $(tr -d '\r' <"$work/hold.txt" | tr '\n' ' ')"
[[ -n "$(our_processes)" ]] || fail "no engine process seen"
wine_run 300 "$work/uninstall-running.txt" "$default_folder\\Uninstall.exe" /S
# The uninstaller's copy ends the programs; the holding script ends by itself.
for _ in $(seq 1 240); do
    [[ -e "$(unix_of "$default_folder")" ]] || break
    sleep 0.25
done
[[ ! -e "$(unix_of "$default_folder")" ]] || fail "the uninstaller did not finish"
left="$(our_processes)"
[[ -z "$left" ]] || fail "still running after the uninstall: $(for pid in $left; do command_line "$pid"; done)"
# The holding script ends by itself; its engine is gone.
wait "$holder"
wine_settle 60 || fail "programs still running after the uninstall"
check_nothing_left "$default_folder"
finish
wine_end 30

# ---- Story 4: the uninstaller's pages, with "Remove my Velmora settings as well" ticked -------------------

wine_prepare installer "$build" "$work/pages" || exit 2

begin Uninstall.TickedBoxRemovesTheSettingsToo
if [[ ! -f "$build/bin/UninstallDriver.exe" ]]; then
    fail "UninstallDriver.exe not built"
else
    install_silently install-pages || fail "installer exit code $?"
    write_old_settings || fail "could not write the old settings"
    [[ -n "$(settings_snapshot)" ]] || fail "no settings written"
    cp "$build/bin/UninstallDriver.exe" "$WINEPREFIX/drive_c/"
    wine_run 180 "$work/uninstall-pages.txt" "$default_folder\\Uninstall.exe" &
    uninstaller=$!
    wine_run 150 "$work/driver.txt" 'C:\UninstallDriver.exe' /tick || fail "driver exit code $?: $(cat "$work/driver.txt")"
    wait "$uninstaller"
    wine_settle 60 || fail "programs still running after the uninstall"
    check_nothing_left "$default_folder"
    [[ -z "$(settings_snapshot)" ]] || fail "the settings store is still there: $(settings_snapshot | head -n 3)"
fi
finish
wine_end 30

# ---- Story 5: the whole system from the installed programs ------------------------------------------------
# VelmoraStory.exe plays the user: the demonstration browser, standing in for Internet Explorer, loads the
# installed toolbar; the first toolbar starts the engine, which brings the configuration manager up with its
# tray icon (start-up mode "RunOnly"; its first start writes the defaults); popups are closed, the one on
# an excluded site is spared, the "Log " tab lists the closed ones after a refresh, the pause key pauses
# the engine, and the last browser window takes the engine and the configuration manager with it.

wine_prepare installer "$build" "$work/endtoend" || exit 2

begin EndToEnd.FromTheFirstBrowserWindowToTheLast
if [[ ! -f "$build/bin/VelmoraStory.exe" ]] || ! is_packed 'Osprybar.dll' || ! is_packed 'Osprycon.exe'; then
    fail "needs VelmoraStory.exe and an installer with the toolbar and the configuration manager"
else
    install_silently install-endtoend || fail "installer exit code $?"
    mkdir -p "$WINEPREFIX/drive_c/browser"
    cp "$build/bin/VelmoraStory.exe" "$WINEPREFIX/drive_c/browser/"
    cp -r "$build/bin/pages" "$WINEPREFIX/drive_c/browser/"
    # As Internet Explorer 6 and as Internet Explorer 11 (tabs); each story closes or blocks at least three
    # windows, each of which is a line of the engine's log. The engine empties its log as it starts, and
    # each story starts it afresh (and ends it): after each, the log holds that story's windows alone. The
    # last story's log is taken away first, so that a story whose engine wrote nothing cannot pass on it.
    for ie in 6 11; do
        rm -f "$(unix_of "$default_folder")/ClosedWndLog.log"
        wine_run 120 "$work/story-ie$ie.txt" 'C:\browser\VelmoraStory.exe' --ie "$ie" ||
            fail "the story as Internet Explorer $ie went wrong (exit code $?)"
        grep -E 'UNEXPECTED|figure' "$work/story-ie$ie.txt" | sed "s/^/    IE $ie: /"
        [[ -z "$(our_processes)" ]] || fail "still running after the last browser window (IE $ie): $(our_processes)"
        wine_settle 60 || fail "Wine's own programs still running after ours"
        killed=$(tr -d '\r' <"$(unix_of "$default_folder")/ClosedWndLog.log" 2>/dev/null | grep -c .)
        (( killed >= 3 )) || fail "after the story as Internet Explorer $ie the engine's log holds $killed lines"
    done
    expect grep -qi 'chkStopPop' "$(user_reg)"
    expect grep -qi '"Last_URL"=' "$(user_reg)"  # the toolbar recorded the navigations
    uninstall_silently uninstall-endtoend "$default_folder" || fail "uninstaller exit code $?"
    check_nothing_left "$default_folder"
fi
finish
wine_end 30

echo "[==========] installer: $((passed + ${#failures[@]})) tests ran."
echo "[  PASSED  ] $passed tests."
if [[ ${#failures[@]} -ne 0 ]]; then
    echo "[  FAILED  ] ${#failures[@]} tests, listed below:"
    printf '[  FAILED  ] %s\n' "${failures[@]}"
    exit 1
fi
