#include "platform/icmpsocket.h"

#include "codec/ancillary.h"
#include "platform/dgram.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/errqueue.h>
#include <linux/icmp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>

namespace platform {

using codec::icmp::Family;
namespace st = codec::icmp::status;

namespace {

int socketFor(Family f, IcmpMode mode)
{
    const int domain = f == Family::V4 ? AF_INET : AF_INET6;
    const int proto = f == Family::V4 ? int(IPPROTO_ICMP) : int(IPPROTO_ICMPV6);
    const int type = mode == IcmpMode::Datagram ? int(SOCK_DGRAM) : int(SOCK_RAW);
    return ::socket(domain, type | SOCK_CLOEXEC | SOCK_NONBLOCK, proto);
}

bool canOpen(Family f, IcmpMode mode, int* err)
{
    const int fd = socketFor(f, mode);
    if (fd < 0) {
        if (err) *err = errno;
        return false;
    }
    ::close(fd);
    return true;
}

IcmpSupport& storedSupport()
{
    static IcmpSupport support;
    return support;
}
std::once_flag supportOnce;

IcmpAddress fromSockaddr(const sockaddr_storage& ss)
{
    if (ss.ss_family == AF_INET) {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(&ss);
        return IcmpAddress::fromBytes(Family::V4, {reinterpret_cast<const std::uint8_t*>(&sin->sin_addr), 4});
    }
    const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(&ss);
    IcmpAddress a = IcmpAddress::fromBytes(Family::V6, {reinterpret_cast<const std::uint8_t*>(&sin6->sin6_addr), 16});
    a.scope = sin6->sin6_scope_id;
    return a;
}

std::optional<IcmpAddress> fromSockaddrPtr(const sockaddr* sa)
{
    if (!sa) return std::nullopt;
    if (sa->sa_family == AF_INET) {
        const auto* sin = reinterpret_cast<const sockaddr_in*>(sa);
        return IcmpAddress::fromBytes(Family::V4, {reinterpret_cast<const std::uint8_t*>(&sin->sin_addr), 4});
    }
    if (sa->sa_family == AF_INET6) {
        const auto* sin6 = reinterpret_cast<const sockaddr_in6*>(sa);
        return IcmpAddress::fromBytes(Family::V6, {reinterpret_cast<const std::uint8_t*>(&sin6->sin6_addr), 16});
    }
    return std::nullopt;
}

socklen_t toSockaddr(const IcmpAddress& a, sockaddr_storage* ss)
{
    std::memset(ss, 0, sizeof *ss);
    if (a.family == Family::V4) {
        auto* sin = reinterpret_cast<sockaddr_in*>(ss);
        sin->sin_family = AF_INET;
        std::memcpy(&sin->sin_addr, a.bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    auto* sin6 = reinterpret_cast<sockaddr_in6*>(ss);
    sin6->sin6_family = AF_INET6;
    std::memcpy(&sin6->sin6_addr, a.bytes.data(), 16);
    sin6->sin6_scope_id = a.scope;
    return sizeof(sockaddr_in6);
}

// The steady-clock moment of a kernel receive timestamp (SO_TIMESTAMPNS), so a
// round trip does not include the time the packet waited for the event loop.
EchoClock::time_point arrivalTime(msghdr& msg)
{
    const auto now = EchoClock::now();
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_TIMESTAMPNS) continue;
        const auto ts = codec::ancillary::DecodeTimestamp(ControlPayload(msg, c), sizeof(timespec::tv_sec));
        if (!ts) continue;
        timespec wall;
        ::clock_gettime(CLOCK_REALTIME, &wall);
        const auto age = std::chrono::seconds(wall.tv_sec - ts->seconds) + std::chrono::nanoseconds(wall.tv_nsec - ts->nanoseconds);
        if (age < std::chrono::nanoseconds(0) || age > std::chrono::seconds(60)) return now; // clock stepped
        return now - std::chrono::duration_cast<EchoClock::duration>(age);
    }
    return now;
}

} // namespace

IcmpSupport probeIcmpSupport()
{
    IcmpSupport s;
    int err = 0;
    // NETVANE_ICMP_MODE=raw or =datagram limits the choice to that kind (diagnostics, tests).
    const char* forced = std::getenv("NETVANE_ICMP_MODE");
    const bool allowDatagram = !forced || std::strcmp(forced, "raw") != 0;
    const bool allowRaw = !forced || std::strcmp(forced, "datagram") != 0;
    if (allowDatagram && canOpen(Family::V4, IcmpMode::Datagram, &err)) {
        s.mode = IcmpMode::Datagram;
        s.v4 = true;
        s.v6 = canOpen(Family::V6, IcmpMode::Datagram, nullptr);
        return s;
    }
    s.error = err;
    if (allowRaw && canOpen(Family::V4, IcmpMode::Raw, &err)) {
        s.mode = IcmpMode::Raw;
        s.v4 = true;
        s.v6 = canOpen(Family::V6, IcmpMode::Raw, nullptr);
        s.error = 0;
        return s;
    }
    return s;
}

const IcmpSupport& icmpSupport()
{
    std::call_once(supportOnce, [] { storedSupport() = probeIcmpSupport(); });
    return storedSupport();
}

void setIcmpSupportForProcess(const IcmpSupport& support)
{
    std::call_once(supportOnce, [] {});
    storedSupport() = support;
}

std::uint32_t statusForErrno(int err)
{
    switch (err) {
    case 0: return st::Success;
    case ENETUNREACH: return st::DestNetUnreachable;
    case EHOSTUNREACH: case EHOSTDOWN: return st::DestHostUnreachable;
    case ECONNREFUSED: return st::DestPortUnreachable;
    case EPROTO: return st::DestProtocolUnreachable;
    case EMSGSIZE: return st::PacketTooBig;
    case ENOBUFS: case ENOMEM: case EAGAIN: return st::NoResources;
    case EINVAL: case EDESTADDRREQ: case EADDRNOTAVAIL: return st::BadDestination;
    case EACCES: case EPERM: return st::GeneralFailure; // refused locally (firewall, broadcast)
    default: return st::GeneralFailure;
    }
}

std::optional<IcmpEvent> classifyPacket(Family f, bool withIpHeader, std::span<const std::uint8_t> data,
                                        const IcmpAddress& from, std::uint16_t ourId)
{
    auto m = codec::icmp::decode(f, data, withIpHeader);
    if (!m) return std::nullopt;
    IcmpEvent e;
    e.at = EchoClock::now();
    e.from = m.value->ip ? m.value->ip->source : from;
    if (m.value->isEchoReply()) {
        if (m.value->id != ourId) return std::nullopt;
        e.kind = IcmpEvent::Kind::Reply;
        e.id = m.value->id;
        e.seq = m.value->seq;
        e.status = st::Success;
        return e;
    }
    if (!m.value->isError() || !m.value->quoted) return std::nullopt;
    const auto& q = *m.value->quoted;
    const std::uint8_t proto = f == Family::V4 ? codec::icmp::kProtoIcmp : codec::icmp::kProtoIcmpV6;
    if (q.protocol != proto || !q.isEchoRequest || q.id != ourId) return std::nullopt;
    auto status = codec::icmp::statusOf(f, m.value->type, m.value->code);
    if (!status) return std::nullopt;
    e.kind = IcmpEvent::Kind::Error;
    e.id = q.id;
    e.seq = q.seq;
    e.status = *status;
    e.destination = q.destination;
    return e;
}

std::optional<IcmpEvent> classifyQueuedError(Family f, const QueuedError& qe, std::uint16_t ourId)
{
    auto h = codec::icmp::decodeEchoHeader(f, qe.payload);
    if (!h) return std::nullopt;
    const std::uint8_t request = f == Family::V4 ? codec::icmp::type4::EchoRequest : codec::icmp::type6::EchoRequest;
    if (h.value->type != request || h.value->id != ourId) return std::nullopt;
    IcmpEvent e;
    e.at = EchoClock::now();
    e.kind = IcmpEvent::Kind::Error;
    e.id = h.value->id;
    e.seq = h.value->seq;
    e.destination = qe.destination;
    if (qe.origin == SO_EE_ORIGIN_ICMP || qe.origin == SO_EE_ORIGIN_ICMP6) {
        const Family origin = qe.origin == SO_EE_ORIGIN_ICMP ? Family::V4 : Family::V6;
        auto status = codec::icmp::statusOf(origin, qe.type, qe.code);
        if (!status || *status == st::Success) return std::nullopt;
        e.status = *status;
    } else {
        e.status = statusForErrno(qe.errnum); // a local error: no route, neighbour failed, ...
    }
    if (qe.offender)
        e.from = *qe.offender;
    else if (qe.destination)
        e.from = *qe.destination;
    else
        return std::nullopt;
    return e;
}

std::unique_ptr<IcmpChannel> IcmpChannel::open(Family f, IcmpMode mode, int* err)
{
    if (mode == IcmpMode::None) {
        if (err) *err = EPERM;
        return nullptr;
    }
    const int fd = socketFor(f, mode);
    if (fd < 0) {
        if (err) *err = errno;
        return nullptr;
    }
    std::unique_ptr<IcmpChannel> ch(new IcmpChannel);
    ch->fd_ = fd;
    ch->family_ = f;
    ch->mode_ = mode;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    if (mode == IcmpMode::Datagram) {
        // The kernel gives the socket its own identifier (its "port"); errors
        // about our requests come back on the error queue.
        sockaddr_storage ss;
        socklen_t len = toSockaddr(IcmpAddress{f, {}}, &ss);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0) {
            if (err) *err = errno;
            return nullptr;
        }
        len = sizeof ss;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len);
        ch->id_ = ntohs(f == Family::V4 ? reinterpret_cast<sockaddr_in*>(&ss)->sin_port
                                        : reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
        if (f == Family::V4)
            ::setsockopt(fd, SOL_IP, IP_RECVERR, &one, sizeof one);
        else
            ::setsockopt(fd, SOL_IPV6, IPV6_RECVERR, &one, sizeof one);
    } else {
        // A raw socket sees every ICMP packet of the host: let only the kinds that
        // can answer an echo through, and pick an identifier of our own.
        std::random_device rd;
        ch->id_ = std::uint16_t(rd());
        if (f == Family::V4) {
            icmp_filter filter{};
            filter.data = ~((1u << ICMP_ECHOREPLY) | (1u << ICMP_DEST_UNREACH) | (1u << ICMP_SOURCE_QUENCH)
                            | (1u << ICMP_TIME_EXCEEDED) | (1u << ICMP_PARAMETERPROB));
            ::setsockopt(fd, SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
        } else {
            icmp6_filter filter;
            ICMP6_FILTER_SETBLOCKALL(&filter);
            ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
            ICMP6_FILTER_SETPASS(ICMP6_DST_UNREACH, &filter);
            ICMP6_FILTER_SETPASS(ICMP6_PACKET_TOO_BIG, &filter);
            ICMP6_FILTER_SETPASS(ICMP6_TIME_EXCEEDED, &filter);
            ICMP6_FILTER_SETPASS(ICMP6_PARAM_PROB, &filter);
            ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
        }
    }
    return ch;
}

IcmpChannel::~IcmpChannel()
{
    if (fd_ >= 0) ::close(fd_);
}

namespace {

// errno values an ICMP error received on the socket is turned into.
bool mayBePendingIcmpError(int error)
{
    switch (error) {
    case EHOSTUNREACH: case ENETUNREACH: case EHOSTDOWN: case ENONET: case ECONNREFUSED:
    case ENOPROTOOPT: case EPROTO: case EMSGSIZE: case EOPNOTSUPP: case EACCES:
        return true;
    default:
        return false;
    }
}

} // namespace

int IcmpChannel::send(const IcmpAddress& target, int ttl, std::uint16_t seq, std::span<const std::uint8_t> data)
{
    if (target.family != family_) return EAFNOSUPPORT;
    if (ttl != lastTtl_) {
        const int v = ttl;
        const int rc = family_ == Family::V4 ? ::setsockopt(fd_, SOL_IP, IP_TTL, &v, sizeof v)
                                             : ::setsockopt(fd_, SOL_IPV6, IPV6_UNICAST_HOPS, &v, sizeof v);
        if (rc != 0) return errno;
        lastTtl_ = ttl;
    }
    const codec::Bytes packet = codec::icmp::buildEchoRequest(family_, id_, seq, data);
    sockaddr_storage ss;
    const socklen_t len = toSockaddr(target, &ss);
    // An ICMP error that answered an earlier request of a datagram socket stays
    // pending on the socket, and the next send fails with it (a time exceeded as
    // EHOSTUNREACH) although this request was never sent. The failed call clears
    // it, so such a failure is tried again; an error that comes back every time
    // is this request's own.
    int error = 0;
    for (int attempt = 0; attempt < 4;) {
        const ssize_t n = ::sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&ss), len);
        if (n >= 0) return 0;
        error = errno;
        if (error == EINTR) continue;
        if (!mayBePendingIcmpError(error)) return error;
        ++attempt;
    }
    return error;
}

