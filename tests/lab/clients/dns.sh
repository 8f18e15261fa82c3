#!/usr/bin/env bash
# netvane-cli nslookup against nsd on nvlab-dns, with dig as the oracle: every query type
# over UDP and TCP to the server's IPv4 and IPv6 address, the truncated answer taken again
# over TCP, a CNAME chain, NXDOMAIN and NODATA, reverse names of IPv4 and IPv6 addresses,
# a silent server's time-out and retry lines, and the standard mode through the resolver.
. "$(dirname "$0")/common.sh"
v4=10.201.3.53
v6=fdfa:7e57:1ab:3::53

# "lame" (its own test): lame.nvlab.test is delegated to a host that drops every query.
# The referral lists no records; its server times out. Skipped on a lab brought up before
# the zone had the delegation.
if [ "${1:-}" = lame ]; then
  if ! dig +norec @$v4 A www.lame.nvlab.test | grep -qE '^lame\.nvlab\.test\.[[:space:]]+[0-9]+[[:space:]]+IN[[:space:]]+NS[[:space:]]'; then
    echo "skip: the running lab's zone predates the lame delegation (tests/lab/tools/zones.py)"
    exit 77
  fi
  run nslookup --server $v4 --mode medium www.lame.nvlab.test >"$tmp/lame.out"
  check "lame: the referral is not authoritative" grep -qxF '  Authoritative Answer: No' "$tmp/lame.out"
  check "lame: one authority record" grep -qxF '  Authority Count     : 1' "$tmp/lame.out"
  check "lame: no records listed" test "$(tail -n 2 "$tmp/lame.out" | head -n 1)" = \
    'Query results for www.lame.nvlab.test:  No answer RRs for www.lame.nvlab.test'
  ns=$(dig +norec @$v4 A www.lame.nvlab.test | awk '/AUTHORITY SECTION/ { getline; print $5 }' | sed 's/\.$//')
  run --set Lookup/Retries=2 --set Lookup/Timeout=1 nslookup --server "$ns" www.lame.nvlab.test >"$tmp/lame2.out"
  q="Query \"www.lame.nvlab.test\" (type A) to the $ns"
  f="DNS Query to server $ns for www.lame.nvlab.test failed. Error: Timeout"
  check "lame: its server's time-out and retry lines" diff -u <(printf '%s\n' "$q ..." "$f" '' "$q ... attempt #2" "$f" '') \
    "$tmp/lame2.out"
  finish
  exit
fi


# answers SERVER PROTO: our answer values of every case in one run (a --list file), one
# "TYPE NAME: value" line per answer record, in the cases' order.
answers() {
  local tcp=()
  [ "$2" = tcp ] && tcp=(--tcp)
  run --format json nslookup --server "$1" "${tcp[@]}" --list "$tmp/cases" >"$tmp/a.json" || return 1
  python3 - "$tmp/a.json" "$tmp/cases" <<'PY'
import json, sys
records = json.load(open(sys.argv[1]))
cases = [l.split() for l in open(sys.argv[2]) if l.strip()]
for (name, qtype), r in zip(cases, records):
    for a in (r["answers"].split("; ") if r["answers"] else []):
        print(f"{qtype} {name}: {a}")
PY
}
# oracle SERVER PROTO: dig's answer records of every case, in the same form.
oracle() {
  local tcp=+notcp name qtype
  [ "$2" = tcp ] && tcp=+tcp
  while read -r name qtype; do
    dig +short +norec "$tcp" +time=2 +tries=1 @"$1" "$qtype" "$name" | sed "s/^/$qtype $name: /"
  done <"$tmp/cases"
}

