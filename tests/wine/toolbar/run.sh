#!/usr/bin/env bash
# Runs the toolbar suite under Wine in a prefix of its own: Osprybar.dll is registered with regsvr32,
# Ospry.exe and the stand-in configuration manager with /RegServer, all from one folder in the prefix,
# and the suite loads the band into the demonstration browser.
# Usage: tests/wine/toolbar/run.sh <windows-build-dir> [GoogleTest arguments...]
set -u
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir>}" && pwd)"
shift
bin="$build/bin"
for required in toolbar_winetests.exe Osprybar.dll Ospry.exe OspryconStandin.exe; do
    [[ -f "$bin/$required" ]] || { echo "toolbar: $bin/$required not built" >&2; exit 2; }
done

source "$root/scripts/lib/wine.sh"
work="$build/wine/toolbar"
wine_prepare toolbar "$build" "$work" || exit 2

files=("$bin/toolbar_winetests.exe" "$bin/Osprybar.dll" "$bin/Ospry.exe" "$bin/OspryconStandin.exe")
[[ -f "$bin/KTKBDHK.DLL" ]] && files+=("$bin/KTKBDHK.DLL")
wine_install velmora-tests "${files[@]}"
# Internet Explorer's answers about its process, for the suite's program alone (its Protected Mode test).
if [[ -f "$bin/standin-ieframe/ieframe.dll" ]]; then
    wine_install velmora-tests "$bin/standin-ieframe/ieframe.dll"
    wine_cmd 30 reg add 'HKCU\Software\Wine\AppDefaults\toolbar_winetests.exe\DllOverrides' \
        /v ieframe /d native,builtin /f
fi

for server in Ospry.exe OspryconStandin.exe; do
    wine_register toolbar "$work/register-$server.txt" "C:\\velmora-tests\\$server" || { wine_end 30; exit 2; }
done
wine_cmd 60 regsvr32 /s 'C:\velmora-tests\Osprybar.dll' ||
    { echo "toolbar: regsvr32 Osprybar.dll failed" >&2; wine_end 30; exit 2; }

wine_gtest toolbar 600 "$work/output.txt" 'C:\velmora-tests\toolbar_winetests.exe' "$@"
