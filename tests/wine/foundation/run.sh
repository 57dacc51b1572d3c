#!/usr/bin/env bash
# Runs the foundation suite under Wine in a prefix of its own.
# Usage: tests/wine/foundation/run.sh <windows-build-dir>
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
shift
exe="$build/tests/wine/foundation/foundation_winetests.exe"
[[ -f "$exe" ]] || { echo "foundation: $exe not built" >&2; exit 2; }

source "$root/scripts/lib/wine.sh"
work="$build/wine/foundation"
wine_new_prefix "$build" "$work/prefix" || { echo "foundation: no Wine prefix" >&2; exit 2; }

# The watcher writes its log beside the program: run a copy inside the throw-away prefix.
mkdir -p "$WINEPREFIX/drive_c/velmora-tests"
cp "$exe" "$WINEPREFIX/drive_c/velmora-tests/"
output="$work/output.txt"
wine_run 120 "$output" 'C:\velmora-tests\foundation_winetests.exe' --gtest_brief=1 "$@"
status=$?
wine_end 30

# With --gtest_brief GoogleTest prints only failures and the summary; the output stays in the file.
grep -v '^Running main()' "$output"
if [[ $status -ne 0 ]]; then
    echo "foundation: exit code $status; full output in $output" >&2
fi
exit $status
