#!/usr/bin/env python3
"""Holds sockets open for the connections test: TCP connections to HOST:PORT pairs,
a TCP listener, a UDP endpoint and a UDP socket connected to the first target's host
(port 9) on LISTEN_ADDR. Writes "ready" lines with the local
ports to OUT, and for every connection that ends a line "reset LPORT" (or "closed",
...). Runs until killed (servers close idle connections after a while)."""
import os
import select
import socket
import sys

out_path, listen_addr = sys.argv[1], sys.argv[2]
targets = sys.argv[3:]
socks = []
lines = []
for t in targets:
    host, port = t.rsplit(":", 1)
    host = host.strip("[]")
    fam = socket.AF_INET6 if ":" in host else socket.AF_INET
    s = socket.socket(fam, socket.SOCK_STREAM)
    s.connect((host, int(port)))
    socks.append(s)
    lines.append("conn %s %d %s %s" % (s.getsockname()[0], s.getsockname()[1], host, port))
listener = socket.socket()
listener.bind((listen_addr, 0))
listener.listen()
udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
udp.bind((listen_addr, 0))
# A connected UDP socket (nothing is sent): its peer is the first target's host, port 9.
first = targets[0].rsplit(":", 1)[0].strip("[]")
udpc = socket.socket(socket.AF_INET6 if ":" in first else socket.AF_INET, socket.SOCK_DGRAM)
udpc.bind((listen_addr, 0))
udpc.connect((first, 9))
lines.append("listen %d" % listener.getsockname()[1])
lines.append("udp %d" % udp.getsockname()[1])
lines.append("udpconn %d %s" % (udpc.getsockname()[1], first))
with open(out_path + ".tmp", "w") as f:
    f.write("\n".join(lines) + "\n")
os.rename(out_path + ".tmp", out_path)
open_socks = list(socks)
while open_socks:
    ready, _, _ = select.select(open_socks, [], [])
    for s in ready:
        port = s.getsockname()[1]
        try:
            data = s.recv(1)
            what = "closed" if not data else "data"
        except ConnectionResetError:
            what = "reset"
        except OSError as e:
            what = "error %d" % e.errno
        with open(out_path, "a") as f:
            f.write("%s %d\n" % (what, port))
        open_socks.remove(s)
        s.close()
listener.accept()
