#!/usr/bin/env bash
# Stops every lab process (the recorded PIDs and whatever still runs in a lab namespace)
# and deletes the lab's namespaces and files outside the run folder. Leaves nothing behind.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
need_root
quiet=0; [ "${1:-}" = --quiet ] && quiet=1

lab_pids() {
  if [ -f "$RUN/pids" ]; then
    while read -r pid _; do
      [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && echo "$pid"
    done <"$RUN/pids"
  fi
  for ns in $(lab_namespaces); do ip netns pids "$ns" 2>/dev/null; done
}

stop_all() { # signal
  local pids
  pids=$(lab_pids | sort -u)
  [ -z "$pids" ] && return 1
  # Each daemon was started as a session leader: signal its process group too.
  for pid in $pids; do kill "-$1" -- "-$pid" 2>/dev/null; kill "-$1" "$pid" 2>/dev/null; done
  return 0
}

if stop_all TERM; then
  for _ in $(seq 30); do [ -z "$(lab_pids)" ] && break; sleep 0.1; done
  stop_all KILL && sleep 0.2
fi
left=$(lab_pids | sort -u)

for ns in $(lab_namespaces); do
  ip netns del "$ns" || echo "lab: could not delete namespace $ns" >&2
  rm -rf "/etc/netns/$ns"
done
rm -rf "$PUB" "$RUN/pids" "$RUN/relay.pid" "$RUN/impair"
rmdir /etc/netns 2>/dev/null

if [ -n "$left" ]; then
  echo "lab: processes still running after SIGKILL: $left" >&2
  exit 1
fi
if [ -n "$(lab_namespaces)" ]; then
  echo "lab: namespaces left: $(lab_namespaces | tr '\n' ' ')" >&2
  exit 1
fi
[ "$quiet" = 1 ] || echo "lab: down"
exit 0
