#!/usr/bin/env bash
# Runs the plumbing suite under Wine in a prefix of its own: PlumbingProbe.dll is copied into the prefix,
# registered there with regsvr32, and loaded by the tests.
# Usage: tests/wine/plumbing/run.sh <windows-build-dir> [GoogleTest arguments...]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
shift
bin="$build/bin"
for required in plumbing_winetests.exe PlumbingProbe.dll; do
    [[ -f "$bin/$required" ]] || { echo "plumbing: $bin/$required not built" >&2; exit 2; }
done

source "$root/scripts/lib/wine.sh"
work="$build/wine/plumbing"
wine_prepare plumbing "$build" "$work" || exit 2
wine_install velmora-tests "$bin/plumbing_winetests.exe" "$bin/PlumbingProbe.dll"
wine_cmd 60 regsvr32 /s 'C:\velmora-tests\PlumbingProbe.dll' ||
    { echo "plumbing: regsvr32 PlumbingProbe.dll failed" >&2; wine_end 30; exit 2; }

wine_gtest plumbing 300 "$work/output.txt" 'C:\velmora-tests\plumbing_winetests.exe' "$@"
