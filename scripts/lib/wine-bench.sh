# The toolbar benchmarks' common run: a Wine prefix of their own with the real Osprybar.dll and Ospry.exe
# registered beside the benchmark program. Source after scripts/lib/wine.sh (bash).
#
#   wine_bench_toolbar <label> <windows-build-dir> <parts-bin-dir> <program.exe>
#       Installs <program.exe> from <windows-build-dir>/bin and Osprybar.dll, Ospry.exe and KTKBDHK.DLL
#       from <parts-bin-dir> into C:\velmora-bench, registers them, runs the program (at most 600 s), ends
#       the prefix, prints the program's output and returns its exit code (2 when something is missing).
wine_bench_toolbar() {
    local label=$1 build=$2 parts=$3 program=$4 required
    [[ -f "$build/bin/$program" ]] || { echo "$label: $build/bin/$program not built" >&2; return 2; }
    for required in Osprybar.dll Ospry.exe KTKBDHK.DLL; do
        [[ -f "$parts/$required" ]] || { echo "$label: $parts/$required not built" >&2; return 2; }
    done
    local work="$build/wine/$label"
    wine_prepare "$label" "$build" "$work" || return 2
    wine_install velmora-bench "$build/bin/$program" "$parts/Osprybar.dll" "$parts/Ospry.exe" "$parts/KTKBDHK.DLL"
    wine_register "$label" "$work/register.txt" 'C:\velmora-bench\Ospry.exe' || { wine_end 30; return 2; }
    wine_cmd 60 regsvr32 /s 'C:\velmora-bench\Osprybar.dll' ||
        { echo "$label: regsvr32 failed" >&2; wine_end 30; return 2; }
    wine_run 600 "$work/output.txt" "C:\\velmora-bench\\$program"
    local status=$?
    wine_end 30
    cat "$work/output.txt"
    return $status
}
