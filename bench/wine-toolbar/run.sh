#!/usr/bin/env bash
# Prints the toolbar's figures under Wine (start-up, the engine link's steps, what the toolbar adds to
# opening and closing a browser window, document scan, "Last_URL" write, memory) in a prefix of its own,
# with the real Osprybar.dll and Ospry.exe. Nothing is asserted.
# Usage: bench/wine-toolbar/run.sh <windows-build-dir> [toolbar-build-dir]
#   toolbar-build-dir: take Osprybar.dll, Ospry.exe and KTKBDHK.DLL from that build instead (for example
#   an older one), the benchmark and its browser from the first.
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir> [toolbar-build-dir]}" && pwd)"
parts="$(cd "${2:-$build}" && pwd)/bin"
source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/wine-bench.sh"
wine_bench_toolbar toolbar-bench "$build" "$parts" toolbar_winebench.exe
