#!/usr/bin/env bash
# Shows the engine at work under Wine: browser frames open popups in front of the real Ospry.exe, which
# starts the real Osprycon.exe hidden (every closed popup animates its tray icon and shows on its "Log "
# tab); then the demonstration browser (DemoBrowser.exe, with the Velmora toolbar when Osprybar.dll is
# built) shows a page that opens popups. With --keep-open the browser stays open on $DISPLAY (Xvfb or a
# real X display) until its windows are closed.
# Usage: scripts/demo.sh <windows-build-dir> [--keep-open]
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: demo.sh <windows-build-dir>}" && pwd)"

source "$root/scripts/lib/wine.sh"
engine="$(wine_find_binary demo "$build" Ospry.exe)" || exit 2
hook="$(wine_find_binary demo "$build" KTKBDHK.DLL)" || exit 2
demo="$(wine_find_binary demo "$build" EngineDemo.exe)" || exit 2
browser="$(wine_find_binary demo "$build" DemoBrowser.exe)" || exit 2
keep_open=0
[[ "${2:-}" == "--keep-open" ]] && keep_open=1
manager="$(wine_find_binary demo "$build" Osprycon.exe)" || exit 2
loader="$(wine_find_binary demo "$build" VelmoraConfigLoader.exe)" || exit 2
sound="$(dirname "$manager")/Arc.wav"

work="$build/wine/demo"
wine_prepare demo "$build" "$work" || exit 2
trap 'wine_end 10' EXIT

# The engine writes its log beside itself and loads the hook library from its own folder.
# The configuration manager, its loader and its sound beside them; the engine starts it ("RunOnly").
wine_install velmora-demo "$engine" "$hook" "$demo" "$browser" "$manager" "$loader" "$sound"
cp -r "$(dirname "$browser")/pages" "$WINEPREFIX/drive_c/velmora-demo/"
wine_register demo "$work/register.txt" 'C:\velmora-demo\Ospry.exe' || exit 2
wine_register demo "$work/register-config.txt" 'C:\velmora-demo\Osprycon.exe' || exit 2

output="$work/output.txt"
wine_run 60 "$output" 'C:\velmora-demo\EngineDemo.exe'
status=$?
cat "$output"
[[ $status -eq 124 ]] && echo "demo: timed out after 60 s" >&2
[[ $status -ne 0 ]] && exit $status

echo
echo "-- the demonstration browser: a page that opens two popups, then two more popups on threads of their own"
band=(--no-band)
toolbar="$(dirname "$browser")/Osprybar.dll"
if [[ -f "$toolbar" ]]; then
    wine_install velmora-demo "$toolbar"
    if wine_cmd 60 regsvr32 /s 'C:\velmora-demo\Osprybar.dll'; then band=(); else echo "demo: Osprybar.dll did not register" >&2; fi
fi
[[ ${#band[@]} -ne 0 ]] && echo "(Osprybar.dll is not built: the browser runs without its toolbar)"
log='C:\velmora-demo\browser-log.txt'
if [[ ${#band[@]} -eq 0 ]]; then
    echo "-- the toolbar on a page with banners: what it hid, and a search typed into its box"
    wine_run 40 "$work/banners.txt" 'C:\velmora-demo\DemoBrowser.exe' banners.htm --report-hidden \
        --search 'a b&c' --quit-after 3 --log 'C:\velmora-demo\banners-log.txt'
    cat "$WINEPREFIX/drive_c/velmora-demo/banners-log.txt" 2>/dev/null
    echo
    echo "-- popups"
fi
if [[ $keep_open -eq 1 ]]; then
    # Wine's X11 driver on the caller's display, windows left to the X server; the session started with
    # the null driver ends first, since its desktop keeps the driver it began with.
    wine_end 15
    reg="$work/x11.reg"
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Drivers]' '"Graphics"="x11"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' >"$reg"
    wine_cmd 60 regedit /S "$(winepath_of "$reg")"
    wine_end 15
    echo "the browser stays open on display ${DISPLAY:-(none)} until its windows are closed"
    wine_run 86400 "$work/browser.txt" 'C:\velmora-demo\DemoBrowser.exe' popups.htm "${band[@]}" --keep-open --log "$log"
else
    wine_run 40 "$work/browser.txt" 'C:\velmora-demo\DemoBrowser.exe' popups.htm "${band[@]}" --popups 2 \
        --popup-delay 1500 --quit-after 8 --log "$log"
fi
status=$?
cat "$WINEPREFIX/drive_c/velmora-demo/browser-log.txt" 2>/dev/null
[[ $status -eq 124 ]] && echo "demo: the demonstration browser timed out" >&2
exit $status
