#!/usr/bin/env bash
# netvane-cli localmib in nvlab-snmp1 against net-snmp's agent running there: GETNEXT walks
# of the interfaces group, the ip address and route tables and the tcp connection table give
# the same OIDs in the same order as snmpwalk -On, and the same values wherever they do not
# move (the traffic counters do).
. "$(dirname "$0")/../checks.sh"
lab=$NETVANE_LAB
in_snmp1() { "$lab/in-ns.sh" snmp1 "$@"; }
ours() { in_snmp1 "$cli" --ini "$tmp/netvane.ini" localmib "$@"; }
peer() { in_snmp1 snmpwalk -v2c -c public -On -m '' -t 2 -r 1 127.0.0.1 "$@"; }
# Lines with the moving values cut off: ifInOctets .. ifOutErrors (columns 10-20).
steady() { sed -E 's/^(\.1\.3\.6\.1\.2\.1\.2\.2\.1\.(1[0-9]|20)\.[0-9]+) = .*/\1/' "$1"; }

for sub in 1.3.6.1.2.1.2 1.3.6.1.2.1.4.20 1.3.6.1.2.1.4.21 1.3.6.1.2.1.6.13; do
  ours walk "$sub" >"$tmp/ours.$sub"
  check "walk $sub exits 0" test $? -eq 0
  peer "$sub" >"$tmp/peer.$sub"
  check "snmpwalk $sub answered" test -s "$tmp/peer.$sub"
  check "walk $sub: same OIDs in the same order" \
    diff -u <(cut -d' ' -f1 "$tmp/peer.$sub") <(cut -d' ' -f1 "$tmp/ours.$sub")
  check "walk $sub: same values where they do not move" \
    diff -u <(steady "$tmp/peer.$sub") <(steady "$tmp/ours.$sub")
done
check "the interface table has lo and eth0" \
  grep -qxF '.1.3.6.1.2.1.2.2.1.6.2 = Hex-STRING: 02 4E 56 03 00 A1 ' "$tmp/ours.1.3.6.1.2.1.2"

# Scalars that do not move: forwarding, default TTL, reassembly time-out, the TCP timers.
for oid in 4.1.0 4.2.0 4.13.0 6.1.0 6.2.0 6.3.0 6.4.0; do
  check "get 1.3.6.1.2.1.$oid equals snmpget" test "$(ours get "1.3.6.1.2.1.$oid")" = \
    "$(in_snmp1 snmpget -v2c -c public -On -m '' 127.0.0.1 "1.3.6.1.2.1.$oid")"
done

# The counters are Counter32 and agree with the agent within the traffic between the two reads.
a=$(ours get 1.3.6.1.2.1.7.1.0 | sed 's/.*Counter32: //')
b=$(in_snmp1 snmpget -v2c -c public -On -m '' -Oqv 127.0.0.1 1.3.6.1.2.1.7.1.0)
check "udpInDatagrams close to the agent's ($a, $b)" test $((b - a)) -ge 0 -a $((b - a)) -lt 50

# Identifier errors: an arc above 2^32-1 is refused, not wrapped; the end of the MIB is the end.
ours get 1.3.6.1.4294967296 >"$tmp/big.out" 2>"$tmp/big.err"
check "arc above 2^32-1: exit 1" test $? -eq 1
check "arc above 2^32-1: the OID error" grep -qF 'incorrect OID value `1.3.6.1.4294967296`' "$tmp/big.err"
ours get 1.3.6.1.2.1.4294967295 >/dev/null 2>"$tmp/max.err"
check "arc 2^32-1 parses (no such object)" grep -qF 'no such object: .1.3.6.1.2.1.4294967295' "$tmp/max.err"
ours walk 1.3.6.1.2.1.8 >/dev/null 2>&1
check "nothing after the udp group" test $? -eq 1
ours --format csv walk 1.3.6.1.2.1.2.2.1.2 >"$tmp/descr.csv"
check "csv records" diff -u <(printf '%s\r\n' 'oid,type,value' '.1.3.6.1.2.1.2.2.1.2.1,STRING,"""lo"""' \
  '.1.3.6.1.2.1.2.2.1.2.2,STRING,"""eth0"""') "$tmp/descr.csv"

checks_done
