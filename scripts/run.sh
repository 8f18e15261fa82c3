#!/usr/bin/env bash
# One command: install what is missing, build, and start Netvane.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" build
"$root/scripts/build.sh"
for bin in netvane netvane-cli; do
  "$root/scripts/grant-caps.sh" "${NETVANE_BUILD_DIR:-$root/build}/bin/$bin" || true
done
exec "${NETVANE_BUILD_DIR:-$root/build}/bin/netvane" "$@"
