#!/usr/bin/env bash
# One command: install what is missing, build, and run the whole test suite.
# Lab tests (real servers in network namespaces) need root; without it they are skipped with a message.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
sets=(build)
if [ "$(id -u)" -eq 0 ]; then
  sets+=(lab)
else
  echo "test: not root, so the lab tests (real servers in network namespaces) will be skipped" >&2
fi
# Keep package installs from starting the daemons' stock services on this machine's own
# network (the lab starts its own copies inside its namespaces).
if [ "$(id -u)" -eq 0 ] && [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod 755 /usr/sbin/policy-rc.d
  trap 'rm -f /usr/sbin/policy-rc.d' EXIT
fi
"$root/scripts/deps.sh" "${sets[@]}"
if trap -p EXIT | grep -q policy-rc.d; then rm -f /usr/sbin/policy-rc.d; trap - EXIT; fi
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cd "${NETVANE_BUILD_DIR:-$root/build}"
ctest --output-on-failure --timeout 600 "$@"
