#!/usr/bin/env python3
"""A misbehaving SNTP server for client tests.

sntp_peer.py ADDR PORT KIND DIR
    Answers each request on ADDR:PORT (UDP) with a 48-byte reply that echoes the request's
    transmit time as its originate time and carries this machine's clock, except:
      mode3    the reply says mode 3 (client)
      stratum0 a Kiss-o'-Death reply: stratum 0, code "DENY"
      foreign  the reply is sent from ADDR:PORT+1, not from the address asked
      silent   no reply at all
      good     none of these
    Counts the requests in DIR/count; writes DIR/ready once it listens. Runs until killed.
"""
import os
import socket
import struct
import sys
import time

NTP_EPOCH = 2208988800


def ntp_now():
    t = time.time() + NTP_EPOCH
    secs = int(t)
    return ((secs & 0xFFFFFFFF) << 32) | int((t - secs) * (1 << 32))


def main():
    addr, port, kind, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((addr, port))
    other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    other.bind((addr, port + 1))
    os.makedirs(out, exist_ok=True)
    count = 0
    open(os.path.join(out, "ready"), "w").close()
    while True:
        req, peer = sock.recvfrom(512)
        count += 1
        with open(os.path.join(out, "count"), "w") as f:
            f.write(str(count))
        if kind == "silent" or len(req) < 48:
            continue
        now = ntp_now()
        mode, stratum, refid = 4, 3, b"LOCL"
        if kind == "mode3":
            mode = 3
        if kind == "stratum0":
            stratum, refid = 0, b"DENY"
        reply = struct.pack("!BBbbII4s", (4 << 3) | mode, stratum, 6, -20, 0, 0, refid)
        reply += struct.pack("!Q", now) + req[40:48] + struct.pack("!QQ", now, now)
        (other if kind == "foreign" else sock).sendto(reply, peer)


if __name__ == "__main__":
    main()
