#!/usr/bin/env bash
# The SNMP Scanner through netvane-cli: its rows for the lab agents equal what
# snmpget reports, communities are iterated past, a silent agent gets Retries
# sends, and the ping and name steps skip as set.
. "$(dirname "$0")/../checks.sh"
a1=10.201.3.161
a2=10.201.3.162
a3=10.201.3.1 # the LAN's router (r2), an agent with ipForwarding 1
cat >"$tmp/netvane.ini" <<'INI'
[SnmpScan]
Timeout=1000
Retries=2
PingBeforeScan=1
[SnmpCommunityList]
wrong=1
unused=0
public=1
lab2ro=1
[SnmpUserFields]
1.3.6.1.2.1.1.5.0^Name=1
1.3.6.1.2.1.1.99.0^Missing=1
1.3.6.1.2.1.1.6.0^Off=0
INI

run snmpscan $a1 $a2 --format json >"$tmp/scan.json"
check "snmpscan exit 0" test $? -eq 0
# The agents' uptime ticks right after the scan.
ticks1=$(snmpget -Oqvt -v2c -c public $a1 1.3.6.1.2.1.1.3.0)
ticks2=$(snmpget -Oqvt -v2c -c lab2ro $a2 1.3.6.1.2.1.1.3.0)
# field VALUE for the agent at ADDRESS
cell() { json "$tmp/scan.json" "[x['$2'] for x in r if x['host'].split(' ')[0] == '$1']"; }
peer() { snmpget -Oqv -On -v2c -c "$1" "$2" "$3" | sed -e 's/^"//' -e 's/"$//' -e 's/^\.//'; }
for spec in "$a1 public" "$a2 lab2ro"; do
  read -r host c <<<"$spec"
  check "$host status" bash -c "[[ '$(cell $host status)' == 'Reply time: '*' ms' ]]"
  check "$host description equals snmpget" test "$(cell $host description)" = "$(peer $c $host 1.3.6.1.2.1.1.1.0)"
  check "$host system ID equals snmpget" test "$(cell $host system_id)" = "$(peer $c $host 1.3.6.1.2.1.1.2.0)"
  fwd=$(peer $c $host 1.3.6.1.2.1.4.1.0)
  check "$host router flag from ipForwarding $fwd" test "$(cell $host router)" = "$([ "$fwd" = 1 ] && echo Yes || echo No)"
  check "$host interfaces equal ifNumber" test "$(cell $host interfaces)" = "$(peer $c $host 1.3.6.1.2.1.2.1.0)"
  max=$(peer $c $host 1.3.6.1.2.1.6.4.0)
  [ "$max" = -1 ] && max=dynamic
  check "$host TCP counts" test "$(cell $host tcp)" = "$(peer $c $host 1.3.6.1.2.1.6.9.0) / $max"
  check "$host community iterated past 'wrong'" test "$(cell $host community)" = "$c"
  check "$host custom field that exists" test "$(cell $host Name)" = "$(peer $c $host 1.3.6.1.2.1.1.5.0)"
  check "$host custom field that does not exist" test "$(cell $host Missing)" = "?"
  # Uptime: shown as the list shows it, at most a few seconds before the ticks read after the scan.
  ticks=$ticks1
  [ "$host" = "$a2" ] && ticks=$ticks2
  check "$host uptime close to snmpget ($(cell $host uptime), $ticks ticks)" python3 - "$(cell $host uptime)" "$ticks" <<'PY'
import re, sys
shown, ticks = sys.argv[1], int(sys.argv[2])
m = re.fullmatch(r'(?:(\d+) days? )?(\d\d):(\d\d):(\d\d)', shown)
secs = int(m.group(1) or 0) * 86400 + int(m.group(2)) * 3600 + int(m.group(3)) * 60 + int(m.group(4))
sys.exit(0 if 0 <= ticks // 100 - secs <= 15 else 1)
PY
done
check "disabled custom field has no column" bash -c "! grep -q '\"Off\"' '$tmp/scan.json'"

# Text output: the captions, then the rows in list order.
run snmpscan $a3 --format json >"$tmp/router.json"
check "router agent forwards (ipForwarding 1)" test "$(peer public $a3 1.3.6.1.2.1.4.1.0)" = 1
check "router agent: Router Yes" test "$(json "$tmp/router.json" "[x['router'] for x in r]")" = Yes
check "router agent description" test "$(json "$tmp/router.json" "[x['description'] for x in r]")" = "$(peer public $a3 1.3.6.1.2.1.1.1.0)"
run snmpscan $a1 --community public >"$tmp/scan.txt"
check "text header" test "$(head -n 1 "$tmp/scan.txt")" = "$(printf 'Host\tStatus\tSystem ID\tSystem description\tUpTime\tRouter\tInterfaces\tTCP: Curr/Max\tCommunity\tName\tMissing')"
check "text start row" bash -c "sed -n 2p '$tmp/scan.txt' | grep -q '^Started (at [0-9:]*)'"
check "text agent row" bash -c "sed -n 3p '$tmp/scan.txt' | grep -q '^$a1	Reply time: [0-9]* ms	'"
check "text done row" bash -c "sed -n 4p '$tmp/scan.txt' | grep -q '^Done (at [0-9:]*)'"

# A silent agent (a community it does not know): Retries sends, then no answer.
before=$(snmpget -Oqv -v2c -c lab2ro $a2 1.3.6.1.2.1.11.4.0)
run --set SnmpScan/Retries=3 --set SnmpScan/PingBeforeScan=0 snmpscan $a2 --community public --format json >"$tmp/silent.json"
after=$(snmpget -Oqv -v2c -c lab2ro $a2 1.3.6.1.2.1.11.4.0)
check "silent agent: No answer" test "$(json "$tmp/silent.json" "[x['status'] for x in r]")" = "SNMP: No answer"
check "silent agent: 3 sends ($before -> $after)" test $((after - before)) -eq 3

# Ping before the scan: a host that does not answer is skipped.
run --set Ping_Trace/Packets=1 --set Ping_Trace/Timeout=500 snmpscan 10.201.3.34 --format json >"$tmp/noping.json"
check "no ping reply skips the host" test "$(json "$tmp/noping.json" "[x['status'] for x in r]")" = "Pinging ... no reply"
run snmpscan no-such-host.nvlab.test --format json >"$tmp/noname.json"
check "unresolvable name" test "$(json "$tmp/noname.json" "[x['status'] for x in r]")" = "Lookup in DNS ... not resolved"
run snmpscan snmp1.nvlab.test --community public --format json >"$tmp/name.json"
check "a name is looked up first" test "$(json "$tmp/name.json" "[x['host'] for x in r]")" = "$a1 (snmp1.nvlab.test)"

checks_done
