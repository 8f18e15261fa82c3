#!/usr/bin/env bash
# netvane-cli telnet against the lab's telnetd on srv (a scripted login), a recording
# peer on a loopback address of the client namespace (the negotiation byte for byte,
# IAC IAC in both directions) and nginx as a plain TCP peer.
. "$(dirname "$0")/common.sh"
srv=10.201.3.10
user=nvlab
pass=Lab-Pass-42

# --- A scripted login: the lines are sent as the server asks for them.
printf '%s\r\n' "$user" "$pass" 'echo hi-$((6*7))' 'echo "term=$TERM"' 'stty size' 'exit' |
  run telnet $srv >"$tmp/login.out" 2>"$tmp/login.err"
check "login: exit 0 (the server closed)" test $? -eq 0
tr -d '\r' <"$tmp/login.out" >"$tmp/login.txt"
check "login: the command ran" grep -qx 'hi-42' "$tmp/login.txt"
check "login: the prompt was seen" grep -q 'login: ' "$tmp/login.txt"
check "login: the terminal type reached the shell" grep -qix 'term=vt100' "$tmp/login.txt"
check "login: the window size (NAWS) reached the shell" grep -qx '25 80' "$tmp/login.txt"
check "login: no option bytes in the output" bash -c "! grep -q \$'\\xff' '$tmp/login.out'"
check "login: state lines on stderr" diff -u <(printf '%s\n' "connecting to $srv ..." 'Connection established' '' 'Session closed') "$tmp/login.err"

# Cols/Rows come from the settings.
printf '%s\r\n' "$user" "$pass" 'stty size' 'exit' |
  run --set Telnet/Cols=100 --set Telnet/Rows=40 telnet $srv 23 >"$tmp/size.out" 2>/dev/null
check "settings Cols/Rows: the shell sees 40 100" bash -c "tr -d '\r' <'$tmp/size.out' | grep -qx '40 100'"

# --- On a terminal (a pty from script(1)): raw keys, Enter as CR LF, Ctrl+] then "quit".
# Each key goes once the screen shows what it answers; the input stays open until the end.
type_as_asked() {
  poll 20 has "$tmp/pty.out" 'login: ' && printf '%s\r' "$user" &&
    poll 20 has "$tmp/pty.out" '[Pp]assword' && printf '%s\r' "$pass" &&
    poll 20 has "$tmp/pty.out" '\$ $' && printf 'echo pty-$((6*7))\r' &&
    poll 20 has "$tmp/pty.out" '^pty-42' && printf '\035' &&
    poll 20 has "$tmp/pty.out" '^netvane-cli telnet> ' && printf 'quit\n' &&
    poll 20 has "$tmp/pty.out" 'Session closed by user'
}
: >"$tmp/pty.out"
type_as_asked | timeout 60 script -qfc "$cli --ini $tmp/netvane.ini telnet $srv" /dev/null >"$tmp/pty.out" 2>&1
check "terminal: exit 0 after quit" test $? -eq 0
tr -d '\r' <"$tmp/pty.out" >"$tmp/pty.txt"
check "terminal: the command ran" grep -qx 'pty-42' "$tmp/pty.txt"
check "terminal: the prompt after Ctrl+]" grep -q '^netvane-cli telnet> quit' "$tmp/pty.txt"
check "terminal: closed by the user" grep -qx 'Session closed by user' "$tmp/pty.txt"

# --- The recording peer: each step of the negotiation and the client's exact answer.
python3 "$lab/tools/telnet_peer.py" 127.0.23.1 23 "$tmp/peer" >"$tmp/peer.log" 2>&1 &
servers+=($!)
for _ in $(seq 100); do [ -f "$tmp/peer/ready" ] && break; sleep 0.05; done
mkfifo "$tmp/in"
run --set Telnet/Cols=132 --set Telnet/Rows=50 telnet 127.0.23.1 <"$tmp/in" >"$tmp/peer.out" 2>"$tmp/peer.err" &
pid=$!
exec 3>"$tmp/in"
for _ in $(seq 200); do [ -f "$tmp/peer/1.data-sent" ] && break; sleep 0.05; done
printf 'a\377b\n' >&3
exec 3>&-
wait $pid
check "peer: exit 0" test $? -eq 0
check "DO TERMINAL-TYPE -> WILL TERMINAL-TYPE" bytes_are "$tmp/peer/1.ttype.bin" '\377\373\030'
check "SB TERMINAL-TYPE SEND -> IS VT100" bytes_are "$tmp/peer/1.send.bin" '\377\372\030\000VT100\377\360'
check "DO NAWS -> WILL NAWS and the size 132x50" bytes_are "$tmp/peer/1.naws.bin" '\377\373\037\377\372\037\000\204\000\062\377\360'
check "WILL ECHO, WILL SGA -> DO ECHO, DO SGA" bytes_are "$tmp/peer/1.echo.bin" '\377\375\001\377\375\003'
check "unknown options refused" bytes_are "$tmp/peer/1.refuse.bin" '\377\374\005\377\376\005\377\374\040\377\374\047'
check "repeated requests are not answered again" bytes_are "$tmp/peer/1.repeat.bin" ''
check "IAC IAC arrives as one 255" bytes_are "$tmp/peer.out" 'before \377 after\r\nbye\r\n'
check "a 255 typed is sent as IAC IAC" bytes_are "$tmp/peer/1.line.bin" 'a\377\377b\r\n'

