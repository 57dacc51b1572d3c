#!/usr/bin/env bash
# Runs the engine suite under Wine in a prefix of its own: Ospry.exe (with KTKBDHK.DLL and the stand-in
# configuration manager when built) is copied into the prefix, registered there, and driven by the tests.
# Usage: tests/wine/engine/run.sh <windows-build-dir> [GoogleTest arguments...]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
shift
bin="$build/bin"
for required in engine_winetests.exe Ospry.exe; do
    [[ -f "$bin/$required" ]] || { echo "engine: $bin/$required not built" >&2; exit 2; }
done

source "$root/scripts/lib/wine.sh"
work="$build/wine/engine"
wine_prepare engine "$build" "$work" || exit 2

# The engine writes its log beside itself: everything runs from a folder inside the throw-away prefix.
files=()
for file in engine_winetests.exe Ospry.exe KTKBDHK.DLL OspryconStandin.exe; do
    [[ -f "$bin/$file" ]] && files+=("$bin/$file")
done
wine_install velmora-tests "${files[@]}"

for server in Ospry.exe OspryconStandin.exe; do
    [[ -f "$bin/$server" ]] || continue
    wine_register engine "$work/register-$server.txt" "C:\\velmora-tests\\$server" || { wine_end 30; exit 2; }
done

wine_gtest engine 600 "$work/output.txt" 'C:\velmora-tests\engine_winetests.exe' "$@"