namespace {

// One non-blocking recvmsg into iov, with the sender's name and the control data.
ssize_t receiveMessage(int fd, int flags, msghdr& msg, iovec& iov, sockaddr_storage& name, void* control,
                       std::size_t controlSize)
{
    msg = msghdr{};
    msg.msg_name = &name;
    msg.msg_namelen = sizeof name;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = controlSize;
    return ::recvmsg(fd, &msg, flags | MSG_DONTWAIT);
}

} // namespace

bool IcmpChannel::readErrorQueue(std::optional<IcmpEvent>* event)
{
    std::uint8_t buf[2048];
    std::uint8_t control[512];
    sockaddr_storage name{};
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    const ssize_t n = receiveMessage(fd_, MSG_ERRQUEUE, msg, iov, name, control, sizeof control);
    if (n < 0) return false;
    QueuedError qe;
    bool found = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        const bool v4 = c->cmsg_level == SOL_IP && c->cmsg_type == IP_RECVERR;
        const bool v6 = c->cmsg_level == SOL_IPV6 && c->cmsg_type == IPV6_RECVERR;
        if (!v4 && !v6) continue;
        const auto ee = codec::ancillary::DecodeExtendedError(ControlPayload(msg, c));
        if (!ee) continue;
        qe.origin = ee->origin;
        qe.type = ee->type;
        qe.code = ee->code;
        qe.errnum = int(ee->errnum);
        if (ee->offender) {
            const Family f = ee->offender->v6 ? Family::V6 : Family::V4;
            qe.offender = IcmpAddress::fromBytes(f, std::span(ee->offender->address).first(f == Family::V6 ? 16 : 4));
        }
        found = true;
    }
    if (!found) {
        *event = std::nullopt;
        return true;
    }
    if (msg.msg_namelen > 0) qe.destination = fromSockaddrPtr(reinterpret_cast<const sockaddr*>(&name));
    qe.payload = std::span<const std::uint8_t>(buf, std::size_t(n));
    *event = classifyQueuedError(family_, qe, id_);
    if (*event) (*event)->at = arrivalTime(msg);
    return true;
}

