#!/usr/bin/env bash
# Checks that the lab is up and every daemon answers a stock client, from the client namespace.
# Names each daemon or path that did not answer and exits 1; 77 without root.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
need_root
[ -e "/run/netns/${PREFIX}client" ] || die "the lab is not up (tests/lab/up.sh)"
# Client-side state of the SNMP tools stays in the run folder.
export SNMP_PERSISTENT_DIR=$RUN/state/snmp-client
export SNMPCONFPATH=$RUN/state/snmp-client
mkdir -p "$SNMP_PERSISTENT_DIR"

failed=()
# Python regex, multi-line mode (^ and $ at line ends; [\s\S]* spans lines).
matches() { python3 -c 'import re, sys; sys.exit(0 if re.search(sys.argv[1], sys.stdin.read(), re.M) else 1)' "$1"; }
check() { # name regex command... : the command's output (stdout+stderr) must match regex
  local name=$1 regex=$2 out
  shift 2
  out=$(timeout 20 ip netns exec "${PREFIX}client" "$@" 2>&1)
  if matches "$regex" <<<"$out"; then
    echo "ok    $name"
  else
    echo "FAIL  $name: no /$regex/ from: $*" >&2
    sed 's/^/      | /' <<<"$out" | tail -n 15 >&2
    failed+=("$name")
  fi
}

S=$V4.3
# --- the recorded daemons still run ----------------------------------------------------------
while read -r pid name ns _; do
  if kill -0 "$pid" 2>/dev/null; then
    echo "ok    $name: process $pid runs in $ns"
  else
    echo "FAIL  $name: process $pid in $ns is gone; its log: $RUN/log/$name.log" >&2
    failed+=("$name (process gone)")
  fi
done <"$RUN/pids"

# --- the network ----------------------------------------------------------------------------
check "route: trace client -> LAN host has three hops" \
  "^ 1  $V4\.1\.1 .*\n 2  $V4\.2\.2 .*\n 3  $V4\.3\.80 " traceroute -n -q 1 -w 2 "$S.80"
check "route: IPv6 to a LAN host" "1 received" ping -c 1 -W 2 "$V6:3::80"
check "route: nothing outside the lab" "Network is unreachable" ip route get 192.0.2.1
check "many: last of the 60 addresses" "1 received" ping -c 1 -W 2 "$V4.4.60"
check "fw: host-unreachable host" "Destination Host Unreachable" ping -c 1 -W 2 "$S.33"
check "fw: port-unreachable host" "Connection refused" socat -T 2 - "TCP:$S.31:80,connect-timeout=3"
check "fw: silent host" "1 packets transmitted, 0 received, 100% packet loss" ping -c 1 -W 1 "$S.34"
check "r2: prohibit route" "Packet filtered" ping -c 1 -W 2 "$V4.8.1"
check "r2: unreachable route" "From $V4\.2\.2 .*Unreachable" ping -c 1 -W 2 "$V4.6.1"
check "r2: blackhole route" "1 packets transmitted, 0 received, 100% packet loss" ping -c 1 -W 1 "$V4.7.1"

# --- servers ----------------------------------------------------------------------------------
check "snmpd1: v2c community public" 'STRING: "snmp1.nvlab.test"' \
  snmpget -v 2c -c public -m '' -t 2 -r 1 "$S.161" 1.3.6.1.2.1.1.5.0
check "snmpd1: v1 community nvlab-write over IPv6" 'STRING: "Lab rack 1"' \
  snmpget -v 1 -c nvlab-write -m '' -t 2 -r 1 "udp6:[$V6:3::161]" 1.3.6.1.2.1.1.6.0
check "snmpd1: HOST-RESOURCES hrSWRunName" 'STRING: "snmpd"' \
  snmpwalk -v 2c -c public -m '' -t 2 -r 1 "$S.161" 1.3.6.1.2.1.25.4.2.1.2
check "snmpd2: community lab2ro" 'STRING: "snmp2.nvlab.test"' \
  snmpget -v 2c -c lab2ro -m '' -t 2 -r 1 "$S.162" 1.3.6.1.2.1.1.5.0
