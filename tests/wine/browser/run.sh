#!/usr/bin/env bash
# Runs the demonstration browser's suite under Wine in a prefix of its own: the suite, DemoBrowser.exe,
# the sample pages and the test band (registered with regsvr32) are installed into the prefix.
# Usage: tests/wine/browser/run.sh <windows-build-dir> [GoogleTest arguments...]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
shift
bin="$build/bin"
for required in browser_winetests.exe VelmoraTestBand.dll DemoBrowser.exe pages/index.htm; do
    [[ -e "$bin/$required" ]] || { echo "browser: $bin/$required not built" >&2; exit 2; }
done

source "$root/scripts/lib/wine.sh"
work="$build/wine/browser"
wine_prepare browser "$build" "$work" || exit 2

wine_install velmora-tests "$bin/browser_winetests.exe" "$bin/VelmoraTestBand.dll" "$bin/DemoBrowser.exe"
cp -r "$bin/pages" "$WINEPREFIX/drive_c/velmora-tests/"
wine_cmd 60 regsvr32 /s 'C:\velmora-tests\VelmoraTestBand.dll' ||
    { echo "browser: regsvr32 VelmoraTestBand.dll failed, see $WINEPREFIX/wine-cmd.log" >&2; wine_end 30; exit 2; }

wine_gtest browser 600 "$work/output.txt" 'C:\velmora-tests\browser_winetests.exe' "$@"
