#include "net/varsin.h"

#include "platform/resolver.h"

#include <cstring>

// ---------------------------------------------------------------- TVarSin

TVarSin::TVarSin() { std::memset(&u, 0, sizeof u); }

TVarSin TVarSin::fromIPv4(quint32 netOrderAddr, quint16 port)
{
    TVarSin s;
    s.u.in4.sin_family = AF_INET;
    s.u.in4.sin_port = htons(port);
    s.u.in4.sin_addr.s_addr = netOrderAddr;
    return s;
}

TVarSin TVarSin::fromIPv6(const quint8 (&addr)[16], quint16 port, quint32 scope)
{
    TVarSin s;
    s.u.in6.sin6_family = AF_INET6;
    s.u.in6.sin6_port = htons(port);
    std::memcpy(&s.u.in6.sin6_addr, addr, 16);
    s.u.in6.sin6_scope_id = scope;
    return s;
}

TVarSin TVarSin::fromSockaddr(const sockaddr* sa, socklen_t len)
{
    TVarSin s;
    if (!sa) return s;
    if (sa->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in)))
        std::memcpy(&s.u.in4, sa, sizeof(sockaddr_in));
    else if (sa->sa_family == AF_INET6 && len >= socklen_t(sizeof(sockaddr_in6)))
        std::memcpy(&s.u.in6, sa, sizeof(sockaddr_in6));
    return s;
}

std::optional<TVarSin> TVarSin::fromLiteral(const QString& text)
{
    const QString t = text.trimmed();
    if (auto a = ParseDottedAddr(t)) return fromIPv4(*a);
    if (t.contains(QChar(0))) return std::nullopt; // inet_pton would stop there
    const QByteArray raw = t.toLatin1();
    const int pct = raw.indexOf('%');
    const auto a6 = platform::ParseIPv6Literal(pct < 0 ? raw : raw.left(pct));
    if (!a6) return std::nullopt;
    quint32 scope = 0;
    if (pct >= 0) {
        const QByteArray zone = raw.mid(pct + 1);
        bool ok = false;
        scope = zone.toUInt(&ok);
        if (!ok) scope = platform::InterfaceIndex(zone);
        if (scope == 0) return std::nullopt;
    }
    quint8 bytes[16];
    std::memcpy(bytes, a6->data(), 16);
    return fromIPv6(bytes, 0, scope);
}

quint16 TVarSin::port() const
{
    if (isIPv4()) return ntohs(u.in4.sin_port);
    if (isIPv6()) return ntohs(u.in6.sin6_port);
    return 0;
}

void TVarSin::setPort(quint16 port)
{
    if (isIPv4()) u.in4.sin_port = htons(port);
    else if (isIPv6()) u.in6.sin6_port = htons(port);
}

quint32 TVarSin::ipv4() const { return isIPv4() ? u.in4.sin_addr.s_addr : 0; }

socklen_t TVarSin::length() const
{
    if (isIPv4()) return sizeof(sockaddr_in);
    if (isIPv6()) return sizeof(sockaddr_in6);
    return 0;
}

QString TVarSin::text() const
{
    if (isIPv4()) return AddrToText(u.in4.sin_addr.s_addr);
    if (isIPv6()) return IPv6Text(reinterpret_cast<const quint8*>(&u.in6.sin6_addr));
    return QStringLiteral("UNSPEC");
}

bool TVarSin::operator==(const TVarSin& o) const
{
    if (family() != o.family()) return false;
    if (isIPv4()) return u.in4.sin_port == o.u.in4.sin_port && u.in4.sin_addr.s_addr == o.u.in4.sin_addr.s_addr;
    if (isIPv6())
        return u.in6.sin6_port == o.u.in6.sin6_port && u.in6.sin6_scope_id == o.u.in6.sin6_scope_id
            && std::memcmp(&u.in6.sin6_addr, &o.u.in6.sin6_addr, 16) == 0;
    return true;
}

QString IPv6Text(const quint8* a)
{
    quint16 g[8];
    for (int i = 0; i < 8; ++i) g[i] = quint16(a[2 * i] << 8 | a[2 * i + 1]);
    // IPv4-mapped addresses keep the dotted tail that everybody writes.
    const bool mapped = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xffff;
    const int groups = mapped ? 6 : 8;
    int bestAt = -1, bestLen = 0;
    for (int i = 0; i < groups;) {
        if (g[i] != 0) { ++i; continue; }
        int j = i;
        while (j < groups && g[j] == 0) ++j;
        if (j - i > bestLen) { bestAt = i; bestLen = j - i; } // strictly longer: the first run wins ties
        i = j;
    }
    QString out;
    for (int i = 0; i < groups; ++i) {
        if (i == bestAt) {
            out += QStringLiteral("::");
            i += bestLen - 1;
            continue;
        }
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(':'))) out += QLatin1Char(':');
        out += QString::number(g[i], 16);
    }
    if (mapped) {
        if (!out.endsWith(QLatin1Char(':'))) out += QLatin1Char(':');
        out += QStringLiteral("%1.%2.%3.%4").arg(a[12]).arg(a[13]).arg(a[14]).arg(a[15]);
    }
    return out;
}

// ---------------------------------------------------------------- address texts

QString AddrToText(quint32 netOrderAddr)
{
    const auto* b = reinterpret_cast<const quint8*>(&netOrderAddr);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

QString HostAddrToText(quint32 v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

std::optional<quint32> ParseDottedAddr(const QString& text)
{
    if (text.isEmpty() || text.size() > 15) return std::nullopt;
    const auto a = platform::ParseIPv4Literal(text.toLatin1());
    if (!a || *a == INADDR_NONE) return std::nullopt;
    return a;
}

bool IsDottedAddr(const QString& text) { return ParseDottedAddr(text).has_value(); }
