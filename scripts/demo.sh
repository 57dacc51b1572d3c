#!/usr/bin/env bash
# Velmora as a user meets it, under Wine: Velmora-Setup.exe installs it silently into a throw-away prefix;
# VelmoraStory.exe then plays the user with the demonstration browser, which loads the installed toolbar, as
# Internet Explorer 6 and then as Internet Explorer 11
# (the engine, the configuration manager's tray icon and "Log " tab, popups closed and spared, the pause
# key, everything ending with the last window); the demonstration browser shows what the toolbar does to a
# page with banners and to a search; the uninstaller removes it all and keeps the user's settings.
# With --keep-open the demonstration browser stays open on $DISPLAY (Xvfb or a real X display) with the
# installed toolbar until its windows are closed, before the uninstall.
# Usage: scripts/demo.sh <windows-build-dir> [--keep-open]
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:?usage: demo.sh <windows-build-dir> [--keep-open]}" && pwd)"
keep_open=0
[[ "${2:-}" == "--keep-open" ]] && keep_open=1

source "$root/scripts/lib/wine.sh"
source "$root/scripts/lib/velmora-setup.sh"
setup="$build/installer/Velmora-Setup.exe"
[[ -f "$setup" ]] || { echo "demo: $setup not built (target installer)" >&2; exit 2; }
story="$(wine_find_binary demo "$build" VelmoraStory.exe)" || exit 2
browser="$(wine_find_binary demo "$build" DemoBrowser.exe)" || exit 2
folder='C:\Program Files\Velmora'

work="$build/wine/demo"
wine_prepare demo "$build" "$work" || exit 2
trap 'wine_end 10' EXIT

echo "-- Velmora-Setup.exe /S ($(( $(stat -c %s "$setup") / 1024 )) KiB) into a throw-away Wine prefix: $WINEPREFIX"
velmora_install_silently "$setup" "$work/install.txt" || { cat "$work/install.txt"; exit 1; }
echo "    installed in $folder: $(ls "$WINEPREFIX/drive_c/Program Files/Velmora" | tr '\n' ' ')"

# The demonstration browser and its pages stand where the user's browser would be.
wine_install browser "$story" "$browser"
cp -r "$(dirname "$browser")/pages" "$WINEPREFIX/drive_c/browser/"

# The story twice: with the browser as Internet Explorer 6 (a frame per window) and as Internet Explorer 11
# (tabs under one frame, a toolbar per tab, a page's window as a tab).
status=0
for ie in 6 11; do
    echo
    echo "-- the user browses: the demonstration browser as Internet Explorer $ie with the installed toolbar"
    wine_run 120 "$work/story-ie$ie.txt" 'C:\browser\VelmoraStory.exe' --ie "$ie"
    story_status=$?
    cat "$work/story-ie$ie.txt"
    [[ $story_status -eq 124 ]] && echo "demo: the story (Internet Explorer $ie) timed out" >&2
    [[ $story_status -ne 0 ]] &&
        echo "demo: the story (Internet Explorer $ie) failed (exit $story_status); its output, Wine's messages with it: $work/story-ie$ie.txt" >&2
    [[ $status -eq 0 ]] && status=$story_status
done

echo
echo "-- the engine's log, $folder\\ClosedWndLog.log"
sed 's/^/    /' "$WINEPREFIX/drive_c/Program Files/Velmora/ClosedWndLog.log"

echo
echo "-- the toolbar on a page with banners: what it hid, and a search typed into its box (the query goes"
echo "   percent-encoded where it would change the engine's address; the search box keeps it as typed)"
wine_run 40 "$work/banners.txt" 'C:\browser\DemoBrowser.exe' banners.htm --report-hidden --search 'C++ & 50% #1' \
    --quit-after 3 --log 'C:\browser\banners-log.txt'
sed 's/^/    /' "$WINEPREFIX/drive_c/browser/banners-log.txt" 2>/dev/null
wine_settle 60

if [[ $keep_open -eq 1 ]]; then
    # Wine's X11 driver on the caller's display, windows left to the X server; the session started with
    # the null driver ends first, since its desktop keeps the driver it began with.
    wine_end 15
    reg="$work/x11.reg"
    printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Drivers]' '"Graphics"="x11"' '' \
        '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]' '"Managed"="N"' '' >"$reg"
    wine_cmd 60 regedit /S "$(winepath_of "$reg")"
    wine_end 15
    echo
    echo "-- the browser stays open on display ${DISPLAY:-(none)} until its windows are closed"
    wine_run 86400 "$work/browser.txt" 'C:\browser\DemoBrowser.exe' popups.htm --keep-open
    wine_settle 60
fi

echo
echo "-- Uninstall.exe /S: the programs, registrations and entries go; the settings stay"
velmora_uninstall_silently "$work/uninstall.txt" "$folder"
left="$(find "$WINEPREFIX/drive_c/Program Files/Velmora" 2>/dev/null)"
echo "    program folder: ${left:-removed}"
echo "    settings kept: $(grep -c '^\[Software\\\\Velmora' "$WINEPREFIX/user.reg") keys under HKEY_CURRENT_USER\\Software\\Velmora"
exit $status
