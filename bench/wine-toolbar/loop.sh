#!/usr/bin/env bash
# The toolbar loaded and unloaded many times in the demonstration browser under Wine, in a prefix of its
# own, with the real Osprybar.dll and Ospry.exe: the browser process's figures and the engine's (Windows
# and Linux) at the start, middle and end, with the toolbar and without it. Nothing is asserted.
# Usage: bench/wine-toolbar/loop.sh <windows-build-dir> [cycles]   (default 1000)
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: loop.sh <windows-build-dir> [cycles]}" && pwd)"
cycles=${2:-1000}
bin="$build/bin"
for required in ToolbarLoopBench.exe Osprybar.dll Ospry.exe KTKBDHK.DLL pages/banners.htm; do
    [[ -e "$bin/$required" ]] || { echo "toolbar loop: $bin/$required not built" >&2; exit 2; }
done
source "$root/scripts/lib/wine.sh"
work="$build/wine/toolbar-loop"
wine_prepare toolbar-loop "$build" "$work" || exit 2
trap 'wine_end 10' EXIT
wine_install velmora-bench "$bin/ToolbarLoopBench.exe" "$bin/Osprybar.dll" "$bin/Ospry.exe" "$bin/KTKBDHK.DLL"
cp -r "$bin/pages" "$WINEPREFIX/drive_c/velmora-bench/"
wine_register toolbar-loop "$work/register.txt" 'C:\velmora-bench\Ospry.exe' || exit 2
wine_cmd 60 regsvr32 /s 'C:\velmora-bench\Osprybar.dll' || { echo "toolbar loop: regsvr32 failed" >&2; exit 2; }
output="$work/output.txt"
figures="$WINEPREFIX/drive_c/velmora-bench/figures.txt"
: >"$output"
: >"$figures"
wine_run 7200 "$output" 'C:\velmora-bench\ToolbarLoopBench.exe' "$cycles" --figures 'C:\velmora-bench\figures.txt' &
client=$!
wine_sample_at_marks "$output" "$client" "$figures" 'Ospry.exe (Linux)=velmora-bench\Ospry.exe' \
    'browser process (Linux)=velmora-bench\ToolbarLoopBench.exe'
wait "$client"
status=$?
tr -d '\r' <"$output" | grep -v '^mark:'
exit $status
