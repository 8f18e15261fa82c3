#!/usr/bin/env bash
# netvane-cli trace against the lab's routers, compared with traceroute -I -n.
# Runs in the client namespace as root (NETVANE_BIN and NETVANE_LAB set by CTest).
set -uo pipefail
cli="$NETVANE_BIN/netvane-cli"
lab=${NETVANE_LAB:-$(cd "$(dirname "$0")/.." && pwd)}
work=$(mktemp -d /tmp/nvtrace.XXXXXX)
chmod 755 "$work"
ini="$work/netvane.ini"
: >"$ini"
failures=0
ns=${NVLAB_PREFIX:-nvlab-}
delay_ns=${ns}trdelay

cleanup() {
  ip netns exec "${ns}r1" nft delete table inet nvtrace 2>/dev/null
  [ -n "${relay_pid:-}" ] && kill "$relay_pid" 2>/dev/null
  ip netns del "$delay_ns" 2>/dev/null
  ip route del 10.201.9.0/24 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

trace() { "$cli" --ini "$ini" "$@"; }
# Hop addresses of the trace lines, in order.
trace_hops() { sed -n 's/^Hop [0-9]* *\t   IP \([^ \t]*\).*/\1/p'; }
# Hop addresses traceroute prints (silent hops left out).
reference_hops() { traceroute -I -n -q 1 -w 1 -m "${2:-10}" "$1" | awk 'NR > 1 && $2 != "*" { print $2 }'; }

expect_same_hops() { # name target [netvane-cli options...]
  local name=$1 target=$2
  shift 2
  local out want got
  out=$(trace "$@" trace "$target")
  got=$(trace_hops <<<"$out")
  want=$(reference_hops "$target")
  if [ -n "$want" ] && [ "$got" = "$want" ] && grep -qx "Done" <<<"$out"; then
    ok "$name: $(tr '\n' ' ' <<<"$got")"
  else
    fail "$name: traceroute lists [$(tr '\n' ' ' <<<"$want")], netvane-cli printed:"
    printf '%s\n' "$out"
  fi
}

# Round-trip times vary with load: compared as "T".
untimed() { sed -E 's/Time : [0-9]+ */Time : T/'; }

expect_lines() { # name expected-text actual-text
  if [ "$(untimed <<<"$2")" = "$(untimed <<<"$3")" ]; then ok "$1"; else
    fail "$1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3")
  fi
}

hop() { printf 'Hop %-2s\t   IP %-16s\t  Time : %-6s' "$1" "$2" 0; }
hop6() { printf 'Hop %-2s\t   IP %-35s\t  Time : %-6s' "$1" "$2" 0; }

# 1. Two routers away, IPv4 and IPv6, in both socket modes.
for mode in datagram raw; do
  export NETVANE_ICMP_MODE=$mode
  status=$(trace icmp-status)
  [ "$status" = "ICMP status .. use $([ $mode = raw ] && echo "raw ICMP" || echo "ICMP datagram") sockets" ] \
    || fail "$mode: start-up status is \"$status\""
  expect_same_hops "$mode IPv4" 10.201.3.10
  expect_same_hops "$mode IPv6" fdfa:7e57:1ab:3::10
  expect_same_hops "$mode IPv4 by name" many
  expect_same_hops "$mode IPv6 host behind r2" fdfa:7e57:1ab:4::7
done
unset NETVANE_ICMP_MODE

# 2. Exact lines: typed address, name lookup with reverse names.
expect_lines "typed address" "$(printf '%s\n' 'Tracing route to 10.201.3.10 [10.201.3.10]' \
  "$(hop 1 10.201.1.1)" "$(hop 2 10.201.2.2)" "$(hop 3 10.201.3.10)" Done '')" "$(trace trace 10.201.3.10)"
expect_lines "name and use DNS" "$(printf '%s\n' 'Tracing route to HTTP://srv/ [10.201.3.10]   (srv.nvlab.test)' \
  "$(hop 1 10.201.1.1)   (r1.nvlab.test)" "$(hop 2 10.201.2.2)   (r2.nvlab.test)" \
  "$(hop 3 10.201.3.10)   (srv.nvlab.test)" Done '' | sed 's|HTTP://srv/|srv|')" "$(trace trace --dns HTTP://srv/)"
