# Shared definitions of the lab scripts (sourced, not run).
# shellcheck shell=bash

LAB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# Namespace names start with the prefix. Another prefix gives a second, independent lab
# (for working on the lab itself); the tools' tests expect the default.
PREFIX=${NVLAB_PREFIX:-nvlab-}
[[ $PREFIX =~ ^[a-z0-9]{1,8}-$ ]] || { echo "lab: NVLAB_PREFIX must be 1-8 lowercase letters or digits and a dash" >&2; exit 2; }
# Files that daemons running as nobody must reach (the lab user's home, Samba shares).
PUB=/tmp/${PREFIX}pub
if [ "$PREFIX" = nvlab- ]; then RUN=${NVLAB_RUN:-$LAB_DIR/run}; else RUN=${NVLAB_RUN:-$LAB_DIR/run/$PREFIX}; fi
V4=10.201
V6=fdfa:7e57:1ab

# LAN hosts: namespace suffix and host number on 10.201.3.0/24 (IPv6 ::<same digits>).
LAN_HOSTS=(srv:10 many:20 fw:31 registry:43 registrar:44 dns:53 web:80 smb:139 snmp1:161 snmp2:162)
ALL_NS=(client r1 r2)
for h in "${LAN_HOSTS[@]}"; do ALL_NS+=("${h%%:*}"); done

LAB_USER=nvlab
LAB_PASS=Lab-Pass-42

die() { echo "lab: $*" >&2; exit 1; }
need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: lab tests need root (network namespaces); run as root to include them" >&2
    exit 77
  fi
}
inns() { local ns=$1; shift; ip netns exec "$PREFIX$ns" "$@"; }

# Namespaces of the lab that exist now.
lab_namespaces() { ip netns list 2>/dev/null | awk '{print $1}' | grep "^$PREFIX" || true; }

# Start time of a process (clock ticks since boot), to tell it from a later one with the same PID.
start_time() { awk '{sub(/^.*\) /, ""); print $20}' "/proc/$1/stat" 2>/dev/null; }
record_pid() { # pid name where
  echo "$1 $2 $3 $(start_time "$1")" >>"$RUN/pids"
}

# --- sharing one lab between test runs ------------------------------------------------------
# Namespace names are machine-wide, so there is one lab per machine. up.sh and down.sh take a
# lock, and count users: the processes (PID and start time) that ran up.sh (ctest, a shell) and
# have not run down.sh. down.sh leaves the lab up while another live user remains.
LOCK=/run/lock/${PREFIX}lab.lock
lab_lock() {
  mkdir -p /run/lock
  exec 9>"$LOCK"
  flock -w 600 9 || die "another lab script has held $LOCK for 10 minutes"
}
caller_id() { echo "$PPID $(start_time "$PPID")"; }
ancestry() { # this script and every process above it, as "pid start"
  local pid=$$
  while [ -n "$pid" ] && [ "$pid" -gt 1 ]; do
    echo "$pid $(start_time "$pid")"
    pid=$(awk '{sub(/^.*\) /, ""); print $2}' "/proc/$pid/stat" 2>/dev/null)
  done
}
all_live_users() {
  [ -f "$PUB/users" ] || return 0
  local pid started
  while read -r pid started; do
    [ -n "$started" ] && [ "$(start_time "$pid")" = "$started" ] && echo "$pid $started"
  done <"$PUB/users" | sort -u
}
live_users() { # users still running, except this script and its callers (a shell may exec us)
  all_live_users | grep -vxF -f <(ancestry) || true
}
set_users() { # users... (one "pid start" per argument)
  [ -d "$PUB" ] || return 0
  printf '%s\n' "$@" | grep . >"$PUB/users.new" || true
  mv "$PUB/users.new" "$PUB/users"
}

# Whoever runs something in the lab uses it: its caller joins the users (best effort).
join_users() {
  [ -d "$PUB" ] || return 0
  mkdir -p /run/lock
  (
    flock -w 5 9 || exit 0
    mapfile -t users < <(all_live_users)
    set_users "${users[@]}" "$(caller_id)"
  ) 9>"$LOCK"
}

# Processes in the client namespace: tests running against the lab right now.
client_pids() { ip netns pids "${PREFIX}client" 2>/dev/null; }

# The run folder of the lab that is up (it may come from another checkout).
owner_run() { cat "$PUB/owner" 2>/dev/null || echo "$RUN"; }

recorded_pids() { # the recorded daemons still running (same PID and start time)
  local f pid name where started
  for f in "$RUN/pids" "$(owner_run)/pids"; do
    [ -f "$f" ] || continue
    while read -r pid name where started; do
      [ -n "$started" ] && [ "$(start_time "$pid")" = "$started" ] && echo "$pid"
    done <"$f"
  done | sort -u
}

lab_healthy() { # every namespace there and every recorded daemon running
  local f
  f="$(owner_run)/pids"
  [ "$(lab_namespaces | wc -l)" -eq "${#ALL_NS[@]}" ] && [ -s "$f" ] || return 1
  [ "$(recorded_pids | wc -l)" -eq "$(sort -u "$f" | wc -l)" ]
}

lab_pids() {
  recorded_pids
  for ns in $(lab_namespaces); do ip netns pids "$ns" 2>/dev/null; done
}

stop_all() { # signal
  local pids leaders pid
  pids=$(lab_pids | sort -u)
  [ -z "$pids" ] && return 1
  # Each recorded daemon was started as a session leader: signal its process group too.
  leaders=$(recorded_pids)
  for pid in $leaders; do kill "-$1" -- "-$pid" 2>/dev/null; done
  for pid in $pids; do kill "-$1" "$pid" 2>/dev/null; done
  return 0
}

# Stops every lab process and deletes the namespaces and the files outside the run folder.
lab_teardown() {
  local left ns owner
  owner=$(owner_run)
  if stop_all TERM; then
    for _ in $(seq 30); do [ -z "$(lab_pids)" ] && break; sleep 0.1; done
    stop_all KILL && sleep 0.2
  fi
  left=$(lab_pids | sort -u)
  for ns in $(lab_namespaces); do
    ip netns del "$ns" || echo "lab: could not delete namespace $ns" >&2
    rm -rf "/etc/netns/$ns"
  done
  rm -rf /etc/netns/"$PREFIX"*
  rm -rf "$PUB" "$RUN/pids" "$owner/pids" "$RUN/relay.pid" "$RUN/relay.ready" "$RUN/impair"
  rmdir /etc/netns 2>/dev/null
  if [ -n "$left" ]; then
    echo "lab: processes still running after SIGKILL: $(echo $left)" >&2
    return 1
  fi
  if [ -n "$(lab_namespaces)" ]; then
    echo "lab: namespaces left: $(lab_namespaces | tr '\n' ' ')" >&2
    return 1
  fi
  return 0
}
