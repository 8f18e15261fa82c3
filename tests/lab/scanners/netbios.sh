#!/usr/bin/env bash
# NetBIOS against the lab: the name table of every host running a NetBIOS name
# server (the file server, and a name server without a file server) equals what
# nmblookup -A reports; a silent address times out; "*" shows the client's own
# interface; adapter ranges; a list run in order.
. "$(dirname "$0")/../checks.sh"

# nmblookup -A as "NAME SUFFIX GROUP|UNIQUE" lines, and the MAC with ":".
nmb_names() {
  nmblookup -A "$1" | awk '/<[0-9a-fA-F][0-9a-fA-F]>/ {
      match($0, /<[0-9a-fA-F][0-9a-fA-F]>/); sfx = tolower(substr($0, RSTART + 1, 2))
      name = substr($0, 1, RSTART - 1); gsub(/^[ \t]+|[ \t]+$/, "", name)
      print name, sfx, ($0 ~ /<GROUP>/ ? "GROUP" : "UNIQUE") }' | sort
}
nmb_mac() { nmblookup -A "$1" | sed -n 's/.*MAC Address = \([0-9A-Fa-f-]*\).*/\1/p' | tr 'A-F-' 'a-f:'; }

for host in 10.201.3.139 10.201.3.44; do
  nmb_names "$host" >"$tmp/expected"
  check "$host: nmblookup sees names" test -s "$tmp/expected"
  run --format json netbios "$host" >"$tmp/nb.json"
  check "$host: exit 0" test $? -eq 0
  json "$tmp/nb.json" '[" ".join((x["name"], x["suffix"], x["type"])) for x in r]' | sort >"$tmp/got"
  check "$host: names, suffixes and group flags equal nmblookup -A" diff -u "$tmp/expected" "$tmp/got"
  cp "$tmp/got" "$tmp/got-$host"
  check "$host: MAC equals nmblookup -A" test "$(json "$tmp/nb.json" '{x["mac"] for x in r}')" = "$(nmb_mac "$host")"
  check "$host: every name registered" test "$(json "$tmp/nb.json" '{x["state"] for x in r}')" = "REGISTERED"

  # The pane: the Result line, the address line and one table line per name.
  run netbios "$host" >"$tmp/nb.out"
  check "$host: result line" grep -qx "GetStatus (Machine : $host  Interface : 0) .. Result : Ok" "$tmp/nb.out"
  check "$host: adapter address line" grep -qx "Adapter Address               : $(nmb_mac "$host")" "$tmp/nb.out"
  python3 - "$tmp/expected" >"$tmp/lines" <<'PY'
import sys
for line in open(sys.argv[1]):
    name, sfx, kind = line.split()
    flags = 0x84 if kind == "GROUP" else 0x04
    print("  %-15s %2x     %2x     %s" % (name, int(sfx, 16), flags,
          ("GROUP_NAME   " if kind == "GROUP" else "UNIQUE_NAME  ") + "REGISTERED     "))
PY
  grep -E '^  [^ ]' "$tmp/nb.out" | sort >"$tmp/table"
  check "$host: name table lines" diff -u <(sort "$tmp/lines") "$tmp/table"
  check "$host: detail block" grep -qx "number of names in local table: $(wc -l <"$tmp/expected")" "$tmp/nb.out"
  run --set Environ/NetBIOSDetail=0 netbios "$host" >"$tmp/brief.out"
  check "$host: no detail block without Detail" bash -c "! grep -q 'adapter type' '$tmp/brief.out'"
  check "$host: table without Detail" grep -qx 'Names             Num  Status : ' "$tmp/brief.out"
done

# Each host answers with its own table, not the other's.
check "file server: its own names" grep -qx 'NVLAB-SMB 20 UNIQUE' "$tmp/got-10.201.3.139"
check "name server only: its own names" grep -qx 'NVLAB-NMB 20 UNIQUE' "$tmp/got-10.201.3.44"
check "name server only: its own workgroup" grep -qx 'NVLABWG2 1e GROUP' "$tmp/got-10.201.3.44"

# A NetBIOS name from a host on the same LAN (srv): a broadcast name query finds it
# (no DNS name "nvlab-smb" exists); from the client, behind routers, nothing does.
ip netns exec "${NVLAB_PREFIX:-nvlab-}srv" "$cli" --ini "$tmp/netvane.ini" netbios nvlab-smb >"$tmp/bname.out"
check "name by broadcast: found" grep -qx 'GetStatus (Machine : nvlab-smb  Interface : 0) .. Result : Ok' "$tmp/bname.out"
check "name by broadcast: its table" grep -qE '^  NVLAB-SMB +20 ' "$tmp/bname.out"
run netbios nvlab-smb >"$tmp/noname.out"
check "name behind routers: no callname" grep -qx 'GetStatus (Machine : nvlab-smb  Interface : 0) .. Init error: no callname' "$tmp/noname.out"

