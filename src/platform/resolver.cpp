#include "platform/resolver.h"

#include "platform/idna.h"
#include "platform/sockerr.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

bool sameAddress(const SocketAddress& a, const SocketAddress& b)
{
    if (a.family() != b.family()) return false;
    if (a.family() == AF_INET) {
        const auto* x = reinterpret_cast<const sockaddr_in*>(&a.storage);
        const auto* y = reinterpret_cast<const sockaddr_in*>(&b.storage);
        return x->sin_port == y->sin_port && x->sin_addr.s_addr == y->sin_addr.s_addr;
    }
    const auto* x = reinterpret_cast<const sockaddr_in6*>(&a.storage);
    const auto* y = reinterpret_cast<const sockaddr_in6*>(&b.storage);
    return x->sin6_port == y->sin6_port && x->sin6_scope_id == y->sin6_scope_id
        && std::memcmp(&x->sin6_addr, &y->sin6_addr, 16) == 0;
}

} // namespace

ResolvedHost ResolveHost(const QString& name, int family)
{
    ResolvedHost r;
    // ASCII as it is, anything else as its A-labels (IDNA 2008), or refused with IDNA's reason.
    const AsciiName ascii = ToAsciiName(name);
    if (!ascii.ok()) {
        r.error = ascii.code;
        return r;
    }
    const QByteArray host = ascii.ascii;
    if (host.isEmpty() || host.contains('\0')) {
        r.error = 11001;
        return r;
    }
    if (IsLooseIPv4Literal(host)) {
        r.error = kBadDottedAddress;
        return r;
    }
    // "host:port", "[v6]": no such name can exist, so none is asked for.
    if ((host.contains(':') && !IsIPv6Literal(name)) || host.contains('[') || host.contains(']')) {
        r.error = kHostWithPort;
        return r;
    }
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM; // one entry per address
    hints.ai_flags = AI_CANONNAME;
    addrinfo* res = nullptr;
    const int rc = getaddrinfo(host.constData(), nullptr, &hints, &res);
    const int saved = errno;
    if (rc != 0) {
        r.error = ResolverErrorCode(rc, saved);
        return r;
    }
    if (res && res->ai_canonname) r.canonicalName = QString::fromUtf8(res->ai_canonname);
    for (addrinfo* p = res; p; p = p->ai_next) {
        if (!p->ai_addr || p->ai_addr->sa_family != family) continue;
        const socklen_t need = family == AF_INET ? socklen_t(sizeof(sockaddr_in)) : socklen_t(sizeof(sockaddr_in6));
        if (p->ai_addrlen < need) continue;
        SocketAddress a;
        std::memcpy(&a.storage, p->ai_addr, need);
        a.length = need;
        bool seen = false;
        for (const SocketAddress& b : r.addresses) seen = seen || sameAddress(a, b);
        if (!seen) r.addresses.push_back(a);
    }
    freeaddrinfo(res);
    if (r.addresses.empty()) r.error = 11004;
    return r;
}

int ResolveAddressName(const sockaddr* sa, socklen_t length, QString* name)
{
    char host[NI_MAXHOST];
    const int rc = getnameinfo(sa, length, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    const int saved = errno;
    if (rc != 0) return ResolverErrorCode(rc, saved);
    *name = QString::fromUtf8(host);
    return 0;
}

bool IPv6SocketsAvailable()
{
    static const bool available = [] {
        const int fd = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        ::close(fd);
        return true;
    }();
    return available;
}

QString SystemHostName()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return {};
    return QString::fromLocal8Bit(host);
}

std::optional<quint32> ParseIPv4Literal(const QByteArray& text)
{
    quint32 value = 0;
    int parts = 0, digits = 0, field = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 3) return std::nullopt;
            field = field * 10 + (c - '0');
        } else if (c == '.') {
            if (digits == 0 || field > 255 || ++parts > 3) return std::nullopt;
            value = value << 8 | quint32(field);
            digits = field = 0;
        } else {
            return std::nullopt;
        }
    }
    if (parts != 3 || digits == 0 || field > 255) return std::nullopt;
    return htonl(value << 8 | quint32(field));
}

bool IsLooseIPv4Literal(const QByteArray& text)
{
    in_addr a{};
    return !text.contains('\0') && inet_aton(text.constData(), &a) != 0 && !ParseIPv4Literal(text);
}

std::optional<std::array<quint8, 16>> ParseIPv6Literal(const QByteArray& text)
{
    in6_addr a{};
    if (inet_pton(AF_INET6, text.constData(), &a) != 1) return std::nullopt;
    std::array<quint8, 16> out;
    std::memcpy(out.data(), &a, 16);
    return out;
}

bool IsIPv6Literal(const QString& text)
{
    if (text.contains(QChar(0))) return false;
    const QByteArray raw = text.toLatin1();
    const int pct = raw.indexOf('%');
    if (pct == 0 || pct == raw.size() - 1) return false;
    return ParseIPv6Literal(pct < 0 ? raw : raw.left(pct)).has_value();
}

HostPort ParseHostPort(const QString& text)
{
    HostPort r;
    const QString t = text.trimmed();
    auto portOf = [&r](const QString& p) {
        if (p.isEmpty()) return; // "host:": the default port
        r.portText = p;
        bool ok = false;
        const uint n = p.toUInt(&ok, 10);
        if (!ok || n < 1 || n > 65535 || p.size() > 5 || !p.at(0).isDigit())
            r.error = QStringLiteral("Invalid port \"%1\" (1 to 65535)").arg(p);
        else
            r.port = quint16(n);
    };
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        const QString inside = close < 0 ? QString() : t.mid(1, close - 1);
        const QString rest = close < 0 ? QString() : t.mid(close + 1);
        if (close < 0 || !IsIPv6Literal(inside) || (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))) {
            r.error = QStringLiteral("\"%1\" is not a valid host (brackets hold an IPv6 address: [address]:port)").arg(t);
            return r;
        }
        r.host = inside;
        if (!rest.isEmpty()) portOf(rest.mid(1));
        return r;
    }
    if (t.contains(QLatin1Char(']'))) {
        r.error = QStringLiteral("\"%1\" is not a valid host (brackets hold an IPv6 address: [address]:port)").arg(t);
        return r;
    }
    const int colons = int(t.count(QLatin1Char(':')));
    if (colons == 0) {
        r.host = t;
    } else if (colons == 1) {
        const int colon = int(t.indexOf(QLatin1Char(':')));
        r.host = t.left(colon);
        portOf(t.mid(colon + 1));
    } else if (IsIPv6Literal(t)) {
        r.host = t;
    } else {
        r.error = QStringLiteral("\"%1\" is not a valid host (an IPv6 address with a port is written [address]:port)").arg(t);
        return r;
    }
    if (r.ok() && r.host.isEmpty())
        r.error = r.port ? QStringLiteral("No host given before the port") : QStringLiteral("No host given");
    return r;
}

QString HostPortText(const QString& host, quint16 port)
{
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

unsigned InterfaceIndex(const QByteArray& name)
{
    return if_nametoindex(name.constData());
}

} // namespace platform
