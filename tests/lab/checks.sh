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
# catching PID: waits (up to 20 s) until netvane-cli, PID or one of its descendants
# (under timeout or unshare), has its Ctrl+C handler in place, so that a signal sent
# now reaches the program rather than ending it before it runs.
catching() {
  local i p mask
  for i in $(seq 200); do
    for p in $(descendants "$1"); do
      [ "$(cat /proc/"$p"/comm 2>/dev/null)" = netvane-cli ] || continue
      mask=$(awk '/^SigCgt:/ {print $2}' /proc/"$p"/status 2>/dev/null)
      [ -n "$mask" ] && (( 0x$mask & 2 )) && return 0
    done
    sleep 0.1
  done
  return 1
}
descendants() {
  local c
  echo "$1"
  for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do descendants "$c"; done
}
checks_done() {
  echo "$fails failed"
  [ "$fails" -eq 0 ]
}
