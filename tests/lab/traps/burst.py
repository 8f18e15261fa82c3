#!/usr/bin/env python3
"""Sends one trap made by snmptrap COUNT times at once: snmptrap sends it to a
socket of this script, which then sends the same datagram COUNT times to HOST:PORT
without pause (snmptrap starts a process per trap: too slow for a burst on a
loaded machine).
Usage: burst.py HOST PORT COUNT VERSION COMMUNITY TRAP-ARGUMENTS..."""
import socket
import subprocess
import sys

host, port, count, version, community = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
catch = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
catch.bind(("127.0.0.1", 0))
catch.settimeout(120)
target = "127.0.0.1:%d" % catch.getsockname()[1]
subprocess.run(["snmptrap", "-v", version, "-c", community, target] + sys.argv[6:], check=True)
datagram, _ = catch.recvfrom(65535)
out = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(count):
    out.sendto(datagram, (host, port))
