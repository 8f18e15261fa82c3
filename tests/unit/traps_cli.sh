#!/usr/bin/env bash
# netvane-cli traps end to end on loopback: two traps from snmptrap come out as JSON
# records; with "privileged", a privileged port without the privilege names the fix.
# Usage: traps_cli.sh NETVANE_CLI [privileged]
set -uo pipefail
cli=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
fails=0
check() { local name=$1; shift; if "$@"; then echo "ok   $name"; else echo "FAIL $name"; fails=$((fails + 1)); fi; }

# "privileged": a privileged port without the privilege names the fix. Root runs it in a
# network namespace of its own where port 162 is privileged, as an ordinary user without
# capabilities; others only where the system keeps 162 privileged (exit 77 otherwise).
if [ "${2:-}" = privileged ]; then
  if [ "$(id -u)" -eq 0 ]; then
    # A copy the ordinary user can run wherever the build lies.
    mkdir -m 755 "$tmp/bin" && chmod 755 "$tmp" && cp "$cli" "$tmp/bin/" && cli=$tmp/bin/$(basename "$cli")
    unshare --net -- sh -c 'sysctl -qw net.ipv4.ip_unprivileged_port_start=1024 && exec "$@"' sh \
      setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all --bounding-set=-all \
      "$cli" --ini "$tmp/none.ini" traps --port 162 --for 1 >"$tmp/out" 2>"$tmp/err"
  elif [ "$(cat /proc/sys/net/ipv4/ip_unprivileged_port_start 2>/dev/null || echo 1024)" -gt 162 ]; then
    "$cli" --ini "$tmp/none.ini" traps --port 162 --for 1 >"$tmp/out" 2>"$tmp/err"
  else
    echo "skip: port 162 is not privileged here and only root can make it so"
    exit 77
  fi
  check "port 162 refused" test $? -ne 0
  check "the error row says what to do" grep -q "Listen error: Permission denied (port 162 needs the cap_net_bind_service capability" "$tmp/out"
  echo "$fails failed"
  [ "$fails" -eq 0 ]
  exit
fi

command -v snmptrap >/dev/null || { echo "snmptrap is not installed"; exit 77; }
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$cli" --ini "$tmp/netvane.ini" traps --port "$port" --count 2 --format json >"$tmp/out.json" 2>"$tmp/err" &
pid=$!
for _ in $(seq 50); do ss -lun | grep -q ":$port " && break; sleep 0.1; done
snmptrap -v 1 -c c1 "127.0.0.1:$port" 1.3.6.1.4.1.8072.2.3 127.0.0.9 6 17 1234 1.3.6.1.2.1.1.5.0 s 'a "b"'
snmptrap -v 2c -c c2 "127.0.0.1:$port" 4321 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.3 i 3 1.3.6.1.2.1.2.2.1.2.3 s eth1
wait "$pid"
check "exit 0 after two traps" test $? -eq 0
pid=
fields() { python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); print("|".join(str(r[int(sys.argv[2])][k]) for k in sys.argv[3:]))' "$tmp/out.json" "$@"; }
check "v1 record" test "$(fields 0 source version community type enterprise generic specific oid value)" = \
  '127.0.0.9|1|c1|Specific (6.17)|1.3.6.1.4.1.8072.2.3|6|17|1.3.6.1.2.1.1.5.0|a "b"'
check "v2c record" test "$(fields 1 source version community type generic specific filtered bindings)" = \
  '127.0.0.1|2c|c2|Link Down (2.0)|2|0|True|1.3.6.1.2.1.2.2.1.1.3 = 3; 1.3.6.1.2.1.2.2.1.2.3 = eth1'
echo "$fails failed"
[ "$fails" -eq 0 ]
