#!/usr/bin/env bash
# Runs a command in the lab's client namespace, environment kept. Exit 77 (skip) without root.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
need_root
[ $# -gt 0 ] || die "usage: in-client.sh COMMAND [ARGS...]"
[ -e "/run/netns/${PREFIX}client" ] || die "the lab is not up (tests/lab/up.sh)"
join_users
exec ip netns exec "${PREFIX}client" "$@"
