#!/usr/bin/env python3
"""Joins two network namespaces with a TUN device in each and relays packets between them,
adding a fixed delay and random loss in both directions (the kernel here has no netem).

relay.py NS_A IFNAME_A NS_B IFNAME_B DELAY_MS LOSS_PCT READY_FILE
"""
import ctypes
import fcntl
import heapq
import os
import random
import select
import signal
import struct
import sys
import time

CLONE_NEWNET = 0x40000000
TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000
MAX_QUEUE = 10000  # packets waiting per direction; beyond that the link drops, as a full queue would

libc = ctypes.CDLL(None, use_errno=True)


def open_tun(ns, name):
    nsfd = os.open(f"/run/netns/{ns}", os.O_RDONLY)
    if libc.setns(nsfd, CLONE_NEWNET) != 0:
        err = ctypes.get_errno()
        raise OSError(err, f"setns {ns}: {os.strerror(err)}")
    os.close(nsfd)
    fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
    return fd


def main():
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    ns_a, if_a, ns_b, if_b = sys.argv[1:5]
    delay = float(sys.argv[5]) / 1000.0
    loss = float(sys.argv[6]) / 100.0
    if delay < 0 or not 0 <= loss <= 1:
        sys.exit("relay: delay must be >= 0 and loss between 0 and 100")
    fd_a = open_tun(ns_a, if_a)
    fd_b = open_tun(ns_b, if_b)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with open(sys.argv[7], "w") as f:
        f.write(f"{os.getpid()}\n")

    rng = random.Random(4242)
    peer = {fd_a: fd_b, fd_b: fd_a}
    queue = []  # (due time, sequence, output fd, packet)
    pending = {fd_a: 0, fd_b: 0}
    seq = 0
    while True:
        timeout = None
        if queue:
            timeout = max(0.0, queue[0][0] - time.monotonic())
        ready, _, _ = select.select([fd_a, fd_b], [], [], timeout)
        now = time.monotonic()
        for fd in ready:
            for _ in range(64):
                try:
                    pkt = os.read(fd, 65536)
                except BlockingIOError:
                    break
                out = peer[fd]
                if rng.random() < loss or pending[out] >= MAX_QUEUE:
                    continue
                seq += 1
                pending[out] += 1
                heapq.heappush(queue, (now + delay, seq, out, pkt))
        while queue and queue[0][0] <= time.monotonic():
            _, _, out, pkt = heapq.heappop(queue)
            pending[out] -= 1
            try:
                os.write(out, pkt)
            except OSError:
                pass  # interface down or buffer full: the packet is lost


if __name__ == "__main__":
    main()
