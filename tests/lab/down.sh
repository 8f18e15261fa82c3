#!/usr/bin/env bash
# Stops every lab process (the recorded PIDs and whatever still runs in a lab namespace) and
# deletes the lab's namespaces and its files outside the run folder, leaving nothing behind.
# The lab stays up while another test run that brought it up is still running, and waits a
# minute for tests still running in the client namespace; --force tears it down at once.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
need_root
lab_lock
mapfile -t others < <(live_users)
if [ "${1:-}" != --force ] && [ ${#others[@]} -gt 0 ] && [ -n "$(lab_namespaces)" ]; then
  set_users "${others[@]}"
  echo "lab: left up, still used by process(es): $(printf '%s ' "${others[@]%% *}")(--force tears it down)"
  exit 0
fi
# Give tests still running in the client namespace (someone else's) a minute to finish.
if [ "${1:-}" != --force ] && [ -n "$(client_pids)" ]; then
  echo "lab: waiting up to 60 s for the processes in ${PREFIX}client to end:" $(client_pids)
  for _ in $(seq 600); do [ -z "$(client_pids)" ] && break; sleep 0.1; done
fi
lab_teardown || exit 1
echo "lab: down"
