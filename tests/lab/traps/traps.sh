#!/usr/bin/env bash
# Trap Watcher against the lab: traps from snmptrap on the SNMP host (v1
# enterprise-specific, v1 linkDown, v2c linkDown, v2c enterprise trap), then a
# copy of lab agent 1 whose trap sink is this receiver: its coldStart at start and
# its authenticationFailure for a wrong community. Every trap runs a command with
# %MIBVALUE% as one argument; a hostile value starts nothing. The HTML log is
# well-formed.
. "$(dirname "$0")/../checks.sh"
lab=$NETVANE_LAB
port=16162
agentport=16161
client=10.201.1.2
snmp1=10.201.3.161
state=$tmp/snmpstate
mkdir -p "$state"
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  [ -n "${agent:-}" ] && kill "$agent" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

sendtrap() { SNMP_PERSISTENT_DIR=$state "$lab/in-ns.sh" snmp1 snmptrap "$@"; }
rows() { python3 -c 'import csv,sys; print(len(list(csv.DictReader(open(sys.argv[1])))))' "$tmp/out.csv"; }
wait_rows() { local i; for i in $(seq 50); do [ "$(rows)" -ge "$1" ] && return 0; sleep 0.2; done; return 1; }
# field N NAME: field NAME of record N (0-based)
field() { python3 -c 'import csv,sys; print(list(csv.DictReader(open(sys.argv[1])))[int(sys.argv[2])][sys.argv[3]])' "$tmp/out.csv" "$1" "$2"; }

hostile="x; touch $tmp/pwned1 \$(touch $tmp/pwned2) \`touch $tmp/pwned3\` | touch $tmp/pwned4 & \"q\" <b>"
"$cli" --ini "$tmp/netvane.ini" --set TrapWatcher/LogMode=0 --set "TrapWatcher/LogFile=$tmp/traps-%TRAPHOST%.htm" \
  --set TrapWatcher/ExtMode=0 --set "TrapWatcher/ExtCmd=$lab/hostmon/record-args.sh $tmp/calls %MIBVALUE%" \
  traps --port "$port" --for 900 --format csv >"$tmp/out.csv" 2>"$tmp/err" &
pid=$!
for _ in $(seq 50); do ss -lun | grep -q ":$port " && break; sleep 0.1; done
check "listening on $port" ss -lun sport = ":$port" | grep -q ":$port"

sendtrap -v 1 -c public "$client:$port" 1.3.6.1.4.1.8072.2.3 "$snmp1" 6 17 '' 1.3.6.1.2.1.1.5.0 s "$hostile"
check "v1 enterprise-specific arrived" wait_rows 1
check "v1 specific: source, type, enterprise" test "$(field 0 source)|$(field 0 version)|$(field 0 type)|$(field 0 enterprise)" = \
  "$snmp1|1|Specific (6.17)|1.3.6.1.4.1.8072.2.3"
check "v1 specific: first binding and value" test "$(field 0 oid)" = 1.3.6.1.2.1.1.5.0 -a "$(field 0 value)" = "$hostile"

sendtrap -v 1 -c public "$client:$port" 1.3.6.1.4.1.8072.3.2.10 "$snmp1" 2 0 '' 1.3.6.1.2.1.2.2.1.1.2 i 2
check "v1 linkDown arrived" wait_rows 2
check "v1 linkDown" test "$(field 1 source)|$(field 1 type)|$(field 1 enterprise)|$(field 1 oid)|$(field 1 value)" = \
  "$snmp1|Link Down (2.0)|1.3.6.1.4.1.8072.3.2.10|1.3.6.1.2.1.2.2.1.1.2|2"

sendtrap -v 2c -c public "$client:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.2 i 2
check "v2c linkDown arrived" wait_rows 3
check "v2c linkDown: the sender is the source" test \
  "$(field 2 source)|$(field 2 version)|$(field 2 type)|$(field 2 enterprise)|$(field 2 oid)|$(field 2 value)" = \
  "$snmp1|2c|Link Down (2.0)||1.3.6.1.2.1.2.2.1.1.2|2"

sendtrap -v 2c -c public "$client:$port" '' 1.3.6.1.4.1.8072.2.3.0.1 1.3.6.1.4.1.8072.2.3.2.1 i 42
check "v2c enterprise trap arrived" wait_rows 4
check "v2c enterprise trap" test "$(field 3 type)|$(field 3 enterprise)|$(field 3 generic)|$(field 3 specific)|$(field 3 value)" = \
  "Specific (6.1)|1.3.6.1.4.1.8072.2.3|6|1|42"