# Nobody at the address: the node status times out (code 5).
run --format json netbios 10.201.3.99 >"$tmp/nobody.json"
check "nobody: code 5" test "$(json "$tmp/nobody.json" '[x["code"] for x in r]')" = "5"
run netbios 10.201.3.99 >"$tmp/nobody.out" 2>"$tmp/nobody.err"
check "nobody: exit 1" test $? -eq 1
check "nobody: the reason on stderr" grep -qx 'netvane-cli: 10.201.3.99: command timed out' "$tmp/nobody.err"
check "nobody: time-out line" grep -qx 'GetStatus (Machine : 10.201.3.99  Interface : 0) .. Result : command timed out' "$tmp/nobody.out"
check "nobody: no table" bash -c "! grep -q 'Adapter Address' '$tmp/nobody.out'"

# "*": the client's own interface (its MAC and datagram size), one status per
# existing interface; every other adapter asked for is shown with its error.
ifname=$(ip -o -4 addr show scope global | awk '{print $2; exit}')
mac=$(cat "/sys/class/net/$ifname/address")
mtu=$(cat "/sys/class/net/$ifname/mtu")
nifs=$(ip -o -4 addr show scope global up | awk '{print $2}' | sort -u | wc -l)
run netbios '*' --adapter 0-9 >"$tmp/local.out"
check "*: one status per interface" test "$(grep -c '^GetStatus (Machine : \*  Interface : [0-9]*) .. Result : Ok$' "$tmp/local.out")" -eq "$nifs"
check "*: each adapter of 0-9 shown" test "$(grep -c '^GetStatus (Machine : \*  Interface : [0-9]*) .. ' "$tmp/local.out")" -eq 10
check "*: adapter 9 does not exist" grep -qxF 'GetStatus (Machine : *  Interface : 9) .. Init error: ncb_lana_num field invalid' "$tmp/local.out"
check "*: the interface's MAC" grep -qx "Adapter Address               : $mac" "$tmp/local.out"
check "*: datagram size from the MTU" grep -qx "max. datagram size            : $((mtu - 28))" "$tmp/local.out"
check "*: transmissions counted" grep -qE '^successfull transmissions     : [1-9][0-9]*$' "$tmp/local.out"
run netbios '*' --adapter 9 >"$tmp/lana.out"
check "missing adapter: init error" grep -qxF 'GetStatus (Machine : *  Interface : 9) .. Init error: ncb_lana_num field invalid' "$tmp/lana.out"
run netbios 10.201.3.139 --adapter "0-$nifs" >"$tmp/range.out"
check "0-$nifs: exit 1 (adapter $nifs does not exist)" test $? -eq 1
check "0-$nifs: adapter 0 answers" grep -qx 'GetStatus (Machine : 10.201.3.139  Interface : 0) .. Result : Ok' "$tmp/range.out"
check "0-$nifs: adapter $nifs with its error" grep -qxF "GetStatus (Machine : 10.201.3.139  Interface : $nifs) .. Init error: ncb_lana_num field invalid" "$tmp/range.out"
run netbios 10.201.3.139 >/dev/null
check "a status read: exit 0" test $? -eq 0
run netbios 10.201.3.139 --adapter 2-1 >"$tmp/none.out"
check "2-1: exit 0" test $? -eq 0
check "2-1 queries nothing: only the closing empty line" diff -u <(echo) "$tmp/none.out"
run netbios 10.201.3.139 --adapter zz >/dev/null 2>"$tmp/bad.err"
check "bad adapter text: conversion error" grep -q "'zz' is not a valid integer value" "$tmp/bad.err"

# A list run: in order; a name that does not resolve is skipped, the rest go on.
printf '10.201.3.99\nno-such-host.nvlab.test\nsmb.nvlab.test\n' >"$tmp/list"
run netbios --list "$tmp/list" >"$tmp/list.out"
grep -E '^(GetStatus|Lookup|Start address)' "$tmp/list.out" >"$tmp/list.lines"
cat >"$tmp/list.expected" <<'TXT'
GetStatus (Machine : 10.201.3.99  Interface : 0) .. Result : command timed out
Start address (no-such-host.nvlab.test) is not a valid IP address
Lookup in DNS ..  not resolved
Start address (smb.nvlab.test) is not a valid IP address
Lookup in DNS .. resolved : 10.201.3.139
GetStatus (Machine : 10.201.3.139  Interface : 0) .. Result : Ok
TXT
check "list run in order" diff -u "$tmp/list.expected" "$tmp/list.lines"

# A host that refuses port 137 (its ICMP error is reported on the next send) does not
# cost the queries after it their answers.
printf '10.201.3.43\n10.201.3.44\n10.201.3.139\n' >"$tmp/refused"
run netbios --list "$tmp/refused" >"$tmp/refused.out"
grep '^GetStatus' "$tmp/refused.out" >"$tmp/refused.lines"
cat >"$tmp/refused.expected" <<'TXT'
GetStatus (Machine : 10.201.3.43  Interface : 0) .. Result : command timed out
GetStatus (Machine : 10.201.3.44  Interface : 0) .. Result : Ok
GetStatus (Machine : 10.201.3.139  Interface : 0) .. Result : Ok
TXT
check "after a refusing host: answers" diff -u "$tmp/refused.expected" "$tmp/refused.lines"

checks_done
