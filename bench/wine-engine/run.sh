#!/usr/bin/env bash
# Figures of the real engine under Wine: kill latency, idle CPU time and memory; then new frame to closed,
# with the wake-up on a new frame and, when an engine without it is given, with its timer alone.
# Prints, never fails on speed.
# Usage: bench/wine-engine/run.sh <windows-build-dir> [<Ospry.exe without the wake-up>]
#   e.g. the Ospry.exe of a build of an earlier commit, for the timer-alone figures beside the new ones.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir> [<Ospry.exe without the wake-up>]}" && pwd)"
timer_only="${2:-}"
if [[ -n "$timer_only" && ! -f "$timer_only" ]]; then
    echo "wine-engine bench: $timer_only not found" >&2
    exit 2
fi

source "$root/scripts/lib/wine.sh"
binaries=()
for name in Ospry.exe KTKBDHK.DLL EngineBench.exe EmptyWindow.exe; do
    binaries+=("$(wine_find_binary 'wine-engine bench' "$build" "$name")") || exit 2
done

work="$build/wine/bench-engine"
wine_prepare 'wine-engine bench' "$build" "$work" || exit 2
trap 'wine_end 10' EXIT
wine_install velmora-bench "${binaries[@]}"
folder="$WINEPREFIX/drive_c/velmora-bench"
# Measured as shipped: without debug sections, which Wine would read into memory with the image.
x86_64-w64-mingw32-strip "$folder"/*.exe "$folder"/*.DLL || { echo "wine-engine bench: strip failed" >&2; exit 2; }
wine_register 'wine-engine bench' "$work/register.txt" 'C:\velmora-bench\Ospry.exe' || exit 2

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
status_kb() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
wait_for_line() {
    local deadline=$((SECONDS + $2))
    # Wine writes the console's lines with CR LF.
    until tr -d '\r' <"$output" | grep -qx "$1"; do
        (( SECONDS < deadline )) || return 1
        sleep 0.1
    done
}

output="$work/output.txt"
: >"$output"
wine_run 180 "$output" 'C:\velmora-bench\EngineBench.exe' &
bench=$!

hz=$(getconf CLK_TCK)
linux_figures=()
cpu_figure() {
    # $1 label, $2 ticks, $3 seconds
    awk -v l="$1" -v t="$2" -v hz="$hz" -v s="$3" 'BEGIN {
        printf "idle at speed 10 (Linux /proc), %s: CPU %.0f ms over %.1f s = %.3f %% of a core", l, 1000 * t / hz, s, 100 * t / hz / s }'
}
if wait_for_line 'mark: idle-begin' 120 && engine=$(wine_unix_pid 'Ospry.exe'); then
    server=$(wine_unix_pid 'wineserver')
    engine_before=$(cpu_ticks "$engine") server_before=$(cpu_ticks "$server")
    start=$(date +%s.%N)
    wait_for_line 'mark: idle-end' 60
    engine_after=$(cpu_ticks "$engine") server_after=$(cpu_ticks "$server")
    seconds=$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN { print e - s }')
    linux_figures+=("$(cpu_figure 'engine process' $((engine_after - engine_before)) "$seconds")")
    # The wineserver also carries every timer tick; it serves the benchmark's own pumping as well.
    linux_figures+=("$(cpu_figure 'wineserver (shared)' $((server_after - server_before)) "$seconds")")
fi
for baseline in 'empty window program' 'empty window program serving a COM class to this client'; do
    wait_for_line "mark: memory $baseline" 60 || continue
    engine=$(wine_unix_pid 'Ospry.exe') && empty=$(wine_unix_pid 'EmptyWindow.exe') || continue
    # Where the memory goes, mapping by mapping, for a closer look.
    cp "/proc/$engine/smaps" "$work/engine.smaps" 2>/dev/null
    cp "/proc/$empty/smaps" "$work/baseline-${baseline// /-}.smaps" 2>/dev/null
    cat "/proc/$engine/task/"*/comm >"$work/engine.threads" 2>/dev/null
    cat "/proc/$empty/task/"*/comm >"$work/baseline-${baseline// /-}.threads" 2>/dev/null
    linux_figures+=("threads: engine $(ls "/proc/$engine/task" | wc -l), $baseline $(ls "/proc/$empty/task" | wc -l)")
    for key in VmRSS RssAnon; do
        a=$(status_kb "$engine" $key) b=$(status_kb "$empty" $key)
        linux_figures+=("$(awk -v k=$key -v l="$baseline" -v a="$a" -v b="$b" 'BEGIN {
            printf "memory against the %s (Linux %s): engine %.2f MB, baseline %.2f MB, difference %.2f MB", l, k, a / 1024, b / 1024, (a - b) / 1024 }')")
    done
done
wait "$bench"
status=$?
cat "$output" | grep -v '^mark:'
printf '%s\n' "${linux_figures[@]}"
[[ $status -eq 0 ]] || echo "wine-engine bench: exit code $status; output in $output" >&2

# New frame to closed, side by side: this engine, then the one without the wake-up registered in its place.
new_frames() {
    local label="$1" log="$work/new-frames-${1// /-}.txt"
    wine_run 180 "$log" 'C:\velmora-bench\EngineBench.exe' --new-frames "$label" || status=$?
    tr -d '\r' <"$log"
}
new_frames 'with the wake-up'
if [[ -n "$timer_only" ]]; then
    wine_install velmora-bench-timer "$timer_only" "$folder/KTKBDHK.DLL"
    x86_64-w64-mingw32-strip "$WINEPREFIX/drive_c/velmora-bench-timer/"*.exe
    wine_register 'wine-engine bench' "$work/register-timer.txt" 'C:\velmora-bench-timer\Ospry.exe' || exit 2
    new_frames 'timer alone'
else
    echo "new frame to closed, timer alone: not measured (give an Ospry.exe without the wake-up as the second argument)"
fi
exit $status
