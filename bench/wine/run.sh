#!/usr/bin/env bash
# Measures one watcher tick against the bare window walk under Wine and prints the figures.
# Usage: bench/wine/run.sh <windows-build-dir> [repetitions]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir> [repetitions]}" && pwd)"
shift
exe="$build/bench/wine/watcher_tick_winebench.exe"
[[ -f "$exe" ]] || { echo "bench: $exe not built" >&2; exit 2; }

source "$root/scripts/lib/wine.sh"
work="$build/wine/bench"
wine_prepare bench "$build" "$work" || exit 2
output="$work/output.txt"
wine_run 300 "$output" "$exe" "$@"
status=$?
wine_end 30
cat "$output"
exit $status
