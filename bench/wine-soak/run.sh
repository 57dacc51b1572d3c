#!/usr/bin/env bash
# The soak run under Wine in a prefix of its own: SoakRun.exe drives the demonstration browser with the real
# toolbar (Osprybar.dll), engine (Ospry.exe) and configuration manager (Osprycon.exe) for minutes, and prints
# its figures and its checks (GoogleTest-like lines); the engine's and the configuration manager's Linux
# figures are sampled at the marks it prints. Exits non-zero when a check fails.
# Usage: bench/wine-soak/run.sh <windows-build-dir> [--work name] [SoakRun.exe arguments...]
#   default: 2,000 popups from 4 browser windows (SoakRun.exe --popups N --windows N --per-page N
#   --pause-storms N --apply-storms N --applies-per-storm N --churn-windows N --marks N); tests/wine/soak runs
#   a short one.
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: run.sh <windows-build-dir> [--work name] [arguments...]}" && pwd)"
shift
name=soak
if [[ "${1:-}" == --work ]]; then
    name="${2:?--work needs a name}"
    shift 2
fi

source "$root/scripts/lib/wine.sh"
files=()
for file in SoakRun.exe Ospry.exe KTKBDHK.DLL Osprycon.exe Osprybar.dll Arc.wav; do
    files+=("$(wine_find_binary "$name" "$build" "$file")") || exit 2
done
work="$build/wine/$name"
wine_prepare "$name" "$build" "$work" || exit 2
trap 'wine_end 10' EXIT
wine_install velmora-soak "${files[@]}"
wine_register "$name" "$work/register-ospry.txt" 'C:\velmora-soak\Ospry.exe' || exit 2
wine_register "$name" "$work/register-osprycon.txt" 'C:\velmora-soak\Osprycon.exe' || exit 2
wine_cmd 60 regsvr32 /s 'C:\velmora-soak\Osprybar.dll' ||
    { echo "$name: regsvr32 Osprybar.dll failed, see $WINEPREFIX/wine-cmd.log" >&2; exit 2; }

output="$work/output.txt"
figures="$WINEPREFIX/drive_c/velmora-soak/figures.txt"
: >"$output"
: >"$figures"
wine_run 3600 "$output" 'C:\velmora-soak\SoakRun.exe' --figures 'C:\velmora-soak\figures.txt' "$@" &
client=$!
# Progress as it comes; the marks are for the sampler only.
tail -n +1 -F --pid="$client" "$output" 2>/dev/null | sed -u 's/\r$//; /^mark:/d' &
printer=$!
wine_sample_at_marks "$output" "$client" "$figures" \
    'Ospry.exe (Linux)=velmora-soak\Ospry.exe' 'Osprycon.exe (Linux)=velmora-soak\Osprycon.exe'
wait "$client"
status=$?
wait "$printer"
[[ $status -eq 0 ]] || echo "$name: exit code $status; output in $output, the engine's log in $WINEPREFIX/drive_c/velmora-soak" >&2
exit $status
