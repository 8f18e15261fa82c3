#!/usr/bin/env bash
# Configures and builds Netvane into ${NETVANE_BUILD_DIR:-build}.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${NETVANE_BUILD_DIR:-$root/build}
args=(-G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo})
command -v ccache >/dev/null 2>&1 && args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
[ -f "$build/build.ninja" ] || cmake "${args[@]}"
cmake --build "$build" ${NETVANE_JOBS:+-j "$NETVANE_JOBS"}
