#!/usr/bin/env bash
# Takes a picture of the demonstration browser under Wine's X11 driver on a virtual display (Xvfb) and
# writes it to docs/browser.png. With Osprybar.dll built, the browser shows the Velmora toolbar with the
# first-run defaults in place (written by the configuration manager, which then leaves) and the engine
# registered beside it (the toolbar starts it; manual start-up, so no configuration manager); otherwise it
# runs without a band. With an Internet Explorer version of 7 or later it draws the tabbed browser instead,
# into docs/browser-tabs.png (popups.htm then opens two windows as tabs: three tabs, blocking off).
# Usage: scripts/screenshot-browser.sh <windows-build-dir> [page] [display-number] [ie-version]
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: screenshot-browser.sh <windows-build-dir> [page] [display]}" && pwd)"
page="${2:-banners.htm}"
display=":${3:-13}"
ie="${4:-6}"
out="$root/docs/browser.png"
(( ie >= 7 )) && out="$root/docs/browser-tabs.png"

source "$root/scripts/lib/wine.sh"
browser="$(wine_find_binary screenshot "$build" DemoBrowser.exe)" || exit 2
bin="$(dirname "$browser")"
work="$build/wine/screenshot"
wine_prepare screenshot "$build" "$work" || exit 2

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    wine_end 10
    kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X${display#:}" ]] && break; sleep 0.1; done

# Wine's X11 driver, unmanaged windows (no window manager here), no audio.
reg="$work/x11.reg"
printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Drivers]' '"Graphics"="x11"' '"Audio"=""' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' >"$reg"
wine_cmd 60 regedit /S "$(winepath_of "$reg")" || { echo "screenshot: regedit failed" >&2; exit 2; }
timeout 30 "$WINESERVER" -w || "$WINESERVER" -k

files=("$browser")
band=(--no-band)
if [[ -f "$bin/Osprybar.dll" && -f "$bin/Ospry.exe" ]]; then
    for name in Osprycon.exe VelmoraConfigLoader.exe ConfigShots.exe; do
        [[ -f "$bin/$name" ]] || { echo "screenshot: $bin/$name not built (the first-run defaults need it)" >&2; exit 2; }
    done
    files+=("$bin/Osprybar.dll" "$bin/Ospry.exe" "$bin/KTKBDHK.DLL" "$bin/Osprycon.exe"
        "$bin/VelmoraConfigLoader.exe" "$bin/ConfigShots.exe")
    band=()
fi
wine_install velmora-demo "${files[@]}"
cp -r "$bin/pages" "$WINEPREFIX/drive_c/velmora-demo/"
if [[ ${#band[@]} -eq 0 ]]; then
    # The settings a user has from the first start on: the configuration manager writes its first-run
    # defaults (among them the banner sizes in use) when the loader brings it up, and leaves again.
    { wine_register screenshot "$work/register.txt" 'C:\velmora-demo\Ospry.exe' &&
        wine_register screenshot "$work/register-config.txt" 'C:\velmora-demo\Osprycon.exe' &&
        wine_cmd 60 'C:\velmora-demo\VelmoraConfigLoader.exe' &&
        wine_cmd 60 'C:\velmora-demo\ConfigShots.exe' quit &&
        wine_settle 60 &&
        wine_cmd 30 reg query 'HKCU\Software\Velmora\Banners'; } ||
        { echo "screenshot: the configuration manager wrote no first-run defaults" >&2; exit 2; }
    # Manual start-up, so that no configuration manager comes up beside the browser; a toolbar without
    # its engine would stop the browser with the error box of a missing server.
    wine_cmd 30 reg add 'HKCU\Software\Velmora\Settings' /v Startup /d Manual /f
    # The tabs a page opens stay only while blocking is off.
    (( ie >= 7 )) && wine_cmd 30 reg add 'HKCU\Software\Velmora\Settings' /v chkStopPop /d False /f
    wine_cmd 60 regsvr32 /s 'C:\velmora-demo\Osprybar.dll' || band=(--no-band)
fi

timeout 60 "$WINE64" 'C:\velmora-demo\DemoBrowser.exe' "$page" "${band[@]}" --ie "$ie" --quit-after 12 \
    >"$work/browser.txt" 2>&1 &
runner=$!
sleep 6
mkdir -p "$root/docs"
import -window root -crop 860x640+20+20 +repage "$out" && echo "screenshot: wrote $out"
wait "$runner"