expect_lines "no PTR record" "$(printf '%s\n' 'Tracing route to fdfa:7e57:1ab:4::40 [fdfa:7e57:1ab:4::40]   (not resolved)' \
  "$(hop6 1 fdfa:7e57:1ab:1::1)   (r1.nvlab.test)" "$(hop6 2 fdfa:7e57:1ab:2::2)   (r2.nvlab.test)" \
  "$(hop6 3 fdfa:7e57:1ab:4::40)   (not resolved)" Done '')" "$(trace trace --dns fdfa:7e57:1ab:4::40)"
expect_lines "name not found" "$(printf '%s\n' 'Lookup no-such-host.nvlab.test in DNS ..  not resolved' '')" \
  "$(trace trace no-such-host.nvlab.test)"

# 3. A hop that does not answer: r1 sends no time-exceeded while the table is there.
ip netns exec "${ns}r1" nft -f - <<'EOF'
table inet nvtrace {
  chain out {
    type filter hook output priority 0;
    icmp type time-exceeded drop
    icmpv6 type time-exceeded drop
  }
}
EOF
expect_same_hops "silent first hop, IPv4 (trace goes on)" 10.201.3.10 --set Ping_Trace/StopTrace=0 --set Ping_Trace/Timeout=500
expect_lines "silent hop line" "$(printf '%s\n' 'Tracing route to 10.201.3.10 [10.201.3.10]' \
  "Hop 1	   Error: Request timed out" "$(hop 2 10.201.2.2)" "$(hop 3 10.201.3.10)" Done '')" \
  "$(trace --set Ping_Trace/StopTrace=0 --set Ping_Trace/Timeout=500 trace 10.201.3.10)"
expect_same_hops "silent first hop, IPv6 (trace goes on)" fdfa:7e57:1ab:3::10 --set Ping_Trace/StopTrace=0
expect_lines "StopTrace on stops at the silent hop" "$(printf '%s\n' 'Tracing route to 10.201.3.10 [10.201.3.10]' \
  "Hop 1	   Error: Request timed out" Done '')" "$(trace --set Ping_Trace/Timeout=500 trace 10.201.3.10)"
ip netns exec "${ns}r1" nft delete table inet nvtrace

# Silent hops past the last router stop once the hop number passes Hops.
out=$(trace --set Ping_Trace/StopTrace=0 --set Ping_Trace/Hops=4 --set Ping_Trace/Timeout=300 trace 10.201.7.1)
expect_lines "blackhole with Hops 4" "$(printf '%s\n' 'Tracing route to 10.201.7.1 [10.201.7.1]' "$(hop 1 10.201.1.1)" \
  "Hop 2	   Error: Request timed out" "Hop 3	   Error: Request timed out" "Hop 4	   Error: Request timed out" \
  "Hop 5	   Error: Request timed out" Done '')" "$out"

# 4. Destination unreachable: a host that rejects everything itself, and a prohibit route.
expect_lines "host unreachable from the target" "$(printf '%s\n' 'Tracing route to 10.201.3.33 [10.201.3.33]' \
  "$(hop 1 10.201.1.1)" "$(hop 2 10.201.2.2)" "Hop 3	   Error: Destination host unreachable" Done '')" \
  "$(trace trace 10.201.3.33)"
expect_lines "admin prohibited by r2" "$(printf '%s\n' 'Tracing route to 10.201.8.1 [10.201.8.1]' \
  "$(hop 1 10.201.1.1)" "Hop 2	   Error: Destination host unreachable" Done '')" "$(trace trace 10.201.8.1)"
expect_lines "IPv6 unreachable ends the trace at the reporting hop" \
  "$(printf '%s\n' 'Tracing route to fdfa:7e57:1ab:3::33 [fdfa:7e57:1ab:3::33]' "$(hop6 1 fdfa:7e57:1ab:1::1)" \
  "$(hop6 2 fdfa:7e57:1ab:2::2)" "$(hop6 3 fdfa:7e57:1ab:3::33)" Done '')" "$(trace trace fdfa:7e57:1ab:3::33)"
expect_same_hops "IPv6 prohibit route" fdfa:7e57:1ab:8::1

