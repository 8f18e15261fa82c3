#!/usr/bin/env bash
# Host Monitor against the lab: a host of this test's own (a namespace behind r2
# holding one address) has its link switched off and on again. Exactly one dead
# and one alive transition follow, each action runs once with the macros as whole
# arguments, and a comment full of shell syntax starts nothing. Then an HTML log
# with a daily name is checked.
. "$(dirname "$0")/../checks.sh"
lab=$NETVANE_LAB
ini=$tmp/netvane.ini
addr=10.201.4.240      # silent in the lab (.61-.254 of nvlab-many); r2 routes it to the test host
ns=nvhm-$$
la=hmr$$ lb=hmh$$
la=${la:0:14} lb=${lb:0:14}
cleanup() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
  ip netns del "$ns" 2>/dev/null
  "$lab/in-ns.sh" r2 ip route del "$addr/32" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
ip netns add "$ns" || exit 1
"$lab/in-ns.sh" r2 ip link add "$la" type veth peer name "$lb" netns "$ns" || exit 1
"$lab/in-ns.sh" r2 ip link set "$la" up || exit 1
"$lab/in-ns.sh" r2 ip route add "$addr/32" dev "$la" || exit 1
ip netns exec "$ns" ip link set lo up
ip netns exec "$ns" ip addr add "$addr/32" dev "$lb"
ip netns exec "$ns" ip link set "$lb" up
ip netns exec "$ns" ip route add default via 10.201.3.1 dev "$lb" onlink
for _ in $(seq 20); do ping -c 1 -W 1 "$addr" >/dev/null 2>&1 && break; done
check "the test host answers" ping -c 1 -W 1 "$addr" || { checks_done; exit 1; }

comment="x; touch $tmp/pwned1 \$(touch $tmp/pwned2) \`touch $tmp/pwned3\` | touch $tmp/pwned4 & \"q\""
rec="$lab/hostmon/record-args.sh $tmp/calls"
printf '%18s %8s %8s %8s %s >RUN<1%s >RUN<1%s\r\n' "$addr" 2 1 1 "$comment" \
  "$rec dead %HOSTNAME% %HOSTCOMMENT%" "$rec alive \"%HostName% is up\" %DATETIME%" >"$tmp/hmonitor.lst"

"$cli" --ini "$ini" --set HostMonitor/LogNameMethod=0 --set "HostMonitor/LogFile=$tmp/hm.log" \
  --set HostMonitor/LogFormat=0 --set HostMonitor/LogSaveMode=1 \
  hostmon --list "$tmp/hmonitor.lst" --for 90 --format csv >"$tmp/out.csv" 2>"$tmp/err" &
pid=$!
statuses() { python3 -c 'import csv,sys; print(" ".join(r["status"] for r in csv.DictReader(open(sys.argv[1]))))' "$tmp/out.csv"; }
wait_for() { # wait_for SECONDS PATTERN: the collapsed status sequence matches
  local i
  for i in $(seq $(($1 * 5))); do
    statuses | tr ' ' '\n' | uniq | tr '\n' ' ' | grep -Eq "^$2 ?$" && return 0
    sleep 0.2
  done
  return 1
}
check "first result alive" wait_for 15 "alive"
ip netns exec "$ns" ip link set "$lb" down
check "dead after the link went down" wait_for 20 "alive dead"
# Two further dead results: no further transition.
results=$(statuses | wc -w)
check "further dead results" poll 20 eval '[ "$(statuses | wc -w)" -ge $((results + 2)) ]'
ip netns exec "$ns" ip link set "$lb" up
ip netns exec "$ns" ip route replace default via 10.201.3.1 dev "$lb" onlink   # gone with the link
check "alive after the link came up" wait_for 20 "alive dead alive"
results=$(statuses | wc -w)
check "further alive results" poll 20 eval '[ "$(statuses | wc -w)" -ge $((results + 2)) ]'
kill -INT "$pid"
wait "$pid"
check "stopped by Ctrl+C (exit 130)" test $? -eq 130
check "several results" test "$(statuses | wc -w)" -ge 5

# The actions run detached: wait for the two, then make sure no third comes.
check "two actions ran" poll 10 eval '[ "$(wc -l <"$tmp/calls" 2>/dev/null || echo 0)" -ge 2 ]'
sleep 0.5
check "no further action" test "$(wc -l <"$tmp/calls")" -eq 2
check "dead action once, macros as whole arguments" test "$(grep -c '^3|dead|' "$tmp/calls")" -eq 1
check "dead action arguments" grep -qxF "3|dead|$addr|$comment" "$tmp/calls"
check "alive action once" grep -qE "^3\|alive\|$addr is up\|[^|]+$" "$tmp/calls"
for n in 1 2 3 4; do check "the comment ran nothing ($n)" test ! -e "$tmp/pwned$n"; done
check "log: start, three changes, stop" test "$(grep -c $'\tSys\tMonitor st' "$tmp/hm.log")" -eq 2 -a \
  "$(grep -c "Host: $addr" "$tmp/hm.log")" -eq 3
