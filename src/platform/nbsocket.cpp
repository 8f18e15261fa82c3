#include "platform/nbsocket.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

int OpenSocket(int family, int type)
{
    const int fd = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return fd < 0 ? -errno : fd;
}

int StartConnect(int fd, const sockaddr* addr, socklen_t len)
{
    int r;
    do r = ::connect(fd, addr, len);
    while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : 0;
}

int TakeSocketError(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0) return -errno;
    return err;
}

int SetOobInline(int fd)
{
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on) < 0 ? -errno : 0;
}

ssize_t SendSome(int fd, const void* data, size_t len)
{
    ssize_t r;
    do r = ::send(fd, data, len, MSG_NOSIGNAL);
    while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : r;
}

ssize_t ReceiveSome(int fd, void* data, size_t len, bool peek)
{
    ssize_t r;
    do r = ::recv(fd, data, len, peek ? MSG_PEEK : 0);
    while (r < 0 && errno == EINTR);
    return r < 0 ? -errno : r;
}

int ShutdownSend(int fd)
{
    if (::shutdown(fd, SHUT_WR) < 0) return errno == ENOTCONN ? 0 : -errno;
    return 0;
}

int CloseSocket(int fd)
{
    // Linux releases the descriptor even when close reports EINTR: never retry.
    const int r = ::close(fd);
    return r < 0 && errno != EINTR ? -errno : 0;
}

} // namespace platform
