#!/usr/bin/env python3
"""WhoIs fixture for the lab, run by socat once per connection (stdin/stdout are the socket).

whois.py registry|registrar

Reads one query line and answers from the tables below. The query is only ever compared
and echoed as data.
"""
import sys

MAX_QUERY = 1024
UPDATED = ">>> Last update of WHOIS database: 2026-12-01T00:00:00Z <<<"

REGISTRY = {
    "netvane-lab.test": ("NETVANE-LAB.TEST", "2001", "whois.registrar.nvlab.test"),
    "widgets.test": ("WIDGETS.TEST", "2002", "whois.registrar.nvlab.test"),
    # refers to an address where nobody answers
    "orphan.test": ("ORPHAN.TEST", "2003", "nobody.nvlab.test"),
    # bücher.test: found only when asked by its A-label
    "xn--bcher-kva.test": ("XN--BCHER-KVA.TEST", "2004", "whois.registrar.nvlab.test"),
}

REGISTRAR = {
    "netvane-lab.test": ("NETVANE-LAB.TEST", "Netvane Lab Ltd", "Ada Admin", "ada@netvane-lab.test"),
    "widgets.test": ("WIDGETS.TEST", "Widgets Unlimited", "Walt Widget", "walt@widgets.test"),
    "xn--bcher-kva.test": ("XN--BCHER-KVA.TEST", "Buecher Lab", "Bea Buch", "bea@xn--bcher-kva.test"),
}


def registry_answer(query):
    entry = REGISTRY.get(query.lower())
    if entry is None:
        return [f'No match for "{query}".', UPDATED]
    name, ident, referral = entry
    return [
        f"   Domain Name: {name}",
        f"   Registry Domain ID: {ident}_DOMAIN_TEST-LAB",
        f"   Registrar WHOIS Server: {referral}",
        "   Registrar URL: http://www.nvlab.test",
        "   Updated Date: 2026-01-10T08:00:00Z",
        "   Creation Date: 2020-01-15T10:00:00Z",
        "   Registry Expiry Date: 2030-01-15T10:00:00Z",
        "   Registrar: Lab Registrar Inc.",
        "   Registrar IANA ID: 9999",
        "   Domain Status: clientTransferProhibited",
        "   Name Server: NS1.NVLAB.TEST",
        "   DNSSEC: unsigned",
        UPDATED,
    ]


def registrar_answer(query):
    entry = REGISTRAR.get(query.lower())
    if entry is None:
        return [f'No match for "{query}".', UPDATED]
    name, org, person, mail = entry
    return [
        f"Domain Name: {name}",
        "Registrar WHOIS Server: whois.registrar.nvlab.test",
        "Registrar: Lab Registrar Inc.",
        f"Registrant Name: {person}",
        f"Registrant Organization: {org}",
        "Registrant Street: 1 Loopback Lane",
        "Registrant City: Labtown",
        "Registrant Country: ZZ",
        f"Registrant Email: {mail}",
        f"Admin Email: {mail}",
        "Name Server: ns1.nvlab.test",
        UPDATED,
    ]


def main():
    role = sys.argv[1] if len(sys.argv) > 1 else ""
    if role not in ("registry", "registrar"):
        sys.exit("usage: whois.py registry|registrar")
    raw = sys.stdin.buffer.readline(MAX_QUERY)
    query = raw.decode("utf-8", "replace").strip().replace("\0", "")
    if role == "registry":
        banner = "% Lab registry WHOIS server (whois.registry.nvlab.test)"
        lines = registry_answer(query)
    else:
        banner = "% Lab registrar WHOIS server (whois.registrar.nvlab.test)"
        lines = registrar_answer(query)
    out = "\r\n".join([banner, "%", *lines]) + "\r\n"
    sys.stdout.buffer.write(out.encode("utf-8"))
    sys.stdout.flush()


if __name__ == "__main__":
    main()
