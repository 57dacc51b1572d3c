#!/usr/bin/env bash
# Installs what is missing, builds what the story runs (the programs, the installer, the demonstration
# browser and the story program; no tests or benchmarks), and shows Velmora under Wine as a user meets it:
# installed by Velmora-Setup.exe into a throw-away prefix, used with the demonstration browser, and
# uninstalled (scripts/demo.sh tells the story). Each step says what it does and how long it took; the
# output of each step goes to a log, whose place is printed when the step fails.
# Usage: scripts/run-demo.sh [--keep-open]
set -uo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$root/build/windows"
logs="$root/build/run-demo-logs"
mkdir -p "$logs"

# What the story runs; the installer target brings the programs it packs (Ospry.exe, Osprycon.exe,
# Osprybar.dll, KTKBDHK.DLL, the loader).
targets=(installer DemoBrowser VelmoraStory)

started=$SECONDS
elapsed() {
    local s=$(($1))
    if ((s >= 60)); then printf '%dm%02ds' $((s / 60)) $((s % 60)); else printf '%ds' "$s"; fi
}

# step <log name> <what it does> <command...>: runs the command with its output in build/run-demo-logs;
# while it runs, says every 15 s how far a build has got (ninja's [done/total]) or which stage the set-up
# is in (install-deps's "== stage N/3: ..." lines), and every minute that a step without such figures is
# still at work, with its last line.
step() {
    local log="$logs/$1.log" what="$2"
    shift 2
    echo "-- $what"
    local begin=$SECONDS
    "$@" >"$log" 2>&1 &
    local job=$! shown="" progress said=$SECONDS stage="" shown_stage=""
    while kill -0 "$job" 2>/dev/null; do
        for _ in $(seq 15); do
            kill -0 "$job" 2>/dev/null || break
            sleep 1
            # A new stage is said at once.
            stage="$(grep '^== stage ' "$log" | tail -1)"
            if [[ -n "$stage" && "$stage" != "$shown_stage" ]]; then
                echo "   $(elapsed $((SECONDS - begin))) ${stage#== }"
                shown_stage="$stage"
                said=$SECONDS
            fi
        done
        kill -0 "$job" 2>/dev/null || break
        progress="$(grep -o '^\[[0-9]*/[0-9]*\]' "$log" | tail -1)"
        if [[ -n "$progress" && "$progress" != "$shown" ]]; then
            echo "   $(elapsed $((SECONDS - begin))) $progress"
        elif [[ -z "$progress" && $((SECONDS - said)) -ge 60 ]]; then
            echo "   $(elapsed $((SECONDS - begin))) still at work${stage:+ on ${stage#== }}: $(tail -n 1 "$log" | sed 's/^ *//' | cut -c 1-80)"
            said=$SECONDS
        fi
        shown="$progress"
    done
    wait "$job"
    local status=$?
    if [[ $status -ne 0 ]]; then
        echo "   FAILED after $(elapsed $((SECONDS - begin))) (exit $status); the last lines of $log:"
        # The set-up's own account of a failed stage (its last lines and what to try), else the log's end.
        if grep -q '^install-deps: stage .* failed' "$log"; then
            sed -n '/^install-deps: stage .* failed/,$p' "$log" | sed 's/^/   | /'
        else
            tail -n 15 "$log" | sed 's/^/   | /'
        fi
        echo "run-demo: stopped; the whole output of the failed step is in $log" >&2
        exit 1
    fi
    echo "   done in $(elapsed $((SECONDS - begin)))"
}

echo "Velmora: build what the story needs, then install it into a throw-away Wine prefix and use it."
echo "   From scratch on two idle cores the build takes about a minute and a half; later runs build only what changed."
echo "   The output of each step goes to $logs/."
echo
step install-deps "setting the machine up (scripts/install-deps.sh: the packages, the emulator from backports, the registration; nothing when all is there)" \
    scripts/install-deps.sh
step configure "configuring the Windows build (cmake --preset windows, mingw-w64) in build/windows" \
    cmake --preset windows
step build "building ${targets[*]} (-j2; about a minute and a half from scratch)" \
    cmake --build --preset windows -j2 --target "${targets[@]}"
echo "   built: $(cd "$build/bin" && ls Ospry.exe Osprycon.exe Osprybar.dll KTKBDHK.DLL VelmoraConfigLoader.exe \
    DemoBrowser.exe VelmoraStory.exe 2>/dev/null | tr '\n' ' ')and installer/Velmora-Setup.exe"
# The first Wine start in a build folder boots the template prefix that every prefix is copied from.
prepare_wine() {
    source scripts/lib/wine.sh
    wine_new_prefix "$build" "$build/wine/run-demo-boot" || return 1
    rm -rf "$build/wine/run-demo-boot" "$build/wine/run-demo-boot.home"
}
echo
if [[ -e "$build/wine/template.ready" ]]; then
    echo "-- Wine: the template prefix in build/windows/wine is ready"
else
    step wine "preparing Wine: booting the template prefix the throw-away one is copied from (a minute or two)" \
        prepare_wine
fi
echo
echo "-- the story under Wine (about a minute and a half)"
bash scripts/demo.sh "$build" "$@"
status=$?
echo
echo "run-demo: finished in $(elapsed $((SECONDS - started)))$([[ $status -ne 0 ]] && echo ", the story exited $status")"
exit $status
