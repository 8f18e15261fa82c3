#include "monitors/traplistener.h"

#include "codec/ancillary.h"
#include "platform/dgram.h"
#include "platform/readiness.h"
#include "platform/resolver.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The largest UDP payload over IPv4; one byte more tells a longer one.
constexpr int kMaxDatagram = 65507;
constexpr int kVectorLength = 64;
constexpr qint64 kErrorReportMs = 30000;

QString addressText(const sockaddr_storage& from)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (from.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(from).sin_addr, text, sizeof text);
    else if (from.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(from).sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// An IPv4 sender on a dual-stack socket arrives as ::ffff:a.b.c.d: shown (and
// answered) as the IPv4 address it is.
sockaddr_storage unmapped(const sockaddr_storage& from)
{
    if (from.ss_family != AF_INET6) return from;
    const auto& six = reinterpret_cast<const sockaddr_in6&>(from);
    if (!IN6_IS_ADDR_V4MAPPED(&six.sin6_addr)) return from;
    sockaddr_storage out{};
    auto& four = reinterpret_cast<sockaddr_in&>(out);
    four.sin_family = AF_INET;
    four.sin_port = six.sin6_port;
    std::memcpy(&four.sin_addr, six.sin6_addr.s6_addr + 12, 4);
    return out;
}

// The address to send to on this socket: an IPv4 sender on an IPv6 socket mapped again.
socklen_t replyAddress(const sockaddr_storage& from, int socketFamily, sockaddr_storage* to)
{
    if (from.ss_family == AF_INET && socketFamily == AF_INET6) {
        const auto& four = reinterpret_cast<const sockaddr_in&>(from);
        *to = {};
        auto& six = reinterpret_cast<sockaddr_in6&>(*to);
        six.sin6_family = AF_INET6;
        six.sin6_port = four.sin_port;
        six.sin6_addr.s6_addr[10] = six.sin6_addr.s6_addr[11] = 0xFF;
        std::memcpy(six.sin6_addr.s6_addr + 12, &four.sin_addr, 4);
        return sizeof(sockaddr_in6);
    }
    *to = from;
    return from.ss_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
}

} // namespace

QString TrapListenErrorText(int error, quint16 port)
{
    QString text = QStringLiteral("Listen error: ") + QString::fromLocal8Bit(std::strerror(error));
    if (error == EACCES && port < 1024)
        text += QStringLiteral(" (port %1 needs the cap_net_bind_service capability: run the install step that "
                               "grants it, or listen on a port above 1023)")
                    .arg(port);
    else if (error == EADDRINUSE)
        text += QStringLiteral(" (another program receives on port %1: stop it, or choose another port)").arg(port);
    return text;
}

TTrapListener::TTrapListener(TTrapRec& filter, QObject* parent)
    : QObject(parent), filter_(filter), batchTimer_(new QTimer(this))
{
    batchTimer_->setSingleShot(true);
    batchTimer_->setInterval(0);
    connect(batchTimer_, &QTimer::timeout, this, &TTrapListener::process);
}

TTrapListener::~TTrapListener()
{
    if (fd_ >= 0) {
        if (loop_) loop_->remove(watch_);
        ::close(fd_);
    }
}

