#!/usr/bin/env bash
# netvane-cli whois against the lab's registry (10.201.3.43) and registrar (10.201.3.44), the
# DNS directory whois-servers.nvlab.test, and recorders on loopback addresses of the client
# namespace that stand in for public servers (a private /etc/hosts names them; nothing leaves
# the lab).
. "$(dirname "$0")/common.sh"
dir=(--set WhoIs/DirectoryZone=whois-servers.nvlab.test)
printf ';FileVer = 1.5\n' >"$tmp/empty.lst"
list() { printf ';FileVer = 1.5\n'; printf '%s\n' "$@"; }
wrun() { run "${dir[@]}" "$@"; }
registry_banner='% Lab registry WHOIS server (whois.registry.nvlab.test)'
registrar_banner='% Lab registrar WHOIS server (whois.registrar.nvlab.test)'
# first_answer FILE: the banner line of the first answer.
first_answer() { grep -m1 '^% Lab' "$1"; }

# --- The DNS directory: no row for .test, so test.whois-servers.nvlab.test names the registry.
wrun whois --list "$tmp/empty.lst" netvane-lab.test >"$tmp/dir.out"
check "directory: exit 0" test $? -eq 0
check "directory: the registry answers first" diff -u <(printf '%s\n' 'Looking for WhoIs server ...' \
  'connect to 10.201.3.43' '' "$registry_banner") <(head -n 4 "$tmp/dir.out")
check "directory: the registrar's referral is followed" grep -qx -- '----- Referral: whois.registrar.nvlab.test -----' "$tmp/dir.out"
check "directory: the registrar's record" grep -qx 'Registrant Name: Ada Admin' "$tmp/dir.out"
check "referral followed once (the registrar names itself)" test "$(grep -c '^----- Referral' "$tmp/dir.out")" -eq 1
check "one registrar answer" test "$(grep -cxF "$registrar_banner" "$tmp/dir.out")" -eq 1
check "ends with the closing empty line" test -z "$(tail -n 1 "$tmp/dir.out")"
wrun --format json whois --list "$tmp/empty.lst" netvane-lab.test >"$tmp/dir.json"
check "directory: one record per answer" test "$(json "$tmp/dir.json" '[(x["referral"], x["server"], x["address"], x["query"], x["cut"]) for x in r]' | tr '\n' ';')" = \
  "(0, 'test.whois-servers.nvlab.test', '10.201.3.43', 'netvane-lab.test', False);(1, 'whois.registrar.nvlab.test', '10.201.3.44', 'netvane-lab.test', False);"
check "record text is the answer" bash -c "python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if \"Registrant Organization: Netvane Lab Ltd\n\" in r[1][\"text\"] else 1)' '$tmp/dir.json'"
wrun --set WhoIs/FollowReferrals=0 whois --list "$tmp/empty.lst" netvane-lab.test >"$tmp/noref.out"
check "referrals off: the registry's answer" grep -qxF "$registry_banner" "$tmp/noref.out"
check "referrals off: nothing more" bash -c "! grep -q -e Referral -e 'Lab registrar' '$tmp/noref.out'"

# A referral to a host where nobody answers: the registry's answer, then the error.
wrun whois --list "$tmp/empty.lst" orphan.test >"$tmp/orphan.out"
check "dead referral exits 1" test $? -eq 1
check "dead referral lines" diff -u <(printf '%s\n' '----- Referral: nobody.nvlab.test -----' \
  'connecting to 10.201.3.99' 'Error: No route to host' '') <(tail -n 4 "$tmp/orphan.out")

# --- The user's list first: a depth-3 row is taken without the directory.
list "$(printf '.test\twhois.registrar.nvlab.test\t43\tNo\t3\tlab registrar')" >"$tmp/deep.lst"
wrun whois --list "$tmp/deep.lst" netvane-lab.test >"$tmp/deep.out"
check "list row (depth 3): the registrar answers" diff -u <(printf '%s\n' 'Looking for WhoIs server ...' \
  'connect to 10.201.3.44' '' "$registrar_banner") <(head -n 4 "$tmp/deep.out")
