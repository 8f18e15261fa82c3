#!/usr/bin/env python3
"""Writes the lab's zone files (nvlab.test and its IPv4/IPv6 reverse zones) into a folder."""
import ipaddress
import sys

V4, V6 = "10.201", "fdfa:7e57:1ab"
SERIAL = 2026121201

# name: "N.X" of its IPv4 address 10.201.N.X; every host also has the IPv6 twin fdfa:7e57:1ab:N::X
HOSTS = {
    "client": "1.2", "r1": "1.1", "r2": "2.2", "gw": "3.1", "srv": "3.10", "many": "3.20",
    "fw-reject": "3.31", "fw-prohibit": "3.32", "fw-hostunreach": "3.33", "fw-drop": "3.34",
    "whois.registry": "3.43", "whois.registrar": "3.44", "ns1": "3.53", "web": "3.80",
    "smb": "3.139", "snmp1": "3.161", "snmp2": "3.162", "mail": "3.10", "mail2": "3.80",
    "nobody": "3.99", "unreach": "6.1", "blackhole": "7.1", "prohibit": "8.1",
}
# Reverse names: every address of the table below, plus the routers' other interfaces.
PTRS = {
    "1.1": "r1", "1.2": "client", "2.1": "r1", "2.2": "r2", "3.1": "r2", "3.10": "srv",
    "3.20": "many", "3.31": "fw-reject", "3.32": "fw-prohibit", "3.33": "fw-hostunreach",
    "3.34": "fw-drop", "3.43": "whois.registry", "3.44": "whois.registrar", "3.53": "ns1",
    "3.80": "web", "3.139": "smb", "3.161": "snmp1", "3.162": "snmp2",
}
MANY_WITH_PTR = range(1, 31)   # 10.201.4.1-30 have names and PTRs, 31-60 have neither
# The WhoIs directory: "<top-level domain>.whois-servers.nvlab.test" names that domain's server.
WHOIS_DIRECTORY = {"test": "whois.registry"}


def v6(suffix):
    subnet, host = suffix.split(".")
    return f"{V6}:{subnet}::{host}"


def soa():
    return (f"$TTL 3600\n@ IN SOA ns1.nvlab.test. hostmaster.nvlab.test. "
            f"{SERIAL} 7200 900 1209600 300\n@ IN NS ns1.nvlab.test.\n")


