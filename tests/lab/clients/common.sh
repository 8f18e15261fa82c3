# Shared by the Finger and WhoIs lab tests (sourced). Runs in the client namespace.
# shellcheck shell=bash
. "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
lab=$NETVANE_LAB
servers=()
trap 'for p in "${servers[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT
# line FILE N: line N of a file.
line() { sed -n "$2p" "$1"; }

# serve DIR ADDR PORT record|stream [REPLY]: a recorder on a loopback address of this
# namespace (tools/recorder.py), ready when this returns.
serve() {
  python3 "$lab/tools/recorder.py" "$2" "$3" "$4" "$1" ${5:+"$5"} >"$1.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do [ -f "$1/ready" ] && return 0; sleep 0.05; done
  echo "recorder on $2:$3 did not start:"; cat "$1.log"
  exit 1
}

# with_hosts FILE CMD...: runs CMD with FILE as /etc/hosts (a mount namespace of its own),
# so that public server names lead to the recorders here and nowhere else.
with_hosts() {
  local hosts=$1
  shift
  unshare --mount -- sh -c 'mount --bind "$0" /etc/hosts && exec "$@"' "$hosts" "$@"
}

# bytes_are FILE PRINTF-FORMAT: the file holds exactly these bytes.
bytes_are() { cmp -s "$1" <(printf -- "$2"); }

finish() { checks_done; }