check "list row (depth 3): its record" grep -qx 'Registrant Name: Ada Admin' "$tmp/deep.out"
wrun --format json whois --list "$tmp/deep.lst" x.y.netvane-lab.test >"$tmp/short.json"
check "four labels, depth 3: the last three are sent" test "$(json "$tmp/short.json" '[x["query"] for x in r]')" = "y.netvane-lab.test"
check "the shortened query is what the server got" bash -c "python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); sys.exit(0 if \"No match for \\\"y.netvane-lab.test\\\".\" in r[0][\"text\"] else 1)' '$tmp/short.json'"
# A depth-2 row gives way to the directory when the directory knows the domain...
list "$(printf '.test\twhois.registrar.nvlab.test\t43\tNo\t2\tlab registrar')" \
  "$(printf '.example\twhois.registrar.nvlab.test\t43\tNo\t2\tlab registrar')" >"$tmp/shallow.lst"
wrun whois --list "$tmp/shallow.lst" widgets.test >"$tmp/shallow.out"
check "list row (depth 2), directory known: the registry answers" test "$(first_answer "$tmp/shallow.out")" = "$registry_banner"
check "two server searches" test "$(grep -c '^Looking for WhoIs server \.\.\.$' "$tmp/shallow.out")" -eq 2
# ... and is taken when it does not.
wrun whois --list "$tmp/shallow.lst" netvane-lab.example >"$tmp/shallow2.out"
check "list row (depth 2), directory unknown: the row's server" test "$(first_answer "$tmp/shallow2.out")" = "$registrar_banner"
check "its answer" grep -qx 'No match for "netvane-lab.example".' "$tmp/shallow2.out"

# --- Nothing anywhere: the error, no connection.
wrun whois --list "$tmp/empty.lst" nothing.zz >"$tmp/unknown.out"
check "unknown domain exits 1" test $? -eq 1
check "unknown domain lines" diff -u <(printf '%s\n' 'Looking for WhoIs server ...' 'Error: Unknown or incorrect domain.' \
  'If you know WhoIs server for this domain, turn of "Server AutoDetect" option, or add this domain to the list.' '') "$tmp/unknown.out"

# --- Public names lead to a recorder on 127.0.43.1:43 (private hosts file).
serve "$tmp/rec" 127.0.43.1 43 record
{ echo '127.0.0.1 localhost'
  echo '127.0.43.1 whois.nic.org.mt whois.dk-hostmaster.dk whois.denic.de whois.nic.name whois.verisign-grs.com whois.lacnic.net'
} >"$tmp/hosts"
n=0
hrun() { with_hosts "$tmp/hosts" "$cli" --ini "$tmp/netvane.ini" "${dir[@]}" "$@"; }
# The built-in rows: .de names the German registry (the directory has no "de").
hrun whois --list "$tmp/empty.lst" netvane.de >"$tmp/builtin.out"; n=$((n + 1))
check "built-in row: exit 0" test $? -eq 0
check "built-in row: connected to the server it names" grep -qx 'connect to 127.0.43.1' "$tmp/builtin.out"
check "built-in row: found as an address, the plain form" bytes_are "$tmp/rec/$n.bin" 'netvane.de\r\n'
# The user's list comes before the built-in rows.
list "$(printf '.de\twhois.registrar.nvlab.test\t43\tNo\t3\tlab registrar')" >"$tmp/de.lst"
hrun whois --list "$tmp/de.lst" netvane.de >"$tmp/de.out"
check "list row before the built-in row" test "$(first_answer "$tmp/de.out")" = "$registrar_banner"
check "recorder not asked" test ! -e "$tmp/rec/$((n + 1)).bin"
# IPv4 addresses go to the address registry (WhoIs/AddressServer), unshortened.
hrun whois --list "$tmp/empty.lst" 10.201.3.80 >"$tmp/addr.out"; n=$((n + 1))
check "address query: one server search, no directory" test "$(grep -c '^Looking for WhoIs server' "$tmp/addr.out")" -eq 1
check "address query: the address registry got the address" bytes_are "$tmp/rec/$n.bin" '10.201.3.80\r\n'
run "${dir[@]}" --set WhoIs/AddressServer=whois.registry.nvlab.test whois 10.201.3.80 >"$tmp/addr2.out"
check "address registry setting" grep -qx 'No match for "10.201.3.80".' "$tmp/addr2.out"

