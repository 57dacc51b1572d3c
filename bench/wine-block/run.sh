#!/usr/bin/env bash
# Prints popups blocked at open against the watcher alone, side by side, under Wine in a prefix of its own
# with the real Osprybar.dll and Ospry.exe. Nothing is asserted.
# Usage: bench/wine-block/run.sh <windows-build-dir>
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/wine-bench.sh"
wine_bench_toolbar block-bench "$build" "$build/bin" block_winebench.exe
