#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on its committed seed corpus and prints executions and
# findings per target. A finding is kept as build/fuzz/findings/<target>/crash-*; turn it into a unit test
# before fixing it.
# Usage: bench/fuzz.sh [seconds-per-target]   (builds the "fuzz" preset first; default 60 s)
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j2 >/dev/null || { echo "fuzz: build failed" >&2; exit 2; }

passed=0
failed=0
for binary in build/fuzz/fuzz/Fuzz*; do
    [[ -x "$binary" ]] || continue
    target=$(basename "$binary")
    corpus="fuzz/corpus/$(echo "${target#Fuzz}" | tr '[:upper:]' '[:lower:]')"
    work="build/fuzz/work/$target"
    findings="build/fuzz/findings/$target"
    rm -rf "$work" && mkdir -p "$work" "$findings"
    log="$work/log.txt"
    "$binary" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
        "$work" "$corpus" >"$log" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    found=$(find "$findings" -type f | wc -l)
    echo "$target: ${runs:-0} executions, $found findings"
    if [[ $status -eq 0 && $found -eq 0 ]]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        grep -E 'ERROR|SUMMARY' "$log" | head -n 5
    fi
done
# The summary the test totals read.
if [[ $failed -eq 0 ]]; then
    echo "[  PASSED  ] $passed tests."
else
    echo "[  FAILED  ] $failed tests, listed below:"
fi
[[ $failed -eq 0 ]]
