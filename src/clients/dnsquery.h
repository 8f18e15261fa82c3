#pragma once
// One DNS query to one name server, blocking (for a worker thread): UDP on a
// connected socket, or TCP with the two-byte length prefix. A fresh random ID
// per query; a UDP datagram counts as the reply only when its ID and question
// match the query (others are ignored and the wait goes on), and a reply with
// TC set is asked again over TCP.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct DnsQueryParams {
    QString name;              // query name, as sent
    QString server;            // host name or address text (IPv4 or IPv6, "[...]" allowed)
    int port = 53;
    bool tcp = false;
    bool recursion = true;
    std::uint16_t qtype = 1;
    int timeoutSeconds = 5;    // for the whole exchange of one transport
};

struct DnsQueryResult {
    // Bytes of the reply (> 0); 0 "Timeout"; -2 the server does not resolve; -3
    // no socket; -4 connect or send failed; -5 receive failed; -10 anything else.
    int result = 0;
    QString error;
    QByteArray reply;
    bool truncatedOverUdp = false; // the UDP reply had TC set; `reply` is the TCP one
};

DnsQueryResult DnsQuery(const DnsQueryParams& params);

// The largest reply read (a TCP reply's length field allows no more).
constexpr int kDnsMaxReply = 65535;
