#!/usr/bin/env bash
# Installs what is missing, builds the Windows programs and their installer, and shows Velmora under Wine
# as a user meets it: installed by Velmora-Setup.exe into a throw-away prefix, used with the demonstration
# browser, and uninstalled (scripts/demo.sh tells the story).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j2 >/dev/null
cmake --build --preset windows --target installer >/dev/null
exec bash scripts/demo.sh "$(pwd)/build/windows" "$@"
