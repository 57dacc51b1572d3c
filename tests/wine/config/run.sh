#!/usr/bin/env bash
# Runs the configuration manager suite under Wine in a prefix of its own: Osprycon.exe, its loader, its
# sound and the engine (Ospry.exe, KTKBDHK.DLL) are copied into the prefix and registered there.
# Usage: tests/wine/config/run.sh <windows-build-dir> [GoogleTest arguments...]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
shift
bin="$build/bin"
for required in config_winetests.exe Osprycon.exe VelmoraConfigLoader.exe Ospry.exe Arc.wav; do
    [[ -f "$bin/$required" ]] || { echo "config: $bin/$required not built" >&2; exit 2; }
done

source "$root/scripts/lib/wine.sh"
work="$build/wine/config"
wine_prepare config "$build" "$work" || exit 2

files=()
for file in config_winetests.exe Osprycon.exe VelmoraConfigLoader.exe Arc.wav Ospry.exe KTKBDHK.DLL; do
    [[ -f "$bin/$file" ]] && files+=("$bin/$file")
done
wine_install velmora-tests "${files[@]}"

for server in Ospry.exe Osprycon.exe; do
    wine_register config "$work/register-$server.txt" "C:\\velmora-tests\\$server" || { wine_end 30; exit 2; }
done

wine_gtest config 600 "$work/output.txt" 'C:\velmora-tests\config_winetests.exe' "$@"
