#pragma once
// Ancillary data of received datagrams: the payload of one control message
// (after its cmsghdr) decoded into what it carries. A payload too short for its
// structure gives nothing. Host byte order, Linux layouts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace codec::ancillary {

// SCM_TIMESTAMPNS: struct timespec, seconds and nanoseconds in words of
// wordSize bytes (4 or 8: the size of the platform's tv_sec).
struct Timestamp {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};
std::optional<Timestamp> DecodeTimestamp(std::span<const std::uint8_t> payload, std::size_t wordSize);

// The address of the node that reported an error (SO_EE_OFFENDER).
struct Offender {
    bool v6 = false;
    std::array<std::uint8_t, 16> address{}; // network order; IPv4 uses the first 4 bytes
};

// IP_RECVERR / IPV6_RECVERR: struct sock_extended_err, then the offender as a
// sockaddr_in or sockaddr_in6 when the kernel names one (AF_UNSPEC otherwise).
struct ExtendedError {
    std::uint32_t errnum = 0; // ee_errno
    std::uint8_t origin = 0;  // SO_EE_ORIGIN_*
    std::uint8_t type = 0, code = 0;
    std::uint32_t info = 0, data = 0;
    std::optional<Offender> offender; // left out unless its whole sockaddr is there
};
std::optional<ExtendedError> DecodeExtendedError(std::span<const std::uint8_t> payload);

// SO_RXQ_OVFL: the socket's count of datagrams dropped for a full receive buffer.
std::optional<std::uint32_t> DecodeDropCount(std::span<const std::uint8_t> payload);

} // namespace codec::ancillary
