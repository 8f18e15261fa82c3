#!/usr/bin/env bash
# The progress line of long runs on standard error: drawn in place on a terminal (a
# pseudo-terminal here), never on a pipe or a file, off with --quiet; standard output
# keeps exactly its lines either way. A sweep of 10.201.4.50-70 (50-60 answer, the rest
# stays silent until the time-out) and a port scan of a host that is not there.
. "$(dirname "$0")/../checks.sh"

# pty_run OUT ERR ARGS...: netvane-cli with standard error on a pseudo-terminal (read
# from its master side into ERR) and standard output into OUT.
pty_run() {
  python3 - "$@" <<'PY'
import os, pty, subprocess, sys
out, err, args = sys.argv[1], sys.argv[2], sys.argv[3:]
master, slave = pty.openpty()
with open(out, "wb") as o:
    p = subprocess.Popen(args, stdout=o, stderr=slave, stdin=subprocess.DEVNULL)
os.close(slave)
data = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:  # EIO: the last writer closed the terminal
        break
    if not chunk:
        break
    data += chunk
open(err, "wb").write(data)
sys.exit(p.wait())
PY
}

sweep=(pingscan 10.201.4.50 10.201.4.70)
pty_run "$tmp/tty.out" "$tmp/tty.err" "$cli" --ini "$tmp/netvane.ini" "${sweep[@]}"
check "terminal: exit 0" test $? -eq 0
# The line is redrawn with a carriage return and erased at the end.
check "terminal: progress lines drawn" grep -qaE $'\r\\[ *[0-9]+%\\] [0-9]+/21 done, [0-9]+ found' "$tmp/tty.err"
check "terminal: rate and time left" grep -qaE '/21 done, [0-9]+ found, [0-9.]+/s, [0-9]+:[0-9]{2} left' "$tmp/tty.err"
check "terminal: found counts the live hosts (at most 11)" python3 -c 'import re,sys
f=[int(x) for x in re.findall(rb"done, (\d+) found", open(sys.argv[1],"rb").read())]
sys.exit(0 if f and max(f) <= 11 and f == sorted(f) else 1)' "$tmp/tty.err"
check "terminal: the line is erased at the end" bash -c "tail -c 4 '$tmp/tty.err' | od -An -c | tr -d ' \n' | grep -q '\\\\r033\\[K'"

run "${sweep[@]}" >"$tmp/pipe.out" 2>"$tmp/pipe.err"
check "pipe: exit 0" test $? -eq 0
check "pipe: no progress on standard error" test ! -s "$tmp/pipe.err"
check "pipe: standard output the same as with the terminal" diff -u \
  <(grep -v '^Scan time' "$tmp/pipe.out") <(grep -v '^Scan time' "$tmp/tty.out")

pty_run "$tmp/quiet.out" "$tmp/quiet.err" "$cli" --ini "$tmp/netvane.ini" --quiet "${sweep[@]}"
check "--quiet: exit 0" test $? -eq 0
check "--quiet: nothing on the terminal" test ! -s "$tmp/quiet.err"

# A port scan counts ports, open ones as found; records to standard output meanwhile (nobody
# at .99: every connect waits for the router's host unreachable, about 3 s).
pty_run "$tmp/ports.json" "$tmp/ports.err" "$cli" --ini "$tmp/netvane.ini" --format json --set ScanPorts/PingBeforeScan=0 \
  --set ScanPorts/SkipIfNotResolve=0 --set ScanPorts/ShowOpenPortsOnly=0 portscan 10.201.3.99 --ports 1-40
check "port scan on a terminal: exit 0" test $? -eq 0
check "port scan: ports counted" grep -qaE '\] [0-9]+/40 done, 0 found' "$tmp/ports.err"
check "port scan: the records intact" python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$tmp/ports.json"
checks_done
