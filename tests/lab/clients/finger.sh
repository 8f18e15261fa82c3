#!/usr/bin/env bash
# netvane-cli finger against the lab's fingerd on srv, and against recorders on loopback
# addresses of the client namespace (the exact bytes sent, an answer that never ends).
. "$(dirname "$0")/common.sh"
srv=10.201.3.10

# The lab user: the daemon's lines, between the connect line and the closing empty line.
run finger nvlab@$srv >"$tmp/user.out"
check "finger user@host exit 0" test $? -eq 0
check "connect line with the query as typed" test "$(line "$tmp/user.out" 1)" = "connect to nvlab@$srv ..."
check "empty line after the connect line" test -z "$(line "$tmp/user.out" 2)"
check "login line" grep -qE '^Login: nvlab[[:space:]]+Name: Netvane Lab User$' "$tmp/user.out"
check "plan" grep -qxF -e 'Plan:' "$tmp/user.out"
check "plan text" bash -c "grep -A2 -x 'Plan:' '$tmp/user.out' | tail -n 2 | diff - <(printf 'Testing the lab.\nSecond line of the plan.\n')"
check "closing empty line" test -z "$(tail -n 1 "$tmp/user.out")"
# The lines between are the daemon's answer as a stock client gets it, line ends aside.
printf 'nvlab\r\n' | socat -t 5 -T 5 - "TCP:$srv:79" | tr -d '\r' >"$tmp/user.raw"
sed -n '3,$p' "$tmp/user.out" | head -n -1 >"$tmp/user.body"
check "body equals the daemon's answer" diff -u "$tmp/user.raw" "$tmp/user.body"

run finger nvlab@srv.nvlab.test >"$tmp/name.out"
check "a host name is looked up" test "$(line "$tmp/name.out" 1)" = "connect to nvlab@srv.nvlab.test ..."
check "same answer through the name" grep -qE '^Login: nvlab' "$tmp/name.out"

# IPv6 and host:port: the address as typed, bracketed with a port, a name with a port.
srv6=fdfa:7e57:1ab:3::10
for target in "$srv6" "[$srv6]" "[$srv6]:79" "srv:79" "srv.nvlab.test:79" "$srv:79"; do
  run finger "nvlab@$target" >"$tmp/hp.out"
  check "finger nvlab@$target exit 0" test $? -eq 0
  check "finger nvlab@$target: the connect line as typed" test "$(line "$tmp/hp.out" 1)" = "connect to nvlab@$target ..."
  check "finger nvlab@$target: the daemon's answer" grep -qE '^Login: nvlab[[:space:]]+Name: Netvane Lab User$' "$tmp/hp.out"
done
run --format json finger "@[$srv6]:79" >"$tmp/v6.json"
check "IPv6 record: the address connected to and the port" test "$(json "$tmp/v6.json" '[(x["address"], x["port"]) for x in r]')" = "('$srv6', 79)"
# A port that is not a number, or an IPv6 address with a port but without brackets: refused, never looked up.
for bad in 'x@srv:7x|Error: Invalid port "7x" (1 to 65535)' 'x@srv:0|Error: Invalid port "0" (1 to 65535)'   "x@$srv6:x|Error: \"$srv6:x\" is not a valid host (an IPv6 address with a port is written [address]:port)"   'x@[srv]:79|Error: "[srv]:79" is not a valid host (brackets hold an IPv6 address: [address]:port)'; do
  run finger "${bad%%|*}" >"$tmp/bad.out" 2>"$tmp/bad.err"
  check "finger ${bad%%|*}: exit 1" test $? -eq 1
  check "finger ${bad%%|*}: the reason" test "$(line "$tmp/bad.out" 1)" = "${bad#*|}"
  check "finger ${bad%%|*}: no lookup" bash -c "! grep -q 'Looking up' '$tmp/bad.out'"
done

# Failures: the lookup line, the error, the closing empty line; exit 1.
run finger x@no-such-host.nvlab.test >"$tmp/nxdomain.out"
check "unknown host exits 1" test $? -eq 1
check "unknown host lines" diff -u <(printf '%s\n' 'Looking up no-such-host.nvlab.test ... not found in DNS !' \
  'Error: Host not found in DNS.' '') "$tmp/nxdomain.out"
run finger @10.201.3.31 >"$tmp/refused.out"
check "refused exits 1" test $? -eq 1
check "refused lines" diff -u <(printf '%s\n' 'connecting to 10.201.3.31' 'Error: Connection refused' '') "$tmp/refused.out"
long=$(printf 'h%.0s' $(seq 120))
run finger "x@$long" >"$tmp/long.out"
check "host cut to 100 characters" test "$(line "$tmp/long.out" 1)" = "Looking up ${long:0:100} ... not found in DNS !"

