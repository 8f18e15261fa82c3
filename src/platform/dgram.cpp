#include "platform/dgram.h"

#include "codec/ancillary.h"

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>

namespace platform {

namespace {

std::optional<SocketAddress> inetAddress(const sockaddr_storage& s)
{
    SocketAddress a;
    a.storage = s;
    if (s.ss_family == AF_INET) a.length = sizeof(sockaddr_in);
    else if (s.ss_family == AF_INET6) a.length = sizeof(sockaddr_in6);
    else return std::nullopt;
    return a;
}

} // namespace

std::optional<SocketAddress> PeerAddress(int fd)
{
    sockaddr_storage s{};
    socklen_t len = sizeof s;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&s), &len) != 0) return std::nullopt;
    return inetAddress(s);
}

int UnconnectDatagram(int fd)
{
    const int on = 1;
    sockaddr_storage own{};
    socklen_t len = sizeof own;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &len) != 0) return -errno;
    const bool v6 = own.ss_family == AF_INET6;
    if (::setsockopt(fd, v6 ? IPPROTO_IPV6 : IPPROTO_IP, v6 ? IPV6_RECVERR : IP_RECVERR, &on, sizeof on) != 0)
        return -errno;
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    if (::connect(fd, &unspec, sizeof unspec) != 0) return -errno;
    return 0;
}

ssize_t SendDatagramTo(int fd, const void* data, size_t len, const SocketAddress& to)
{
    for (;;) {
        const ssize_t r = ::sendto(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT, to.get(), to.length);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    }
}

std::optional<SocketAddress> PeekSender(int fd)
{
    sockaddr_storage from{};
    socklen_t len = sizeof from;
    char c;
    const ssize_t r =
        ::recvfrom(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (r < 0) return std::nullopt;
    return inetAddress(from);
}

int TakeQueuedError(int fd)
{
    char control[512];
    char data[64];
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT) < 0) return 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if ((c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR)
            || (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_RECVERR)) {
            if (const auto e = codec::ancillary::DecodeExtendedError(ControlPayload(msg, c))) return int(e->errnum);
        }
    }
    return EIO;
}

std::span<const std::uint8_t> ControlPayload(const msghdr& msg, const cmsghdr* c)
{
    const auto* control = static_cast<const std::uint8_t*>(msg.msg_control);
    const auto* data = CMSG_DATA(const_cast<cmsghdr*>(c));
    const std::size_t at = std::size_t(data - control);
    if (c->cmsg_len < CMSG_LEN(0) || at > msg.msg_controllen) return {};
    return {data, std::min<std::size_t>(c->cmsg_len - CMSG_LEN(0), msg.msg_controllen - at)};
}

} // namespace platform