# --- A plain TCP peer: nginx gets the request lines and answers.
printf 'GET / HTTP/1.0\r\nHost: web\r\n\r\n' | run telnet 10.201.3.80 80 >"$tmp/web.out" 2>"$tmp/web.err"
check "plain TCP peer: exit 0" test $? -eq 0
check "plain TCP peer: status line" bash -c "head -n 1 '$tmp/web.out' | grep -q '^HTTP/1.1 200 OK'"
check "plain TCP peer: page" grep -q '<title>Netvane lab web server</title>' "$tmp/web.out"

# --- IPv6 and host:port: nginx by [address]:port, telnetd by its bare IPv6 address.
printf 'GET / HTTP/1.0\r\nHost: web\r\n\r\n' | run telnet '[fdfa:7e57:1ab:3::80]:80' >"$tmp/web6.out" 2>"$tmp/web6.err"
check "[v6]:port: exit 0" test $? -eq 0
check "[v6]:port: status line" bash -c "head -n 1 '$tmp/web6.out' | grep -q '^HTTP/1.1 200 OK'"
check "[v6]:port: connect line" test "$(head -n 1 "$tmp/web6.err")" = 'connecting to fdfa:7e57:1ab:3::80 ...'
printf 'GET / HTTP/1.0\r\nHost: web\r\n\r\n' | run telnet web.nvlab.test:80 >"$tmp/webname.out" 2>/dev/null
check "name:port: status line" bash -c "head -n 1 '$tmp/webname.out' | grep -q '^HTTP/1.1 200 OK'"
run telnet web.nvlab.test:80 80 </dev/null >/dev/null 2>"$tmp/twice.err"
check "a port both in HOST:PORT and as PORT: usage error (exit 1)" test $? -eq 1
check "a port both in HOST:PORT and as PORT: says why" grep -qF "give the port once" "$tmp/twice.err"
printf '%s\r\n' "$user" "$pass" 'echo hi-$((6*7))' 'exit' | run telnet fdfa:7e57:1ab:3::10 >"$tmp/login6.out" 2>"$tmp/login6.err"
check "telnetd over IPv6: exit 0" test $? -eq 0
check "telnetd over IPv6: the command ran" bash -c "tr -d '\r' <'$tmp/login6.out' | grep -qx 'hi-42'"
run telnet ::1 </dev/null >/dev/null 2>"$tmp/lo6.err"
check "telnet ::1 (nothing there): refused over IPv6" diff -u <(printf '%s\n' 'connecting to ::1 ...' 'Error: Connection refused') "$tmp/lo6.err"

# --- Failures: refused, unknown host, idle time-out.
run telnet 10.201.3.31 >"$tmp/refused.out" 2>"$tmp/refused.err" </dev/null
check "refused: exit 1" test $? -eq 1
check "refused: lines" diff -u <(printf '%s\n' 'connecting to 10.201.3.31 ...' 'Error: Connection refused') "$tmp/refused.err"
run telnet no-such-host.nvlab.test >/dev/null 2>"$tmp/nx.err" </dev/null
check "unknown host: exit 1" test $? -eq 1
check "unknown host: line" diff -u <(printf '%s\n' 'Looking up no-such-host.nvlab.test ... not found in DNS !') "$tmp/nx.err"
# The discard service never answers: the idle time-out ends the session.
run telnet --idle 1 $srv 9 </dev/null >/dev/null 2>"$tmp/idle.err"
check "idle time-out: exit 0" test $? -eq 0
check "idle time-out: line" test "$(tail -n 1 "$tmp/idle.err")" = 'Session closed: nothing sent or received for 1 s'

finish