# 5. Stop (SIGINT) ends a trace at once: exit 130, no "Done", the closing empty line (a run
# killed by the signal leaves none), long before the 10 s the silent hop would take.
# (the binary itself in the background: a shell function would get the signal instead)
"$cli" --ini "$ini" --set Ping_Trace/StopTrace=0 --set Ping_Trace/Hops=3 --set Ping_Trace/Timeout=10000 \
  trace 10.201.7.1 >"$work/stop.out" &
pid=$!
# The heading is out once hop 1's line has followed it (a line is written when the next
# one starts); hops 2 and 3, the blackhole, stay silent for 10 s.
for _ in $(seq 200); do grep -q '^Tracing route' "$work/stop.out" && break; sleep 0.05; done
start=$(date +%s%N)
kill -INT "$pid"
wait "$pid"
rc=$?
ms=$((($(date +%s%N) - start) / 1000000))
if [ $rc -eq 130 ] && [ $ms -lt 5000 ] && ! grep -q '^Done' "$work/stop.out" && grep -q '^Hop 1 ' "$work/stop.out" &&
  [ -z "$(tail -n 1 "$work/stop.out")" ]; then
  ok "SIGINT: exit 130 after $ms ms"
else
  fail "SIGINT: exit $rc after $ms ms, output:"
  cat "$work/stop.out"
fi

# 6. The minimum wait: a host 2 x 150 ms away still answers with Timeout = 5 ms.
ip netns add "$delay_ns"
python3 "$lab/tools/relay.py" "${ns}client" trd0 "$delay_ns" trd1 150 0 "$work/relay.ready" >"$work/relay.log" 2>&1 &
relay_pid=$!
for _ in $(seq 100); do [ -s "$work/relay.ready" ] && break; sleep 0.05; done
ip addr add 10.201.9.2/24 dev trd0 && ip link set trd0 up
ip -n "$delay_ns" addr add 10.201.9.1/24 dev trd1 && ip -n "$delay_ns" link set trd1 up && ip -n "$delay_ns" link set lo up
out=$(trace --set Ping_Trace/Timeout=5 trace 10.201.9.1)
if grep -q $'^Hop 1 \t   IP 10.201.9.1 ' <<<"$out" && grep -qx Done <<<"$out"; then
  rtt=$(sed -n 's/.*Time : \([0-9]*\).*/\1/p' <<<"$out")
  if [ "${rtt:-0}" -ge 250 ]; then ok "Timeout 5 on a 300 ms path: answered in $rtt ms"; else fail "delay not in effect ($rtt ms)"; fi
else
  fail "Timeout 5 on a 300 ms path:"
  printf '%s\n' "$out"
fi

# 7. No ICMP at all: a fresh namespace where ping sockets are refused, run as nobody.
# The checkout may sit in a folder nobody cannot enter (a clone in a mode-0700 folder):
# nobody runs a copy of the program and its data files from the work folder instead.
mkdir "$work/bin"
cp "$cli" "$work/bin/"
find "$(dirname "$cli")" -maxdepth 1 -type f ! -perm -u+x -exec cp {} "$work/bin/" \;   # its data files
chmod -R a+rX "$work/bin"
noicmp=$(unshare --net sh -c '
  ip link set lo up
  echo "1 0" >/proc/sys/net/ipv4/ping_group_range
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$2" "$1" --ini "$2/netvane.ini" icmp-status
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$2" "$1" --ini "$2/netvane.ini" trace 127.0.0.1 2>/dev/null
  echo "0 2147483647" >/proc/sys/net/ipv4/ping_group_range
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$2" "$1" --ini "$2/netvane.ini" icmp-status
  setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$2" "$1" --ini "$2/netvane.ini" trace 127.0.0.1
' sh "$work/bin/netvane-cli" "$work" 2>&1)
expect_lines "mode 5 for an ordinary user, then datagram sockets when allowed" "$(printf '%s\n' \
  'ICMP status .. no ICMP' 'Error: cannot open ICMP sockets !' 'Many functions of program will not work !' \
  'Tracing route to 127.0.0.1 [127.0.0.1]' 'Error: No ICMP socket found' '' \
  'ICMP status .. use ICMP datagram sockets' \
  'Tracing route to 127.0.0.1 [127.0.0.1]' "$(hop 1 127.0.0.1)" Done '')" "$noicmp"

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all trace lab checks passed"
