#!/usr/bin/env bash
# cmake --install into a temporary prefix: programs, links, data, help, desktop
# entry, icon, AppStream metainfo, manual page and shell completion in their
# places, both validators agree, and man renders the page.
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

# The manual page: found by man under the prefix, rendered at 80 columns without a
# groff warning, naming every tool of --help with its arguments, every option of
# those, and the exit codes.
page=$prefix/share/man/man1/netvane-cli.1.gz
[ -f "$page" ] || fail "share/man/man1/netvane-cli.1.gz missing"
[ "$(MANPATH=$prefix/share/man man -w netvane-cli)" = "$page" ] || fail "man -w netvane-cli does not find the page"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" >"$tmp/man.txt" 2>"$tmp/man.err" || fail "man -l failed"
[ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man -l warned"; }
"$prefix/bin/netvane-cli" --help >"$tmp/help.txt"
tools=$(awk '/^Tools:/ { t = 1; next } t && /^  [^ ]/ { print $1 }' "$tmp/help.txt")
[ "$(echo "$tools" | wc -l)" -ge 20 ] || fail "--help lists only: $tools"
# The TOOLS section as one line per tool.
awk -v tools="$tools" 'BEGIN { n = split(tools, a, "\n"); for (i = 1; i <= n; i++) tool[a[i]] = 1 }
  /^TOOLS$/ { t = 1; next } /^[A-Z]/ { t = 0 }
  t && /^       [^ ]/ && ($1 in tool) { if (l != "") print l; l = $0; next }
  t { sub(/^ +/, " "); l = l $0 } END { print l }' "$tmp/man.txt" >"$tmp/man-tools.txt"
for t in $tools; do
  # The usage column of --help, or the whole line when the summary has a line of its own.
  usage=$(awk -v t="$t" '/^  [^ ]/ && $1 == t { h = $0; if ((getline n) > 0 && substr(n, 1, 51) == sprintf("%51s", "")) print substr(h, 3)
                                                 else print substr(h, 3, 48); exit }' "$tmp/help.txt")
  entry=$(grep "^       $t\( \|\$\)" "$tmp/man-tools.txt") || fail "no entry for tool $t in TOOLS"
  for opt in $(grep -oE -- '(^|[][ (|])--?[a-z][a-z0-9-]*' <<<"$usage" | sed 's/^[][ (|]//' | sort -u); do
    grep -qF -- "$opt" <<<"$entry" || fail "tool $t: option $opt not in the page"
  done
done
for opt in --ini --set --format --quiet --help --version; do
  grep -q "^       $opt\b" "$tmp/man.txt" || fail "option $opt has no entry"
done
exits=$(awk '/^EXIT STATUS$/ { t = 1; next } /^[A-Z]/ { t = 0 } t' "$tmp/man.txt")
for code in 0 1 130 143; do grep -qw "$code" <<<"$exits" || fail "exit status $code not described"; done
for t in nslookup gettime http snmp; do grep -q "^       $t\b" <<<"$exits" || fail "no exit codes of $t"; done
grep -q '^OUTPUT FORMATS$' "$tmp/man.txt" && grep -q 'effective_url' "$tmp/man.txt" || fail "the record fields are missing"
# Completion files where bash-completion and zsh look for them.
cmp -s "$prefix/share/bash-completion/completions/netvane-cli" "$(dirname "$0")/../../packaging/netvane-cli.bash" ||
  fail "bash completion not installed"
cmp -s "$prefix/share/zsh/vendor-completions/_netvane-cli" "$(dirname "$0")/../../packaging/_netvane-cli" ||
  fail "zsh completion not installed"

# A second prefix, with DESTDIR as packagers use it.
DESTDIR=$tmp/dest cmake --install "$build" --prefix /usr >/dev/null || fail "DESTDIR install failed"
[ -x "$tmp/dest/usr/lib/netvane/netvane" ] && [ -L "$tmp/dest/usr/bin/netvane" ] || fail "DESTDIR layout"
echo "install_layout: ok"
