# Installing and removing Velmora with its own installer in the current Wine prefix (source scripts/lib/wine.sh
# first). Used by the demonstration and the installer suite.
#
#   velmora_install_silently <Velmora-Setup.exe> <log-file> [folder]
#       Runs the installer with /S (and /D=<folder>) through cmd, as a user types it: /D= takes the rest of
#       the line unquoted, spaces and all. Prints the time it took; returns the installer's exit code.
#
#   velmora_programs_running
#       Prints the Linux process id of every Ospry.exe and Osprycon.exe of the current prefix, one a line.
#
#   velmora_uninstall_silently <log-file> <installation-folder>
#       Runs the installation's Uninstall.exe /S. The uninstaller runs a copy of itself from the temporary
#       folder and returns at once: settling waits for that copy. Prints the time it took.

_velmora_ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }

velmora_install_silently() {
    local setup="$1" log="$2" folder="${3:-}" started status
    local command='C:\Velmora-Setup.exe /S'
    [[ -n "$folder" ]] && command+=" /D=$folder"
    cp "$setup" "$WINEPREFIX/drive_c/Velmora-Setup.exe" || return 1
    started=$(date +%s%N)
    wine_run 300 "$log" cmd /c "$command"
    status=$?
    wine_settle 120 || { echo "installer: programs still running after the install" >&2; status=99; }
    echo "    install took $(_velmora_ms_since "$started") ms (exit code $status)"
    return $status
}

velmora_uninstall_silently() {
    local log="$1" folder="$2" started status
    started=$(date +%s%N)
    wine_run 300 "$log" "$folder\\Uninstall.exe" /S
    status=$?
    wine_settle 120 || { echo "installer: programs still running after the uninstall" >&2; status=99; }
    echo "    uninstall took $(_velmora_ms_since "$started") ms (exit code $status)"
    return $status
}

velmora_programs_running() {
    local environ pid
    for environ in $(grep -lzx "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
        pid="${environ#/proc/}"
        pid="${pid%/environ}"
        { tr '\0' ' ' <"/proc/$pid/cmdline"; } 2>/dev/null | grep -qiE 'Ospry\.exe|Osprycon\.exe' && echo "$pid"
    done
}
