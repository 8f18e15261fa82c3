#pragma once
// ICMP (RFC 792) and ICMPv6 (RFC 4443) echo messages: building echo requests and
// decoding whatever comes back on an ICMP socket, including the original datagram
// quoted inside error messages, which tells which request an error belongs to.

#include "codec/bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace codec::icmp {

enum class Family : std::uint8_t { V4, V6 };

// An IPv4 (first 4 bytes used) or IPv6 address in network order.
struct Address {
    Family family = Family::V4;
    std::array<std::uint8_t, 16> bytes{};
    std::uint32_t scope = 0; // IPv6 zone (interface index) of link-local addresses; not compared

    static Address v4(std::uint32_t hostOrder);
    static Address fromBytes(Family f, std::span<const std::uint8_t> raw);
    std::size_t length() const { return family == Family::V4 ? 4 : 16; }
    std::string text() const;
    bool operator==(const Address& o) const;
};

// Echo status codes (the program's numbering; 0 = success).
namespace status {
constexpr std::uint32_t Success = 0;
constexpr std::uint32_t BufferTooSmall = 11001;
constexpr std::uint32_t DestNetUnreachable = 11002;
constexpr std::uint32_t DestHostUnreachable = 11003;
constexpr std::uint32_t DestProtocolUnreachable = 11004;
constexpr std::uint32_t DestPortUnreachable = 11005;
constexpr std::uint32_t NoResources = 11006;
constexpr std::uint32_t BadOptions = 11007;
constexpr std::uint32_t HwError = 11008;
constexpr std::uint32_t PacketTooBig = 11009;
constexpr std::uint32_t RequestTimedOut = 11010;
constexpr std::uint32_t BadRequest = 11011;
constexpr std::uint32_t BadRoute = 11012;
constexpr std::uint32_t TtlExpiredTransit = 11013;
constexpr std::uint32_t TtlExpiredReassembly = 11014;
constexpr std::uint32_t ParamProblem = 11015;
constexpr std::uint32_t SourceQuench = 11016;
constexpr std::uint32_t OptionTooBig = 11017;
constexpr std::uint32_t BadDestination = 11018;
constexpr std::uint32_t GeneralFailure = 11050;
} // namespace status

// ICMP message types used here.
namespace type4 {
constexpr std::uint8_t EchoReply = 0, DestUnreachable = 3, SourceQuench = 4, Redirect = 5, EchoRequest = 8,
                       TimeExceeded = 11, ParamProblem = 12;
}
namespace type6 {
constexpr std::uint8_t DestUnreachable = 1, PacketTooBig = 2, TimeExceeded = 3, ParamProblem = 4,
                       EchoRequest = 128, EchoReply = 129;
}

constexpr std::uint8_t kProtoIcmp = 1;    // IPv4 protocol number of ICMP
constexpr std::uint8_t kProtoIcmpV6 = 58; // IPv6 next-header number of ICMPv6

// The request data: IPv4 blocksize bytes of 0xA7, IPv6 blocksize + 12 bytes of '7'.
Bytes echoData(Family f, std::uint8_t blocksize);

// RFC 1071 one's-complement sum over data, folded and complemented.
std::uint16_t internetChecksum(std::span<const std::uint8_t> data);

// Echo request: type, code 0, checksum, identifier, sequence, data. The IPv4
// checksum is filled in; the ICMPv6 one needs the IPv6 pseudo header and is left
// 0 for the kernel, which always computes it for ICMPv6 sockets.
Bytes buildEchoRequest(Family f, std::uint16_t id, std::uint16_t seq, std::span<const std::uint8_t> data);

// The start of the datagram that an error message quotes: its IP header and the
// first 8 bytes after it (for our requests: the echo header).
struct Quoted {
    Address source;
    Address destination;
    std::uint8_t protocol = 0;   // 1 ICMP, 58 ICMPv6, anything else: not ours
    bool isEchoRequest = false;  // the quoted transport header is an echo request
    std::uint16_t id = 0;        // its identifier and sequence (when isEchoRequest)
    std::uint16_t seq = 0;
};

// The outer IPv4 header when the socket delivers it (raw IPv4 sockets).
struct IpHeader {
    Address source;
    Address destination;
    std::uint8_t ttl = 0;
    std::uint8_t protocol = 0;
};

struct Message {
    Family family = Family::V4;
    std::uint8_t type = 0;
    std::uint8_t code = 0;
    std::uint16_t id = 0;            // echo request/reply only
    std::uint16_t seq = 0;           // echo request/reply only
    std::size_t dataLength = 0;      // echo payload bytes
    std::uint32_t mtu = 0;           // ICMPv6 packet too big / IPv4 fragmentation needed
    std::optional<Quoted> quoted;    // error messages
    std::optional<IpHeader> ip;      // when decoded with the IPv4 header in front

    bool isEchoReply() const;
    bool isEchoRequest() const;
    // Error messages whose quote decides which request they belong to.
    bool isError() const;
};

// Decodes one message as read from an ICMP socket: IPv4 with or without its IP
// header in front, ICMPv6 without one (ICMPv6 sockets never deliver it). The IPv4
// checksum is verified (raw sockets see packets before the kernel checks them).
Decoded<Message> decode(Family f, std::span<const std::uint8_t> data, bool withIpHeader);

// Decodes a quoted datagram: IP header (IPv6 extension headers are skipped) and
// the echo header after it. Fewer than 8 quoted transport bytes leave the echo
// fields unset; a broken IP header is an error.
Decoded<Quoted> decodeQuoted(Family f, std::span<const std::uint8_t> data);

// The echo header alone, as the kernel hands back our own request on the error
// queue of a datagram ICMP socket.
struct EchoHeader {
    std::uint8_t type = 0;
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
};
Decoded<EchoHeader> decodeEchoHeader(Family f, std::span<const std::uint8_t> data);

// Echo status of an ICMP type and code: 0 for an echo reply, an error status for
// error messages, nothing for messages that say nothing about an echo (redirects,
// requests, unknown types).
std::optional<std::uint32_t> statusOf(Family f, std::uint8_t type, std::uint8_t code);

} // namespace codec::icmp