# A copy of lab agent 1 on another port, with this receiver as its trap sink.
sed -e "s/^agentAddress .*/agentAddress udp:$agentport/" -e '/^trapsink\|^trap2sink\|^authtrapenable/d' \
  "$lab/conf/snmpd1.conf" >"$tmp/snmpd.conf"
printf 'authtrapenable 1\ntrap2sink %s:%s public\n' "$client" "$port" >>"$tmp/snmpd.conf"
SNMP_PERSISTENT_DIR=$state "$lab/in-ns.sh" snmp1 snmpd -f -C -c "$tmp/snmpd.conf" -m '' -Lo -I -smux \
  >"$tmp/snmpd.log" 2>&1 &
agent=$!
check "the agent's coldStart arrived" wait_rows 5
check "coldStart" test "$(field 4 source)|$(field 4 type)" = "$snmp1|Cold Start (0.0)"
snmpget -v 2c -c wrong-community -t 1 -r 0 "$snmp1:$agentport" 1.3.6.1.2.1.1.5.0 >/dev/null 2>&1
check "a wrong community brings authenticationFailure" wait_rows 6
check "authenticationFailure" test "$(field 5 source)|$(field 5 type)|$(field 5 community)" = "$snmp1|Auth Failure (4.0)|public"

kill -INT "$pid"
wait "$pid"
check "stopped by Ctrl+C (exit 130)" test $? -eq 130
pid=
# The commands run detached: wait for the six, then make sure no seventh comes.
check "one command per trap" poll 10 eval '[ "$(wc -l <"$tmp/calls")" -ge 6 ]'
sleep 0.5
check "no more commands than traps" test "$(wc -l <"$tmp/calls")" -eq 6
check "the hostile value was one argument" grep -qxF "1|$hostile" "$tmp/calls"
for n in 1 2 3 4; do check "the value ran nothing ($n)" test ! -e "$tmp/pwned$n"; done
html=$tmp/traps-$snmp1.htm
check "a log per agent" test -f "$html"
check "html log well-formed" xmllint --html --noout "$html"
check "html log: six trap rows" test "$(grep -c '^ <tr>' "$html")" -ge 6
check "html log: the value escaped" grep -qF '&quot;q&quot; &lt;b&gt;' "$html"
check "html log: no raw tag from trap data" test "$(grep -c '<b>' "$html")" -eq "$(grep -c '<b><a href' "$html")"
# In text, a clean stop ends with the counts and "Canceled by user" (a run killed by the
# signal writes neither): one trap, then Ctrl+C.
"$cli" --ini "$tmp/netvane.ini" --set TrapWatcher/LogMode=2 traps --port "$port" --for 60 >"$tmp/stop.out" 2>&1 &
pid=$!
check "text run listening on $port" poll 10 eval 'ss -Hlun sport = :$port | grep -q .'
sendtrap -v 2c -c public "$client:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.2 i 2
# The "Started" line is written out once the trap's line follows it.
interrupt_when 10 "$pid" has "$tmp/stop.out" 'Started \(port #'"$port"'\)'
wait "$pid"
check "text run: exit 130" test $? -eq 130
pid=
check "text run: the counts, then Canceled by user" \
  diff -u <(printf '%s\n' 'Traps received: 1, filtered: 1, lost: 0 (queue 0, receive buffer 0, too long 0)' 'Canceled by user') \
  <(tail -n 2 "$tmp/stop.out")

