#!/usr/bin/env bash
# Installs what is missing, builds the Windows programs and runs the engine under Wine with a
# demonstration browser: it opens a browser frame, then popups, and prints events, kills and the log.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 >/dev/null
exec bash scripts/demo.sh "$(pwd)/build/windows" "$@"
