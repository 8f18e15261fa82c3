#pragma once
// The socket address of either family (TVarSin) and the address texts: dotted
// IPv4, compressed IPv6, and the dotted-address parser.

#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>

// A socket address of either family, laid out as the system's IPv6 socket
// address (28 bytes) so that it can be passed to the socket calls directly.
// The family field holds the system's values (AF_INET, AF_INET6).
struct TVarSin {
    union {
        sockaddr sa;       // family first, common to both forms
        sockaddr_in in4;   // family, port (network order), 32-bit address
        sockaddr_in6 in6;  // family, port, flow information, 16-byte address, scope id
    } u;

    TVarSin();
    static TVarSin fromIPv4(quint32 netOrderAddr, quint16 port = 0);
    static TVarSin fromIPv6(const quint8 (&addr)[16], quint16 port = 0, quint32 scope = 0);
    // A copy of a system socket address (AF_INET or AF_INET6; else an empty one).
    static TVarSin fromSockaddr(const sockaddr* sa, socklen_t len);
    // A literal IPv4 (dotted) or IPv6 address; nothing for any other text.
    static std::optional<TVarSin> fromLiteral(const QString& text);

    int family() const { return u.sa.sa_family; }
    bool isIPv4() const { return family() == AF_INET; }
    bool isIPv6() const { return family() == AF_INET6; }
    quint16 port() const;            // host order
    void setPort(quint16 port);
    quint32 ipv4() const;            // network order (0 for other families)
    const sockaddr* sockaddrPtr() const { return &u.sa; }
    socklen_t length() const;        // of the family's structure; 0 when unspecified
    // Dotted IPv4, compressed IPv6 text, or "UNSPEC".
    QString text() const;
    bool operator==(const TVarSin& o) const;
};

// The compressed IPv6 text of 16 address bytes: lower-case hexadecimal groups
// without leading zeros, the first longest run of zero groups written as "::";
// an IPv4-mapped address ends in its dotted form ("::ffff:10.0.0.1").
QString IPv6Text(const quint8* addr16);

// Four decimal octets of an address in network order.
QString AddrToText(quint32 netOrderAddr);
// The same for a value in host order (first octet = most significant byte).
QString HostAddrToText(quint32 hostOrderValue);
// The dotted-address parser of the system (as inet_addr): network order, or
// nothing for text that is not an address; the all-ones value is not accepted.
std::optional<quint32> ParseDottedAddr(const QString& text);
bool IsDottedAddr(const QString& text);
