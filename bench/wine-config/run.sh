#!/usr/bin/env bash
# Figures of the configuration manager under Wine: cold start, showing the window, notice latency and the
# log refresh of a long log. Prints, never fails on speed.
# Usage: bench/wine-config/run.sh <windows-build-dir>
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"

source "$root/scripts/lib/wine.sh"
binaries=()
for name in Osprycon.exe Ospry.exe KTKBDHK.DLL Arc.wav ConfigBench.exe; do
    binaries+=("$(wine_find_binary 'wine-config bench' "$build" "$name")") || exit 2
done
work="$build/wine/bench-config"
wine_prepare 'wine-config bench' "$build" "$work" || exit 2
trap 'wine_end 10' EXIT
wine_install velmora-bench "${binaries[@]}"
for server in Ospry.exe Osprycon.exe; do
    wine_register 'wine-config bench' "$work/register-$server.txt" "C:\\velmora-bench\\$server" || exit 2
done
output="$work/output.txt"
wine_run 300 "$output" 'C:\velmora-bench\ConfigBench.exe'
status=$?
tr -d '\r' <"$output"
exit $status
