#include "clients/dnsquery.h"

#include "codec/dns.h"
#include "platform/resolver.h"
#include "platform/sockerr.h"

#include <QRandomGenerator>

#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <unordered_map>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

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
    char chunk[16384];
    std::optional<std::span<const std::uint8_t>> got;
    while (!(got = codec::dns::tcpMessage(bytesOf(buf), &want))) {
        if (!waitFor(s.fd, POLLIN, deadline)) return timeout();
        const ssize_t n = ::recv(s.fd, chunk, sizeof chunk, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            if (errno == ETIMEDOUT) return timeout();
            return fail(-5, errnoText(errno));
        }
        if (n == 0)
            return fail(-5, QStringLiteral("The server closed the connection after %1 of %2 bytes")
                                .arg(buf.size()).arg(want));
        buf.append(chunk, n);
    }
    const QByteArray reply(reinterpret_cast<const char*>(got->data()), qsizetype(got->size()));
    if (!codec::dns::matchesQuery(*got, query))
        return fail(-5, QStringLiteral("The reply does not answer the query (ID or question differ)"));
    DnsQueryResult r;
    r.result = int(reply.size());
    r.reply = reply;
    return r;
}

} // namespace

namespace {

struct AddrList {
    addrinfo* list = nullptr;
    ~AddrList()
    {
        if (list) ::freeaddrinfo(list);
    }
};

// The server's addresses; false when its text does not resolve.
bool resolveServer(const DnsQueryParams& p, AddrList* out)
{
    QString host = p.server.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = p.tcp ? SOCK_STREAM : SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV; // an address text needs no resolver
    const QByteArray port = QByteArray::number(p.port);
    const QByteArray hostBytes = host.toUtf8();
    if (platform::IsLooseIPv4Literal(hostBytes)) return false;
    int rc = host.isEmpty() ? EAI_NONAME : ::getaddrinfo(hostBytes.constData(), port.constData(), &hints, &out->list);
    if (rc == EAI_NONAME && !host.isEmpty()) {
        hints.ai_flags = AI_NUMERICSERV;
        rc = ::getaddrinfo(hostBytes.constData(), port.constData(), &hints, &out->list);
    }
    return rc == 0 && out->list;
}

DnsQueryResult unresolved()
{
    return fail(-2, QStringLiteral("Cannot resolve DNS server name to IP address"));
}

std::uint16_t randomId()
{
    return std::uint16_t(QRandomGenerator::system()->generate() & 0xffff);
}

bool truncated(const QByteArray& reply)
{
    return codec::dns::truncated(bytesOf(reply));
}

// The same question over TCP after a truncated UDP reply (a new ID, a fresh time-out).
DnsQueryResult againOverTcp(const addrinfo* ai, const DnsQueryParams& p)
{
    auto again = codec::dns::buildQuery(randomId(), p.name.toUtf8().toStdString(), p.qtype, p.recursion);
    if (!again) return fail(-10, QString::fromStdString(again.error));
    DnsQueryResult t = viaTcp(ai, *again.value, Clock::now() + std::chrono::seconds(p.timeoutSeconds));
    t.truncatedOverUdp = true;
    return t;
}

} // namespace

DnsQueryResult DnsQuery(const DnsQueryParams& p)
{
    AddrList servers;
    if (!resolveServer(p, &servers)) return unresolved();
    auto query = codec::dns::buildQuery(randomId(), p.name.toUtf8().toStdString(), p.qtype, p.recursion);
    if (!query) return fail(-10, QString::fromStdString(query.error));

    const auto timeout = std::chrono::seconds(p.timeoutSeconds);
    if (p.tcp) return viaTcp(servers.list, *query.value, Clock::now() + timeout);
    DnsQueryResult r = viaUdp(servers.list, *query.value, Clock::now() + timeout);
    if (r.result > 0 && truncated(r.reply)) return againOverTcp(servers.list, p);
    return r;
}

