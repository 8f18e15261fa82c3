#!/usr/bin/env bash
# netvane-cli localinfo in the client namespace: the route table equals ip route (main table),
# the interfaces equal ip link, the statistics are read.
. "$(dirname "$0")/../checks.sh"
run localinfo routes >"$tmp/routes.out"
check "routes exit 0" test $? -eq 0
# "dest gateway ifindex" per route, from both.
python3 - "$tmp/routes.out" >"$tmp/ours" <<'PY'
import sys
rows, cur = [], {}
for line in open(sys.argv[1]):
    key, _, value = line.rstrip('\n').partition(': ')
    key = key.strip()
    if key == 'Destination':
        cur = {'dest': value}; rows.append(cur)
    elif key == 'Gateway':
        cur['gw'] = value
    elif key == 'Index':
        cur['if'] = value.split()[0]
for r in sorted(rows, key=lambda r: r['dest']):
    print(r['dest'], r['gw'], r['if'])
PY
ip -4 -o route show table main | python3 -c '
import sys, subprocess
for line in sys.stdin:
    f = line.split()
    dest = f[0].split("/")[0]
    if dest == "default": dest = "0.0.0.0"
    gw = f[f.index("via") + 1] if "via" in f else "0.0.0.0"
    dev = f[f.index("dev") + 1]
    idx = open(f"/sys/class/net/{dev}/ifindex").read().strip()
    print(dest, gw, idx)' | sort >"$tmp/ip"
check "routes equal ip route" diff -u "$tmp/ip" "$tmp/ours"
check "route count" grep -qxF "Number of entries : $(wc -l <"$tmp/ip")" "$tmp/routes.out"
check "the gateway route is indirect" grep -qxF 'Type       : 4 (route to a non-local host/network/sub-network)' "$tmp/routes.out"

run localinfo interfaces >"$tmp/if.out"
check "interface count equals ip link" grep -qxF "Number of Interfaces : $(ip -o link 2>/dev/null | wc -l)" "$tmp/if.out"
check "client MAC as six pairs" grep -qxF 'Phys Address: 02:4E:56:01:00:02' "$tmp/if.out"
check "lo described" grep -qxF 'Description : lo' "$tmp/if.out"
check "NetBIOS block first" test "$(head -n 1 "$tmp/if.out")" = '------------------- Local Interfaces (retrieved info by NetBIOS) -------------------'
check "NetBIOS block names the client interface" grep -qi '^  0  :  02:4e:56:01:00:02' "$tmp/if.out"

run localinfo tcp >"$tmp/tcp.out"
check "tcp title" test "$(head -n 1 "$tmp/tcp.out")" = '---------------------  TCP Statistics  --------------------'
check "dynamic maximum connections" grep -qxF 'Maximum Connections         : Dynamic' "$tmp/tcp.out"
# The statistics summary: four blocks, every counter read (none fails), and the
# counters that do not move while it runs equal the kernel's.
run localinfo statistic >"$tmp/stat.out"
check "statistic exit 0" test $? -eq 0
check "statistic: no error" test "$(grep -c '^Error' "$tmp/stat.out")" -eq 0
check "statistic: the four blocks" test "$(grep -E '^-- (IP|ICMP|UDP|TCP) --$' "$tmp/stat.out" | tr '\n' ' ')" = "-- IP -- -- ICMP -- -- UDP -- -- TCP -- "
check "statistic: 19 counters, each a number" test "$(grep -cE '^[A-Za-z ]+: [0-9]+$' "$tmp/stat.out")" -eq 19
kernel() { awk -v t="$1:" -v k="$2" '$1 == t && !h { for (i = 2; i <= NF; i++) n[i] = $i; h = 1; next }
  $1 == t && h { for (i = 2; i <= NF; i++) if (n[i] == k) print $i; exit }' /proc/net/snmp; }
for row in "Received Datagram Errors   |Udp|InErrors" "Out Errors                 |Icmp|OutErrors" \
           "Out Datagrams No Routes    |Ip|OutNoRoutes"; do
  IFS='|' read -r label group key <<<"$row"
  check "statistic: $label equals /proc/net/snmp $group $key" grep -qxF "$label: $(kernel "$group" "$key")" "$tmp/stat.out"
done
run localinfo nosuch >/dev/null 2>&1
check "unknown topic exit 1" test $? -eq 1
checks_done
