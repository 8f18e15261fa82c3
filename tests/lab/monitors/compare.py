#!/usr/bin/env python3
"""Compares netvane-cli connections rows (CSV) with `ss -tuanpH` listings taken before
and after it. Every row netvane shows must be in one of the ss listings, and every row
in both ss listings must be in netvane's: sockets that come and go in between are the
only slack. Exit 1 with the differences otherwise.

usage: compare.py NETVANE.csv SS_BEFORE SS_AFTER [FILTER]
FILTER (optional, applied to the ss rows): a Python expression over r (a dict with the
netvane field names) that says which ss rows the netvane run should have shown."""
import csv
import ipaddress
import re
import sys

STATES = {"LISTEN": "LISTENING", "ESTAB": "ESTABLISHED", "SYN-SENT": "SYN_SENT", "SYN-RECV": "SYN_RECEIVED",
          "FIN-WAIT-1": "FIN_WAIT_1", "FIN-WAIT-2": "FIN_WAIT_2", "CLOSE-WAIT": "CLOSE_WAIT",
          "LAST-ACK": "LAST_ACK", "CLOSING": "CLOSING", "TIME-WAIT": "TIME_WAIT", "CLOSED": "CLOSED"}


def endpoint(text):
    addr, port = text.rsplit(":", 1)
    v6 = addr.startswith("[")
    addr = addr.strip("[]")
    addr = addr.split("%", 1)[0]
    if addr == "*":
        addr = "0.0.0.0"
    return addr, (0 if port == "*" else int(port)), v6


def ss_rows(path):
    rows = []
    for line in open(path):
        f = line.split()
        if len(f) < 6:
            continue
        netid, state = f[0], f[1]
        laddr, lport, v6 = endpoint(f[4])
        raddr, rport, _ = endpoint(f[5])
        procs = re.findall(r'\("([^"]*)",pid=(\d+)', " ".join(f[6:]))
        if netid == "udp" and state == "ESTAB":
            proto, st = "UDP", "ESTABLISHED"  # a connected UDP socket: its peer
        elif netid == "udp":
            proto, st, raddr, rport = "UDP", "LISTENING", ("::0" if v6 else "0.0.0.0"), 0
        else:
            proto, st = "TCP", STATES.get(state, "UNKNOWN")
            if raddr in ("0.0.0.0", "::"):
                rport = 0
        if v6:
            proto += "v6"
        lowest = min(procs, key=lambda p: int(p[1])) if procs else None
        rows.append({"protocol": proto, "local_address": laddr, "local_port": lport, "remote_address": raddr,
                     "remote_port": rport, "state": st,
                     "process": lowest[0] if lowest else "", "pid": int(lowest[1]) if lowest else 0})
    return rows


def key(r):
    return (r["protocol"], r["local_address"], int(r["local_port"]), r["remote_address"], int(r["remote_port"]),
            r["state"], r["process"] or "", int(r["pid"] or 0))


def main():
    ours = []
    with open(sys.argv[1]) as f:
        for r in csv.DictReader(f):
            ours.append(key(r))
    before = [key(r) for r in ss_rows(sys.argv[2])]
    after = [key(r) for r in ss_rows(sys.argv[3])]
    if len(sys.argv) > 4:
        cond = sys.argv[4]
        keep = lambda rows: [k for k in rows if eval(cond, {"ip": ipaddress.ip_address}, {"r": dict(zip(
            ["protocol", "local_address", "local_port", "remote_address", "remote_port", "state", "process", "pid"], k))})]
        before, after = keep(before), keep(after)
    ours_set, before_set, after_set = set(ours), set(before), set(after)
    extra = ours_set - (before_set | after_set)
    missing = (before_set & after_set) - ours_set
    from collections import Counter
    dup = [k for k, n in Counter(ours).items() if n > max(before.count(k), after.count(k))]
    for k in sorted(extra):
        print("not in ss:", k)
    for k in sorted(missing):
        print("missing:", k)
    for k in dup:
        print("more often than in ss:", k)
    print("%d rows, %d in both ss listings" % (len(ours), len(before_set & after_set)))
    sys.exit(1 if extra or missing or dup or not ours else 0)


main()
