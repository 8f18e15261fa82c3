# Shared by the lab's tool tests (source it): the CLI, a scratch folder removed at
# exit, `check NAME COMMAND...` that counts failures, `run` and `json` helpers, and
# `checks_done` for the end.
set -uo pipefail
cli=$NETVANE_BIN/netvane-cli
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
check() { # check NAME CONDITION-COMMAND...
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fails=$((fails + 1)); fi
}
# run ARGS...: the CLI with the test's own settings file.
run() { "$cli" --ini "$tmp/netvane.ini" "$@"; }
# json FILE EXPR: one line per value of a python expression over the records `r`.
json() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); [print(x) for x in eval(sys.argv[2])]' "$1" "$2"; }
# poll SECONDS COMMAND...: runs COMMAND every 50 ms until it succeeds; false when it has
# not within SECONDS.
poll() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}
# interrupt_when SECONDS PID COMMAND...: Ctrl+C (SIGINT) to PID as soon as COMMAND succeeds,
# that is once the run has reached the stage the Stop is meant for. When it does not within
# SECONDS, that is a failure: PID is killed.
interrupt_when() {
  local secs=$1 pid=$2
  shift 2
  if poll "$secs" "$@"; then
    kill -INT "$pid"
  else
    echo "FAIL the run did not reach the stage to stop it at: $*"
    fails=$((fails + 1))
    kill -KILL "$pid"
  fi
}
# descendants PID: PID and every process below it, one a line.
descendants() { local c; echo "$1"; for c in $(pgrep -P "$1"); do descendants "$c"; done; }
# owned_by PID: passes the lines of `ss -p` output that name PID or a process below it
# (a program started through timeout or a wrapper).
owned_by() { grep -E "pid=($(descendants "$1" | paste -sd'|')),"; }
# asking_dns PID: process PID has a query out to a name server (a socket to port 53).
asking_dns() { ss -Hanup dport = :53 | owned_by "$1" >/dev/null; }
# connected_to PID ADDR:PORT: process PID has a TCP connection established to ADDR:PORT.
connected_to() { ss -Htnp state established dst "$2" | owned_by "$1" >/dev/null; }
# has FILE PATTERN: FILE has a line matching the extended regular expression PATTERN.
has() { grep -qE -- "$2" "$1" 2>/dev/null; }
# stopped_text FILE: what a run stopped cleanly leaves in text: "Canceled by user", then
# the closing empty line (a run killed by the signal writes neither).
stopped_text() { [ "$(tail -n 2 "$1")" = "Canceled by user" ]; }
# json_closed FILE: the records form a complete JSON array (a run killed by the signal
# leaves it open).
json_closed() { python3 -c 'import json,sys; sys.exit(not isinstance(json.load(open(sys.argv[1])), list))' "$1" 2>/dev/null; }
checks_done() {
  echo "$fails failed"
  [ "$fails" -eq 0 ]
}