# IPv6: a server given as an address or [address]:port; an IPv6 address query goes to the
# address registry like an IPv4 one.
reg6=fdfa:7e57:1ab:3::43
for server in "$reg6" "[$reg6]" "[$reg6]:43"; do
  run --set WhoIs/FollowReferrals=0 whois --server "$server" netvane-lab.test >"$tmp/v6srv.out"
  check "server $server: exit 0" test $? -eq 0
  check "server $server: the registry answers over IPv6" diff -u <(printf '%s\n' "connect to $reg6" '' "$registry_banner") \
    <(sed -n '1,3p' "$tmp/v6srv.out")
done
hrun whois --list "$tmp/empty.lst" fdfa:7e57:1ab:3::80 >"$tmp/addr6.out"; n=$((n + 1))
check "IPv6 address query: no directory" test "$(grep -c '^Looking for WhoIs server' "$tmp/addr6.out")" -eq 1
check "IPv6 address query: the address registry got the address" bytes_are "$tmp/rec/$n.bin" 'fdfa:7e57:1ab:3::80\r\n'
run "${dir[@]}" --set "WhoIs/AddressServer=[$reg6]:43" whois fdfa:7e57:1ab:3::80 >"$tmp/addr6b.out"
check "address registry setting as [IPv6]:port" diff -u <(printf '%s\n' "connect to $reg6" '' "$registry_banner") \
  <(sed -n '2,4p' "$tmp/addr6b.out")
check "address registry setting as [IPv6]:port: the answer" grep -qx 'No match for "fdfa:7e57:1ab:3::80".' "$tmp/addr6b.out"
# A server text with a bad port: refused before any lookup.
run whois --server 'whois.registry.nvlab.test:4x' netvane-lab.test >"$tmp/badport.out" 2>&1
check "server with a bad port: exit 1" test $? -eq 1
check "server with a bad port: says why" grep -qF '"whois.registry.nvlab.test:4x" is not a valid server' "$tmp/badport.out"
check "server with a bad port: no lookup" bash -c "! grep -q 'Looking up' '$tmp/badport.out'"

# The special query forms, by the server's name as typed (any letter case).
forms=(
  "whois.nic.org.mt|netvane.example\n"
  "whois.dk-hostmaster.dk|--show-handles netvane.example\r\n"
  "WHOIS.DENIC.DE|-C UTF-8 -T dn,ace netvane.example\r\n"
  "whois.nic.name|domain = netvane.example\r\n"
  "whois.verisign-grs.com|domain netvane.example\r\n"
  "127.0.43.1|netvane.example\r\n"
)
for f in "${forms[@]}"; do
  server=${f%%|*} bytes=${f#*|}
  hrun whois --server "$server" netvane.example >/dev/null; n=$((n + 1))
  check "form for $server" bytes_are "$tmp/rec/$n.bin" "$bytes"
done
hrun whois --server whois.denic.de:43 bücher.de >"$tmp/denic.out"; n=$((n + 1))
check "DENIC form with a port, an international name as its A-label" bytes_are "$tmp/rec/$n.bin" \
  '-C UTF-8 -T dn,ace xn--bcher-kva.de\r\n'
check "manual mode pane" diff -u <(printf '%s\n' 'International name bücher.de is sent as xn--bcher-kva.de' \
  'connect to 127.0.43.1' '' '% recorded' '') "$tmp/denic.out"

# A query with a line break is refused: nothing is sent.
hrun whois --server 127.0.43.1 "$(printf 'netvane.example\r\nsecond line')" >"$tmp/crlf.out" 2>"$tmp/crlf.err"
check "line break: exit 1" test $? -eq 1
check "line break: says why" grep -q 'line break' "$tmp/crlf.err"
check "line break: nothing sent" test ! -e "$tmp/rec/$((n + 1)).bin"

# A server that never stops: cut at 1 MiB with a clear line.
serve "$tmp/stream" 127.0.43.2 43 stream
timeout 60 "$cli" --ini "$tmp/netvane.ini" whois --server 127.0.43.2 netvane.example >"$tmp/stream.out"
check "streaming server: exit 1" test $? -eq 1
check "streaming server: the cut line" test "$(tail -n 2 "$tmp/stream.out" | head -n 1)" = \
  "Error: Answer cut after 1048576 bytes: the server sent more."

finish
