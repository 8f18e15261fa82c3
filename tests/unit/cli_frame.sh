#!/usr/bin/env bash
# The command-line frame on loopback: data files loaded as the window loads them,
# --format and its errors, a port text without a valid port, exit codes; with "trace",
# only the trace's host descriptions (exit 77 when no ICMP socket may be opened).
# Usage: cli_frame.sh NETVANE_CLI [trace]
set -u
cli=$1
part=${2:-frame}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; [ -n "${srv:-}" ] && kill "$srv" 2>/dev/null' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data
fail=0
check() { local name=$1; shift; if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fail=1; fi; }
run() { "$cli" --ini "$tmp/netvane.ini" --set ScanPorts/PingBeforeScan=0 "$@"; }

if [ "$part" = frame ]; then
# A listener on a free loopback port.
python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(16)
print(s.getsockname()[1], flush=True); time.sleep(60)' >"$tmp/port" &
srv=$!
for _ in $(seq 50); do [ -s "$tmp/port" ] && break; sleep 0.1; done
port=$(cat "$tmp/port")

run portscan 127.0.0.1 --ports "$port" >"$tmp/text"
check "text: the open port" grep -q "^Port $port ... Ok !" "$tmp/text"
check "text: closing empty line" test -z "$(tail -n 1 "$tmp/text")"
check "text: host description from HostName.lst" grep -q '^Name    : localhost   (localhost ' "$tmp/text"
run --format csv portscan 127.0.0.1 --ports "$port" >"$tmp/csv"
check "csv, CR LF line ends" test "$(cat "$tmp/csv")" = "host,port,state,service,banner,error"$'\r\n'"127.0.0.1,$port,open,,,"$'\r'
run portscan 127.0.0.1 --ports "$port" --format=json >"$tmp/json"
check "json after the tool name" python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if [x["port"] for x in r] == [int(sys.argv[2])] else 1)' "$tmp/json" "$port"

for ports in 99999 0 "abc"; do
  run portscan 127.0.0.1 --ports "$ports" >"$tmp/out" 2>"$tmp/err"
  check "ports \"$ports\": exit 1" test $? -eq 1
  check "ports \"$ports\": List of ports not specified." grep -qx 'List of ports not specified.' "$tmp/out"
done
run --format yaml portscan 127.0.0.1 >/dev/null 2>"$tmp/err"
check "unknown format: exit 1" test $? -eq 1
check "unknown format: says so" grep -q 'format takes text, csv or json' "$tmp/err"
fi

# The trace's host names carry their HostName.lst descriptions (needs ICMP).
if [ "$part" = trace ]; then
  if "$cli" icmp-status | grep -q 'no ICMP'; then
    echo "skip: no ICMP socket may be opened here"
    exit 77
  fi
  run trace --dns 127.0.0.1 >"$tmp/trace"
  check "trace --dns: description" grep -q '(localhost  |  localhost  *This computer' "$tmp/trace"
fi
exit $fail
