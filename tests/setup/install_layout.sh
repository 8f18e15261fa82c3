#!/usr/bin/env bash
# cmake --install into a temporary prefix: programs, links, data, help, desktop
# entry, icon and AppStream metainfo in their places, and both validators agree.
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "install_layout: $*" >&2; exit 1; }

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log" >&2; fail "cmake --install failed"; }

for f in lib/netvane/netvane lib/netvane/netvane-cli; do
  [ -f "$prefix/$f" ] && [ -x "$prefix/$f" ] || fail "$f missing or not executable"
done
for f in lib/netvane/netvane.ini lib/netvane/services.lst lib/netvane/DOC/English/mframe.htm \
         share/applications/org.orvell.Netvane.desktop share/metainfo/org.orvell.Netvane.metainfo.xml \
         share/icons/hicolor/scalable/apps/org.orvell.Netvane.svg; do
  [ -f "$prefix/$f" ] || fail "$f missing"
done
# The setup program's list and the build's own files stay out of an installed tree.
[ ! -e "$prefix/lib/netvane/setup.ini" ] || fail "setup.ini installed"
[ ! -e "$prefix/lib/netvane/CMakeLists.txt" ] || fail "CMakeLists.txt installed"
for p in netvane netvane-cli; do
  [ -L "$prefix/bin/$p" ] || fail "bin/$p is not a link"
  [ "$(readlink "$prefix/bin/$p")" = "../lib/netvane/$p" ] || fail "bin/$p points elsewhere: $(readlink "$prefix/bin/$p")"
done
# Run through the link: the program folder is the link's target folder.
out=$("$prefix/bin/netvane-cli" --version) || fail "netvane-cli --version failed"
[ -n "$out" ] || fail "netvane-cli --version printed nothing"

grep -qx 'Exec=netvane' "$prefix/share/applications/org.orvell.Netvane.desktop" || fail "desktop entry does not start netvane"
desktop-file-validate "$prefix/share/applications/org.orvell.Netvane.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.orvell.Netvane.metainfo.xml" || fail "appstreamcli validate"
grep -q "<release version=\"$("$prefix/bin/netvane-cli" --version | grep -o '[0-9][0-9.]*' | head -1)\"" \
  "$prefix/share/metainfo/org.orvell.Netvane.metainfo.xml" || fail "metainfo release is not the program's version"

# A second prefix, with DESTDIR as packagers use it.
DESTDIR=$tmp/dest cmake --install "$build" --prefix /usr >/dev/null || fail "DESTDIR install failed"
[ -x "$tmp/dest/usr/lib/netvane/netvane" ] && [ -L "$tmp/dest/usr/bin/netvane" ] || fail "DESTDIR layout"
echo "install_layout: ok"
