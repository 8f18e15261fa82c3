#!/usr/bin/env python3
"""Logs in to a telnet server and runs one command: telnet_login.py HOST USER PASSWORD.
Prints what the server sent; exit 0 when the command's output was seen."""
import socket
import sys
import time

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240


class Session:
    def __init__(self, host):
        self.sock = socket.create_connection((host, 23), timeout=10)
        self.text = b""

    def _negotiate(self, data):
        out, reply, i = bytearray(), bytearray(), 0
        while i < len(data):
            b = data[i]
            if b == IAC and i + 1 < len(data):
                cmd = data[i + 1]
                if cmd in (DO, DONT, WILL, WONT) and i + 2 < len(data):
                    opt = data[i + 2]
                    if cmd == DO:
                        reply += bytes([IAC, WONT, opt])
                    elif cmd == WILL:
                        reply += bytes([IAC, DONT, opt])
                    i += 3
                    continue
                if cmd == SB:
                    end = data.find(bytes([IAC, SE]), i)
                    i = len(data) if end < 0 else end + 2
                    continue
                if cmd == IAC:
                    out.append(IAC)
                i += 2
                continue
            out.append(b)
            i += 1
        if reply:
            self.sock.sendall(reply)
        return bytes(out)

    def expect(self, marker, timeout=10):
        deadline = time.monotonic() + timeout
        while marker not in self.text:
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise TimeoutError(f"no {marker!r} from the server; got {self.text[-300:]!r}")
            self.sock.settimeout(remaining)
            data = self.sock.recv(4096)
            if not data:
                raise ConnectionError(f"closed before {marker!r}; got {self.text[-300:]!r}")
            self.text += self._negotiate(data)

    def send(self, line):
        self.sock.sendall(line.encode() + b"\r\n")


def main():
    host, user, password = sys.argv[1:4]
    s = Session(host)
    s.expect(b"login: ")
    s.send(user)
    s.expect(b"assword: ")
    s.send(password)
    s.expect(b"$ ", timeout=15)
    s.send("echo lab-telnet-$((6*7)); exit")
    s.expect(b"lab-telnet-42")
    sys.stdout.write(s.text.decode("utf-8", "replace"))


if __name__ == "__main__":
    try:
        main()
    except (OSError, TimeoutError, ConnectionError) as e:
        sys.exit(f"telnet login failed: {e}")