printf '%s\n' "web.nvlab.test A" "web.nvlab.test AAAA" "nvlab.test ANY" "www.nvlab.test CNAME" "srv.nvlab.test HINFO" \
  "nvlab.test MX" "nvlab.test NS" "80.3.201.10.in-addr.arpa PTR" "nvlab.test SOA" "nvlab.test TXT" \
  "txt.nvlab.test TXT" "nvlab.test SPF" "chain1.nvlab.test A" "time.nvlab.test A" "host-4-7.nvlab.test AAAA" \
  "x.wild.nvlab.test A" "big.nvlab.test TXT" "srv.nvlab.test MX" "missing.nvlab.test A" \
  "_http._tcp.nvlab.test SRV" "naptr.nvlab.test NAPTR" "caa.nvlab.test CAA" "child.nvlab.test DS" \
  "keys.nvlab.test DNSKEY" "sig.nvlab.test RRSIG" "nsec.nvlab.test NSEC" "_443._tcp.web.nvlab.test TLSA" \
  "srv.nvlab.test SSHFP" "svc.nvlab.test SVCB" "web.nvlab.test HTTPS" "unknown.nvlab.test TYPE65534" >"$tmp/cases"
for server in $v4 $v6; do
  for proto in udp tcp; do
    oracle $server $proto >"$tmp/dig.$proto"
    answers $server $proto >"$tmp/ours.$proto"
    check "every type over $proto to $server: the answers dig gets" diff -u "$tmp/dig.$proto" "$tmp/ours.$proto"
    # Each case on its own: a line for every type, none missing.
    for qtype in A ANY CNAME HINFO MX NS PTR SOA TXT AAAA SRV NAPTR CAA DS DNSKEY RRSIG NSEC TLSA SSHFP SVCB HTTPS \
      TYPE65534; do
      check "$qtype over $proto to $server answered" grep -q "^$qtype " "$tmp/ours.$proto"
    done
  done
done

# A type without a mnemonic, asked by its number: dig's generic form; the pane's data lines
# of a decoded type as dig prints the records.
run --format json nslookup --server $v4 --type type65534 unknown.nvlab.test >"$tmp/generic.json"
check "TYPE65534: the type by its number" test "$(json "$tmp/generic.json" '[x["type"] for x in r]')" = TYPE65534
check "TYPE65534: dig's generic form" test "$(json "$tmp/generic.json" '[x["answers"] for x in r]')" = \
  "$(dig +short @$v4 TYPE65534 unknown.nvlab.test)"
run nslookup --server $v4 --type CAA --mode compact caa.nvlab.test >"$tmp/caa.out"
dig +short @$v4 CAA caa.nvlab.test | sed 's/^/  DATA        : /' >"$tmp/caa.dig"
check "CAA: a data line per answer record, as dig prints it" diff -u "$tmp/caa.dig" \
  <(grep '^  DATA' "$tmp/caa.out" | head -n "$(wc -l <"$tmp/caa.dig")")

# The pane of one A answer, every header field as dig reports it.
run nslookup --server $v4 --mode full web.nvlab.test >"$tmp/full.out"
check "full: exit 0" test $? -eq 0
# dig without EDNS asks what we ask; its counts are the header's.
dig +noedns +norec @$v4 A web.nvlab.test >"$tmp/full.dig"
counts=$(grep -oE 'QUERY: [0-9]+, ANSWER: [0-9]+, AUTHORITY: [0-9]+, ADDITIONAL: [0-9]+' "$tmp/full.dig" | grep -oE '[0-9]+')
read -r qd an ns ar <<<"$(echo $counts)"
check "full: query line" test "$(line "$tmp/full.out" 1)" = "Query \"web.nvlab.test\" (type A) to the $v4 ..."
check "full: a random packet ID" grep -qE '^  Packet ID           : [0-9A-F]{4}$' <(line "$tmp/full.out" 3)
check "full: header lines as dig reads them" diff -u <(printf '%s\n' 'DNS Reply:' \
  '  Recursion Desired   : Yes' '  Message Truncated   : No' '  Authoritative Answer: Yes' \
  '  Opcode              : Standard Query' '  Response            : Yes' '  Return Code         : No Error' \
  '  Recursion Available : No' "  Query Count         : $qd" "  Answer Count        : $an" \
  "  Authority Count     : $ns" "  Additional Resource Count: $ar") <(sed -n '2p;4,14p' "$tmp/full.out")
