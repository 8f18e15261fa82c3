#!/usr/bin/env python3
"""A telnet server that negotiates step by step and records the client's answers.

telnet_peer.py ADDR PORT DIR
    For each connection n (1, 2, ...): runs the steps below; after each step's bytes
    are sent it reads the client's answer (until the expected number of bytes or
    1.5 s of silence) and writes it to DIR/<n>.<step>.bin. Then it sends a data line
    holding IAC IAC (and makes DIR/<n>.data-sent), reads one line the client sends
    (DIR/<n>.line.bin), answers "bye" and closes.

Writes DIR/ready once it listens. Runs until killed.
"""
import os
import socket
import socketserver
import sys

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240

# (name, bytes to send, answer length to wait for)
STEPS = [
    ("ttype", bytes([IAC, DO, 24]), 3),
    ("send", bytes([IAC, SB, 24, 1, IAC, SE]), 11),
    ("naws", bytes([IAC, DO, 31]), 12),
    ("echo", bytes([IAC, WILL, 1, IAC, WILL, 3]), 6),
    ("refuse", bytes([IAC, DO, 5, IAC, WILL, 5, IAC, DO, 32, IAC, DO, 39]), 12),
    ("repeat", bytes([IAC, DO, 24, IAC, WILL, 1, IAC, DONT, 5, IAC, WONT, 5]), 1),
]
DATA = b"before " + bytes([IAC, IAC]) + b" after\r\n"


def read_answer(conn, want):
    conn.settimeout(1.5)
    data = b""
    try:
        while len(data) < want:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
        # anything that follows at once belongs to the same answer
        conn.settimeout(0.3)
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    return data


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        srv = self.server
        srv.count += 1
        n = srv.count
        conn = self.request
        for name, out, want in STEPS:
            conn.sendall(out)
            with open(os.path.join(srv.folder, f"{n}.{name}.bin"), "wb") as f:
                f.write(read_answer(conn, want))
        conn.sendall(DATA)
        open(os.path.join(srv.folder, f"{n}.data-sent"), "w").close()
        conn.settimeout(10)
        line = b""
        try:
            while b"\n" not in line:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                line += chunk
        except socket.timeout:
            pass
        with open(os.path.join(srv.folder, f"{n}.line.bin"), "wb") as f:
            f.write(line)
        conn.sendall(b"bye\r\n")


class Server(socketserver.TCPServer):
    allow_reuse_address = True


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    addr, port, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(folder, exist_ok=True)
    server = Server((addr, port), Handler)
    server.folder, server.count = folder, 0
    with open(os.path.join(folder, "ready"), "w") as f:
        f.write(f"{addr}:{port}\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
