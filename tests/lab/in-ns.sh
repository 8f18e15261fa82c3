#!/usr/bin/env bash
# Runs a command in one lab namespace (name with or without the nvlab- prefix), environment kept.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_root
[ $# -gt 1 ] || die "usage: in-ns.sh NAMESPACE COMMAND [ARGS...]"
ns=${1#"$PREFIX"}
shift
[ -e "/run/netns/$PREFIX$ns" ] || die "no lab namespace $PREFIX$ns (is the lab up?)"
join_users
exec ip netns exec "$PREFIX$ns" "$@"
