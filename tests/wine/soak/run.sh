#!/usr/bin/env bash
# The soak run, short: 100 popups from 2 browser windows with one pause-key storm, one Apply storm, the
# toolbar churn and one client killed while it holds the engine (bench/wine-soak/run.sh runs the long one).
# Usage: tests/wine/soak/run.sh <windows-build-dir>
set -u
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
exec bash "$root/bench/wine-soak/run.sh" "${1:?usage: run.sh <windows-build-dir>}" --work soak-suite \
    --popups 100 --windows 2 --pause-storms 1 --apply-storms 1 --applies-per-storm 3 --churn-windows 2 --marks 2