# The exact query lines, at a recorder on 127.0.79.1:79.
serve "$tmp/rec" 127.0.79.1 79 record
run finger @127.0.79.1 >"$tmp/at.out"
check "@host exit 0" test $? -eq 0
check "@host sends exactly CR LF" bytes_are "$tmp/rec/1.bin" '\r\n'
check "@host pane" diff -u <(printf '%s\n' 'connect to @127.0.79.1 ...' '' '% recorded' '') "$tmp/at.out"
run finger 127.0.79.1 >/dev/null
check "a bare host sends CR LF too" bytes_are "$tmp/rec/2.bin" '\r\n'
run finger 'Ada.Admin@127.0.79.1' >/dev/null
check "user@host sends the user and CR LF" bytes_are "$tmp/rec/3.bin" 'Ada.Admin\r\n'
run finger "$(printf 'nvlab\r\nroot@127.0.79.1')" >"$tmp/crlf.out" 2>"$tmp/crlf.err"
check "a line break is refused (exit 1)" test $? -eq 1
check "refusal says why" grep -q 'line break' "$tmp/crlf.err"
check "nothing was sent for it" test ! -e "$tmp/rec/4.bin"

# Another port, by host:port and by [v6]:port (a recorder on the namespace's ::1).
serve "$tmp/rec7979" 127.0.79.4 7979 record
run finger 'alice@127.0.79.4:7979' >"$tmp/port.out"
check "user@host:port exit 0" test $? -eq 0
check "user@host:port sends the user alone" bytes_are "$tmp/rec7979/1.bin" 'alice\r\n'
check "user@host:port pane" diff -u <(printf '%s\n' 'connect to alice@127.0.79.4:7979 ...' '' '% recorded' '') "$tmp/port.out"
serve "$tmp/rec6" ::1 7979 record
run finger 'alice@[::1]:7979' >"$tmp/port6.out"
check "user@[::1]:port exit 0" test $? -eq 0
check "user@[::1]:port sends the user alone" bytes_are "$tmp/rec6/1.bin" 'alice\r\n'
run finger 'bob@::1' >"$tmp/v6default.out"
check "user@::1 goes to port 79 (nothing there): refused" diff -u <(printf '%s\n' 'connecting to ::1' 'Error: Connection refused' '') "$tmp/v6default.out"

# A hostile server's control bytes (an ESC sequence that would clear the screen, BEL,
# NUL, a C1 CSI) are shown as symbols in the text, kept exactly in the records.
printf 'plain\r\n\033[2J\033[HFake prompt\007\r\nnul\000 csi\302\2331m\ttab\r\n' >"$tmp/ctrl.reply"
serve "$tmp/ctrl" 127.0.79.3 79 record "$tmp/ctrl.reply"
run finger @127.0.79.3 >"$tmp/ctrl.out"
# U+241B (ESC), U+2407 (BEL), U+2400 (NUL) in UTF-8.
esc='\342\220\233' bel='\342\220\207' nul='\342\220\200'
check "control bytes: shown as symbols" diff -u <(printf "%s\n%s\n%s\n${esc}[2J${esc}[HFake prompt${bel}\nnul${nul} csiM-^[1m\ttab\n\n" \
  'connect to @127.0.79.3 ...' '' 'plain') "$tmp/ctrl.out"
check "control bytes: none reach the terminal" python3 -c 'import sys
sys.exit(1 if any(b < 32 and b not in (9, 10) or b == 127 for b in open(sys.argv[1], "rb").read()) else 0)' "$tmp/ctrl.out"
run --format json finger @127.0.79.3 >"$tmp/ctrl.json"
check "control bytes: the record keeps the exact text" python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))
sys.exit(0 if r[0]["text"] == "plain\n\x1b[2J\x1b[HFake prompt\x07\nnul\x00 csi\x9b1m\ttab\n" else 1)' "$tmp/ctrl.json"

# A server that never stops: cut at 1 MiB with a clear line.
serve "$tmp/stream" 127.0.79.2 79 stream
timeout 60 "$cli" --ini "$tmp/netvane.ini" finger @127.0.79.2 >"$tmp/stream.out"
rc=$?
check "streaming server: exit 1, not killed by the timeout" test $rc -eq 1
check "streaming server: the cut line" test "$(tail -n 2 "$tmp/stream.out" | head -n 1)" = \
  "Error: Answer cut after 1048576 bytes: the server sent more."
timeout 60 "$cli" --ini "$tmp/netvane.ini" --format json finger @127.0.79.2 >"$tmp/stream.json"
check "streaming server: one record, cut at the cap" test "$(json "$tmp/stream.json" '[(x["bytes"], x["cut"], x["text"][:21]) for x in r]')" = "(1048576, True, 'stream line 00000001 ')"

# Stop while the name is looked up (a resolver that never answers): no connection after it.
unshare --mount -- sh -c 'mount --bind "$0" /etc/resolv.conf && exec "$@"' "$lab/sockets/silent-resolv.conf" \
  "$cli" --ini "$tmp/netvane.ini" finger nvlab@srv.nvlab.test >"$tmp/stop.out" &
pid=$!
interrupt_when 10 $pid asking_dns $pid
wait $pid
check "Stop during the lookup exits 130" test $? -eq 130
check "Stop during the lookup: no connect" diff -u <(printf '%s\n' 'Looking up srv.nvlab.test ...' 'Canceled by user' '') "$tmp/stop.out"

finish
