# Shared by the lab's tool tests (source it): the CLI, a scratch folder removed at
# exit, `check NAME COMMAND...` that counts failures, and `checks_done` for the end.
set -uo pipefail
cli=$NETVANE_BIN/netvane-cli
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0
check() { # check NAME CONDITION-COMMAND...
  local name=$1; shift
  if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fails=$((fails + 1)); fi
}
checks_done() {
  echo "$fails failed"
  [ "$fails" -eq 0 ]
}
