#!/usr/bin/env bash
# netvane-cli connections against ss: nginx on nvlab-web with connections held open by a
# client in the client namespace; the filters; Drop as root and without CAP_NET_ADMIN;
# the change log across refreshes. (tinyproxy on 3128 is the second server.)
. "$(dirname "$0")/../checks.sh"
lab=$NETVANE_LAB
here=$(dirname "$0")
web=10.201.3.80
web6=fdfa:7e57:1ab:3::80
me=10.201.1.2
holders=()
trap 'for p in "${holders[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"' EXIT
printf '[ConnList]\nConnIPVer=2\n' >"$tmp/netvane.ini"
inweb() { "$lab/in-ns.sh" web "$@"; }

# hold NAME TARGETS...: a holder process (tools/holder.py) ready when this returns.
hold() {
  local name=$1; shift
  python3 "$here/holder.py" "$tmp/$name" "$me" "$@" >"$tmp/$name.log" 2>&1 &
  holders+=($!)
  for _ in $(seq 100); do [ -f "$tmp/$name" ] && return 0; sleep 0.05; done
  echo "holder $name did not start:"; cat "$tmp/$name.log"; exit 1
}
hold a "$web:80" "$web:80" "[$web6]:80"
hold b "$web:3128"
pa=$(awk '/^conn/{print $3; exit}' "$tmp/a")
pb=$(awk '/^conn/{print $3; exit}' "$tmp/b")
listen=$(awk '/^listen/{print $2}' "$tmp/a")
udp=$(awk '/^udp /{print $2}' "$tmp/a")
udpc=$(awk '/^udpconn/{print $2}' "$tmp/a")

# The rows equal ss -tuanp, on the server side and on the client side.
for side in web client; do
  if [ $side = web ]; then pre=inweb; else pre=; fi
  $pre ss -tuanpH >"$tmp/$side.ss1"
  $pre "$cli" --ini "$tmp/netvane.ini" --format csv connections >"$tmp/$side.csv"
  check "$side: exit 0" test $? -eq 0
  $pre ss -tuanpH >"$tmp/$side.ss2"
  check "$side: rows equal ss -tuanp" python3 "$here/compare.py" "$tmp/$side.csv" "$tmp/$side.ss1" "$tmp/$side.ss2"
done
check "web: nginx listens on 80 (v4 and v6)" bash -c "grep -q '^TCP,$web,80,0.0.0.0,0,LISTENING,nginx,' '$tmp/web.csv' && grep -q '^TCPv6,$web6,80,::,0,LISTENING,nginx,' '$tmp/web.csv'"
check "web: the held connections with nginx as owner" bash -c "grep -c '^TCP,$web,80,$me,[0-9]*,ESTABLISHED,nginx,' '$tmp/web.csv' | grep -qx 2 && grep -q '^TCPv6,$web6,80,fdfa:7e57:1ab:1::2,[0-9]*,ESTABLISHED,nginx,' '$tmp/web.csv'"
check "client: the holder's rows with its pid" bash -c "grep -q '^TCP,$me,$pa,$web,80,ESTABLISHED,python3,${holders[0]},' '$tmp/client.csv' && grep -q '^TCP,$me,$listen,0.0.0.0,0,LISTENING,python3,${holders[0]},' '$tmp/client.csv' && grep -q '^UDP,$me,$udp,0.0.0.0,0,LISTENING,python3,${holders[0]},' '$tmp/client.csv'"
check "client: a connected UDP socket shows its peer (as ss does)" grep -q "^UDP,$me,$udpc,$web,9,ESTABLISHED,python3,${holders[0]}," "$tmp/client.csv"
check "client: TCP, TCPv6, UDP, UDPv6 in this order" bash -c "cut -d, -f1 '$tmp/client.csv' | tail -n +2 | uniq | tr '\n' ' ' | grep -Eqx '(TCP )?(TCPv6 )?(UDP )?(UDPv6 )?'"

# Drop (early: servers close idle connections after a minute): without CAP_NET_ADMIN it says why and nothing changes; as root the client sees the reset.
inweb setpriv --inh-caps=-all --bounding-set=-net_admin "$cli" --ini "$tmp/netvane.ini" connections --drop "$web:80" "$me:$pa" >"$tmp/nocap.out" 2>&1
check "no CAP_NET_ADMIN: exit 1" test $? -eq 1
check "no CAP_NET_ADMIN: says why" grep -q 'CAP_NET_ADMIN' "$tmp/nocap.out"
check "no CAP_NET_ADMIN: first line" test "$(head -n 1 "$tmp/nocap.out")" = "Cannot drop connection"
inweb ss -tanH state established "( sport = :80 and dport = :$pa )" >"$tmp/still.ss"
check "no CAP_NET_ADMIN: the connection is still there" grep -q "$me:$pa" "$tmp/still.ss"
inweb "$cli" --ini "$tmp/netvane.ini" connections --drop "$web:80" "$me:$pa" >"$tmp/drop.out" 2>&1
check "root: drop exit 0" test $? -eq 0
check "root: the client sees the reset" poll 5 grep -qx "reset $pa" "$tmp/a"
check "root: only that connection" bash -c "test \$(grep -c '^reset' '$tmp/a') -eq 1"
# The reset came after the root drop found the connection, so the client saw nothing before.
check "no CAP_NET_ADMIN: the client saw nothing" test "$(grep -c " $pa\$" "$tmp/a")" -eq 1
inweb "$cli" --ini "$tmp/netvane.ini" connections --drop "$web:80" "$me:1" >"$tmp/none.out" 2>&1
check "drop of an unknown tuple: exit 1" test $? -eq 1