check "full: dig's flags" grep -q 'flags: qr aa;' "$tmp/full.dig"
check "full: the answer record" diff -u <(printf '%s\n' 'Query results for web.nvlab.test:' '' \
  '  NAME        : web.nvlab.test' '  RR Type     : A' '  RR Class    : IN (Internet)' '  TTL         : 3600 (1 hour)' \
  '  RDATA Octets: 4' '  DATA        : RR lists an IPv4 of [10.201.3.80]' '') <(sed -n '15,23p' "$tmp/full.out")
check "full: every record listed" test "$(grep -c '^  RR Type     : ' "$tmp/full.out")" -eq $((an + ns + ar))
check "full: the authority NS line" grep -qxF '  DATA        : ns1.nvlab.test has NS authority over web.nvlab.test' "$tmp/full.out"

# Truncated over UDP: the pane says so and lists all 40 records of the TCP answer.
run nslookup --server $v4 --type TXT --mode medium big.nvlab.test >"$tmp/big.out"
check "TC: the retry over TCP is said" grep -qxF 'The UDP reply was truncated (TC); the query was sent again over TCP.' "$tmp/big.out"
check "TC: answer count 40" grep -qxF '  Answer Count        : 40' "$tmp/big.out"
check "TC: forty text lines" test "$(grep -c '^  Text        : big record ' "$tmp/big.out")" -eq 40
run nslookup --server $v4 --type TXT --tcp big.nvlab.test >"$tmp/bigtcp.out"
check "TCP asked: no truncation line" bash -c "! grep -q 'truncated' '$tmp/bigtcp.out'"
check "TCP asked: forty text lines" test "$(grep -c '^  Text        : big record ' "$tmp/bigtcp.out")" -eq 40

# A TXT string holding CR LF and ESC (labs brought up since the zone has it): escaped
# as dig prints it, in the pane and in the records; no forged line.
if dig +short @$v4 TXT ctrl.nvlab.test | grep -q Injected; then
  run nslookup --server $v4 --type TXT --mode compact ctrl.nvlab.test >"$tmp/ctrl.out"
  check "TXT controls: escaped in the pane" grep -qxF '  Text        : first\013\010Injected: line\027[2J' "$tmp/ctrl.out"
  check "TXT controls: no line of their own" bash -c "! grep -q '^Injected' '$tmp/ctrl.out' && ! grep -q \$'\\e' '$tmp/ctrl.out'"
  run --format json nslookup --server $v4 --type TXT ctrl.nvlab.test >"$tmp/ctrl.json"
  check "TXT controls: the record's answers as dig +short" test "$(json "$tmp/ctrl.json" '[x["answers"] for x in r]')" = \
    "$(dig +short @$v4 TXT ctrl.nvlab.test)"
else
  echo "skip TXT controls: the running lab's zone predates them (tests/lab/tools/zones.py)"
fi

# The CNAME chain, compact.
run nslookup --server $v4 --mode compact chain1.nvlab.test >"$tmp/chain.out"
check "chain: compact lines" diff -u <(printf '%s\n' "Query \"chain1.nvlab.test\" (type A) to the $v4 ..." \
  'Query results for chain1.nvlab.test:' '  DATA        : chain2.nvlab.test' '  DATA        : chain3.nvlab.test' \
  '  DATA        : www.nvlab.test' '  DATA        : web.nvlab.test' '  DATA        : RR lists an IPv4 of [10.201.3.80]') \
  <(head -n 7 "$tmp/chain.out")