bool IcmpChannel::readOne(std::optional<IcmpEvent>* event)
{
    *event = std::nullopt;
    if (mode_ == IcmpMode::Datagram && readErrorQueue(event)) return true;
    std::uint8_t buf[4096];
    std::uint8_t control[256];
    sockaddr_storage from{};
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    for (;;) {
        const ssize_t n = receiveMessage(fd_, 0, msg, iov, from, control, sizeof control);
        if (n >= 0) {
            if (msg.msg_namelen == 0 || (from.ss_family != AF_INET && from.ss_family != AF_INET6)) return true;
            if (msg.msg_flags & MSG_TRUNC) return true; // larger than any answer to our requests
            const bool withIp = mode_ == IcmpMode::Raw && family_ == Family::V4;
            *event = classifyPacket(family_, withIp, {buf, std::size_t(n)}, fromSockaddr(from), id_);
            if (*event) (*event)->at = arrivalTime(msg);
            return true;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
        // A pending socket error (the error queue holds the details): read on.
        if (mode_ == IcmpMode::Datagram) return readErrorQueue(event);
        return false;
    }
}

void IcmpChannel::setDontFragment(bool on)
{
    if (family_ == Family::V4) {
        const int v = on ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
        ::setsockopt(fd_, SOL_IP, IP_MTU_DISCOVER, &v, sizeof v);
    } else {
        const int v = on ? IPV6_PMTUDISC_DO : IPV6_PMTUDISC_DONT;
        ::setsockopt(fd_, SOL_IPV6, IPV6_MTU_DISCOVER, &v, sizeof v);
    }
}

bool IcmpChannel::waitReadable(int timeoutMs)
{
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) >= 0 || errno == EINTR;
}

