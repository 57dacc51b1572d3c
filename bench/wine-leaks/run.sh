#!/usr/bin/env bash
# Leak runs of the real servers under Wine: each COM class created and released many times by a late-bound
# client; prints the server's figures at the start, middle and end: handles (from the system's handle
# list), windows, memory and threads as Windows gives them to the client, and the Linux figures of the
# server's process (resident and anonymous memory, threads, file descriptors).
# Usage: bench/wine-leaks/run.sh <windows-build-dir> [cycles]   (default 10000)
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir> [cycles]}" && pwd)"
cycles=${2:-10000}

source "$root/scripts/lib/wine.sh"
work="$build/wine/bench-leaks"
wine_prepare 'wine-leaks bench' "$build" "$work" || exit 2
trap 'wine_end 10' EXIT
files=()
for name in LeakBench.exe Ospry.exe KTKBDHK.DLL Osprycon.exe; do
    [[ -f "$build/bin/$name" ]] && files+=("$build/bin/$name")
done
wine_install velmora-bench "${files[@]}"

# Runs the client against one server and samples the server at every mark the client prints.
leak_run() {
    local server=$1 output="$work/$1.txt" figures="$WINEPREFIX/drive_c/velmora-bench/figures-$1.txt"
    shift
    : >"$output"
    : >"$figures"
    wine_run 7200 "$output" 'C:\velmora-bench\LeakBench.exe' "$server" "$cycles" \
        --figures "C:\\velmora-bench\\figures-$server.txt" "$@" &
    local client=$!
    wine_sample_at_marks "$output" "$client" "$figures" "$server (Linux)=velmora-bench\\$server"
    wait "$client"
    local result=$?
    tr -d '\r' <"$output" | grep -v '^mark:'
    return $result
}

status=0
wine_register 'wine-leaks bench' "$work/register-ospry.txt" 'C:\velmora-bench\Ospry.exe' || exit 2
leak_run Ospry.exe Ospry.PopupController Ospry.ConfigControl || status=1
if [[ -f "$build/bin/Osprycon.exe" ]]; then
    wine_register 'wine-leaks bench' "$work/register-osprycon.txt" 'C:\velmora-bench\Osprycon.exe' || exit 2
    leak_run Osprycon.exe Osprycon.ConfigControl || status=1
fi
exit $status
