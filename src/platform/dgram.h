#pragma once
// Datagram socket calls beyond nbsocket.h, for a client that must see who sent
// each datagram: the socket is left unconnected after its first exchange setup,
// and ICMP errors still reach it through the error queue (IP_RECVERR).

#include "platform/resolver.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// The peer a connected socket talks to.
std::optional<SocketAddress> PeerAddress(int fd);
// Dissolves the association of a connected datagram socket and asks for ICMP
// errors from any peer (IP_RECVERR / IPV6_RECVERR). 0 or -errno.
int UnconnectDatagram(int fd);
// One sendto; the bytes taken, or -errno (-EAGAIN when the system takes nothing now).
ssize_t SendDatagramTo(int fd, const void* data, size_t len, const SocketAddress& to);
// The sender of the next waiting datagram, without taking it.
std::optional<SocketAddress> PeekSender(int fd);
// Takes the oldest ICMP error of the error queue: its errno, or 0 when none waits.
int TakeQueuedError(int fd);

// The payload of one control message of a received message, cut to the control
// buffer the kernel filled.
std::span<const std::uint8_t> ControlPayload(const msghdr& msg, const cmsghdr* c);

} // namespace platform
