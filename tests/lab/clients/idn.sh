#!/usr/bin/env bash
# International names through netvane-cli: a name typed in Unicode goes out as its A-label
# (IDNA 2008 with the UTS #46 mapping, as dig +idnin sends it) to nsd, the system resolver,
# fingerd, chrony, nginx (Telnet and HTTP) and the WhoIs registry and registrar; a name
# IDNA refuses is refused with the library's reason, and nothing is asked.
# The zone has xn--bcher-kva (bücher: web) and xn--mller-kva (müller: srv); the WhoIs
# fixture knows xn--bcher-kva.test only by its A-label.
. "$(dirname "$0")/common.sh"
v4=10.201.3.53
v6=fdfa:7e57:1ab:3::53
if ! dig +short @$v4 A xn--bcher-kva.nvlab.test | grep -q .; then
  echo "skip: the running lab's zone predates the international names (tests/lab/tools/zones.py)"
  exit 77
fi
snowman='☃.nvlab.test'
disallowed='string contains a disallowed character'

# --- nslookup with its own DNS client: the A-label asked, dig's answers, both families.
run nslookup --server $v4 --mode compact bücher.nvlab.test >"$tmp/adv.out"
check "nslookup: exit 0" test $? -eq 0
check "nslookup: the name beside its A-label, then the query line" diff -u <(printf '%s\n' \
  'International name bücher.nvlab.test is sent as xn--bcher-kva.nvlab.test' \
  "Query \"bücher.nvlab.test\" (type A) to the $v4 ...") <(head -n 2 "$tmp/adv.out")
check "nslookup: the answer" grep -qxF '  DATA        : RR lists an IPv4 of [10.201.3.80]' "$tmp/adv.out"
for server in $v4 $v6; do
  for type in A AAAA; do
    for proto in udp tcp; do
      tcp=() digtcp=+notcp
      [ $proto = tcp ] && tcp=(--tcp) digtcp=+tcp
      run --format json nslookup --server $server --type $type "${tcp[@]}" bücher.nvlab.test >"$tmp/idn.json"
      check "$type over $proto to $server: the A-label asked" \
        test "$(json "$tmp/idn.json" '[x["query"] for x in r]')" = xn--bcher-kva.nvlab.test
      check "$type over $proto to $server: the answer dig +idnin gets" test "$(json "$tmp/idn.json" '[x["answers"] for x in r]')" = \
        "$(dig +idnin +noidnout +short +norec $digtcp @$server $type bücher.nvlab.test)"
    done
  done
done
# Capitals and a decomposed ü (u + combining diaeresis) are mapped first: the same A-label.
run --format json nslookup --server $v4 "$(printf 'BU\xcc\x88CHER.nvlab.test')" >"$tmp/nfc.json"
check "mapped and normalised: the same A-label" test "$(json "$tmp/nfc.json" '[(x["query"], x["answers"]) for x in r]')" = \
  "('xn--bcher-kva.nvlab.test', '10.201.3.80')"
# A name IDNA refuses: the reason, no query, exit 1.
run nslookup --server $v4 "$snowman" >"$tmp/bad.out" 2>"$tmp/bad.err"
check "refused name: exit 1" test $? -eq 1
check "refused name: the reason in the pane" grep -qxF "Error: Invalid international name \"$snowman\": $disallowed" "$tmp/bad.out"
check "refused name: the reason on stderr" grep -qF "$disallowed" "$tmp/bad.err"
check "refused name: nothing asked" bash -c "! grep -q -e 'DNS Query' -e 'Query results' '$tmp/bad.out'"
run --format json nslookup --server $v4 "$snowman" >"$tmp/bad.json"
check "refused name: its record's error" test "$(json "$tmp/bad.json" '[x["error"] for x in r]')" = \
  "Invalid international name \"$snowman\": $disallowed"

# --- The standard mode: the system resolver is given the A-label.
run nslookup bücher.nvlab.test >"$tmp/std.out"
check "standard: lines" diff -u <(printf '%s\n' \
  'International name bücher.nvlab.test is sent as xn--bcher-kva.nvlab.test' 'look bücher.nvlab.test ... found' \
  'Name    : xn--bcher-kva.nvlab.test' 'Address : 10.201.3.80' '') "$tmp/std.out"
run nslookup "$snowman" >"$tmp/stdbad.out" 2>"$tmp/stdbad.err"
check "standard, refused name: exit 1" test $? -eq 1
check "standard, refused name: the reason" grep -qxF "netvane-cli: $snowman: Invalid international name: $disallowed" \
  "$tmp/stdbad.err"