def forward():
    out = ["$ORIGIN nvlab.test.\n", soa()]
    out.append("@ IN MX 10 mail.nvlab.test.\n@ IN MX 20 mail2.nvlab.test.\n")
    out.append('@ IN TXT "v=spf1 ip4:10.201.3.10 -all"\n')
    out.append('@ IN SPF "v=spf1 ip4:10.201.3.10 -all"\n')
    out.append(f"@ IN A {V4}.3.80\n@ IN AAAA {v6('3.80')}\n")
    for name, addr in HOSTS.items():
        out.append(f"{name} IN A {V4}.{addr}\n{name} IN AAAA {v6(addr)}\n")
    for i in MANY_WITH_PTR:
        out.append(f"host-4-{i} IN A {V4}.4.{i}\nhost-4-{i} IN AAAA {V6}:4::{i}\n")
    out.append('srv IN HINFO "x86_64" "Debian GNU/Linux 12"\n')
    out.append("www IN CNAME web.nvlab.test.\n")
    out.append("ntp IN CNAME srv.nvlab.test.\ntime IN CNAME ntp.nvlab.test.\n")
    out.append("chain1 IN CNAME chain2.nvlab.test.\nchain2 IN CNAME chain3.nvlab.test.\n"
               "chain3 IN CNAME www.nvlab.test.\n")
    out.append("loop1 IN CNAME loop2.nvlab.test.\nloop2 IN CNAME loop1.nvlab.test.\n")
    out.append("dangling IN CNAME missing.nvlab.test.\n")
    out.append(f"*.wild IN A {V4}.3.80\n")
    # A lame delegation: its name server drops every query.
    out.append("lame IN NS fw-drop.nvlab.test.\n")
    for tld, server in WHOIS_DIRECTORY.items():
        out.append(f"{tld}.whois-servers IN CNAME {server}.nvlab.test.\n")
    out.append('txt IN TXT "Netvane lab text record" "second string"\n')
    # A string holding CR LF and ESC: shown escaped, never as a line of its own.
    out.append('ctrl IN TXT "first\\013\\010Injected: line\\027[2J"\n')
    for i in range(1, 41):
        out.append(f'big IN TXT "big record {i:02d} ' + "x" * 80 + '"\n')
    # International names as their A-labels: bücher (web) and müller (srv).
    out.append(f"xn--bcher-kva IN A {V4}.3.80\nxn--bcher-kva IN AAAA {v6('3.80')}\n"
               f"xn--mller-kva IN A {V4}.3.10\nxn--mller-kva IN AAAA {v6('3.10')}\n")
    # Further record types, each compared with dig (clients/dns.sh).
    out.append('caa IN CAA 0 issue "ca.nvlab.test"\ncaa IN CAA 0 iodef "mailto:security@nvlab.test"\n'
               'caa IN CAA 128 tbs "Unknown \\"x\\""\n')
    out.append('naptr IN NAPTR 100 10 "S" "SIP+D2U" "" _sip._udp.nvlab.test.\n'
               'naptr IN NAPTR 102 10 "U" "E2U+sip" "!^.*$!sip:info@nvlab.test!" .\n')
    out.append("srv IN SSHFP 1 1 123456789ABCDEF67890123456789ABCDEF67890\n"
               "srv IN SSHFP 4 2 0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF\n")
    out.append("_443._tcp.web IN TLSA 3 1 1 0C72AC70B745AC19998811B131D662C9AC69DBDBE7CB23E5B514B56664C5D3D6\n")
    out.append("child IN NS ns1.nvlab.test.\n"
               "child IN DS 12345 13 2 E06D44B80B8F1D39A95C0B0D7C65D08458E880409BBC683457104237C7F8EC8D\n")
    out.append("keys IN DNSKEY 257 3 13 mdsswUyr3DPW132mOi8V9xESWE8jTo0dxCjjnopKl+GqJxpVXckHAeF+"
               "KkxLbxILfDLUT0rAK9iUzy1L53eKGQ==\n")
    out.append(f"sig IN A {V4}.3.80\nsig IN RRSIG A 13 3 3600 20300101000000 20260101000000 12345 nvlab.test. "
               "oJB1W6WNGv+ldvQ3WDG0MQkg5IEhjRip8WTrPYGv07h108dUKGMeDPKijVCHX3DDKdfb+v6oB9wfuh3DTJXUAfI/M0zmO/zz8bW0"
               "Rznl8O3tGNazPwQKkRN20XPXV6nwwfoXmJQbsLNrLfkGJ5D6fwFm8nN+6pBzeDQfsS3Ap3o=\n")
    out.append("nsec IN NSEC next.nvlab.test. A AAAA RRSIG NSEC TYPE1234\n")
    out.append(f"svc IN SVCB 1 web.nvlab.test. alpn=h2,h3 port=8443 ipv4hint={V4}.3.80 ipv6hint={v6('3.80')}\n"
               "web IN HTTPS 1 . alpn=h2\n")
    out.append("unknown IN TYPE65534 \\# 4 0A000001\n")
    out.append("_http._tcp IN SRV 10 60 80 web.nvlab.test.\n"
               "_http._tcp IN SRV 20 40 8080 srv.nvlab.test.\n"
               "_ntp._udp IN SRV 0 0 123 srv.nvlab.test.\n"
               "_finger._tcp IN SRV 0 0 79 srv.nvlab.test.\n")
    return "".join(out)


def reverse4():
    out = ["$ORIGIN 201.10.in-addr.arpa.\n", soa()]
    for addr, name in PTRS.items():
        subnet, host = addr.split(".")
        out.append(f"{host}.{subnet} IN PTR {name}.nvlab.test.\n")
    for i in MANY_WITH_PTR:
        out.append(f"{i}.4 IN PTR host-4-{i}.nvlab.test.\n")
    return "".join(out)


def nibbles(addr):
    """The reverse name of addr relative to the /48 zone."""
    full = ipaddress.IPv6Address(addr).exploded.replace(":", "")
    return ".".join(reversed(full[12:]))


def reverse6():
    out = ["$ORIGIN b.a.1.0.7.5.e.7.a.f.d.f.ip6.arpa.\n", soa()]
    for addr, name in PTRS.items():
        out.append(f"{nibbles(v6(addr))} IN PTR {name}.nvlab.test.\n")
    for i in MANY_WITH_PTR:
        out.append(f"{nibbles(f'{V6}:4::{i}')} IN PTR host-4-{i}.nvlab.test.\n")
    return "".join(out)


def main():
    folder = sys.argv[1]
    for name, text in (("nvlab.test.zone", forward()), ("201.10.in-addr.arpa.zone", reverse4()),
                       ("fdfa-7e57-1ab.ip6.arpa.zone", reverse6())):
        with open(f"{folder}/{name}", "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
