#include "platform/dgram.h"

#include <cerrno>
#include <cstring>

#include <linux/errqueue.h>
#include <sys/socket.h>

namespace platform {

std::optional<sockaddr_in> PeerAddress(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.sin_family != AF_INET) return std::nullopt;
    return a;
}

int UnconnectDatagram(int fd)
{
    const int on = 1;
    if (::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) return -errno;
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    if (::connect(fd, &unspec, sizeof unspec) != 0) return -errno;
    return 0;
}

ssize_t SendDatagramTo(int fd, const void* data, size_t len, const sockaddr_in& to)
{
    for (;;) {
        const ssize_t r = ::sendto(fd, data, len, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                                   sizeof to);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? -EAGAIN : -errno;
    }
}

std::optional<sockaddr_in> PeekSender(int fd)
{
    sockaddr_in from{};
    socklen_t len = sizeof from;
    char c;
    const ssize_t r =
        ::recvfrom(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
    if (r < 0 || from.sin_family != AF_INET) return std::nullopt;
    return from;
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
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_RECVERR) {
            sock_extended_err e;
            std::memcpy(&e, CMSG_DATA(c), sizeof e);
            return int(e.ee_errno);
        }
    }
    return EIO;
}

} // namespace platform
