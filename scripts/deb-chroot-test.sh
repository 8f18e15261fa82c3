#!/usr/bin/env bash
# Installs the Netvane .deb with dpkg -i in a fresh Debian 12 chroot, runs
# netvane-cli --version from it, checks the capabilities its postinst granted and
# the manual page and completion files,
# and removes it with dpkg -r, checking that none of its files is left.
#
# Needs root, debootstrap, and the Debian archive on the first run (the base
# chroot and the downloaded packages are cached in $NETVANE_CHROOT_CACHE,
# default /var/cache/netvane-chroot; later runs copy the cached base).
# Usage: scripts/deb-chroot-test.sh [PACKAGE.deb] [--prepare]
#   default package: the newest build/netvane_*.deb (cd build && cpack)
#   --prepare: only build the cached base chroot
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${NETVANE_CHROOT_CACHE:-/var/cache/netvane-chroot}
mirror=${NETVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
base=$cache/bookworm
prepare=0
deb=
for arg in "$@"; do
  case "$arg" in
    --prepare) prepare=1 ;;
    *) deb=$arg ;;
  esac
done
fail() { echo "deb-chroot-test: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "needs root (chroot, mounts, dpkg)"
command -v debootstrap >/dev/null || fail "debootstrap is missing: scripts/deps.sh package"

if [ ! -f "$base/.complete" ]; then
  echo "deb-chroot-test: creating the base chroot in $base (once)"
  rm -rf "$base"
  mkdir -p "$cache"
  debootstrap --variant=minbase bookworm "$base" "$mirror"
  cp /etc/resolv.conf "$base/etc/resolv.conf"
  chroot "$base" apt-get update -q
  touch "$base/.complete"
fi
[ "$prepare" -eq 1 ] && exit 0

if [ -z "$deb" ]; then
  deb=$(ls -t "$root"/build/netvane_*.deb 2>/dev/null | head -1 || true)
  [ -n "$deb" ] || fail "no package: build it with (cd build && cpack)"
fi
[ -f "$deb" ] || fail "no such package: $deb"

work=$(mktemp -d "$cache/run.XXXXXX")
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true; done
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT
cp -a "$base/." "$work/"
mkdir -p "$cache/archives/partial"
mount -t proc proc "$work/proc" && mounted+=("$work/proc")
mount --bind "$cache/archives" "$work/var/cache/apt/archives" && mounted+=("$work/var/cache/apt/archives")
in_root() { chroot "$work" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# The package's dependencies first, so that dpkg -i alone installs it.
deps=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/[[:space:]]//g' | grep -v '^$')
in_root apt-get install -y -q --no-install-recommends $deps >"$work/tmp/apt.log" 2>&1 ||
  { in_root apt-get update -q >/dev/null && in_root apt-get install -y -q --no-install-recommends $deps; } ||
  fail "cannot install the dependencies: $deps"

cp "$deb" "$work/tmp/netvane.deb"
in_root dpkg -i /tmp/netvane.deb || fail "dpkg -i failed"
# Every library of both programs comes from the package's dependencies.
missing=$(in_root ldd /usr/lib/netvane/netvane /usr/lib/netvane/netvane-cli | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries the dependencies do not bring: $missing"
version=$(in_root netvane-cli --version) || fail "netvane-cli --version failed"
echo "deb-chroot-test: netvane-cli --version: $version"
for bin in /usr/lib/netvane/netvane /usr/lib/netvane/netvane-cli; do
  caps=$(in_root getcap "$bin")
  echo "deb-chroot-test: $caps"
  echo "$caps" | grep -q 'cap_net_bind_service,cap_net_raw=ep' || fail "$bin lacks cap_net_raw,cap_net_bind_service"
done

# The manual page and the shell completion where man, bash-completion and zsh look.
for f in /usr/share/man/man1/netvane-cli.1.gz /usr/share/bash-completion/completions/netvane-cli \
         /usr/share/zsh/vendor-completions/_netvane-cli; do
  [ -s "$work$f" ] || fail "$f not installed"
done
zcat "$work/usr/share/man/man1/netvane-cli.1.gz" | grep -q '^\.TH NETVANE' || fail "the manual page is no man page"

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
in_root dpkg -r netvane || fail "dpkg -r failed"
status=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' netvane 2>/dev/null || true)
case "$status" in un*|rc*|"") ;; *) fail "package still installed after dpkg -r: $status" ;; esac
left=0
while read -r f; do
  [ -n "$f" ] || continue
  [ -d "$work$f" ] && [ ! -L "$work$f" ] && continue # shared folders such as /usr/bin
  if [ -e "$work$f" ] || [ -L "$work$f" ]; then echo "deb-chroot-test: left behind: $f" >&2; left=1; fi
done <<<"$files"
[ -d "$work/usr/lib/netvane" ] && { echo "deb-chroot-test: left behind: /usr/lib/netvane" >&2; left=1; }
[ "$left" -eq 0 ] || fail "dpkg -r left files"
echo "deb-chroot-test: ok ($(basename "$deb"))"
