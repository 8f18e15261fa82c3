#pragma once
// One DNS query to one name server, blocking (for a worker thread): UDP on a
// connected socket, or TCP with the two-byte length prefix. A fresh random ID
// per query; a UDP datagram counts as the reply only when its ID and question
// match the query (others are ignored and the wait goes on), and a reply with
// TC set is asked again over TCP.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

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

// Many UDP queries to one server (that of the first) over one connected socket,
// blocking (for a worker thread): up to `window` in flight, each with its own
// random ID and time-out from its sending, the replies matched like DnsQuery's.
// `deliver` gets the finished ones (index into `queries`, result) after each wait,
// on the calling thread; a reply with TC set is asked again over TCP there. A
// refusal (ICMP port unreachable) ends every query in flight. Returns early when
// `stop` is set (looked at every 100 ms at least); unfinished ones are not delivered.
using DnsDelivery = std::vector<std::pair<int, DnsQueryResult>>;
void DnsQueryMany(const std::vector<DnsQueryParams>& queries, int window, const std::atomic<bool>& stop,
                  const std::function<void(DnsDelivery&&)>& deliver);

// The largest reply read (a TCP reply's length field allows no more).
constexpr int kDnsMaxReply = 65535;
