#!/usr/bin/env bash
# netvane-cli gettime against chrony and the inetd time service on srv, and against
# misbehaving SNTP peers on loopback addresses of the client namespace; the unattended
# "/SETTIME" run of the program. The machine's clock is never set: every run that would
# set it has CAP_SYS_TIME dropped, and the test checks that it is gone first.
. "$(dirname "$0")/common.sh"
srv=10.201.3.10

# abs_below FILE LIMIT: every record's offset is smaller than LIMIT seconds in size.
abs_below() { test "$(json "$1" "[abs(x['offset']) < $2 for x in r]")" = True; }
# shape FILE: the reading's lines between the connect line and the closing empty line.
shape() {
  local f=$1 dash
  dash=$(line "$f" 2)
  [[ $dash =~ ^-{27}-+$ ]] || return 1
  [ ${#dash} -eq $(( $(line "$f" 3 | wc -m) - 1 )) ] || return 1
  line "$f" 3 | grep -q '^UNC time on remote server: ' &&
    line "$f" 4 | grep -q '^UNC time on local system : ' &&
    line "$f" 5 | grep -qx 'Difference               : 00:00:00' &&
    line "$f" 6 | grep -qE '^Round-trip delay         : [0-9]+\.[0-9] ms$' &&
    [ -z "$(line "$f" 7)" ] &&
    line "$f" 8 | grep -q '^Local time               : ' &&
    line "$f" 9 | grep -qx 'Can be corrected to      : SYNCHRONIZED' &&
    [ "$(line "$f" 10)" = "$dash" ] && [ -z "$(line "$f" 11)" ] && [ "$(wc -l <"$f")" -eq 11 ]
}

# peer DIR ADDR KIND: a misbehaving SNTP server of tools/sntp_peer.py, ready when this returns.
peer() {
  python3 "$lab/tools/sntp_peer.py" "$2" 123 "$3" "$1" >"$1.log" 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do [ -f "$1/ready" ] && return 0; sleep 0.05; done
  echo "sntp peer on $2 did not start:"; cat "$1.log"
  exit 1
}

# "settime" (its own test): setting the clock; skipped (77) where CAP_SYS_TIME cannot be dropped.
part=${1:-main}
if [ "$part" = main ]; then
# SNTP against chrony (the machine's own clock): synchronised, within 1 s.
run gettime $srv >"$tmp/sntp.out"
check "sntp exit 0" test $? -eq 0
check "sntp connect line" test "$(line "$tmp/sntp.out" 1)" = "connecting to $srv ..."
check "sntp reading lines" shape "$tmp/sntp.out"
run --format json gettime $srv >"$tmp/sntp.json"
check "sntp agrees with the lab clock within 1 s" abs_below "$tmp/sntp.json" 1
check "sntp record: chrony's stratum, a delay" test "$(json "$tmp/sntp.json" '[(x["protocol"], x["stratum"], x["delay"] >= 0) for x in r]')" = "('sntp', 8, True)"
# A name: the CNAME chain ntp -> srv.
run gettime ntp.nvlab.test >"$tmp/name.out"
check "sntp through a name" test "$(line "$tmp/name.out" 1)" = "connecting to ntp.nvlab.test ..."
check "sntp through a name: reading" shape "$tmp/name.out"

# RFC 868 on TCP 37 (inetd): "connected to" the text as typed, then the same lines.
run gettime $srv:37 >"$tmp/tcp.out"
check "time protocol exit 0" test $? -eq 0
check "time protocol connected line" test "$(line "$tmp/tcp.out" 1)" = "connected to $srv:37"
check "time protocol reading lines" shape "$tmp/tcp.out"
run --format json gettime $srv:37 >"$tmp/tcp.json"
check "time protocol agrees with the lab clock within 1 s" abs_below "$tmp/tcp.json" 1
check "time protocol record" test "$(json "$tmp/tcp.json" '[(x["protocol"], x["port"], x["stratum"]) for x in r]')" = "('time', 37, None)"

# IPv6: SNTP to the address as typed and bracketed with a port, RFC 868 over TCP.
srv6=fdfa:7e57:1ab:3::10
for target in "$srv6" "[$srv6]:123"; do
  run gettime "$target" >"$tmp/v6.out"
  check "sntp to $target: exit 0" test $? -eq 0
  check "sntp to $target: reading lines" shape "$tmp/v6.out"
done
run --format json gettime "$srv6" >"$tmp/v6.json"
check "sntp over IPv6: the record" test "$(json "$tmp/v6.json" '[(x["address"], x["protocol"], x["stratum"]) for x in r]')" = "('$srv6', 'sntp', 8)"
check "sntp over IPv6 agrees with the lab clock within 1 s" abs_below "$tmp/v6.json" 1
run gettime "[$srv6]:37" >"$tmp/v6tcp.out"
check "time protocol over IPv6: connected line" test "$(line "$tmp/v6tcp.out" 1)" = "connected to [$srv6]:37"
check "time protocol over IPv6: reading lines" shape "$tmp/v6tcp.out"
run gettime "$srv6:37" >"$tmp/v6bad.out" 2>/dev/null
check "an IPv6 address is never split at its last colon" test "$(line "$tmp/v6bad.out" 1)" = "connecting to $srv6:37 ..."

# Failures: refused TCP, an unknown name.
run gettime 10.201.3.31:37 >"$tmp/refused.out"
check "refused exits 1" test $? -eq 1
check "refused lines" diff -u <(printf '%s\n' 'connecting to 10.201.3.31 ...' 'Error: Connection refused' '') "$tmp/refused.out"
run gettime no-such-host.nvlab.test >"$tmp/nx.out"
check "unknown host lines" diff -u <(printf '%s\n' 'Looking up no-such-host.nvlab.test ... not found in DNS !' \
  'Error: Host not found in DNS.' '') "$tmp/nx.out"

# Replies that are refused, each with its reason.
peer "$tmp/good" 127.0.123.1 good
peer "$tmp/mode3" 127.0.123.2 mode3
peer "$tmp/kod" 127.0.123.3 stratum0
peer "$tmp/foreign" 127.0.123.4 foreign
peer "$tmp/silent" 127.0.123.5 silent
run gettime 127.0.123.1 >"$tmp/good.out"
check "the test's own peer is taken when it behaves" shape "$tmp/good.out"
run gettime 127.0.123.2 >"$tmp/mode3.out"
check "wrong mode: exit 1" test $? -eq 1
check "wrong mode: the reason" diff -u <(printf '%s\n' 'connecting to 127.0.123.2 ...' \
  'Error: Not an SNTP server reply (mode 3)' '') "$tmp/mode3.out"
run gettime 127.0.123.3 >"$tmp/kod.out"
check "stratum 0: exit 1" test $? -eq 1
check "stratum 0: the reason" diff -u <(printf '%s\n' 'connecting to 127.0.123.3 ...' \
  "Error: SNTP server refused the request (Kiss-o'-Death \"DENY\")" '') "$tmp/kod.out"
run gettime 127.0.123.4 >"$tmp/foreign.out"
check "foreign sender: exit 1" test $? -eq 1
ignored='Reply from 127.0.123.4:124 ignored: not the server asked (127.0.123.4:123)'
check "foreign sender: refused with the reason, both attempts, then Timeout" diff -u \
  <(printf '%s\n' 'connecting to 127.0.123.4 ...' "$ignored" "$ignored" 'Timeout' '') "$tmp/foreign.out"
run gettime 127.0.123.5 >"$tmp/silent.out"
check "silent: two requests, then Timeout" diff -u <(printf '%s\n' 'connecting to 127.0.123.5 ...' 'Timeout' '') "$tmp/silent.out"
check "silent: the peer saw two requests" test "$(cat "$tmp/silent/count")" = 2

fi

# Other addresses than the main part's peers: both parts may run at once.
if [ "$part" = settime ]; then
peer "$tmp/good" 127.0.124.1 good
peer "$tmp/mode3" 127.0.124.2 mode3
peer "$tmp/silent" 127.0.124.5 silent
# Setting the clock, always without CAP_SYS_TIME (the bounding set loses it).
nosystime() { setpriv --inh-caps=-sys_time --bounding-set=-sys_time -- "$@"; }
capbnd=$(nosystime awk '/^CapBnd/ {print $2}' /proc/self/status)
if [ -n "$capbnd" ] && (( (0x$capbnd >> 25 & 1) == 0 )); then
  nosystime "$cli" --ini "$tmp/netvane.ini" gettime $srv --set >"$tmp/set.out"
  check "--set without CAP_SYS_TIME: exit 1" test $? -eq 1
  check "--set without CAP_SYS_TIME: the reading, then the system's text" test "$(tail -n 2 "$tmp/set.out" | head -n 1)" = \
    "Error: Cannot set the clock: Operation not permitted (setting the clock needs the CAP_SYS_TIME capability)"

  # The program, unattended, in a folder of its own with its data files (offscreen).
  mkdir -p "$tmp/prog" "$tmp/home"
  cp "$NETVANE_BIN/netvane" "$tmp/prog/"
  find "$NETVANE_BIN" -maxdepth 1 -type f \( -name '*.lst' -o -name '*.Lst' -o -name 'setup.ini' \) -exec cp {} "$tmp/prog/" \;
  gui() { HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QT_QPA_PLATFORM=offscreen \
    timeout 60 setpriv --inh-caps=-sys_time --bounding-set=-sys_time -- "$tmp/prog/netvane" "$@"; }
  start=$(date +%s)
  gui /SETTIME 2 127.0.124.5 127.0.124.2 >"$tmp/auto.out" 2>"$tmp/auto.err"
  rc=$?
  check "/SETTIME with a silent server: non-zero exit after its passes" test $rc -eq 1
  check "/SETTIME: the silent server was asked twice in each of two passes" test "$(cat "$tmp/silent/count")" = 4
  check "/SETTIME: the header lines" diff -u <(printf '%s\n' 'Auto syncronize time mode' 'TryCount  : 2' 'HostCount : 2' '') \
    <(head -n 4 "$tmp/auto.out")
  check "/SETTIME: each pass's time-out and error" test "$(grep -cx 'Timeout' "$tmp/auto.out"),$(grep -cx 'Error: Not an SNTP server reply (mode 3)' "$tmp/auto.out")" = 2,2
  check "/SETTIME: took its passes, not the minute of the guard" test $(( $(date +%s) - start )) -lt 50

  gui /SETTIME 1 $srv >"$tmp/refused-set.out" 2>"$tmp/refused-set.err"
  check "/SETTIME with the clock set refused: exit 1" test $? -eq 1
  check "/SETTIME with the clock set refused: the reading and the system's text" grep -qx \
    'Error: Cannot set the clock: Operation not permitted (setting the clock needs the CAP_SYS_TIME capability)' "$tmp/refused-set.out"
  check "/SETTIME: no message box (the run ended by itself)" grep -qx 'Can be corrected to      : SYNCHRONIZED' "$tmp/refused-set.out"

  for count in x 300; do
    gui_bad=$(HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" QT_QPA_PLATFORM=offscreen \
      timeout 8 setpriv --inh-caps=-sys_time --bounding-set=-sys_time -- "$tmp/prog/netvane" /SETTIME $count 127.0.124.1 2>/dev/null)
    check "/SETTIME $count: the line" grep -qxF "Invalid parameter: TryCount=$count (must be in the range 0..255)" <<<"$gui_bad"
  done
  check "/SETTIME with a bad count sends nothing" test "$(cat "$tmp/good/count" 2>/dev/null || echo 0)" = 0
else
  echo "skip: cannot drop CAP_SYS_TIME here (CapBnd=$capbnd); nothing that sets the clock is run"
  exit 77
fi
fi

finish
