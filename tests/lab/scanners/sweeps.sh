#!/usr/bin/env bash
# Name scanner and ping scanner against the lab: alive set, names, order, Stop.
# Runs in the client namespace; NETVANE_BIN points at the executables.
. "$(dirname "$0")/../checks.sh"
ini=$tmp/netvane.ini   # a settings file of the test's own

# --- ping scanner: exactly the addresses that answer --------------------------------
"$cli" --ini "$ini" --set Ping_Trace/Packets=1 --set Ping_Trace/Timeout=1000 \
  pingscan 10.201.4.1 10.201.4.70 >"$tmp/ping.out"
rc=$?
check "pingscan exit 0" test $rc -eq 0
grep -o 'Received packet from [0-9.]*' "$tmp/ping.out" | awk '{print $4}' | sort -t. -k4 -n >"$tmp/alive"
seq 1 60 | sed 's/^/10.201.4./' >"$tmp/expected-alive"
check "pingscan alive set is .1-.60" diff -u "$tmp/expected-alive" "$tmp/alive"
# Targets in order, one "ping X ..." line each, each followed by one request line.
grep -o '^ping [0-9.]* \.\.\.$' "$tmp/ping.out" | awk '{print $2}' >"$tmp/order"
seq 1 70 | sed 's/^/10.201.4./' >"$tmp/expected-order"
check "pingscan targets in order" diff -u "$tmp/expected-order" "$tmp/order"
check "pingscan dead targets time out" test "$(grep -c '^ping \.\. Error: Request timed out$' "$tmp/ping.out")" -eq 10
check "pingscan ends with Done and the closing empty line" test "$(tail -n 2 "$tmp/ping.out" | head -n 1)" = "Done" -a -z "$(tail -n 1 "$tmp/ping.out")"

# Two packets each; a host name is resolved first; serial mode gives the same text.
printf '10.201.4.1 - 10.201.4.2 ; two\nsrv\n' >"$tmp/list"
for par in 32 1; do
  "$cli" --ini "$ini" --set Ping_Trace/Packets=2 --set Ping_Trace/Timeout=1000 \
    --set Ping_Trace/ParallelTargets=$par pingscan --list "$tmp/list" | sed -E 's/Time : [0-9]+/Time : T/' >"$tmp/list.$par"
done
cat >"$tmp/list.expected" <<'OUT'
ping 10.201.4.1 ...
ping .. Received packet from 10.201.4.1  Time : T
ping .. Received packet from 10.201.4.1  Time : T
ping 10.201.4.2 ...
ping .. Received packet from 10.201.4.2  Time : T
ping .. Received packet from 10.201.4.2  Time : T
ping srv ...
address (srv) is not a valid IP address
Lookup in DNS .. 10.201.3.10
ping .. Received packet from 10.201.3.10  Time : T
ping .. Received packet from 10.201.3.10  Time : T
Done

OUT
check "pingscan list lines (parallel)" diff -u "$tmp/list.expected" "$tmp/list.32"
check "pingscan list lines (serial)" diff -u "$tmp/list.expected" "$tmp/list.1"

# --- name scanner: the DNS server's PTR records, in order ----------------------------
"$cli" --ini "$ini" namescan 10.201.4.20 10.201.4.45 >"$tmp/names.out"
: >"$tmp/names.expected"
for n in $(seq 20 45); do
  ptr=$(dig +short -x "10.201.4.$n" @10.201.3.53 | head -n 1)
  if [ -n "$ptr" ]; then echo "10.201.4.$n : ${ptr%.}"; else echo "10.201.4.$n : not resolved"; fi >>"$tmp/names.expected"
done
printf 'Done\n\n' >>"$tmp/names.expected"
check "namescan names equal the PTR records" diff -u "$tmp/names.expected" "$tmp/names.out"
printf 'srv\n10.201.3.10\n' >"$tmp/names.list"
"$cli" --ini "$ini" namescan --list "$tmp/names.list" >"$tmp/names2.out"
check "namescan rejects names" grep -qx 'srv : invalid IP address !!' "$tmp/names2.out"
check "namescan list address" grep -qx '10.201.3.10 : srv.nvlab.test' "$tmp/names2.out"

# --- Stop ----------------------------------------------------------------------------
stop_run() { # stop_run OUT PATTERN ARGS...: starts the CLI, Ctrl+C once its output has a line matching PATTERN
  local out=$1 stage=$2; shift 2
  "$cli" --ini "$ini" "$@" >"$out" 2>&1 &
  local pid=$!
  interrupt_when 20 $pid has "$out" "$stage"
  wait $pid
}
stop_run "$tmp/stop-ping" '^ping ' --set Ping_Trace/Timeout=1000 pingscan 10.201.7.1 10.201.7.254
rc=$?
check "pingscan Stop exits 130" test $rc -eq 130
check "pingscan Stop ends with Canceled by user" stopped_text "$tmp/stop-ping"
stop_run "$tmp/stop-names" '^10\.201\.[0-9.]+ : ' namescan 10.201.0.0/16
rc=$?
check "namescan Stop exits 130" test $rc -eq 130
check "namescan Stop writes Canceled by user" stopped_text "$tmp/stop-names"
check "namescan Stop leaves the pending look line" bash -c "tail -n 3 '$tmp/stop-names' | head -n 1 | grep -q '^look .* \.\.\.$'"

checks_done
