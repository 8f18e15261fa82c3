#pragma once
// The system resolver: blocking forward and reverse lookups through
// getaddrinfo/getnameinfo (so /etc/hosts and nsswitch are honoured), for worker
// threads. Failures come back as the program's codes (ResolverErrorCode in
// sockerr.h): 11001 "Host not found", 11002, 11003, 11004, and the socket codes
// for EAI_SYSTEM. Also the system's literal-address parsers, the IPv6 probe and
// the host's own name.

#include <QByteArray>
#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <optional>
#include <vector>

namespace platform {

// A copy of a system socket address of either family.
struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;  // of the family's structure
    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

struct ResolvedHost {
    int error = 0;                        // program error code; 0 on success
    std::optional<QString> canonicalName; // when the resolver gave one
    std::vector<SocketAddress> addresses; // of the asked family, each once, in the resolver's order
};

// Forward lookup of one family (AF_INET or AF_INET6). A name outside ASCII is
// asked as its A-labels (idna.h); one IDNA refuses gives its refusal code
// (kInvalidInternationalName...) without a query. A name that is empty or holds
// NUL gives 11001 without a query; a name without an address of the family gives 11004.
ResolvedHost ResolveHost(const QString& name, int family);

// Reverse lookup that demands a name (not the numeric form): 0 and the name in
// *name, or the program error code (*name unchanged).
int ResolveAddressName(const sockaddr* sa, socklen_t length, QString* name);

// True when this system can make an IPv6 socket (probed once per process).
bool IPv6SocketsAvailable();

// The host's name as the system gives it (gethostname); empty when it has none.
QString SystemHostName();

// A dotted IPv4 address: exactly four decimal numbers of one to three digits,
// each 0..255 ("1.2.3", "0x7f.1" and "1.2.3.4 " are not addresses). The one
// parser of typed addresses; the address in network order.
std::optional<quint32> ParseIPv4Literal(const QByteArray& text);
// A text the system would take as an IPv4 address in one of its older forms
// (inet_aton: "1.2.3", "127.1", "0x7f000001", octal parts) that is not four
// decimal numbers: to be refused, never resolved to another host.
bool IsLooseIPv4Literal(const QByteArray& text);
// The system's IPv6 parser (inet_pton, no zone suffix): the 16 address bytes.
std::optional<std::array<quint8, 16>> ParseIPv6Literal(const QByteArray& text);
// A host as typed, with an optional port: "host", "host:port", an IPv6 address
// ("::1", "fe80::1%eth0"), "[v6]" or "[v6]:port". The one parser of host texts:
// a text that holds a port or brackets is never a name to look up as a whole.
struct HostPort {
    QString host;                // without brackets and port
    std::optional<quint16> port; // when one was given (1..65535); "host:" gives none
    QString portText;            // the port as written
    QString error;               // why the text is not a host; empty when it is
    bool ok() const { return error.isEmpty(); }
};
HostPort ParseHostPort(const QString& text);
// The text of a host and port: "host:port", "[v6]:port" for an IPv6 address.
QString HostPortText(const QString& host, quint16 port);
// True for an IPv6 address, with or without a "%zone" suffix.
bool IsIPv6Literal(const QString& text);

// The index of a network interface by name; 0 when there is none.
unsigned InterfaceIndex(const QByteArray& name);

} // namespace platform
