#!/usr/bin/env bash
# The toolbar's figures before and after, side by side in one run: the toolbar benchmark (run.sh) of an
# older build with its own toolbar and browser, of this build with the older toolbar and engine, and of
# this build; then the open-and-close loop (loop.sh) of both builds. Each in a prefix of its own; nothing
# is asserted.
# Usage: bench/wine-toolbar/compare.sh <windows-build-dir> <older-windows-build-dir> [loop-cycles]
#   The older build needs bin/ with toolbar_winebench.exe, ToolbarLoopBench.exe, Osprybar.dll, Ospry.exe,
#   KTKBDHK.DLL and pages/ (its benchmarks built from its own sources).
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
after="${1:?usage: compare.sh <windows-build-dir> <older-windows-build-dir> [loop-cycles]}"
before="${2:?usage: compare.sh <windows-build-dir> <older-windows-build-dir> [loop-cycles]}"
cycles=${3:-100}
status=0
section() { printf '\n== %s\n' "$1"; }
section "before: the older build's benchmark, toolbar and engine"
"$here/run.sh" "$before" || status=1
section "this build's benchmark and browser with the older toolbar and engine"
"$here/run.sh" "$after" "$before" || status=1
section "after: this build"
"$here/run.sh" "$after" || status=1
section "before: open-and-close loop of the older build, $cycles cycles"
"$here/loop.sh" "$before" "$cycles" | grep -E '^(toolbar loop|with|without)' || status=1
section "after: open-and-close loop of this build, $cycles cycles"
"$here/loop.sh" "$after" "$cycles" | grep -E '^(toolbar loop|with|without)' || status=1
exit $status
