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
checks_done() {
  echo "$fails failed"
  [ "$fails" -eq 0 ]
}
