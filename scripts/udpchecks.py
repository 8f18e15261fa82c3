#!/usr/bin/env python3
"""Writes data/udpcheck.lst, the UDP checks shipped with Netvane, in the
format read by src/codec/udpcheck.cpp (same scramble key)."""
import os
import struct

KEY = b"N7vQ2kLm9XpR4tWz8YcB3hJd6FgS1aVe5UoTi0PnKqHbMxCwZyEr2Ls7D"
assert len(KEY) == 57


def pct(data):
    return "".join("%%%02X" % b for b in data)


def counted(text):
    raw = text.encode("latin1")
    return struct.pack("<I", len(raw)) + bytes(c ^ KEY[(i + 1) % 57] for i, c in enumerate(raw))


def snmp_get_sysdescr():
    oid = bytes([0x2B, 6, 1, 2, 1, 1, 1, 0])
    varbind = bytes([0x30, len(oid) + 4, 0x06, len(oid)]) + oid + bytes([0x05, 0])
    varbinds = bytes([0x30, len(varbind)]) + varbind
    body = bytes([0x02, 1, 1, 0x02, 1, 0, 0x02, 1, 0]) + varbinds
    pdu = bytes([0xA0, len(body)]) + body
    message = bytes([0x02, 1, 0, 0x04, 6]) + b"public" + pdu
    return bytes([0x30, len(message)]) + message


def tlv(tag, body):
    assert len(body) < 128
    return bytes([tag, len(body)]) + body


def integer(v):
    raw = v.to_bytes(4, "big").lstrip(b"\0") or b"\0"
    if raw[0] & 0x80:
        raw = b"\0" + raw
    return tlv(0x02, raw)


def snmpv3_discovery():
    """An unauthenticated SNMPv3 get with empty engine id: every v3 agent
    answers it with a report, whatever its communities."""
    header = tlv(0x30, integer(0x4E56) + integer(65507) + tlv(0x04, b"\x04") + integer(3))
    usm = tlv(0x04, tlv(0x30, tlv(0x04, b"") + integer(0) + integer(0) + tlv(0x04, b"") * 3))
    pdu = tlv(0xA0, integer(0x4E56) + integer(0) + integer(0) + tlv(0x30, b""))
    scoped = tlv(0x30, tlv(0x04, b"") + tlv(0x04, b"") + pdu)
    return tlv(0x30, integer(3) + header + usm + scoped)


DNS_ROOT_NS = bytes.fromhex("4e56" "0100" "0001" "0000" "0000" "0000" "00" "0002" "0001")
NBSTAT = bytes.fromhex("4e56" "0000" "0001" "0000" "0000" "0000") + b"\x20CK" + b"A" * 30 + b"\x00" + bytes([0, 0x21, 0, 1])
NTP_CLIENT = bytes([0x1B]) + bytes(47)

# port, name, description, packet, filter mode, filter text, display mode, from, till
CHECKS = [
    (7, "echo", "Echo", "netvane probe%0D%0A", 1, "netvane", 1, 0, 63),
    (13, "daytime", "Daytime", "%0D%0A", 0, "", 1, 0, 63),
    (17, "qotd", "Quote of the Day", "%0D%0A", 0, "", 1, 0, 63),
    (19, "chargen", "Character Generator", "%0D%0A", 0, "", 0, 0, 0),
    (37, "time", "Time", "%0D%0A", 0, "", 2, 0, 3),
    (53, "domain", "Domain Name Server", pct(DNS_ROOT_NS), 1, "%4E%56", 0, 0, 0),
    (69, "TFTP", "Trivial File Transfer", "%00%01filename%00netascii%00", 1, "%00%05", 1, 4, 63),  # RRQ
    (123, "ntp", "Network Time Protocol", pct(NTP_CLIENT), 0, "", 2, 40, 47),
    (137, "netbios-ns", "NetBIOS Name Service", pct(NBSTAT), 1, "%4E%56", 0, 0, 0),
    (161, "snmp", "SNMP agent (community public)", pct(snmp_get_sysdescr()), 1, "public", 1, 0, 127),
    (161, "snmpv3", "SNMP agent (version 3 discovery)", pct(snmpv3_discovery()), 1, "%A8", 0, 0, 0),
]


def main():
    out = struct.pack("<I", 9) + b"QxNvaUDPs" + struct.pack("<HI", 5, len(CHECKS))
    for ident, (port, name, descr, packet, fmode, ftext, dmode, first, last) in enumerate(CHECKS, 1):
        out += struct.pack("<IIB", ident, port, 1)
        out += counted(name) + counted(descr) + counted(packet) + counted(ftext)
        out += struct.pack("<BBII", fmode, dmode, first, last) + bytes(33)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "udpcheck.lst")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
