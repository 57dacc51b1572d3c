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
wine_new_prefix "$build" "$work/prefix" || { echo "engine: no Wine prefix" >&2; exit 2; }

# The engine writes its log beside itself: everything runs from a folder inside the throw-away prefix.
folder="$WINEPREFIX/drive_c/velmora-tests"
mkdir -p "$folder"
for file in engine_winetests.exe Ospry.exe KTKBDHK.DLL OspryconStandin.exe; do
    [[ -f "$bin/$file" ]] && cp "$bin/$file" "$folder/"
done

register() {
    wine_run 60 "$work/register-$1.txt" "C:\\velmora-tests\\$1" /RegServer ||
        { echo "engine: $1 /RegServer failed, see $work/register-$1.txt" >&2; wine_end 30; exit 2; }
}
register Ospry.exe
[[ -f "$folder/OspryconStandin.exe" ]] && register OspryconStandin.exe

output="$work/output.txt"
wine_run 600 "$output" 'C:\velmora-tests\engine_winetests.exe' --gtest_brief=1 "$@"
status=$?
wine_end 30

# With --gtest_brief GoogleTest prints only failures and the summary; the output stays in the file.
grep -v '^Running main()' "$output"
if [[ $status -ne 0 ]]; then
    echo "engine: exit code $status; full output in $output" >&2
fi
exit $status