bool TTrapListener::start(quint16 port, const QString& address)
{
    if (state_ == Fatal) {
        report(QStringLiteral("Fatal error: ") + lastError_, true);
        return false;
    }
    if (state_ == Listening) return true;
    loop_ = platform::ReadinessLoop::forCurrentThread();
    auto fail = [&](const QString& text) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        state_ = Error;
        lastError_ = text;
        report(text, true);
        return false;
    };
    sockaddr_storage sa{};
    socklen_t saLength = 0;
    const QString a = address.trimmed();
    const bool dual = a.isEmpty() && platform::IPv6SocketsAvailable();
    auto* four = reinterpret_cast<sockaddr_in*>(&sa);
    auto* six = reinterpret_cast<sockaddr_in6*>(&sa);
    if (dual) {
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(port);
        six->sin6_addr = in6addr_any;
        saLength = sizeof(sockaddr_in6);
    } else if (a.isEmpty() || ::inet_pton(AF_INET, a.toLatin1().constData(), &four->sin_addr) == 1) {
        four->sin_family = AF_INET;
        four->sin_port = htons(port);
        if (a.isEmpty()) four->sin_addr.s_addr = htonl(INADDR_ANY);
        saLength = sizeof(sockaddr_in);
    } else if (!a.contains(QChar(0)) && ::inet_pton(AF_INET6, a.toLatin1().constData(), &six->sin6_addr) == 1) {
        six->sin6_family = AF_INET6;
        six->sin6_port = htons(port);
        saLength = sizeof(sockaddr_in6);
    } else {
        return fail(QStringLiteral("Listen error: invalid address ") + address
                    + QStringLiteral(" (an IPv4 or IPv6 address)"));
    }
    family_ = sa.ss_family;
    fd_ = ::socket(family_, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return fail(QStringLiteral("Listen error: ") + QString::fromLocal8Bit(std::strerror(errno)));
    if (family_ == AF_INET6) {
        const int only = dual ? 0 : 1;
        ::setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(fd_, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
    // A large receive buffer rides out bursts; FORCE passes rmem_max when privileged.
    const int buffer = 8 << 20;
    if (::setsockopt(fd_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), saLength) != 0) return fail(TrapListenErrorText(errno, port));
    int err = 0;
    watch_ = loop_->add(fd_, platform::ReadinessLoop::Readable, [this](unsigned) { drain(); }, &err);
    if (!watch_) return fail(QStringLiteral("Listen error: ") + QString::fromLocal8Bit(std::strerror(err)));
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(family_ == AF_INET6 ? six->sin6_port : four->sin_port);
    state_ = Listening;
    report(QStringLiteral("Started (port #%1)").arg(port_), false);
    return true;
}

void TTrapListener::stop()
{
    if (state_ == Fatal) {
        report(QStringLiteral("Fatal error: ") + lastError_, true);
        return;
    }
    if (fd_ >= 0) {
        loop_->remove(watch_);
        watch_ = 0;
        if (::close(fd_) != 0) {
            fd_ = -1;
            state_ = Error;
            lastError_ = QStringLiteral("Close error: ") + QString::fromLocal8Bit(std::strerror(errno));
            report(lastError_, true);
            return;
        }
        fd_ = -1;
    }
    // What was received before the stop is still shown.
    if (!queue_.empty()) process();
    if (state_ != Stopped) {
        state_ = Stopped;
        report(QStringLiteral("Watcher stopped"), false);
    }
}

void TTrapListener::drain()
{
    static thread_local std::vector<std::uint8_t> buffers(std::size_t(kVectorLength) * (kMaxDatagram + 1));
    mmsghdr msgs[kVectorLength];
    iovec iov[kVectorLength];
    sockaddr_storage from[kVectorLength];
    alignas(cmsghdr) char control[kVectorLength][CMSG_SPACE(sizeof(quint32))];
    const QDateTime now = QDateTime::currentDateTime();
    while (fd_ >= 0) {
        for (int i = 0; i < kVectorLength; ++i) {
            iov[i] = {buffers.data() + std::size_t(i) * (kMaxDatagram + 1), kMaxDatagram + 1};
            msgs[i].msg_hdr = {};
            msgs[i].msg_hdr.msg_name = &from[i];
            msgs[i].msg_hdr.msg_namelen = sizeof from[i];
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
            msgs[i].msg_hdr.msg_control = control[i];
            msgs[i].msg_hdr.msg_controllen = sizeof control[i];
            msgs[i].msg_len = 0;
        }
        const int n = ::recvmmsg(fd_, msgs, kVectorLength, MSG_DONTWAIT, nullptr);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            for (cmsghdr* c = CMSG_FIRSTHDR(&msgs[i].msg_hdr); c; c = CMSG_NXTHDR(&msgs[i].msg_hdr, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_RXQ_OVFL) {
                    if (const auto dropped = codec::ancillary::DecodeDropCount(platform::ControlPayload(msgs[i].msg_hdr, c)))
                        kernelDropped_ = *dropped;
                }
            if (msgs[i].msg_len == 0) continue;
            if ((msgs[i].msg_hdr.msg_flags & MSG_TRUNC) || msgs[i].msg_len > unsigned(kMaxDatagram)) {
                ++oversizeDropped_;
                continue;
            }
            if (queue_.size() >= std::size_t(queueLimit)) {
                ++queueDropped_;
                continue;
            }
            const std::uint8_t* p = static_cast<const std::uint8_t*>(iov[i].iov_base);
            queue_.push_back(Datagram{std::vector<std::uint8_t>(p, p + msgs[i].msg_len), unmapped(from[i]), now});
        }
        if (n < kVectorLength) break;
    }
    if (!queue_.empty() && !batchTimer_->isActive()) batchTimer_->start();
}

void TTrapListener::process()
{
    QList<TrapEvent> batch;
    int n = 0;
    while (!queue_.empty() && n++ < batchSize) {
        Datagram d = std::move(queue_.front());
        queue_.pop_front();
        codec::trap::Result r = codec::trap::decode(d.data);
        if (r.verdict == codec::trap::Verdict::NotTrap) continue;
        if (r.verdict == codec::trap::Verdict::Malformed) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (lastErrorReport_ == 0 || now - lastErrorReport_ >= kErrorReportMs) {
                lastErrorReport_ = now;
                report(QStringLiteral("Error: ") + QString::fromStdString(r.error) + QStringLiteral(" (from ")
                           + addressText(d.from) + QLatin1Char(')'),
                       true);
            }
            continue;
        }
        if (!communities.isEmpty() && !communities.contains(QString::fromStdString(r.pdu.community))) {
            ++refused_;
            continue;
        }
        if (r.pdu.pduType == codec::ber::tag::InformRequest) {
            // Acknowledged, or the agent sends it again; a send that fails is a lost answer, as on the wire.
            if (const auto response = codec::trap::informResponse(d.data); response && fd_ >= 0) {
                sockaddr_storage to;
                const socklen_t toLength = replyAddress(d.from, family_, &to);
                ::sendto(fd_, response->data(), response->size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                         reinterpret_cast<const sockaddr*>(&to), toLength);
                ++informs_;
            }
        }
        TrapEvent e;
        e.time = d.time;
        e.sender = addressText(d.from);
        e.pdu = std::move(r.pdu);
        if (e.pdu.agentAddress.empty()) e.pdu.agentAddress = e.sender.toStdString();
        e.source = QString::fromStdString(e.pdu.agentAddress);
        ++received_;
        const TrapMatch m = MatchTrap(e.pdu, e.source, filter_.Filter);
        e.passed = m.passed;
        if (m.passed) ++filtered_;
        e.copy = MakeTrapCopy(e.pdu, e.source, filter_.Filter, m);
        filter_.Last = e.copy;
        batch.append(std::move(e));
    }
    if (!queue_.empty()) batchTimer_->start();
    if (!batch.isEmpty()) emit traps(batch);
}
