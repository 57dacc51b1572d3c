#!/usr/bin/env bash
# Runs the threaded probe (ThreadStress.exe: four threads creating and destroying windows, short-lived
# threads besides) several times in one prefix under the current settings and prints one line per run and
# a tally. Settings to try go in the environment (QEMU_*, WINE*), or as a prefix command:
#   tests/wine/x86/emulation-probe.sh <i686-build-dir> [runs] [seconds] [wrapper...]
#   e.g. ... build/windows-i686 6 8 taskset -c 0
# PROBE_WORKERS=0 keeps the probe to its main thread (the control).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: emulation-probe.sh <i686-build-dir> [runs] [seconds] [wrapper...]}" && pwd)"
runs="${2:-6}"
seconds="${3:-8}"
shift $(($# < 3 ? $# : 3))
probe="$build/bin/ThreadStress.exe"
[[ -f "$probe" ]] || { echo "probe: $probe not built" >&2; exit 2; }

source "$root/scripts/lib/wine.sh"
work="$build/wine/probe"
wine_prepare probe "$build" "$work" || exit 2
wine_install velmora-tests "$probe"

good=0
for ((run = 1; run <= runs; run++)); do
    output="$work/run-$run.txt"
    start=$SECONDS
    timeout $((seconds + 60)) "$@" "$WINE64" 'C:\velmora-tests\ThreadStress.exe' "$seconds" "${PROBE_WORKERS:-3}" >"$output" 2>&1
    status=$?
    wine_end 20
    line="$(tr -d '\r' <"$output" | grep -m1 '^threads:' || tr -d '\r' <"$output" | grep -v '^$' | tail -n 1)"
    echo "run $run: exit $status in $((SECONDS - start)) s: $line"
    # Only the program's own verdict counts: a crashed 32-bit program can still leave wine64 with exit 0.
    [[ $status -eq 0 && "$line" == "threads: ok "* ]] && good=$((good + 1))
done
echo "probe: $good of $runs runs clean"
[[ $good -eq $runs ]]
