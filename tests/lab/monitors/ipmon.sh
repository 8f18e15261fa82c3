#!/usr/bin/env bash
# netvane-cli ipmon while ping -c 10 -i 0.2 runs: the ICMP points of all intervals add up to
# the kernel's counter deltas that nstat reports. The run has a network namespace of its own
# (loopback only), so that no other lab test's traffic is counted.
if [ "${1:-}" != inner ]; then
  exec unshare --net -- "$0" inner
fi
. "$(dirname "$0")/../checks.sh"
ip link set lo up
export NSTAT_HISTORY=$tmp/nstat.history
nstat -n
"$cli" --ini "$tmp/netvane.ini" --format csv ipmon --interval 200 --count 25 >"$tmp/ipmon.csv" &
mon=$!
for _ in $(seq 100); do [ "$(wc -l <"$tmp/ipmon.csv")" -ge 2 ] && break; sleep 0.05; done
ping -c 10 -i 0.2 -q 127.0.0.1 >"$tmp/ping.out"
check "ping ran" test $? -eq 0
wait $mon
check "ipmon exit 0" test $? -eq 0
nstat -z -s IcmpInMsgs IcmpOutMsgs IcmpInErrors IcmpOutErrors >"$tmp/nstat.out"
delta() { awk -v k="$1" '$1 == k { print $2 }' "$tmp/nstat.out"; }
sum() { python3 -c 'import csv,sys; print(sum(int(r[sys.argv[2]]) for r in csv.DictReader(open(sys.argv[1]))))' "$tmp/ipmon.csv" "$1"; }
check "25 intervals" test "$(($(wc -l <"$tmp/ipmon.csv") - 1))" -eq 25
check "ICMP in: $(sum icmp_in) = nstat $(delta IcmpInMsgs)" test "$(sum icmp_in)" -eq "$(delta IcmpInMsgs)"
check "ICMP out: $(sum icmp_out) = nstat $(delta IcmpOutMsgs)" test "$(sum icmp_out)" -eq "$(delta IcmpOutMsgs)"
check "ICMP errors: $(sum icmp_err) = nstat in+out errors" \
  test "$(sum icmp_err)" -eq $(($(delta IcmpInErrors) + $(delta IcmpOutErrors)))
check "twenty echo messages each way" test "$(delta IcmpInMsgs)" -ge 20
check "the points are spread over several intervals" \
  test "$(python3 -c 'import csv,sys; print(sum(1 for r in csv.DictReader(open(sys.argv[1])) if int(r["icmp_in"]) > 0))' "$tmp/ipmon.csv")" -ge 5
check "no TCP error series" test -z "$(tail -n +2 "$tmp/ipmon.csv" | cut -d, -f4 | sort -u)"

# The text form: one line per interval.
"$cli" --ini "$tmp/netvane.ini" ipmon --interval 5 --count 2 >"$tmp/ipmon.txt"
check "two text lines" test "$(grep -cE '^#[12]  TCP in [0-9]+ out [0-9]+ err -  UDP in [0-9]+ out [0-9]+ err [0-9]+  ICMP in [0-9]+ out [0-9]+ err [0-9]+$' "$tmp/ipmon.txt")" -eq 2
checks_done