# NXDOMAIN and NODATA: the return code as dig's status, no records listed; an answer (exit 0).
for c in "missing.nvlab.test A NXDOMAIN Name Error" "srv.nvlab.test MX NOERROR No Error"; do
  set -- $c
  name=$1 type=$2 status=$3
  shift 3
  run nslookup --server $v4 --type "$type" --mode medium "$name" >"$tmp/no.out"
  check "$status: exit 0" test $? -eq 0
  check "$status: dig says so" grep -q "status: $status" <(dig +norec @$v4 "$type" "$name")
  check "$status: return code" grep -qxF "  Return Code         : $*" "$tmp/no.out"
  check "$status: authority count as dig" grep -qxF "  Authority Count     : 1" "$tmp/no.out"
  check "$status: no answer line" test "$(tail -n 2 "$tmp/no.out" | head -n 1)" = \
    "Query results for $name:  No answer RRs for $name"
done

# Address targets: the PTR of the reverse name whatever type is set; IPv6 in ip6.arpa.
run nslookup --server $v4 --type MX --mode compact 10.201.3.139 >"$tmp/ptr4.out"
check "IPv4 address: PTR line" grep -qxF '  DATA        : 139.3.201.10.IN-ADDR.ARPA is a pointer to smb.nvlab.test' "$tmp/ptr4.out"
check "IPv4 address: dig -x agrees" test "$(dig +short -x 10.201.3.139 @$v4)" = smb.nvlab.test.
rev6=$(dig -x fdfa:7e57:1ab:3::80 @$v4 | awk '/QUESTION SECTION/{getline; print substr($1,2)}' | sed 's/\.$//; s/ip6\.arpa$/IP6.ARPA/')
run nslookup --server $v6 --mode compact fdfa:7e57:1ab:3::80 >"$tmp/ptr6.out"
check "IPv6 address: PTR of the nibble name" grep -qxF "  DATA        : $rev6 is a pointer to web.nvlab.test" "$tmp/ptr6.out"
check "IPv6 address: dig -x agrees" test "$(dig +short -x fdfa:7e57:1ab:3::80 @$v6)" = web.nvlab.test.
run --format json nslookup --server $v4 ::1 >"$tmp/loop6.json"
check "::1 is an address: a PTR query in ip6.arpa" test "$(json "$tmp/loop6.json" '[(x["type"], x["query"][-8:]) for x in r]')" = "('PTR', 'IP6.ARPA')"

# A server that never answers (fw-drop): the time-out line of each attempt; no answer
# at all is a failure (exit 1, like dig's 9), said on stderr.
run --set Lookup/Retries=3 --set Lookup/Timeout=1 nslookup --server 10.201.3.34 web.nvlab.test >"$tmp/silent.out" \
  2>"$tmp/silent.err"
check "silent server: exit 1" test $? -eq 1
check "silent server: the reason on stderr" grep -qx 'netvane-cli: web.nvlab.test: Timeout' "$tmp/silent.err"
q='Query "web.nvlab.test" (type A) to the 10.201.3.34'
f='DNS Query to server 10.201.3.34 for web.nvlab.test failed. Error: Timeout'
check "silent server: attempt and failure lines" diff -u <(printf '%s\n' "$q ..." "$f" '' "$q ... attempt #2" "$f" '' \
  "$q ... attempt #3" "$f" '') "$tmp/silent.out"
run --set Lookup/Retries=1 --set Lookup/Timeout=1 nslookup --server 10.201.3.34 --tcp web.nvlab.test >"$tmp/silenttcp.out"
check "silent server over TCP: one time-out" diff -u <(printf '%s\n' "$q ..." "$f" '') "$tmp/silenttcp.out"
run --set Lookup/Retries=2 --set Lookup/Timeout=1 nslookup --server 10.201.3.31 web.nvlab.test >"$tmp/reject.out"
check "rejecting server: the refusal, per attempt" test "$(grep -c 'failed. Error: Connection refused$' "$tmp/reject.out")" -eq 2
# --server without a port asks on Lookup/Port: nsd listens on 53 only, so 5353 is refused.
run --set Lookup/Port=5353 --set Lookup/Retries=1 --set Lookup/Timeout=2 nslookup --server $v4 web.nvlab.test \
  >"$tmp/port.out"
