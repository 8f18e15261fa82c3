#!/usr/bin/env bash
# Grants cap_net_raw to a binary when unprivileged ICMP datagram sockets are not allowed
# for the current user's groups, so ordinary users can ping without running as root.
set -u
bin=$1
range=$(cat /proc/sys/net/ipv4/ping_group_range 2>/dev/null || echo "1 0")
read -r lo hi <<<"$range"
for g in $(id -G); do
  [ "$g" -ge "$lo" ] && [ "$g" -le "$hi" ] && exit 0
done
command -v setcap >/dev/null 2>&1 || { echo "grant-caps: setcap not found; ICMP tools need root or cap_net_raw" >&2; exit 1; }
if [ "$(id -u)" -eq 0 ]; then setcap cap_net_raw+ep "$bin"; else sudo -n setcap cap_net_raw+ep "$bin" 2>/dev/null || echo "grant-caps: cannot grant cap_net_raw to $bin (not root); ICMP tools may be unavailable" >&2; fi
