#!/usr/bin/env bash
# Builds the lab (namespaces, links, routes) and starts its daemons. Idempotent: tears down
# leftovers first. --fresh rebuilds even a lab that another test run is using.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_root
for tool in ip nft socat snmpd nsd chronyd inetd nginx tinyproxy smbd nmbd python3; do
  command -v "$tool" >/dev/null || die "$tool is missing: install the packages in scripts/packages/lab.txt (scripts/deps.sh lab)"
done
# One lab per machine, shared: while another test run that brought it up still runs and the
# lab is healthy, join it. Otherwise whatever is left of a lab is torn down and built anew.
lab_lock
me=$(caller_id)
mapfile -t others < <(live_users)
if [ "${1:-}" != --fresh ] && [ ${#others[@]} -eq 0 ] && [ -n "$(client_pids)" ] && lab_healthy; then
  set_users "$me"
  echo "lab: already up (from $(owner_run)) with tests running in ${PREFIX}client; joined it"
  exit 0
fi
if [ "${1:-}" != --fresh ] && [ ${#others[@]} -gt 0 ]; then
  if lab_healthy; then
    set_users "${others[@]}" "$me"
    echo "lab: already up (from $(owner_run)), shared with process(es) $(printf '%s ' "${others[@]%% *}")"
    exit 0
  fi
  echo "lab: the lab in use by process(es) $(printf '%s ' "${others[@]%% *}")is broken; building it anew" >&2
fi
if [ -f "$PUB/owner" ] && [ "$(owner_run)" != "$RUN" ]; then
  echo "lab: replacing the lab left by $(owner_run)" >&2
fi
lab_teardown || die "could not remove the previous lab"
t0=$(date +%s.%N)
trap 'rc=$?; [ $rc -eq 0 ] || echo "lab: up failed (exit $rc); logs in $RUN/log; tests/lab/down.sh removes what was built" >&2' EXIT

# A fresh run folder: only the lab's own sub-folders are removed (NVLAB_RUN may be anywhere).
rm -rf "${RUN:?}"/{log,conf,state,zones,banners,www,relay.ready}
mkdir -p "$RUN"/{log,conf,state} "$PUB"
chmod 755 "$PUB"
echo "$RUN" >"$PUB/owner"
set_users "$me"
: >"$RUN/pids"

# --- namespaces ---------------------------------------------------------------------------
for ns in "${ALL_NS[@]}"; do
  ip netns add "$PREFIX$ns"
  mkdir -p "/etc/netns/$PREFIX$ns"
  printf 'nameserver %s.3.53\nnameserver %s:3::53\nsearch nvlab.test\noptions timeout:2 attempts:2\n' "$V4" "$V6" \
    >"/etc/netns/$PREFIX$ns/resolv.conf"
  fwd=0
  case $ns in r1|r2) fwd=1 ;; esac
  inns "$ns" sh -c "
    echo '0 2147483647' >/proc/sys/net/ipv4/ping_group_range
    echo 0 >/proc/sys/net/ipv4/icmp_ratelimit
    echo 0 >/proc/sys/net/ipv6/icmp/ratelimit
    echo 100000 >/proc/sys/net/ipv4/icmp_msgs_per_sec
    echo 10000 >/proc/sys/net/ipv4/icmp_msgs_burst
    echo 0 >/proc/sys/net/ipv6/conf/default/accept_dad
    echo 0 >/proc/sys/net/ipv6/conf/all/accept_dad
    echo 0 >/proc/sys/net/ipv6/conf/default/accept_ra
    echo $fwd >/proc/sys/net/ipv4/ip_forward
    echo $fwd >/proc/sys/net/ipv6/conf/all/forwarding"
  ip -n "$PREFIX$ns" link set lo up
done

addr() { # ns dev v4/len v6/len
  ip -n "$PREFIX$1" addr add "$3" dev "$2"
  ip -n "$PREFIX$1" -6 addr add "$4" dev "$2" nodad
}

# client <-> r1
ip -n "${PREFIX}client" link add eth0 type veth peer name eth0 netns "${PREFIX}r1"
addr client eth0 "$V4.1.2/24" "$V6:1::2/64"
addr r1 eth0 "$V4.1.1/24" "$V6:1::1/64"
ip -n "${PREFIX}client" link set eth0 address 02:4e:56:01:00:02 up
ip -n "${PREFIX}r1" link set eth0 address 02:4e:56:01:00:01 up
ip -n "${PREFIX}client" route add "$V4.0.0/16" via "$V4.1.1"
ip -n "${PREFIX}client" -6 route add "$V6::/48" via "$V6:1::1"

# r2: the LAN bridge and the special routes
ip -n "${PREFIX}r2" link add br0 type bridge mcast_snooping 0
addr r2 br0 "$V4.3.1/24" "$V6:3::1/64"
ip -n "${PREFIX}r2" link set br0 address 02:4e:56:03:00:01 up
ip -n "${PREFIX}r2" route add "$V4.4.0/24" via "$V4.3.20"
ip -n "${PREFIX}r2" -6 route add "$V6:4::/64" via "$V6:3::20"
for kind in unreachable:6 blackhole:7 prohibit:8; do
  ip -n "${PREFIX}r2" route add "${kind%%:*}" "$V4.${kind##*:}.0/24"
  ip -n "${PREFIX}r2" -6 route add "${kind%%:*}" "$V6:${kind##*:}::/64"
done
# The kernel rate-limits the IPv4 errors of unreachable/prohibit routes machine-wide
# (net.ipv4.route.error_cost: 5 at once, then 1 a second), and so the "no route" errors for
# the rest of 10.201/16. r2 answers those prefixes itself, with the same ICMP types, so that
# scans and repeated traces get every answer.
inns r2 nft -f - <<NFT
table ip nvlab {
  chain prerouting {
    type filter hook prerouting priority 0; policy accept;
    ip daddr $V4.6.0/24 reject with icmp type host-unreachable
    ip daddr $V4.8.0/24 reject with icmp type admin-prohibited
    ip daddr $V4.0.0/16 ip daddr != { $V4.1.0/24, $V4.2.0/24, $V4.3.0/24, $V4.4.0/24, $V4.7.0/24 } \
      reject with icmp type net-unreachable
  }
}
NFT

# r1 <-> r2: impair.sh makes this link (a veth pair, or TUN devices joined by a delaying relay)
"$LAB_DIR/impair.sh" off

# LAN hosts
for h in "${LAN_HOSTS[@]}"; do
  name=${h%%:*} n=${h##*:}
  ip -n "${PREFIX}r2" link add "lan-$name" type veth peer name eth0 netns "$PREFIX$name"
  ip -n "${PREFIX}r2" link set "lan-$name" master br0 up
  addr "$name" eth0 "$V4.3.$n/24" "$V6:3::$n/64"
  ip -n "$PREFIX$name" link set eth0 address "$(printf '02:4e:56:03:00:%02x' "$n")" up
  ip -n "$PREFIX$name" route add "$V4.0.0/16" via "$V4.3.1"
  ip -n "$PREFIX$name" -6 route add "$V6::/48" via "$V6:3::1"
done

# nvlab-fw answers on four addresses in four ways
for n in 32 33 34; do addr fw eth0 "$V4.3.$n/24" "$V6:3::$n/64"; done
inns fw nft -f - <<NFT
table inet nvlab {
  chain input {
    type filter hook input priority 0; policy accept;
    icmpv6 type { nd-neighbor-solicit, nd-neighbor-advert, nd-router-solicit, nd-router-advert } accept
    ip daddr $V4.3.31 meta l4proto { tcp, udp } reject with icmp type port-unreachable
    ip6 daddr $V6:3::31 meta l4proto { tcp, udp } reject with icmpv6 type port-unreachable
    ip daddr $V4.3.32 meta l4proto { tcp, udp } reject with icmp type admin-prohibited
    ip6 daddr $V6:3::32 meta l4proto { tcp, udp } reject with icmpv6 type admin-prohibited
    ip daddr $V4.3.33 reject with icmp type host-unreachable
    ip6 daddr $V6:3::33 reject with icmpv6 type addr-unreachable
    ip daddr $V4.3.34 drop
    ip6 daddr $V6:3::34 drop
  }
}
NFT

# nvlab-many: 60 more addresses of its own (on lo; no dummy devices here), routed to it by r2
for i in $(seq 1 60); do
  echo "addr add $V4.4.$i/32 dev lo"
  echo "addr add $V6:4::$i/128 dev lo nodad"
done | ip -n "${PREFIX}many" -batch -

echo "lab: network up in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b-a}') s"
. "$LAB_DIR/daemons.sh"
echo "lab: up in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b-a}') s (run folder $RUN)"