check "--server ADDR: Lookup/Port is used" grep -qx "DNS Query to server $v4 for web.nvlab.test failed. Error: Connection refused" \
  "$tmp/port.out"
run --set Lookup/Port=5353 nslookup --server $v4:53 web.nvlab.test >"$tmp/port53.out"
check "--server ADDR:PORT: its own port" grep -qxF '  DATA        : RR lists an IPv4 of [10.201.3.80]' "$tmp/port53.out"

# A list of targets in one run, a blank line between them.
printf '%s\n' 'web.nvlab.test' 'srv.nvlab.test HINFO' '10.201.3.10 A' >"$tmp/list"
run --format json nslookup --server $v4 --list "$tmp/list" >"$tmp/list.json"
check "list: three records in order" test "$(json "$tmp/list.json" '[x["answers"] for x in r]' | tr '\n' '|')" = \
  '10.201.3.80|"x86_64" "Debian GNU/Linux 12"|srv.nvlab.test.|'

# Every target of a list gets a record, those that could not be asked too; one of
# them is enough for exit 1.
printf '%s\n' 'web.nvlab.test' '999.1.2.3' "$(printf 'x%.0s' $(seq 70)).nvlab.test" 'missing.nvlab.test' >"$tmp/bad"
run --format csv nslookup --server $v4 --list "$tmp/bad" >"$tmp/bad.csv" 2>"$tmp/bad.err"
check "list with bad targets: exit 1" test $? -eq 1
check "list with bad targets: a row each" test "$(tail -n +2 "$tmp/bad.csv" | wc -l)" -eq 4
check "list with bad targets: the invalid address's error" grep -q $'^999.1.2.3,advanced,.*,Invalid address\r$' "$tmp/bad.csv"
check "list with bad targets: why on stderr" grep -qx 'netvane-cli: 2 of 4 targets got no answer (first 999.1.2.3: Invalid address)' \
  "$tmp/bad.err"

# Standard mode: the system resolver (this namespace resolves through the lab server).
run nslookup web.nvlab.test >"$tmp/std.out"
check "standard: lines" diff -u <(printf '%s\n' 'look web.nvlab.test ... found' 'Name    : web.nvlab.test' \
  'Address : 10.201.3.80' '') "$tmp/std.out"
run nslookup chain1 >"$tmp/stdchain.out"
check "standard: the CNAME chain as aliases" diff -u <(printf '%s\n' 'look chain1 ... found' 'Name    : web.nvlab.test' \
  'Aliases : chain1.nvlab.test' '          chain2.nvlab.test' '          chain3.nvlab.test' '          www.nvlab.test' \
  'Address : 10.201.3.80' '') "$tmp/stdchain.out"
run nslookup 10.201.3.139 >"$tmp/stdrev.out"
check "standard: address to name" grep -qE '^Name    : smb\.nvlab\.test' "$tmp/stdrev.out"
run nslookup fdfa:7e57:1ab:3::80 >"$tmp/stdrev6.out"
check "standard: an IPv6 address is looked up in reverse" diff -u <(printf '%s\n' 'look fdfa:7e57:1ab:3::80 ... found' \
  'Name    : web.nvlab.test' 'Address : fdfa:7e57:1ab:3::80' '') "$tmp/stdrev6.out"
run nslookup missing.nvlab.test >"$tmp/stdnx.out"
check "standard: NXDOMAIN is an answer (exit 0)" test $? -eq 0
check "standard: not resolved" diff -u <(printf '%s\n' 'look missing.nvlab.test ... not resolved' '') "$tmp/stdnx.out"
finish