# --- Values that would forge lines: line breaks escaped and binary strings in hex in the
# text output and the text log; CSV keeps the exact text. A trap longer than 8191 bytes
# is received whole. Ended by SIGTERM: the last lines written, the log closed. ----------
forged=$'up\r\nInjected: line'
big=$(head -c 65400 /dev/zero | tr '\0' v)   # a datagram of 65495 bytes
for format in text csv; do
  out=$tmp/esc.$format log=$tmp/esc-$format.log
  "$cli" --ini "$tmp/netvane.ini" --set TrapWatcher/LogMode=0 --set "TrapWatcher/LogFile=$log" \
    traps --port "$port" --for 900 --format "$format" >"$out" 2>"$tmp/esc.err" &
  pid=$!
  for _ in $(seq 50); do ss -lun | grep -q ":$port " && break; sleep 0.1; done
  sendtrap -v 2c -c public "$client:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.2.2 s "$forged"
  sendtrap -v 2c -c public "$client:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.6.2 x "00 01 FF 0A 41"
  sendtrap -v 2c -c public "$client:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.1.1.0 s "$big"
  for _ in $(seq 50); do [ "$(grep -c 'Link Down (2.0)' "$log" 2>/dev/null)" -ge 3 ] && break; sleep 0.2; done
  kill -TERM "$pid"
  wait "$pid"
  check "$format: stopped by SIGTERM (exit 143)" test $? -eq 143
  pid=
  check "$format log: no forged line" test "$(grep -c '^Injected' "$log")" -eq 0
  check "$format log: the line break escaped" grep -qF 'up\r\nInjected: line' "$log"
  check "$format log: the binary value in hex" grep -qE '1\.3\.6\.1\.2\.1\.2\.2\.1\.6\.2 +00 01 FF 0A 41$' <(tr -d '\r' <"$log")
  check "$format log: the 65400-byte value whole" grep -qF " $big" "$log"
  check "$format log: Watcher stopped, last" grep -qE '^ .{25} Watcher stopped$' <(tail -n 1 "$log" | tr -d '\r')
  if [ "$format" = text ]; then
    check "text: no forged line" test "$(grep -c '^Injected' "$out")" -eq 0
    check "text: the line break escaped" grep -qF 'up\r\nInjected: line' "$out"
    check "text: the binary value in hex" grep -qE ' 00 01 FF 0A 41$' "$out"
    check "text: nothing lost" grep -qF 'Traps received: 3, filtered: 3, lost: 0 ' "$out"
    check "text: the last line says it was stopped" test "$(tail -n 1 "$out")" = "Canceled by user"
  else
    value() { python3 -c 'import csv,sys; sys.stdout.write(list(csv.DictReader(open(sys.argv[1], newline="")))[int(sys.argv[2])]["value"])' "$out" "$1"; }
    check "csv: the exact text" test "$(value 0)" = "$forged"
    check "csv: the binary value in hex" test "$(value 1)" = "00 01 FF 0A 41"
    check "csv: the 65400-byte value whole" test "$(value 2)" = "$big"
  fi
done

# --- IPv4 and IPv6: by default one receiver takes both (an IPv4 sender shown as IPv4);
# SNMPv2c INFORMs are acknowledged (snmpinform gets its Response) and listed as INFORM. --
client6=fdfa:7e57:1ab:1::2
snmp16=fdfa:7e57:1ab:3::161
sendinform() { SNMP_PERSISTENT_DIR=$state "$lab/in-ns.sh" snmp1 snmpinform -t 2 -r 0 "$@"; }
"$cli" --ini "$tmp/netvane.ini" --set TrapWatcher/LogMode=2 traps --port "$port" --for 900 --format csv >"$tmp/out.csv" 2>"$tmp/err" &
pid=$!
check "dual-stack: listening" poll 10 eval 'ss -Hlun sport = :$port | grep -q .'
sendtrap -v 2c -c public "udp6:[$client6]:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.2 i 2
check "a trap over IPv6 arrived" wait_rows 1
check "over IPv6: the IPv6 sender is the source" test "$(field 0 source)|$(field 0 type)" = "$snmp16|Link Down (2.0)"
sendtrap -v 2c -c public "$client:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.2 i 2
check "a trap over IPv4 arrived at the same receiver" wait_rows 2
check "over IPv4: the source is the IPv4 address, not ::ffff:..." test "$(field 1 source)" = "$snmp1"
sendinform -v 2c -c public "udp6:[$client6]:$port" '' 1.3.6.1.6.3.1.1.5.4 1.3.6.1.2.1.2.2.1.1.2 i 2 >"$tmp/inform6.out" 2>&1
check "snmpinform over IPv6 got its Response (exit 0)" test $? -eq 0
sendinform -v 2c -c public "$client:$port" '' 1.3.6.1.6.3.1.1.5.4 1.3.6.1.2.1.2.2.1.1.2 i 3 >"$tmp/inform4.out" 2>&1
check "snmpinform over IPv4 got its Response (exit 0)" test $? -eq 0
check "both informs listed" wait_rows 4
check "listed as INFORM" test "$(field 2 type)|$(field 2 source)|$(field 3 type)|$(field 3 source)|$(field 3 value)" = \
  "INFORM Link Up (3.0)|$snmp16|INFORM Link Up (3.0)|$snmp1|3"
