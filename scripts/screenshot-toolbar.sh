#!/usr/bin/env bash
# Takes a picture of the demonstration browser with the toolbar and its configuration menu open, under
# Xvfb with Wine's X11 driver, and writes it to docs/toolbar-menu.png. With a DPI (96, 144, 192...) it
# sets the prefix's DPI, opens a page whose two windows are blocked and shows the menu of the blocked
# windows instead, into docs/toolbar-blocked-<dpi>.png; with "config" after the DPI, the configuration menu
# at that DPI, into docs/toolbar-config-<dpi>.png.
# Usage: scripts/screenshot-toolbar.sh [windows-build-dir] [display-number] [dpi [config]]
set -u
cd "$(dirname "$0")/.."
root=$(pwd)
build="$(cd "${1:-build/windows}" && pwd)"
display="${2:-11}"
dpi="${3:-}"
bin="$build/bin"
for required in ToolbarScreenshot.exe Osprybar.dll Ospry.exe; do
    [[ -f "$bin/$required" ]] || { echo "screenshot: $bin/$required not built" >&2; exit 2; }
done
out="$root/docs/toolbar-menu.png"
mode=()
if [[ -n "$dpi" && "${4:-}" == config ]]; then
    out="$root/docs/toolbar-config-$dpi.png"
elif [[ -n "$dpi" ]]; then
    out="$root/docs/toolbar-blocked-$dpi.png"
    mode=(blocked)
fi
mkdir -p "$root/docs"

source "$root/scripts/lib/wine.sh"
work="$build/wine/screenshot${dpi:+-$dpi}"
wine_prepare screenshot "$build" "$work" || exit 2

Xvfb ":$display" -screen 0 "$((800 * ${dpi:-96} / 96))x$((500 * ${dpi:-96} / 96))x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() { wine_end 20; kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }
trap cleanup EXIT
export DISPLAY=":$display"
for _ in $(seq 50); do [[ -e "/tmp/.X11-unix/X$display" ]] && break; sleep 0.1; done

# The X11 driver instead of the template's null one; no window manager, so windows are not managed.
wine_cmd 30 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f
wine_cmd 30 reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
wine_cmd 30 reg add 'HKCU\Software\Velmora\Settings' /v Startup /d Manual /f
wine_cmd 30 reg add 'HKCU\Software\Velmora\Settings' /v chkStopPop /d True /f
wine_cmd 30 reg add 'HKCU\Software\Velmora\Settings' /v chkStopAds /d True /f
if [[ -n "$dpi" ]]; then
    wine_cmd 30 reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f
    wine_cmd 30 reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
        /v LogPixels /t REG_DWORD /d "$dpi" /f
fi
"$WINESERVER" -k 2>/dev/null

wine_install velmora "$bin/ToolbarScreenshot.exe" "$bin/Osprybar.dll" "$bin/Ospry.exe"
cp -r "$bin/pages" "$WINEPREFIX/drive_c/velmora/" 2>/dev/null
wine_register screenshot "$work/register.txt" 'C:\velmora\Ospry.exe' || exit 2
wine_cmd 60 regsvr32 /s 'C:\velmora\Osprybar.dll' || { echo "screenshot: regsvr32 failed" >&2; exit 2; }

ready="$WINEPREFIX/drive_c/menu-ready"
done_file="$WINEPREFIX/drive_c/menu-done"
rm -f "$ready" "$done_file"
wine_run 90 "$work/screenshot-program.txt" 'C:\velmora\ToolbarScreenshot.exe' 'C:\menu-ready' 'C:\menu-done' "${mode[@]}" &
program=$!
for _ in $(seq 600); do [[ -e "$ready" ]] && break; sleep 0.1; done
if [[ ! -e "$ready" ]]; then
    echo "screenshot: the menu did not open, see $work/screenshot-program.txt" >&2
    touch "$done_file"
    wait "$program"
    exit 1
fi
sleep 1
import -display ":$display" -window root "$out" || { echo "screenshot: import failed" >&2; touch "$done_file"; exit 1; }
touch "$done_file"
wait "$program"
echo "screenshot: $out"
