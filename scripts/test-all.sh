#!/usr/bin/env bash
# Sets the machine up (scripts/install-deps.sh; nothing when all is there; its stages are shown as they run),
# builds every flavour and runs every test: install-deps's decisions against stand-ins (tests/setup), the
# native unit tests under AddressSanitizer/UBSan (the plain "native" preset is for the benchmarks and hand
# builds), a short run of every fuzz target, the unit tests built for 32-bit x86 Linux under the emulator,
# the 32-bit binaries with their installer and static checks, the 64-bit binaries with their static checks
# and installer, and every Wine suite. Exits non-zero when anything fails. The presets build in unity
# batches, which takes a third of the time of file by file.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
logs="$root/build/test-logs"

scripts/install-deps.sh || {
    echo "test-all: stopped: the set-up failed (above: its stage, that stage's last lines and what to try)" >&2
    exit 1
}
rm -rf "$logs" && mkdir -p "$logs"

start_time=$SECONDS
step() { echo; echo "=== $* (at $((SECONDS - start_time)) s)"; }
failed_steps=()

# install-deps's decisions on each kind of machine, with stand-ins for apt-get, dpkg, mount and binfmt_misc.
step "setup-stand-ins"
bash tests/setup/run.sh 2>&1 | tee "$logs/setup-stand-ins.gtest.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || failed_steps+=(setup-stand-ins)

build() {
    local preset=$1
    step "build $preset"
    cmake --preset "$preset" >"$logs/configure-$preset.log" 2>&1 &&
        cmake --build --preset "$preset" -j2 >"$logs/build-$preset.log" 2>&1 || {
        tail -n 40 "$logs/configure-$preset.log" "$logs/build-$preset.log" 2>/dev/null
        return 1
    }
}

# Runs one GoogleTest program (native) and keeps its output for the totals.
run_native() {
    local name=$1
    shift
    step "$name"
    "$@" --gtest_brief=1 2>&1 | tee "$logs/$name.gtest.log"
    return "${PIPESTATUS[0]}"
}

if build native-sanitize; then
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        run_native unit-sanitized "build/native-sanitize/tests/unit/velmora_unit_tests" || failed_steps+=(unit-sanitized)
else
    failed_steps+=(build-native-sanitize)
fi

# The fuzz targets: built with clang and run briefly on their corpora, so that they keep building and their
# seeds keep passing (bench/fuzz.sh runs them for longer).
step "fuzz-smoke"
bash bench/fuzz.sh 5 2>&1 | tee "$logs/fuzz-smoke.gtest.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || failed_steps+=(fuzz-smoke)

# The portable core and its unit tests for 32-bit x86 Linux, run by the user-mode emulator directly (no
# binfmt registration needed): the core with 32-bit pointers and longs and the x87 floating-point unit, as
# the 32-bit toolbar and configuration manager have them. The fault-injection suites (every k-th store call
# failing) take minutes each under the emulator; they run natively above.
if build native-i686; then
    run_native unit-i686 /usr/bin/qemu-i386 "build/native-i686/tests/unit/velmora_unit_tests" \
        --gtest_filter='-SaveFaultTest.*:StoreFaultTest.*' ||
        failed_steps+=(unit-i686)
else
    failed_steps+=(build-native-i686)
fi

# The 32-bit binaries, with the programs of the 32-bit Wine suite (tests/wine/x86, run with the other
# suites): checked statically here. Built before the 64-bit installer, which ships the 32-bit toolbar.
if build windows-i686; then
    cmake --build --preset windows-i686 --target installer >"$logs/build-installer-i686.log" 2>&1 || {
        tail -n 40 "$logs/build-installer-i686.log"
        failed_steps+=(build-installer-i686)
    }
    step "binaries-i686"
    scripts/check-binaries.sh build/windows-i686 i386 2>&1 | tee "$logs/binaries-i686.gtest.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed_steps+=(binaries-i686)
else
    failed_steps+=(build-windows-i686)
fi

if build windows; then
    step "binaries-x86-64"
    scripts/check-binaries.sh build/windows x86-64 2>&1 | tee "$logs/binaries-x86-64.gtest.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed_steps+=(binaries-x86-64)
    step "build installer"
    cmake --build --preset windows --target installer >"$logs/build-installer.log" 2>&1 || {
        tail -n 40 "$logs/build-installer.log"
        failed_steps+=(build-installer)
    }
    for suite in tests/wine/*/run.sh; do
        name="wine-$(basename "$(dirname "$suite")")"
        step "$name"
        bash "$suite" "$root/build/windows" 2>&1 | tee "$logs/$name.gtest.log"
        [ "${PIPESTATUS[0]}" -eq 0 ] || failed_steps+=("$name")
    done
    # A release signed with a throw-away certificate, checked file by file (after the suites: it signs the
    # builds' files for a while and gives them back unsigned).
    step "release-signing"
    bash tests/release/run.sh "$root/build/windows" 2>&1 | tee "$logs/release-signing.gtest.log"
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed_steps+=(release-signing)
else
    failed_steps+=(build-windows)
fi

# Totals over every GoogleTest run: "[  PASSED  ] N tests." and "[  FAILED  ] N tests, listed below:".
passed=$(cat "$logs"/*.gtest.log 2>/dev/null | sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' | awk '{s+=$1} END {print s+0}')
failed=$(cat "$logs"/*.gtest.log 2>/dev/null | sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\?, listed below.*/\1/p' | awk '{s+=$1} END {print s+0}')

# Skipped cases are neither passed nor failed: "[  SKIPPED ] N tests, listed below:" (the 32-bit suite lists
# each with its reason).
skipped=$(cat "$logs"/*.gtest.log 2>/dev/null | sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?, listed below.*/\1/p' | awk '{s+=$1} END {print s+0}')

echo
if [ "$skipped" -ne 0 ]; then
    echo "Skipped: $skipped (not counted as passed):"
    cat "$logs"/*.gtest.log | grep -E '^\[  SKIPPED \] [A-Za-z]' | sort -u | sed 's/^\[  SKIPPED \] /    /'
fi
if [ ${#failed_steps[@]} -ne 0 ]; then
    echo "Failed steps: ${failed_steps[*]}"
    [ "$failed" -eq 0 ] && failed=${#failed_steps[@]}
fi
echo "Finished in $((SECONDS - start_time)) s"
echo "Total: $passed passed, $failed failed"
[ ${#failed_steps[@]} -eq 0 ]