# --- Finger, Get Time and Telnet reach srv and web through their A-labels.
run --format json finger nvlab@müller.nvlab.test >"$tmp/finger.json"
check "finger: exit 0" test $? -eq 0
check "finger: srv's fingerd answered" test "$(json "$tmp/finger.json" '[(x["address"], "Login: nvlab" in x["text"]) for x in r]')" = \
  "('10.201.3.10', True)"
run finger "nvlab@$snowman" >"$tmp/fingerbad.out" 2>&1
check "finger, refused name: exit 1" test $? -eq 1
check "finger, refused name: the reason" \
  grep -qxF "Error: Invalid international name \"$snowman\": $disallowed" "$tmp/fingerbad.out"
run --format json gettime müller.nvlab.test >"$tmp/time.json"
check "gettime: chrony on srv answered" test "$(json "$tmp/time.json" '[(x["address"], not x["error"]) for x in r]')" = "('10.201.3.10', True)"
run gettime "$snowman" >"$tmp/timebad.out" 2>&1
check "gettime, refused name: exit 1" test $? -eq 1
check "gettime, refused name: the reason" grep -qF "Invalid international name \"$snowman\": $disallowed" "$tmp/timebad.out"
printf 'GET /whoami HTTP/1.0\r\nHost: web\r\n\r\n' | run telnet bücher.nvlab.test 80 >"$tmp/telnet.out" 2>"$tmp/telnet.err"
check "telnet: nginx on web answered" bash -c "head -n 1 '$tmp/telnet.out' | grep -q '^HTTP/1.1 200 OK'"
run telnet "$snowman" 80 </dev/null >"$tmp/telnetbad.out" 2>&1
check "telnet, refused name: exit 1" test $? -eq 1
check "telnet, refused name: the reason" grep -qF "Invalid international name \"$snowman\": $disallowed" "$tmp/telnetbad.out"

# --- HTTP: nginx sees the A-label as the host.
run --set HTTP/ShowTags=0 http http://bücher.nvlab.test/whoami >"$tmp/http.out"
check "http: exit 0" test $? -eq 0
check "http: the name beside its A-label first" test "$(line "$tmp/http.out" 1)" = \
  'International name bücher.nvlab.test is sent as xn--bcher-kva.nvlab.test'
check "http: the host nginx got" grep -qxF 'host: xn--bcher-kva.nvlab.test' "$tmp/http.out"
run http "http://$snowman/" >"$tmp/httpbad.out" 2>"$tmp/httpbad.err"
check "http, refused name: exit 1" test $? -eq 1
check "http, refused name: the reason, nothing requested" diff -u <(printf '%s\n' \
  "Error: Invalid international name \"$snowman\": $disallowed") "$tmp/httpbad.out"

# --- WhoIs: the registry (found through the DNS directory) and the registrar it refers to
# know the domain only by its A-label.
dir=(--set WhoIs/DirectoryZone=whois-servers.nvlab.test)
printf ';FileVer = 1.5\n' >"$tmp/empty.lst"
run "${dir[@]}" whois --list "$tmp/empty.lst" bücher.test >"$tmp/whois.out"
check "whois: exit 0" test $? -eq 0
check "whois: the name beside its A-label first" test "$(line "$tmp/whois.out" 1)" = \
  'International name bücher.test is sent as xn--bcher-kva.test'
check "whois: the registry found it" grep -qxF '   Domain Name: XN--BCHER-KVA.TEST' "$tmp/whois.out"
check "whois: the registrar's record" grep -qxF 'Registrant Name: Bea Buch' "$tmp/whois.out"
run "${dir[@]}" --format json whois --list "$tmp/empty.lst" bücher.test >"$tmp/whois.json"
check "whois: the query as sent in both records" test "$(json "$tmp/whois.json" '[x["query"] for x in r]' | sort -u)" = \
  xn--bcher-kva.test
run "${dir[@]}" whois --list "$tmp/empty.lst" "$snowman" >"$tmp/whoisbad.out" 2>"$tmp/whoisbad.err"
check "whois, refused name: exit 1" test $? -eq 1
check "whois, refused name: the reason, nothing sent" diff -u <(printf '%s\n' \
  "Error: Invalid international name \"$snowman\": $disallowed; nothing was sent.") "$tmp/whoisbad.out"
# Free text is no name: sent as typed (UTF-8).
run --set WhoIs/FollowReferrals=0 whois --server whois.registry.nvlab.test 'Bea Büch' >"$tmp/text.out"
check "whois: text with a space is sent as typed" grep -qxF 'No match for "Bea Büch".' "$tmp/text.out"
finish