kill -INT "$pid"
wait "$pid"
pid=
# --bind takes an IPv6 address (then IPv4 senders are not heard); a community list takes
# only its communities: the others are counted as refused, and an inform of theirs gets no Response.
"$cli" --ini "$tmp/netvane.ini" --set TrapWatcher/LogMode=2 traps --bind "$client6" --community lab --community nvlab \
  --port "$port" --count 1 --format text >"$tmp/bind6.out" 2>&1 &
pid=$!
check "--bind IPv6: listening there" poll 10 eval 'ss -Hlun sport = :$port | grep -qF "[$client6]:$port"'
sendtrap -v 2c -c public "udp6:[$client6]:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.2 i 2
sendinform -v 2c -c public "udp6:[$client6]:$port" '' 1.3.6.1.6.3.1.1.5.4 1.3.6.1.2.1.2.2.1.1.2 i 2 >/dev/null 2>&1
check "an inform of a refused community gets no Response" test $? -ne 0
sendtrap -v 2c -c nvlab "$client:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.2 i 2
sendtrap -v 2c -c nvlab "udp6:[$client6]:$port" '' 1.3.6.1.6.3.1.1.5.3 1.3.6.1.2.1.2.2.1.1.2 i 7
wait "$pid"
check "--bind IPv6 --count 1: exit 0" test $? -eq 0
pid=
check "the accepted community's trap over IPv6, not the one to the IPv4 address" grep -qE " $snmp16 +Link Down \(2\.0\) .* 7$" "$tmp/bind6.out"
check "the others counted as refused" grep -qxF 'Refused (community not accepted): 2' "$tmp/bind6.out"
"$cli" --ini "$tmp/netvane.ini" traps --bind 'fdfa::1::2' --port "$port" --count 1 >"$tmp/badbind.out" 2>&1
check "--bind with no address: exit 1" test $? -eq 1
check "--bind with no address: says why" grep -qF 'Listen error: invalid address fdfa::1::2 (an IPv4 or IPv6 address)' "$tmp/badbind.out"

# --- External commands over their limits: each dropped one is logged with its trap and
# counted; the limits are settings. ------------------------------------------------------
# name | settings | traps | started at most | the reason in the log
cases=(
  "rate|CommandsPerSecond=1 CommandsRunning=8 CommandsWaiting=32|8|3|more than 1 a second"
  "pool|CommandsPerSecond=1000 CommandsRunning=1 CommandsWaiting=0|6|2|1 running and 0 waiting"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name settings count most reason <<<"$c"
  sets=()
  for kv in $settings; do sets+=(--set "TrapWatcher/$kv"); done
  log=$tmp/cmd-$name.log calls=$tmp/cmd-$name.calls
  timeout 120 "$cli" --ini "$tmp/netvane.ini" "${sets[@]}" --set TrapWatcher/LogMode=0 --set "TrapWatcher/LogFile=$log" \
    --set TrapWatcher/ExtMode=0 --set "TrapWatcher/ExtCmd=$lab/traps/slow-args.sh $calls %MIBVALUE%" \
    traps --port "$port" --count "$count" >"$tmp/cmd.out" 2>"$tmp/cmd.err" &
  pid=$!
  for _ in $(seq 50); do ss -lun | grep -q ":$port " && break; sleep 0.1; done
  # One trap of snmptrap's, sent $count times at once.
  SNMP_PERSISTENT_DIR=$state "$lab/in-ns.sh" snmp1 python3 "$lab/traps/burst.py" "$client" "$port" "$count" 2c public \
    '' 1.3.6.1.6.3.1.1.5.4 1.3.6.1.2.1.2.2.1.1.2 i 2
  wait "$pid"
  check "$name: exit 0 after $count traps" test $? -eq 0
  pid=
  sleep 3   # the started commands have ended
  started=$(wc -l <"$calls" 2>/dev/null || echo 0)
  dropped=$(grep -c "External command not started ($reason): .* \[trap Link Up (3.0) from $snmp1, 2\]" "$log")
  check "$name: some started ($started), at most $most" test "$started" -ge 1 -a "$started" -le "$most"
  check "$name: every other one logged with its trap ($started + $dropped = $count)" test $((started + dropped)) -eq "$count"
  check "$name: the counts at the end" grep -qxF "External commands started: $started, dropped: $dropped" "$tmp/cmd.out"
done
checks_done