check "nmbd: node status" "NVLAB-SMB +<20>" nmblookup -A "$S.139"
check "nmbd-nmbonly: node status" "NVLAB-NMB +<20>" nmblookup -A "$S.44"
check "nmbd-nmbonly: no SMB server" "Connection refused|NT_STATUS_CONNECTION_REFUSED" smbclient -L "$S.44" -N
check "smbd: anonymous share list" "hidden\\$ +Disk" smbclient -L "$S.139" -N
check "smbd: lab user on the private share" "secret\.txt" \
  smbclient "//$S.139/private" -U "$LAB_USER%$LAB_PASS" -c ls
check "nsd: UDP, CNAME to A" "^web\.nvlab\.test\.\n$V4\.3\.80$" dig +short @"$S.53" www.nvlab.test A
check "nsd: large answer truncated over UDP" "flags: qr aa tc" dig @"$S.53" +ignore big.nvlab.test TXT
check "nsd: large answer over TCP" "ANSWER: 40," dig @"$S.53" +tcp big.nvlab.test TXT
check "nsd: AXFR" "XFR size: [0-9]+ records" dig @"$V6:3::53" nvlab.test AXFR
check "nsd: IPv6 reverse" "^host-4-7\.nvlab\.test\.$" dig +short @"$S.53" -x "$V6:4::7"
check "resolver: getaddrinfo through the lab DNS" "^$V4\.3\.139 +STREAM smb\.nvlab\.test$" getent ahostsv4 smb.nvlab.test
check "chronyd: SNTP" "$S\.10 s8 " ntpdig -t 3 "$S.10"
check "inetd: time (TCP 37)" "[0-9]{2}:[0-9]{2}:[0-9]{2}" rdate -p "$S.10"
check "inetd: time (UDP 37)" "[0-9]{2}:[0-9]{2}:[0-9]{2}" rdate -pu "$S.10"
check "inetd: echo" "^lab-echo$" socat -t 3 -T 3 - "TCP:$S.10:7" <<<"lab-echo"
check "fingerd: lab user" "Name: Netvane Lab User[\s\S]*Plan:\nTesting the lab\." finger "$LAB_USER@$S.10"
check "telnetd: lab user login" "lab-telnet-42" python3 "$LAB_DIR/tools/telnet_login.py" "$S.10" "$LAB_USER" "$LAB_PASS"
check "banner: FTP on 21" "^220 srv\.nvlab\.test FTP" socat -t 3 -T 3 - "TCP:$S.10:21" </dev/null
check "nginx: 200" "^200$" curl -s -o /dev/null -w '%{http_code}' http://$S.80/
check "nginx: 404, 500, 301" "^404 500 301$" sh -c \
  'for p in missing error redirect; do curl -s -o /dev/null -w "%{http_code} " "http://$0/$p"; done | sed "s/ $//"' "$S.80"
check "nginx: extra header" "X-Nvlab-Test: lab-header-42" curl -sI http://$S.80/header
check "nginx: slow page" "answered after 3 seconds" curl -s -m 10 "http://[$V6:3::80]/slow"
check "nginx: HTTPS, self-signed" "^200$" curl -sk -o /dev/null -w '%{http_code}' https://$S.80/
check "nginx: 1 MiB body" "^1048576$" curl -s -o /dev/null -w '%{size_download}' http://$S.80/onemib.txt
check "tinyproxy-open: proxied GET" "^200$" curl -s -o /dev/null -w '%{http_code}' -x "http://$S.80:3128" http://$S.80/
check "tinyproxy-auth: no credentials" "^407$" curl -s -o /dev/null -w '%{http_code}' -x "http://$S.80:3129" http://$S.80/
check "tinyproxy-auth: with credentials" "^200$" curl -s -o /dev/null -w '%{http_code}' \
  -x "http://nvproxy:Proxy-Pass-7@$S.80:3129" http://$S.80/
check "whois-registry: referral" "Registrar WHOIS Server: whois\.registrar\.nvlab\.test" \
  socat -t 5 -T 5 - "TCP:$S.43:43" <<<"netvane-lab.test"
check "whois-registrar: record" "Registrant Name: Ada Admin" \
  socat -t 5 -T 5 - "TCP:[$V6:3::44]:43" <<<"netvane-lab.test"
check "nsd: WhoIs directory" "^whois\.registry\.nvlab\.test\.\n$V4\.3\.43$" \
  dig +short @"$S.53" test.whois-servers.nvlab.test A

if [ ${#failed[@]} -gt 0 ]; then
  echo "selfcheck: ${#failed[@]} failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  echo "selfcheck: daemon logs are in $RUN/log" >&2
  exit 1
fi
echo "selfcheck: every lab daemon answered"