check "log order" diff <(grep -o 'status: [A-Za-z ]*' "$tmp/hm.log" | sed 's/ *$//') \
  <(printf 'status: Host is alive\nstatus: No answer\nstatus: Host is alive\n')

# --- HTML log, every result, daily file name --------------------------------------------
"$cli" --ini "$ini" --set HostMonitor/LogNameMethod=2 --set "HostMonitor/LogFile2=$tmp/%ddmmyyyy%.htm" \
  --set HostMonitor/LogFormat=1 --set HostMonitor/LogSaveMode=0 \
  hostmon 10.201.4.1 10.201.7.9 --interval 1 --timeout 1 --retries 1 --cycles 2 --format json >"$tmp/html.json"
check "html run exit 0" test $? -eq 0
html=$tmp/$(date +%d%m%Y).htm
check "daily html log exists" test -f "$html"
check "html log well-formed" xmllint --html --noout "$html"
check "html log one closing table at the end" test "$(grep -c '</table>' "$html")" -eq 1 -a "$(tail -n 1 "$html" | tr -d '\r')" = "</table>"
check "html log: 2 messages, one row per result" test "$(grep -o '<!--QxSM-->' "$html" | wc -l)" -eq 8 -a \
  "$(grep -c '<!--QxIM-->Ping (Timeout - 1 sec)' "$html")" -eq "$(json "$tmp/html.json" 'r' | wc -l)"
check "json alive and dead" test "$(json "$tmp/html.json" '[x["host"]+" "+x["status"] for x in r]' | sort -u | tr '\n' ' ')" = \
  "10.201.4.1 alive 10.201.7.9 dead "

# --- A stop by Ctrl+C or SIGTERM is clean: the records closed, the last line written,
# "Monitor stop" logged -------------------------------------------------------------------
for stop in INT:130 TERM:143; do
  sig=${stop%%:*} code=${stop#*:}
  for format in text json; do
    log=$tmp/stop-$sig-$format.log
    "$cli" --ini "$ini" --set HostMonitor/LogNameMethod=0 --set "HostMonitor/LogFile=$log" --set HostMonitor/LogFormat=0 \
      --set HostMonitor/LogSaveMode=0 hostmon 10.201.4.1 --interval 1 --timeout 1 --retries 1 --for 60 \
      --format "$format" >"$tmp/stop.out" 2>"$tmp/stop.err" &
    pid=$!
    for _ in $(seq 50); do grep -q 'Host: 10.201.4.1' "$log" 2>/dev/null && break; sleep 0.2; done
    kill -"$sig" "$pid"
    wait "$pid"
    check "SIG$sig $format: exit $code" test $? -eq "$code"
    pid=
    check "SIG$sig $format: log ends with Monitor stop" test "$(tail -n 1 "$log" | tr -d '\r' | cut -f 3-)" = "Monitor stop"
    if [ "$format" = json ]; then
      check "SIG$sig json: a closed array of the results" test "$(json "$tmp/stop.out" '[x["status"] for x in r]' | sort -u)" = alive
    else
      check "SIG$sig text: the last line says it was stopped" test "$(tail -n 1 "$tmp/stop.out")" = "Canceled by user"
      check "SIG$sig text: the results before it" grep -q '  10.201.4.1  Host is alive  ' "$tmp/stop.out"
    fi
  done
done

# --- A list that cannot be tested at its intervals says so, on the output and in the
# log: how late, and the TestsPerTick it would need. One that can says nothing. -----------
# name | hosts (10.201.4.1-N) | TestsPerTick | behind (1) or not (0)
cases=("30 hosts at 1 s, 3 a tick|30|3|1" "3 hosts at 1 s, 8 a tick|3|8|0")
for c in "${cases[@]}"; do
  IFS='|' read -r name n per behind <<<"$c"
  log=$tmp/sched-$n.log
  "$cli" --ini "$ini" --set HostMonitor/LogNameMethod=0 --set "HostMonitor/LogFile=$log" --set HostMonitor/LogFormat=0 \
    --set HostMonitor/LogSaveMode=1 --set "HostMonitor/TestsPerTick=$per" \
    hostmon $(seq -f '10.201.4.%g' 1 "$n") --interval 1 --timeout 1 --retries 1 --for 15 >"$tmp/sched.out" 2>"$tmp/sched.err"
  check "$name: exit 0" test $? -eq 0
  said="Behind schedule: tests start up to [0-9]+ s late; TestsPerTick is $per, the hosts' intervals need $n"
  if [ "$behind" = 1 ]; then
    check "$name: the output says so" grep -qE "  $said\$" "$tmp/sched.out"
    check "$name: the log says so" grep -qE $'\tSys\t'"$said"$'\r$' "$log"
    # Said once a test waited more than 5 s; the text rounds to whole seconds.
    late=$(grep -oE 'up to [0-9]+ s late' "$log" | head -n 1 | grep -oE '[0-9]+')
    check "$name: how late is at least 5 s ($late)" test "${late:-0}" -ge 5
  else
    check "$name: nothing said" test "$(grep -c 'schedule' "$tmp/sched.out" "$log" | awk -F: '{s+=$2} END {print s}')" -eq 0
  fi
done
checks_done
