#!/usr/bin/env bash
# One command: install what is missing, build, and run the whole test suite.
# Lab tests (real servers in network namespaces) need root; without it they are skipped with a message.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sets=(build)
[ "$(id -u)" -eq 0 ] && [ -f "$root/scripts/packages/lab.txt" ] && sets+=(lab)
"$root/scripts/deps.sh" "${sets[@]}"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "${NETVANE_BUILD_DIR:-$root/build}"
ctest --output-on-failure --timeout 600 "$@"
