#!/usr/bin/env bash
# Port scanner against the lab: open ports equal what srv listens on, banners,
# closed-port lines, skip rules, Stop with 128 connections pending.
. "$(dirname "$0")/../checks.sh"
srv=10.201.3.10

# What srv really listens on (TCP, IPv4 or any), from its own kernel.
ip netns exec "${NVLAB_PREFIX:-nvlab-}srv" ss -ltnH | awk '{print $4}' | sed -E 's/.*:([0-9]+)$/\1/' | sort -un |
  awk '$1 <= 1024' >"$tmp/listening"
check "srv listens on some ports" test -s "$tmp/listening"

run portscan $srv --ports 1-1024 >"$tmp/scan.out"
check "portscan exit 0" test $? -eq 0
grep -oE '^Port +[0-9]+ \.\.\. Ok !' "$tmp/scan.out" | awk '{print $2}' | sort -n >"$tmp/found"
check "open ports equal the listening ports" diff -u "$tmp/listening" "$tmp/found"
n=$(wc -l <"$tmp/listening")
check "summary line" grep -qx "$n (of 1024) open port(s) detected" "$tmp/scan.out"
check "name line" grep -qx 'Name    : srv.nvlab.test' "$tmp/scan.out"
check "ping line" grep -qE '^Ping \.\.\.\. Ok, Time : [0-9]+$' "$tmp/scan.out"
check "no closed-port lines" bash -c "! grep -q 'Connection refused' '$tmp/scan.out'"
check "ends with Done" test "$(tail -n 2 "$tmp/scan.out" | head -n 1)" = "Done"

# Banners, indented under their port lines.
run --set ScanPorts/ShowHostMessages=1 --set ScanPorts/MessageTimeWait=3 portscan $srv --ports 21,25 >"$tmp/banner.out"
check "banner port line" grep -qx 'Port  21 ... Ok !  Send data.  Wait incoming data ..  data received.  Connection closed by remote host.  ' "$tmp/banner.out"
check "banner text indented" grep -qx '  220 srv.nvlab.test FTP lab fixture ready' "$tmp/banner.out"
check "second banner" grep -qx '  220 mail.nvlab.test ESMTP lab fixture' "$tmp/banner.out"

# Closed ports only with "Show open ports only" off; port names when asked.
run --set ScanPorts/ShowOpenPortsOnly=0 --set Services/ShowPortName=1 portscan $srv --ports 20-23 >"$tmp/closed.out"
check "closed-port line" grep -qE '^Port  20 \(ftp-data\) +\.\.\. Connection refused$' "$tmp/closed.out"
check "open port with name" grep -qE '^Port  22 \(ssh\) +\.\.\. Ok ! *$' "$tmp/closed.out"
check "closed summary" grep -qx '3 (of 4) open port(s) detected' "$tmp/closed.out"

# Skip rules: a name that does not resolve; a host that does not answer ping.
run portscan no-such-host.nvlab.test --ports 22 >"$tmp/skip1.out"
check "unresolvable name skipped" grep -qx 'Lookup in DNS ..  not resolved' "$tmp/skip1.out"
check "nothing scanned for it" bash -c "! grep -q Scaning '$tmp/skip1.out'"
run --set Ping_Trace/Packets=1 portscan 10.201.3.34 --ports 22 >"$tmp/skip2.out"
check "silent host: no reply" grep -qx 'Ping .... no reply' "$tmp/skip2.out"
check "silent host skipped" bash -c "! grep -q Scaning '$tmp/skip2.out'"
run --set Ping_Trace/Packets=1 --set ScanPorts/SkipIfNoReply=0 portscan 10.201.3.31 --ports 22 >"$tmp/fw.out"
check "refused everywhere" grep -qx 'no open ports found.' "$tmp/fw.out"

# Stop with 128 connections pending on a host that drops everything (this run's own
# connections: other tests may have theirs open in this namespace).
"$cli" --ini "$tmp/netvane.ini" --set ScanPorts/PingBeforeScan=0 --set Services/PortsScanCnt=128 portscan 10.201.3.34 --ports 1-1000 >"$tmp/stop.out" 2>&1 &
pid=$!
pending=0
all_pending() { pending=$(ss -tnHp state syn-sent dst 10.201.3.34 | owned_by $pid | wc -l); [ "$pending" -ge 128 ]; }
interrupt_when 10 $pid all_pending
wait $pid
rc=$?
check "128 connections were pending, no more ($pending)" test "$pending" -eq 128
check "Stop exits 130" test $rc -eq 130
check "nothing after Canceled by user" stopped_text "$tmp/stop.out"

checks_done
