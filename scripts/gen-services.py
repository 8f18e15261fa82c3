#!/usr/bin/env python3
"""Builds data/services.lst (fixed columns) from a services(5) file such as /etc/services.

Columns: 1-5 port (right-aligned), 6 "/", 7-9 protocol, 10-14 blanks,
15-34 name (padded to 20), 35- description (aliases, then the comment)."""
import sys

def main(src, dst):
    out = []
    with open(src, encoding="utf-8", errors="replace") as f:
        for raw in f:
            line, _, comment = raw.partition("#")
            fields = line.split()
            if len(fields) < 2 or "/" not in fields[1]:
                continue
            port, proto = fields[1].split("/", 1)
            if not port.isdigit() or proto not in ("tcp", "udp"):
                continue
            name = fields[0][:19]
            descr = " ".join(fields[2:] + ([comment.strip()] if comment.strip() else []))[:100]
            out.append(f"{int(port):>5}/{proto}     {name:<20}{descr}".rstrip())
    with open(dst, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/etc/services",
         sys.argv[2] if len(sys.argv) > 2 else "data/services.lst")
