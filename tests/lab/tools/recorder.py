#!/usr/bin/env python3
"""A line server for client tests: records what each connection sends, or streams forever.

recorder.py ADDR PORT record DIR [REPLY_FILE]      (ADDR IPv4 or IPv6)
    For each connection: reads until the first LF (or 1 s of silence, at most 4096 bytes),
    writes those bytes unchanged to DIR/<n>.bin (n = 1, 2, ...), sends REPLY_FILE's bytes
    (default "% recorded\\r\\n") and closes.
recorder.py ADDR PORT stream DIR
    For each connection: reads the query line like `record`, then sends numbered CRLF lines
    until the client goes away.

Writes DIR/ready once it listens. Runs until killed.
"""
import os
import socket
import socketserver
import sys
import threading

MAX_QUERY = 4096


def read_query(conn):
    conn.settimeout(1.0)
    data = b""
    try:
        while b"\n" not in data and len(data) < MAX_QUERY:
            chunk = conn.recv(MAX_QUERY - len(data))
            if not chunk:
                break
            data += chunk
    except socket.timeout:
        pass
    conn.settimeout(None)
    return data


class Handler(socketserver.BaseRequestHandler):
    def handle(self):
        srv = self.server
        query = read_query(self.request)
        with srv.lock:
            srv.count += 1
            n = srv.count
        with open(os.path.join(srv.folder, f"{n}.bin"), "wb") as f:
            f.write(query)
        try:
            if srv.mode == "record":
                self.request.sendall(srv.reply)
            else:
                line = 0
                while True:
                    line += 1
                    self.request.sendall(f"stream line {line:08d} of an answer that never ends\r\n".encode())
        except OSError:
            pass


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


class Server6(Server):
    address_family = socket.AF_INET6


def main():
    if len(sys.argv) < 5 or sys.argv[3] not in ("record", "stream"):
        sys.exit(__doc__)
    addr, port, mode, folder = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    os.makedirs(folder, exist_ok=True)
    server = (Server6 if ":" in addr else Server)((addr, port), Handler)
    server.mode, server.folder, server.count, server.lock = mode, folder, 0, threading.Lock()
    server.reply = b"% recorded\r\n"
    if len(sys.argv) > 5:
        with open(sys.argv[5], "rb") as f:
            server.reply = f.read()
    with open(os.path.join(folder, "ready"), "w") as f:
        f.write(f"{addr}:{port}\n")
    server.serve_forever()


if __name__ == "__main__":
    main()