# Filters: the address list (ranges, either side), protocol and state; ss gives the expected subset.
hold e "$web:80" "[$web6]:80" "$web:3128"
filtered() { # NAME PYTHON-CONDITION CLI-ARGS...
  local name=$1 cond=$2; shift 2
  ss -tuanpH >"$tmp/$name.ss1"
  "$cli" --ini "$tmp/netvane.ini" --format csv "$@" >"$tmp/$name.csv"
  ss -tuanpH >"$tmp/$name.ss2"
  check "filter $name" python3 "$here/compare.py" "$tmp/$name.csv" "$tmp/$name.ss1" "$tmp/$name.ss2" "$cond"
}
filtered remote-range "r['remote_address'] == '$web'" --set ConnList/ConnFilterMode2=1 connections --filter 10.201.3.70-10.201.3.90
filtered local-block "r['local_address'] == '$me'" connections --filter 10.201.1.0/30
filtered either-v6 "any(':' in a and ip('fdfa:7e57:1ab:3::1') <= ip(a) <= ip('fdfa:7e57:1ab:3::ff') for a in (r['local_address'], r['remote_address']))" --set ConnList/ConnFilterMode2=2 connections --filter "fdfa:7e57:1ab:3::1 - fdfa:7e57:1ab:3::ff"
filtered exclude-empty-list "True" --set ConnList/ConnFilterMode=2 --set ConnList/ConnFilterMode2=1 --set ConnList/ConnShowUDP=1 connections
printf '[ConnList]\nConnIPVer=2\n[ConnectionsFilterList]\n10.201.3.80\n' >"$tmp/exclude.ini"
"$cli" --ini "$tmp/exclude.ini" --format csv --set ConnList/ConnFilterMode=2 --set ConnList/ConnFilterMode2=1 connections >"$tmp/exclude-list.csv"
check "exclude list from the settings file hides the web peer" bash -c "! grep -q ',$web,80,' '$tmp/exclude-list.csv' && grep -q ',$me,$listen,' '$tmp/exclude-list.csv'"
filtered tcp-only "r['protocol'].startswith('TCP')" --set ConnList/ConnShowUDP=0 connections
filtered established "r['state'] == 'ESTABLISHED'" --set ConnList/ConnShowListen=0 --set ConnList/ConnShowOther=0 connections
filtered listen-udp "r['protocol'].startswith('UDP') and r['state'] == 'LISTENING'" --set ConnList/ConnShowTCP=0 --set ConnList/ConnShowConn=0 --set ConnList/ConnShowOther=0 connections

# The change log: one line per new connection across refreshes (fresh connections).
hold d "$web:80" "$web:3128"
pa=$(awk '/^conn/{print $3; exit}' "$tmp/d")
pb=$(awk '/^conn/{n++; if (n == 2) {print $3; exit}}' "$tmp/d")
"$cli" --ini "$tmp/netvane.ini" --set ConnList/ConnSaveLog=1 --set "ConnList/ConnLogFile=$tmp/Connects.log" \
  --set ConnList/ConnFilterMode=1 --set ConnList/ConnFilterMode2=1 \
  connections --filter "$web,$web6" --refresh 300 --count 60 >"$tmp/log.out" &
logger=$!
# The late connection comes once the first listing is logged.
check "log: the first listing" poll 10 bash -c "grep -q ':$pa ' '$tmp/Connects.log' && grep -q ':$pb ' '$tmp/Connects.log'"
hold c "$web:80"
pc=$(awk '/^conn/{print $3; exit}' "$tmp/c")
# Ctrl+C after two more refreshes than the one that logged the late connection (the
# first listing to show it): three listings of it.
listed_c() { test "$(grep -cE "^ +TCP +$me +:$pc " "$tmp/log.out")" -ge 3; }
interrupt_when 20 $logger listed_c
wait $logger
check "log: header once" test "$(grep -c 'Connections Log File' "$tmp/Connects.log")" -eq 1
check "log: enabled once" test "$(grep -c -- '- Log Enabled -' "$tmp/Connects.log")" -eq 1
check "log: each held connection exactly once" bash -c "for p in $pa $pb $pc; do test \$(grep -cE \"TCP +$me +:\$p +$web\" '$tmp/Connects.log') -eq 1 || exit 1; done"
check "log: the late connection after the first listing" awk -v a=":$pa " -v b=":$pb " -v c=":$pc " \
  'index($0, a) {la=NR} index($0, b) {lb=NR} index($0, c) {lc=NR} END {exit !(la && lb && lc > la && lc > lb)}' "$tmp/Connects.log"

checks_done
