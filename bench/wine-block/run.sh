#!/usr/bin/env bash
# Prints popups blocked at open against the watcher alone, side by side, under Wine in a prefix of its own
# with the real Osprybar.dll and Ospry.exe. Nothing is asserted.
# Usage: bench/wine-block/run.sh <windows-build-dir>
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
bin="$build/bin"
for required in block_winebench.exe Osprybar.dll Ospry.exe KTKBDHK.DLL; do
    [[ -f "$bin/$required" ]] || { echo "block bench: $bin/$required not built" >&2; exit 2; }
done
source "$root/scripts/lib/wine.sh"
work="$build/wine/block-bench"
wine_prepare block-bench "$build" "$work" || exit 2
wine_install velmora-bench "$bin/block_winebench.exe" "$bin/Osprybar.dll" "$bin/Ospry.exe" "$bin/KTKBDHK.DLL"
wine_register block-bench "$work/register.txt" 'C:\velmora-bench\Ospry.exe' || { wine_end 30; exit 2; }
wine_cmd 60 regsvr32 /s 'C:\velmora-bench\Osprybar.dll' || { echo "block bench: regsvr32 failed" >&2; wine_end 30; exit 2; }
wine_run 600 "$work/output.txt" 'C:\velmora-bench\block_winebench.exe'
status=$?
wine_end 30
cat "$work/output.txt"
exit $status
