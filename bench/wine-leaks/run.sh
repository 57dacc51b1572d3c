#!/usr/bin/env bash
# Leak runs of the real servers under Wine: each COM class created and released many times by a late-bound
# client; prints the server's handles, GDI/USER objects and private bytes at the start, middle and end.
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
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }

# Runs the client against one server and samples the server at every mark the client prints.
leak_run() {
    local server=$1 output="$work/$1.txt" seen=0 pid
    shift
    : >"$output"
    wine_run 3600 "$output" 'C:\velmora-bench\LeakBench.exe' "$server" "$cycles" "$@" &
    local client=$!
    while kill -0 "$client" 2>/dev/null; do
        local marks
        marks=$(tr -d '\r' <"$output" | grep -c '^mark:')
        if (( marks > seen )); then
            seen=$marks
            pid=$(wine_unix_pid "velmora-bench\\$server") &&
                echo "  $server (Linux): VmRSS $(status_kb "$pid" VmRSS) kB, RssAnon $(status_kb "$pid" RssAnon) kB, threads $(ls "/proc/$pid/task" | wc -l), at $(tr -d '\r' <"$output" | grep '^mark:' | tail -n 1)" >>"$work/linux.txt"
        fi
        sleep 0.2
    done
    wait "$client"
    local result=$?
    tr -d '\r' <"$output"
    return $result
}

: >"$work/linux.txt"
status=0
wine_register 'wine-leaks bench' "$work/register-ospry.txt" 'C:\velmora-bench\Ospry.exe' || exit 2
leak_run Ospry.exe Ospry.PopupController Ospry.ConfigControl || status=1
if [[ -f "$build/bin/Osprycon.exe" ]]; then
    wine_register 'wine-leaks bench' "$work/register-osprycon.txt" 'C:\velmora-bench\Osprycon.exe' || exit 2
    leak_run Osprycon.exe Osprycon.ConfigControl || status=1
fi
cat "$work/linux.txt"
exit $status
