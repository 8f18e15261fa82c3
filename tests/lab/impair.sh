#!/usr/bin/env bash
# Impairs the link between the two routers for benchmarks (the kernel has no netem):
#   impair.sh on DELAY_MS LOSS_PCT   replace the r1-r2 veth pair by two TUN devices joined by a
#                                    relay that delays every packet by DELAY_MS each way and drops LOSS_PCT %
#   impair.sh off                    back to the plain veth pair
#   impair.sh status                 prints "off" or "on DELAY_MS LOSS_PCT"
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_root
r1=${PREFIX}r1 r2=${PREFIX}r2
[ -e "/run/netns/$r2" ] || die "the lab is not up (tests/lab/up.sh)"

stop_relay() {
  if [ -f "$RUN/relay.pid" ]; then
    local pid
    pid=$(cat "$RUN/relay.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    sed -i "/^$pid relay /d" "$RUN/pids"
    rm -f "$RUN/relay.pid" "$RUN/impair"
  fi
}

configure() { # addresses and the routes that cross the link
  ip -n "$r1" addr add "$V4.2.1/24" dev eth1
  ip -n "$r1" -6 addr add "$V6:2::1/64" dev eth1 nodad
  ip -n "$r2" addr add "$V4.2.2/24" dev eth0
  ip -n "$r2" -6 addr add "$V6:2::2/64" dev eth0 nodad
  ip -n "$r1" link set eth1 up
  ip -n "$r2" link set eth0 up
  ip -n "$r1" route replace "$V4.0.0/16" via "$V4.2.2"
  ip -n "$r1" -6 route replace "$V6::/48" via "$V6:2::2"
  ip -n "$r2" route replace "$V4.1.0/24" via "$V4.2.1"
  ip -n "$r2" -6 route replace "$V6:1::/64" via "$V6:2::1"
}

remove_link() {
  stop_relay
  ip -n "$r1" link del eth1 2>/dev/null || true
  ip -n "$r2" link del eth0 2>/dev/null || true
}

case ${1:-} in
  link-veth|off)
    remove_link
    ip -n "$r1" link add eth1 type veth peer name eth0 netns "$r2"
    ip -n "$r1" link set eth1 address 02:4e:56:02:00:01
    ip -n "$r2" link set eth0 address 02:4e:56:02:00:02
    configure
    ;;
  on)
    delay=${2:-}; loss=${3:-0}
    [[ $delay =~ ^[0-9]+$ && $loss =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "usage: impair.sh on DELAY_MS LOSS_PCT"
    remove_link
    rm -f "$RUN/relay.ready"
    setsid python3 "$LAB_DIR/tools/relay.py" "$r1" eth1 "$r2" eth0 "$delay" "$loss" "$RUN/relay.ready" 9>&- \
      </dev/null >>"$RUN/log/relay.log" 2>&1 &
    echo $! >"$RUN/relay.pid"
    record_pid $! relay "${PREFIX}r1+r2"
    for _ in $(seq 100); do [ -s "$RUN/relay.ready" ] && break; sleep 0.05; done
    [ -s "$RUN/relay.ready" ] || die "the relay did not start (see $RUN/log/relay.log)"
    configure
    echo "on $delay $loss" >"$RUN/impair"
    ;;
  status)
    cat "$RUN/impair" 2>/dev/null || echo off
    ;;
  *)
    sed -n '2,7s/^# \{0,1\}//p' "$0" >&2
    exit 2
    ;;
esac
