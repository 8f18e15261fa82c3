# Shared definitions of the lab scripts (sourced, not run).
# shellcheck shell=bash

LAB_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RUN=${NVLAB_RUN:-$LAB_DIR/run}
# Files that daemons running as nobody must reach (the lab user's home, Samba shares).
PUB=/tmp/nvlab-pub
PREFIX=nvlab-
V4=10.201
V6=fdfa:7e57:1ab

# LAN hosts: namespace suffix and host number on 10.201.3.0/24 (IPv6 ::<same digits>).
LAN_HOSTS=(srv:10 many:20 fw:31 registry:43 registrar:44 dns:53 web:80 smb:139 snmp1:161 snmp2:162)
ALL_NS=(client r1 r2)
for h in "${LAN_HOSTS[@]}"; do ALL_NS+=("${h%%:*}"); done

LAB_USER=nvlab
LAB_PASS=Lab-Pass-42

die() { echo "lab: $*" >&2; exit 1; }
need_root() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: lab tests need root (network namespaces); run as root to include them" >&2
    exit 77
  fi
}
inns() { local ns=$1; shift; ip netns exec "$PREFIX$ns" "$@"; }

# Namespaces of the lab that exist now.
lab_namespaces() { ip netns list 2>/dev/null | awk '{print $1}' | grep "^$PREFIX" || true; }
