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
wine_prepare foundation "$build" "$work" || exit 2

# The watcher writes its log beside the program: run a copy inside the throw-away prefix.
wine_install velmora-tests "$exe"
wine_gtest foundation 120 "$work/output.txt" 'C:\velmora-tests\foundation_winetests.exe' "$@"
