#include "clients/dnsquery.h"

#include "codec/dns.h"
#include "platform/sockerr.h"

#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <span>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

QString errnoText(int err)
{
    return platform::SocketErrorMessage(platform::SocketErrorFromErrno(err));
}

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Milliseconds left until the deadline (0 when it has passed).
int leftMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Waits for `events`; false when the deadline passed first.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    while (true) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, leftMs(deadline));
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) return true; // the next call reports the error
    }
}

DnsQueryResult fail(int code, const QString& text)
{
    DnsQueryResult r;
    r.result = code;
    r.error = text;
    return r;
}

DnsQueryResult timeout()
{
    return fail(0, QStringLiteral("Timeout"));
}

DnsQueryResult viaUdp(const addrinfo* ai, const codec::Bytes& query, Clock::time_point deadline)
{
    Fd s;
    s.fd = ::socket(ai->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0) return fail(-3, errnoText(errno));
    // Connected: the kernel passes on datagrams from the server's address and port only.
    if (::connect(s.fd, ai->ai_addr, ai->ai_addrlen) != 0) return fail(-4, errnoText(errno));
    if (::send(s.fd, query.data(), query.size(), MSG_NOSIGNAL) < 0) return fail(-4, errnoText(errno));
    QByteArray buf(kDnsMaxReply, Qt::Uninitialized);
    while (true) {
        if (!waitFor(s.fd, POLLIN, deadline)) return timeout();
        const ssize_t n = ::recv(s.fd, buf.data(), size_t(buf.size()), 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            if (errno == ETIMEDOUT) return timeout();
            return fail(-5, errnoText(errno));
        }
        const std::span<const std::uint8_t> got(reinterpret_cast<const std::uint8_t*>(buf.constData()), size_t(n));
        // A late answer to an earlier query or a stray datagram is not this reply.
        if (!codec::dns::matchesQuery(got, query)) continue;
        DnsQueryResult r;
        r.result = int(n);
        r.reply = buf.left(int(n));
        return r;
    }
}

DnsQueryResult viaTcp(const addrinfo* ai, const codec::Bytes& query, Clock::time_point deadline)
{
    Fd s;
    s.fd = ::socket(ai->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0) return fail(-3, errnoText(errno));
    if (::connect(s.fd, ai->ai_addr, ai->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return fail(-4, errnoText(errno));
        if (!waitFor(s.fd, POLLOUT, deadline)) return timeout();
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == ETIMEDOUT) return timeout();
        if (err != 0) return fail(-4, errnoText(err));
    }
    codec::Bytes out;
    out.reserve(query.size() + 2);
    out.push_back(std::uint8_t(query.size() >> 8)); // RFC 1035 4.2.2: two-byte length first
    out.push_back(std::uint8_t(query.size()));
    out.insert(out.end(), query.begin(), query.end());
    for (std::size_t sent = 0; sent < out.size();) {
        const ssize_t n = ::send(s.fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) return fail(-4, errnoText(errno));
            if (!waitFor(s.fd, POLLOUT, deadline)) return timeout();
            continue;
        }
        sent += size_t(n);
    }
    // The answer arrives in pieces: read until the length prefix is satisfied.
    QByteArray buf;
    std::size_t want = 2;
    bool haveLength = false;
    char chunk[16384];
    while (true) {
        if (size_t(buf.size()) >= want) {
            if (haveLength) break;
            want = 2 + (std::size_t(std::uint8_t(buf[0])) << 8 | std::uint8_t(buf[1]));
            haveLength = true;
            continue;
        }
        if (!waitFor(s.fd, POLLIN, deadline)) return timeout();
        const ssize_t n = ::recv(s.fd, chunk, sizeof chunk, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            if (errno == ETIMEDOUT) return timeout();
            return fail(-5, errnoText(errno));
        }
        if (n == 0)
            return fail(-5, QStringLiteral("The server closed the connection after %1 of %2 bytes")
                                .arg(buf.size()).arg(haveLength ? want : 2));
        buf.append(chunk, n);
    }
    const QByteArray reply = buf.mid(2, int(want - 2));
    const std::span<const std::uint8_t> got(reinterpret_cast<const std::uint8_t*>(reply.constData()),
                                            size_t(reply.size()));
    if (!codec::dns::matchesQuery(got, query))
        return fail(-5, QStringLiteral("The reply does not answer the query (ID or question differ)"));
    DnsQueryResult r;
    r.result = int(reply.size());
    r.reply = reply;
    return r;
}

} // namespace

DnsQueryResult DnsQuery(const DnsQueryParams& p)
{
    QString host = p.server.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = p.tcp ? SOCK_STREAM : SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV; // an address text needs no resolver
    addrinfo* list = nullptr;
    const QByteArray port = QByteArray::number(p.port);
    const QByteArray hostBytes = host.toUtf8();
    int rc = host.isEmpty() ? EAI_NONAME : ::getaddrinfo(hostBytes.constData(), port.constData(), &hints, &list);
    if (rc == EAI_NONAME && !host.isEmpty()) {
        hints.ai_flags = AI_NUMERICSERV;
        rc = ::getaddrinfo(hostBytes.constData(), port.constData(), &hints, &list);
    }
    if (rc != 0 || !list) return fail(-2, QStringLiteral("Cannot resolve DNS server name to IP address"));
    struct Free {
        addrinfo* l;
        ~Free() { ::freeaddrinfo(l); }
    } freeList{list};

    const auto id = std::uint16_t(QRandomGenerator::system()->generate() & 0xffff);
    auto query = codec::dns::buildQuery(id, p.name.toUtf8().toStdString(), p.qtype, p.recursion);
    if (!query) return fail(-10, QString::fromStdString(query.error));

    const auto timeout = std::chrono::seconds(p.timeoutSeconds);
    if (p.tcp) return viaTcp(list, *query.value, Clock::now() + timeout);
    DnsQueryResult r = viaUdp(list, *query.value, Clock::now() + timeout);
    if (r.result > 0 && (std::uint8_t(r.reply[2]) & 0x02)) {
        // Truncated: the same question over TCP (a new ID, a fresh time-out).
        const auto id2 = std::uint16_t(QRandomGenerator::system()->generate() & 0xffff);
        auto again = codec::dns::buildQuery(id2, p.name.toUtf8().toStdString(), p.qtype, p.recursion);
        DnsQueryResult t = viaTcp(list, *again.value, Clock::now() + timeout);
        t.truncatedOverUdp = true;
        return t;
    }
    return r;
}
