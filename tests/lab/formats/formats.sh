#!/usr/bin/env bash
# --format csv and json against the lab: the records name exactly what the text
# output shows (open ports, alive hosts, resolved names, hops), and Ctrl+C still
# closes a valid JSON array. Runs in the client namespace; NETVANE_BIN is set.
. "$(dirname "$0")/../checks.sh"

# Port scanner: the open ports of srv.
run portscan 10.201.3.10 --ports 1-1024 >"$tmp/ports.txt"
run portscan 10.201.3.10 --ports 1-1024 --format json >"$tmp/ports.json"
check "portscan json exit 0" test $? -eq 0
grep -oE '^Port +[0-9]+ \.\.\. Ok !' "$tmp/ports.txt" | awk '{print $2}' | sort -n >"$tmp/ports.text-open"
json "$tmp/ports.json" '[x["port"] for x in r if x["state"] == "open" and x["host"] == "10.201.3.10"]' | sort -n >"$tmp/ports.json-open"
check "some ports are open" test -s "$tmp/ports.text-open"
check "json open ports equal the text's" diff -u "$tmp/ports.text-open" "$tmp/ports.json-open"
run portscan 10.201.3.10 --ports 1-1024 --format csv >"$tmp/ports.csv"
check "csv header, CR LF" test "$(head -n 1 "$tmp/ports.csv")" = "host,port,state,service,banner,error"$'\r'
check "csv has one row per open port" test "$(($(wc -l <"$tmp/ports.csv") - 1))" -eq "$(wc -l <"$tmp/ports.text-open")"
# Banners are fields of their records, line breaks and all.
run --set ScanPorts/ShowHostMessages=1 --set ScanPorts/MessageTimeWait=3 portscan 10.201.3.10 --ports 21 --format json >"$tmp/banner.json"
check "banner in the record" bash -c "python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if r[0][\"banner\"].startswith(\"220 srv.nvlab.test FTP\") else 1)' '$tmp/banner.json'"

# Ping scanner: the alive hosts of a range with silent addresses at its end.
run --set Ping_Trace/Packets=1 --set Ping_Trace/Timeout=1000 pingscan 10.201.4.50 10.201.4.70 >"$tmp/ping.txt"
run --set Ping_Trace/Packets=1 --set Ping_Trace/Timeout=1000 pingscan 10.201.4.50 10.201.4.70 --format json >"$tmp/ping.json"
grep -o 'Received packet from [0-9.]*' "$tmp/ping.txt" | awk '{print $4}' >"$tmp/ping.text-alive"
json "$tmp/ping.json" '[x["address"] for x in r if x["alive"]]' >"$tmp/ping.json-alive"
check "ping json alive hosts equal the text's" diff -u "$tmp/ping.text-alive" "$tmp/ping.json-alive"
check "ping json has every target in order" test "$(json "$tmp/ping.json" '[x["host"] for x in r]' | tr '\n' ' ')" = "$(seq 50 70 | sed 's/^/10.201.4./' | tr '\n' ' ')"
check "silent hosts have no round trip" test "$(json "$tmp/ping.json" '[x["rtt_ms"] for x in r if not x["alive"]]' | sort -u)" = "None"

# Name scanner: names of the text lines.
run namescan 10.201.4.20 10.201.4.45 >"$tmp/names.txt"
run namescan 10.201.4.20 10.201.4.45 --format json >"$tmp/names.json"
grep -E '^[0-9.]+ : ' "$tmp/names.txt" | sed -E 's/ : not resolved$/ : /' >"$tmp/names.text-pairs"
json "$tmp/names.json" '[x["address"] + " : " + x["name"] for x in r]' >"$tmp/names.json-pairs"
check "names json equals the text's" diff -u "$tmp/names.text-pairs" "$tmp/names.json-pairs"

# Trace: the hops of the text lines, with their names.
run trace --dns 10.201.3.10 >"$tmp/trace.txt"
run trace --dns 10.201.3.10 --format json >"$tmp/trace.json"
sed -n 's/^Hop \([0-9]*\) *\t   IP \([^ \t]*\).*(\([^ |)]*\).*/\1 \2 \3/p' "$tmp/trace.txt" >"$tmp/trace.text-hops"
json "$tmp/trace.json" '["%d %s %s" % (x["hop"], x["address"], x["name"] or "not") for x in r if x["address"]]' >"$tmp/trace.json-hops"
check "trace has three hops" test "$(wc -l <"$tmp/trace.json-hops")" -eq 3
check "trace json hops equal the text's" diff -u "$tmp/trace.text-hops" "$tmp/trace.json-hops"

# Failures keep their exit codes; the message goes to stderr.
run trace no-such-host.nvlab.test --format json >"$tmp/fail.json" 2>"$tmp/fail.err"
check "trace of an unknown name exits 1" test $? -eq 1
check "its reason on stderr" grep -q 'not resolved' "$tmp/fail.err"
check "and an empty array on stdout" test "$(tr -d '\n' <"$tmp/fail.json")" = "[]"
run portscan 10.201.3.10 --ports 99999 --format json >/dev/null 2>"$tmp/ports.err"
check "a port text without a valid port exits 1" test $? -eq 1
check "List of ports not specified." grep -q 'List of ports not specified.' "$tmp/ports.err"

# Ctrl+C: the array is closed, the exit code is 130.
"$cli" --ini "$tmp/netvane.ini" --set Ping_Trace/Timeout=1000 pingscan 10.201.7.1 10.201.7.254 --format json >"$tmp/stop.json" 2>&1 &
pid=$!
# Once the array has begun (the sweep waits a second on each silent address).
interrupt_when 10 $pid has "$tmp/stop.json" '^\['
wait $pid
check "Stop exits 130" test $? -eq 130
check "Stop leaves a closed JSON array" json_closed "$tmp/stop.json"

checks_done
