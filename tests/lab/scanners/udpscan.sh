#!/usr/bin/env bash
# UDP Scanner against the lab with the shipped checks: the services found on
# srv equal what srv runs among the checked ports, the other service hosts,
# closed (port unreachable) apart from silent (dropped), From/Till reply bytes,
# the final host order, Stop.
. "$(dirname "$0")/../checks.sh"
p=${NVLAB_PREFIX:-nvlab-}
srv=10.201.3.10

# The ports the shipped checks probe.
run --set UDPTester/PingBeforeScan=0 --format csv udpscan --all 127.0.0.1 >"$tmp/ports.csv"
tail -n +2 "$tmp/ports.csv" | cut -d, -f2 | sort -n >"$tmp/checked"
check "the shipped list has checks" test "$(wc -l <"$tmp/checked")" -ge 9

# What srv really serves over UDP, from its own kernel, among those ports.
ip netns exec "${p}srv" ss -lunH | awk '{print $4}' | sed -E 's/.*:([0-9]+)$/\1/' | sort -un >"$tmp/listening"
grep -Fxf "$tmp/listening" "$tmp/checked" >"$tmp/expected"
check "srv serves some checked ports" test -s "$tmp/expected"

run --format csv udpscan $srv >"$tmp/srv.csv"
check "udpscan exit 0" test $? -eq 0
tail -n +2 "$tmp/srv.csv" | awk -F, '$4 == "open" {print $2}' | sort -un >"$tmp/found"
check "open services equal what srv serves" diff -u "$tmp/expected" "$tmp/found"
check "open only: every record open" bash -c "! tail -n +2 '$tmp/srv.csv' | cut -d, -f4 | grep -vqx open"

# --all: a port srv does not serve is refused ("closed"); fw-drop is "silent".
run --format csv udpscan --all $srv >"$tmp/all.csv"
check "port 53 on srv closed" grep -qx "$srv,53,domain,closed,"$'\r' "$tmp/all.csv"
# TFTP: a read request for a file that is not there is answered with an ERROR packet.
check "TFTP on srv open" grep -q "^$srv,69,TFTP,open," "$tmp/all.csv"
run --set UDPTester/PingBeforeScan=0 --set UDPTester/Retries=1 --format csv udpscan --all 10.201.3.34 --checks ntp,snmp >"$tmp/drop.csv"
check "dropped: silent" test "$(tail -n +2 "$tmp/drop.csv" | cut -d, -f4 | sort -u)" = "silent"
run --set UDPTester/PingBeforeScan=0 --format csv udpscan --all 10.201.3.31 --checks ntp,snmp >"$tmp/reject.csv"
check "rejected: closed" test "$(tail -n +2 "$tmp/reject.csv" | cut -d, -f4 | sort -u)" = "closed"

# Text pane: the host line, the closed ports absent, the replies between From and Till.
run --set UDPTester/ShowReply=1 udpscan $srv >"$tmp/srv.out"
n=$(wc -l <"$tmp/expected")
check "host line" grep -qE "^IP: $srv   Reply time: [0-9]+ ms +  Ports detected: $n \(\*\)$" "$tmp/srv.out"
check "no line for a closed port" bash -c "! grep -qE '^ Port #(53|161) ' '$tmp/srv.out'"
# echo: bytes 1..64 of a 15-byte reply, CR LF shown as dots.
check "echo reply bytes" grep -qx ' Port #7 (echo) .. Reply: netvane probe..' "$tmp/srv.out"
# time: bytes 1..4 in hex, the seconds since 1900 of the lab's clock.
hex=$(sed -nE 's/^ Port #37 \(time\) \.\. Reply: (([0-9A-F]{2} ){4})$/\1/p' "$tmp/srv.out" | tr -d ' ')
check "time reply is four hex bytes" test -n "$hex"
now=$(( $(date +%s) + 2208988800 ))
check "time reply is the clock" test $(( now - 16#${hex:-0} )) -ge 0 -a $(( now - 16#${hex:-0} )) -le 5

# Other service hosts, listed out of order: DNS, NetBIOS (nmbd twice), SNMP
# with "public" (snmp2 knows only its own community: silent) and the v3
# discovery every agent answers.
printf '%s\n' 10.201.3.161 10.201.3.139 10.201.3.53 10.201.3.162 10.201.3.44 >"$tmp/hosts"
run --format csv udpscan --all --list "$tmp/hosts" >"$tmp/hosts.csv"
awk -F, '$4 == "open" {print $1 " " $2 " " $3}' "$tmp/hosts.csv" >"$tmp/hosts.open"
printf '%s\n' "10.201.3.44 137 netbios-ns" "10.201.3.53 53 domain" "10.201.3.139 137 netbios-ns" \
  "10.201.3.161 161 snmp" "10.201.3.161 161 snmpv3" "10.201.3.162 161 snmpv3" >"$tmp/hosts.expected"
check "services of the other hosts" diff -u "$tmp/hosts.expected" "$tmp/hosts.open"
check "snmp2 with public: silent" grep -qx $'10.201.3.162,161,snmp,silent,\r' "$tmp/hosts.csv"
run udpscan --list "$tmp/hosts" >"$tmp/hosts.out"
grep -oE '^IP: [0-9.]+' "$tmp/hosts.out" | cut -c5- >"$tmp/order"
check "host blocks in address order" diff -u <(printf '%s\n' 10.201.3.44 10.201.3.53 10.201.3.139 10.201.3.161 10.201.3.162) "$tmp/order"

# Stop while checks of a silent host wait.
"$cli" --ini "$tmp/netvane.ini" --set UDPTester/PingBeforeScan=0 --set UDPTester/Retries=12 udpscan 10.201.3.34 >"$tmp/stop.out" 2>&1 &
pid=$!
# Once its checks are out (it has UDP sockets open).
interrupt_when 10 $pid eval 'ss -Hanup | owned_by $pid | grep -q .'
wait $pid
rc=$?
check "Stop exits 130" test $rc -eq 130
check "nothing after Canceled by user" stopped_text "$tmp/stop.out"

checks_done
