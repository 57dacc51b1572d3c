#!/usr/bin/env bash
# Shows the engine at work under Wine: a demonstration browser opens popups in front of the real Ospry.exe.
# Usage: scripts/demo.sh <windows-build-dir>
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: demo.sh <windows-build-dir>}" && pwd)"

find_binary() {
    local found
    found="$(find "$build" -name "$1" -not -path '*/wine/*' -print -quit 2>/dev/null)"
    [[ -n "$found" ]] || { echo "demo: $1 not built in $build" >&2; return 1; }
    printf '%s' "$found"
}
engine="$(find_binary Ospry.exe)" || exit 2
hook="$(find_binary KTKBDHK.DLL)" || exit 2
demo="$(find_binary DemoBrowser.exe)" || exit 2

source "$root/scripts/lib/wine.sh"
work="$build/wine/demo"
wine_new_prefix "$build" "$work/prefix" || { echo "demo: no Wine prefix" >&2; exit 2; }
trap 'wine_end 10' EXIT

# The engine writes its log beside itself and loads the hook library from its own folder.
folder="$WINEPREFIX/drive_c/velmora-demo"
mkdir -p "$folder"
cp "$engine" "$hook" "$demo" "$folder/"
wine_cmd 30 'C:\velmora-demo\Ospry.exe' /RegServer || { echo "demo: Ospry.exe /RegServer failed" >&2; exit 2; }

output="$work/output.txt"
wine_run 60 "$output" 'C:\velmora-demo\DemoBrowser.exe'
status=$?
cat "$output"
[[ $status -eq 124 ]] && echo "demo: timed out after 60 s" >&2
exit $status
