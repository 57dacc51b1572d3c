#!/usr/bin/env bash
# Takes the documentation's screenshots of the configuration manager under Xvfb with Wine's X11 driver:
# the six tabs, the tray menu and the banner size editor, into docs/.
# Usage: scripts/config-screenshots.sh <windows-build-dir> [display number, default 12]
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: config-screenshots.sh <windows-build-dir> [display]}" && pwd)"
display="${2:-12}"
docs="$root/docs"
mkdir -p "$docs"

source "$root/scripts/lib/wine.sh"
for name in Osprycon.exe VelmoraConfigLoader.exe Ospry.exe KTKBDHK.DLL ConfigShots.exe Arc.wav; do
    [[ -f "$build/bin/$name" ]] || { echo "screenshots: $build/bin/$name not built" >&2; exit 2; }
done
command -v Xvfb >/dev/null && [[ -x /usr/bin/import ]] || { echo "screenshots: Xvfb and ImageMagick needed" >&2; exit 2; }

work="$build/wine/screenshots"
wine_prepare screenshots "$build" "$work" || exit 2

Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    wine_end 10
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
}
trap cleanup EXIT
export DISPLAY=":$display"
sleep 1

# The X11 driver instead of the null one, unmanaged windows (no window manager here), no audio.
reg="$work/x11.reg"
printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Drivers]' '"Graphics"="x11"' '"Audio"=""' '' \
    '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' \
    '[HKEY_CURRENT_USER\Software\Velmora\Exclude]' '"0"="http://www.trusted-site.example"' \
    '"1"="http://intranet.example"' '' >"$reg"
wine_cmd 60 regedit /S "$(winepath_of "$reg")"
timeout 30 "$WINESERVER" -w || "$WINESERVER" -k

wine_install velmora "$build/bin/Osprycon.exe" "$build/bin/VelmoraConfigLoader.exe" "$build/bin/Ospry.exe" \
    "$build/bin/KTKBDHK.DLL" "$build/bin/ConfigShots.exe" "$build/bin/Arc.wav"
wine_register screenshots "$work/register-engine.txt" 'C:\velmora\Ospry.exe' || exit 2
wine_register screenshots "$work/register-config.txt" 'C:\velmora\Osprycon.exe' || exit 2

shots='C:\velmora\ConfigShots.exe'
capture() {
    # $1: file name, $2: geometry to crop to (WxH+X+Y)
    /usr/bin/import -window root "$work/root.png" && /usr/bin/convert "$work/root.png" -crop "$2" +repage "$docs/$1"
    echo "screenshots: $docs/$1"
}

names=(settings exclude log banners search about)
for tab in 0 1 2 3 4 5; do
    if [[ $tab -eq 2 ]]; then
        # What the engine would have logged; the "Log " tab shows it newest first.
        printf '%s\r\n' 'http://ads.popups.example/offer-1.html' 'http://ads.popups.example/late-title.html' \
            'http://banners.example/pop/under.html' 'http://ads.popups.example/offer-1.html' \
            >"$WINEPREFIX/drive_c/velmora/ClosedWndLog.log"
    fi
    geometry="$(timeout 60 "$WINE64" "$shots" show "$tab" 2>/dev/null | tr -d '\r' | tail -1)"
    [[ "$geometry" =~ ^[0-9]+x[0-9]+\+[0-9]+\+[0-9]+$ ]] || { echo "screenshots: no window for tab $tab" >&2; exit 1; }
    capture "config-${names[$tab]}.png" "$geometry"
done

geometry="$(timeout 60 "$WINE64" "$shots" show 3 2>/dev/null | tr -d '\r' | tail -1)"
timeout 60 "$WINE64" "$shots" editor >/dev/null 2>&1
capture config-editor.png "$geometry"
timeout 60 "$WINE64" "$shots" dismiss >/dev/null 2>&1

timeout 60 "$WINE64" "$shots" menu >/dev/null 2>&1
# The menu opens at the pointer, beside the window; the notification area is Wine's own tray window.
capture config-tray-menu.png "360x220+0+0"
timeout 60 "$WINE64" "$shots" dismiss >/dev/null 2>&1
timeout 60 "$WINE64" "$shots" quit >/dev/null 2>&1
exit 0
