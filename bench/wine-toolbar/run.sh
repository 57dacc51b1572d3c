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
bin="$build/bin"
parts="$(cd "${2:-$build}" && pwd)/bin"
[[ -f "$bin/toolbar_winebench.exe" ]] || { echo "toolbar bench: $bin/toolbar_winebench.exe not built" >&2; exit 2; }
for required in Osprybar.dll Ospry.exe KTKBDHK.DLL; do
    [[ -f "$parts/$required" ]] || { echo "toolbar bench: $parts/$required not built" >&2; exit 2; }
done
source "$root/scripts/lib/wine.sh"
work="$build/wine/toolbar-bench"
wine_prepare toolbar-bench "$build" "$work" || exit 2
wine_install velmora-bench "$bin/toolbar_winebench.exe" "$parts/Osprybar.dll" "$parts/Ospry.exe" "$parts/KTKBDHK.DLL"
wine_register toolbar-bench "$work/register.txt" 'C:\velmora-bench\Ospry.exe' || { wine_end 30; exit 2; }
wine_cmd 60 regsvr32 /s 'C:\velmora-bench\Osprybar.dll' || { echo "toolbar bench: regsvr32 failed" >&2; wine_end 30; exit 2; }
wine_run 600 "$work/output.txt" 'C:\velmora-bench\toolbar_winebench.exe'
status=$?
wine_end 30
cat "$work/output.txt"
exit $status
