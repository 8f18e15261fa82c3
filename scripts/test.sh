#!/usr/bin/env bash
# One command: install what is missing, build, and run the whole test suite.
# Lab tests (real servers in network namespaces) need root; without it they are skipped with a message.
#
# scripts/test.sh --sanitize [address|thread] [CTEST ARGS...]
#   address (the default): the unit and window tests and the fuzz replays built with
#   AddressSanitizer and UBSan (a finding of either fails) in build-asan/ and run there;
#   thread: the worker tests built with ThreadSanitizer in build-tsan/. Reports of every
#   program the tests start are kept in <build>/sanitizer-logs/; any report fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--sanitize" ]; then
  shift
  kind=address
  case "${1:-}" in address|thread) kind=$1; shift ;; esac
  "$root/scripts/deps.sh" build
  if [ "$kind" = address ]; then
    build=${NETVANE_BUILD_DIR:-$root/build-asan}
    # Every program the unit and window tests and the fuzz replays run (the command-line
    # tests call netvane-cli, which reads the data files beside it).
    targets=(netvane_unit_tests netvane_worker_tests netvane-cli netvane_data setup_test)
    for t in "$root"/tests/ui/*_test.cpp; do targets+=("ui_$(basename "$t" .cpp)"); done
    for t in "$root"/tests/fuzz/*_fuzz.cpp; do targets+=("fuzz_replay_$(basename "$t" _fuzz.cpp)"); done
    # (the install-layout check installs every program: not a sanitizer matter)
    labels=(-LE lab -E '^setup\.install_layout$')
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=\"$root/scripts/lsan.supp\":print_suppressions=0}
  else
    build=${NETVANE_BUILD_DIR:-$root/build-tsan}
    targets=(netvane_worker_tests)
    labels=(-R '^(WorkerPool|OrderedWriter)\.')
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
  fi
  cmake -G Ninja -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DNETVANE_SANITIZE="$kind"
  cmake --build "$build" ${NETVANE_JOBS:+-j "$NETVANE_JOBS"} --target "${targets[@]}"
  # A program a test starts may end with a report the test does not look at: every
  # report goes to a file there, and any file fails the run.
  logs=$build/sanitizer-logs
  rm -rf "$logs" && mkdir -p "$logs"
  if [ "$kind" = address ]; then
    ASAN_OPTIONS+=":log_path=\"$logs/asan\"" UBSAN_OPTIONS+=":log_path=\"$logs/ubsan\""
  else
    TSAN_OPTIONS+=":log_path=\"$logs/tsan\""
  fi
  export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
  cd "$build"
  status=0
  ctest --output-on-failure --timeout 900 "${labels[@]}" "$@" || status=$?
  if [ -n "$(ls -A "$logs")" ]; then
    for f in "$logs"/*; do printf '==== %s\n' "${f#"$build"/}"; cat "$f"; done
    echo "test: sanitizer reports above (in ${logs#"$root"/}/)" >&2
    status=1
  fi
  exit "$status"
fi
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
