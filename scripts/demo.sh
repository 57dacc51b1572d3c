#!/usr/bin/env bash
# Shows the engine at work under Wine: a demonstration browser opens popups in front of the real Ospry.exe,
# which starts the real Osprycon.exe hidden; every closed popup animates its tray icon and shows on its log tab.
# Usage: scripts/demo.sh <windows-build-dir>
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: demo.sh <windows-build-dir>}" && pwd)"

source "$root/scripts/lib/wine.sh"
engine="$(wine_find_binary demo "$build" Ospry.exe)" || exit 2
hook="$(wine_find_binary demo "$build" KTKBDHK.DLL)" || exit 2
demo="$(wine_find_binary demo "$build" DemoBrowser.exe)" || exit 2
manager="$(wine_find_binary demo "$build" Osprycon.exe)" || exit 2
loader="$(wine_find_binary demo "$build" VelmoraConfigLoader.exe)" || exit 2
sound="$(dirname "$manager")/Arc.wav"

work="$build/wine/demo"
wine_prepare demo "$build" "$work" || exit 2
trap 'wine_end 10' EXIT

# The engine writes its log beside itself and loads the hook library from its own folder.
# The configuration manager, its loader and its sound beside them; the engine starts it ("RunOnly").
wine_install velmora-demo "$engine" "$hook" "$demo" "$manager" "$loader" "$sound"
wine_register demo "$work/register.txt" 'C:\velmora-demo\Ospry.exe' || exit 2
wine_register demo "$work/register-config.txt" 'C:\velmora-demo\Osprycon.exe' || exit 2

output="$work/output.txt"
wine_run 60 "$output" 'C:\velmora-demo\DemoBrowser.exe'
status=$?
cat "$output"
[[ $status -eq 124 ]] && echo "demo: timed out after 60 s" >&2
exit $status