std::optional<std::uint16_t> EchoTable::nextSequence()
{
    if (pending_.size() >= 65536) return std::nullopt;
    while (pending_.count(next_)) ++next_;
    return next_++;
}

bool EchoTable::remove(std::uint64_t ticket)
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->second.ticket == ticket) {
            pending_.erase(it);
            return true;
        }
    return false;
}

std::optional<EchoTable::Match> EchoTable::accept(const IcmpEvent& e)
{
    auto it = pending_.find(e.seq);
    if (it == pending_.end()) return std::nullopt;
    const Pending& p = it->second;
    if (e.kind == IcmpEvent::Kind::Reply) {
        if (!(e.from == p.target)) return std::nullopt;
    } else if (e.destination && !(*e.destination == p.target)) {
        return std::nullopt;
    }
    Match m{p, e};
    pending_.erase(it);
    return m;
}

std::vector<EchoTable::Pending> EchoTable::expire(EchoClock::time_point now)
{
    std::vector<Pending> out;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->second.deadline <= now) {
            out.push_back(it->second);
            it = pending_.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(out.begin(), out.end(), [](const Pending& a, const Pending& b) { return a.deadline < b.deadline; });
    return out;
}

std::optional<EchoClock::time_point> EchoTable::earliestDeadline() const
{
    std::optional<EchoClock::time_point> best;
    for (const auto& [seq, p] : pending_)
        if (!best || p.deadline < *best) best = p.deadline;
    return best;
}

} // namespace platform