void DnsQueryMany(const std::vector<DnsQueryParams>& queries, int window, const std::atomic<bool>& stop,
                  const std::function<void(DnsDelivery&&)>& deliver)
{
    if (queries.empty()) return;
    DnsDelivery done;
    const auto failAll = [&](const DnsQueryResult& r) {
        for (int i = 0; i < int(queries.size()); ++i) done.emplace_back(i, r);
        deliver(std::move(done));
    };
    DnsQueryParams udp = queries.front();
    udp.tcp = false;
    AddrList servers;
    if (!resolveServer(udp, &servers)) return failAll(unresolved());
    const addrinfo* ai = servers.list;
    Fd s;
    s.fd = ::socket(ai->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s.fd < 0) return failAll(fail(-3, errnoText(errno)));
    if (::connect(s.fd, ai->ai_addr, ai->ai_addrlen) != 0) return failAll(fail(-4, errnoText(errno)));

    struct Pending {
        int index;
        codec::Bytes query;
        Clock::time_point deadline;
    };
    std::unordered_map<std::uint16_t, Pending> pending; // by ID
    QByteArray buf(kDnsMaxReply, Qt::Uninitialized);
    int next = 0;
    window = qMax(1, window);
    while ((next < int(queries.size()) || !pending.empty()) && !stop) {
        for (; next < int(queries.size()) && int(pending.size()) < window; ++next) {
            const DnsQueryParams& p = queries[size_t(next)];
            std::uint16_t id = randomId();
            while (pending.count(id)) id = randomId();
            auto query = codec::dns::buildQuery(id, p.name.toUtf8().toStdString(), p.qtype, p.recursion);
            if (!query) {
                done.emplace_back(next, fail(-10, QString::fromStdString(query.error)));
                continue;
            }
            ssize_t sent = ::send(s.fd, query.value->data(), query.value->size(), MSG_NOSIGNAL);
            // A refusal left over from an earlier query is reported once: try again.
            if (sent < 0 && errno == ECONNREFUSED) sent = ::send(s.fd, query.value->data(), query.value->size(), MSG_NOSIGNAL);
            if (sent < 0) {
                done.emplace_back(next, fail(-4, errnoText(errno)));
                continue;
            }
            pending.emplace(id, Pending{next, std::move(*query.value), Clock::now() + std::chrono::seconds(p.timeoutSeconds)});
        }
        if (!done.empty()) deliver(std::move(done));
        done.clear();
        if (pending.empty()) continue;
        auto first = Clock::time_point::max();
        for (const auto& [id, q] : pending) first = std::min(first, q.deadline);
        const int wait = std::min(leftMs(first), 100);
        pollfd pfd{s.fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, wait);
        if (ready < 0 && errno != EINTR) {
            for (const auto& [id, q] : pending) done.emplace_back(q.index, fail(-5, errnoText(errno)));
            pending.clear();
        }
        while (ready > 0 && !pending.empty()) {
            const ssize_t n = ::recv(s.fd, buf.data(), size_t(buf.size()), 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) break;
                // Port unreachable: the server takes none of them.
                const DnsQueryResult r = errno == ETIMEDOUT ? timeout() : fail(-5, errnoText(errno));
                for (const auto& [id, q] : pending) done.emplace_back(q.index, r);
                pending.clear();
                break;
            }
            const std::span<const std::uint8_t> got(reinterpret_cast<const std::uint8_t*>(buf.constData()), size_t(n));
            const auto id = codec::dns::peekId(got);
            if (!id) continue;
            const auto it = pending.find(*id);
            if (it == pending.end()) continue;
            // A late answer to an earlier query or a stray datagram is not this reply.
            if (!codec::dns::matchesQuery(got, it->second.query)) continue;
            const int index = it->second.index;
            pending.erase(it);
            DnsQueryResult r;
            r.result = int(n);
            r.reply = buf.left(int(n));
            if (truncated(r.reply)) r = againOverTcp(ai, queries[size_t(index)]);
            done.emplace_back(index, std::move(r));
        }
        const auto now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second.deadline <= now) {
                done.emplace_back(it->second.index, timeout());
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        if (!done.empty()) deliver(std::move(done));
        done.clear();
    }
}
