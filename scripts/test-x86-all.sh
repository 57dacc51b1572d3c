#!/usr/bin/env bash
# The whole 32-bit part with every case: builds the 32-bit and 64-bit Windows programs and both installers,
# then runs the 32-bit suite with every case of the engine's and the configuration manager's suites built
# for 32 bits (the test command runs a chosen half of those two, for time). Exits non-zero when anything
# fails.
# Usage: scripts/test-x86-all.sh
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh || exit 1
logs=build/test-logs-x86
mkdir -p "$logs"
for preset in windows-i686 windows; do
    echo "=== build $preset"
    { cmake --preset "$preset" && cmake --build --preset "$preset" -j2 &&
        cmake --build --preset "$preset" --target installer; } >"$logs/build-$preset.log" 2>&1 ||
        { tail -n 40 "$logs/build-$preset.log"; exit 1; }
done
echo "=== the 32-bit suite, every case"
bash tests/wine/x86/run.sh build/windows build/windows-i686 --all
