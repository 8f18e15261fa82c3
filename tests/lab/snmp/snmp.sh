#!/usr/bin/env bash
# netvane-cli snmp get/next/walk/bulkwalk against snmpd, line for line with
# net-snmp's tools printing numeric OIDs (-On; this system loads no MIBs).
. "$(dirname "$0")/../checks.sh"
a1=10.201.3.161
a2=10.201.3.162
oids=(1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1.2.0 1.3.6.1.2.1.1.5.0 1.3.6.1.2.1.2.2.1.6.2 1.3.6.1.2.1.4.20.1.1.10.201.3.161
      1.3.6.1.2.1.2.2.1.5.2 1.3.6.1.2.1.2.2.1.6.1)

# get and next, v2c and v1, both agents.
for spec in "2c public $a1" "1 public $a1" "2c lab2ro $a2"; do
  read -r v c host <<<"$spec"
  snmpget -On -v "$v" -c "$c" "$host" "${oids[@]}" >"$tmp/get.want"
  run snmp get "$host" "${oids[@]}" -v "$v" -c "$c" >"$tmp/get.got"
  check "get -v $v -c $c $host equals snmpget" diff -u "$tmp/get.want" "$tmp/get.got"
  snmpgetnext -On -v "$v" -c "$c" "$host" 1.3.6.1.2.1.1 1.3.6.1.2.1.2.2.1.2 >"$tmp/next.want"
  run snmp next "$host" 1.3.6.1.2.1.1 1.3.6.1.2.1.2.2.1.2 -v "$v" -c "$c" >"$tmp/next.got"
  check "next -v $v -c $c $host equals snmpgetnext" diff -u "$tmp/next.want" "$tmp/next.got"
done

# v2c exceptions are lines; a missing instance in one request with others.
snmpget -On -v2c -c public $a1 1.3.6.1.2.1.1.99.0 1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1 >"$tmp/exc.want"
run snmp get $a1 1.3.6.1.2.1.1.99.0 1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1 >"$tmp/exc.got"
check "noSuchObject/noSuchInstance lines equal snmpget" diff -u "$tmp/exc.want" "$tmp/exc.got"
run snmp get $a1 1.3.6.1.2.1.1.99.0 -v 1 >"$tmp/v1err.got"
check "v1 noSuchName is an SNMP error" grep -qx 'Error: SNMP error: No such name' "$tmp/v1err.got"

# Whole-agent walks. Counters and clocks move between two walks, so a line must
# equal the peer's where two peer walks agree, and every line's OID and type must
# match in any case.
stable_compare() { # stable_compare NAME PEER-BEFORE PEER-AFTER OURS
  check "$1: as many lines as the peer" test "$(wc -l <"$2")" -eq "$(wc -l <"$4")"
  check "$1: OID and type of every line" diff -u <(sed -E 's/^([^ ]+ = [A-Za-z0-9-]*:?).*/\1/' "$2") <(sed -E 's/^([^ ]+ = [A-Za-z0-9-]*:?).*/\1/' "$4")
  paste -d '\n' "$2" "$3" "$4" | awk 'NR%3==1{a=$0} NR%3==2{b=$0} NR%3==0{ if (a==b && a!=$0) {print "want: " a; print "got:  " $0; bad++} } END{exit bad>0}' >"$tmp/stable.diff"
  check "$1: every stable line equal" test ! -s "$tmp/stable.diff"
  head -n 6 "$tmp/stable.diff"
}
snmpbulkwalk -On -v2c -c public $a1 >"$tmp/bw.want1"
run snmp bulkwalk $a1 -c public >"$tmp/bw.got"
check "bulkwalk exit 0" test $? -eq 0
snmpbulkwalk -On -v2c -c public $a1 >"$tmp/bw.want2"
check "the walk has thousands of lines" test "$(wc -l <"$tmp/bw.got")" -gt 2000
stable_compare "bulkwalk $a1" "$tmp/bw.want1" "$tmp/bw.want2" "$tmp/bw.got"

snmpwalk -On -v1 -c lab2ro $a2 1.3.6.1.2.1.2 >"$tmp/w1.want1"
run snmp walk $a2 1.3.6.1.2.1.2 -v 1 -c lab2ro >"$tmp/w1.got"
snmpwalk -On -v1 -c lab2ro $a2 1.3.6.1.2.1.2 >"$tmp/w1.want2"
stable_compare "v1 walk of interfaces on $a2" "$tmp/w1.want1" "$tmp/w1.want2" "$tmp/w1.got"

# A subtree walk stops at its end; IPv6 reaches the same agent.
snmpbulkwalk -On -v2c -c public $a1 1.3.6.1.2.1.1.9.1.3 >"$tmp/sub.want"
run snmp bulkwalk $a1 1.3.6.1.2.1.1.9.1.3 >"$tmp/sub.got"
check "subtree bulkwalk equals snmpbulkwalk" diff -u "$tmp/sub.want" "$tmp/sub.got"
run snmp get fdfa:7e57:1ab:3::161 1.3.6.1.2.1.1.5.0 >"$tmp/v6.got"
check "IPv6 get" grep -qx '.1.3.6.1.2.1.1.5.0 = STRING: "snmp1.nvlab.test"' "$tmp/v6.got"
run snmp get snmp2.nvlab.test:161 1.3.6.1.2.1.1.5.0 -c lab2ro >"$tmp/name.got"
check "host name with :port" grep -qx '.1.3.6.1.2.1.1.5.0 = STRING: "snmp2.nvlab.test"' "$tmp/name.got"

# A wrong community gets no answer: the given number of sends, then Timeout.
before=$(snmpget -Oqv -v2c -c lab2ro $a2 1.3.6.1.2.1.11.4.0)
run snmp get $a2 1.3.6.1.2.1.1.1.0 -c wrong -t 300 -r 3 >"$tmp/silent.got"
rc=$?
after=$(snmpget -Oqv -v2c -c lab2ro $a2 1.3.6.1.2.1.11.4.0)
check "silent agent: exit 1" test $rc -eq 1
check "silent agent: Timeout" grep -qx 'Error: Timeout' "$tmp/silent.got"
check "silent agent: 3 sends reached it (snmpInBadCommunityNames $before -> $after)" test $((after - before)) -eq 3

checks_done
