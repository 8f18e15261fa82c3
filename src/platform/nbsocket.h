#pragma once
// Thin POSIX calls for non-blocking IPv4/IPv6 sockets. Every function returns
// 0 or a count on success and -errno on failure, so callers never read errno.

#include <sys/socket.h>
#include <sys/types.h>

namespace platform {

// A close-on-exec, non-blocking socket (SOCK_STREAM or SOCK_DGRAM) of the family.
int OpenSocket(int family, int type);
// Starts a connect; 0 when it completed at once, -EINPROGRESS while under way.
int StartConnect(int fd, const sockaddr* addr, socklen_t len);
// The pending error of the socket (SO_ERROR, clears it); a negative value when
// the option itself cannot be read.
int TakeSocketError(int fd);
// Out-of-band data in line with the normal data.
int SetOobInline(int fd);
// One send without SIGPIPE; the number of bytes taken or -errno.
ssize_t SendSome(int fd, const void* data, size_t len);
// One receive; 0 at end of stream, -EAGAIN when nothing waits.
ssize_t ReceiveSome(int fd, void* data, size_t len, bool peek = false);
// shutdown(SHUT_WR); a socket that is not connected counts as done.
int ShutdownSend(int fd);
int CloseSocket(int fd);

} // namespace platform
