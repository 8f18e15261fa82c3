#pragma once
// Builders of ICMP test packets: a valid IPv4/IPv6 datagram around a message, and
// error messages quoting an echo request, so tables can mutate them.

#include "codec/icmp.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace icmptest {

using Bytes = std::vector<std::uint8_t>;

inline Bytes v4(std::initializer_list<std::uint8_t> a)
{
    return Bytes(a);
}

// A 20-byte IPv4 header (no options) in front of the payload.
inline Bytes ipv4(const Bytes& src, const Bytes& dst, std::uint8_t proto, const Bytes& payload,
                  std::uint8_t ttl = 64)
{
    const std::size_t total = 20 + payload.size();
    Bytes b = {0x45, 0x00, std::uint8_t(total >> 8), std::uint8_t(total), // version/IHL, TOS, total length
               0x12, 0x34, 0x00, 0x00,                                     // identification, flags/offset
               ttl, proto, 0x00, 0x00};                                    // TTL, protocol, checksum (unchecked)
    b.insert(b.end(), src.begin(), src.end());
    b.insert(b.end(), dst.begin(), dst.end());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// A 40-byte IPv6 header in front of the payload.
inline Bytes ipv6(const Bytes& src, const Bytes& dst, std::uint8_t next, const Bytes& payload)
{
    Bytes b = {0x60, 0, 0, 0, std::uint8_t(payload.size() >> 8), std::uint8_t(payload.size()), next, 64};
    b.insert(b.end(), src.begin(), src.end());
    b.insert(b.end(), dst.begin(), dst.end());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

inline Bytes addr6(std::uint8_t last)
{
    // fdfa:7e57:1ab:3::last
    return {0xfd, 0xfa, 0x7e, 0x57, 0x01, 0xab, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, last};
}

// An ICMP message with a correct IPv4 checksum (ICMPv6 leaves it 0).
inline Bytes icmp(codec::icmp::Family f, std::uint8_t type, std::uint8_t code, std::uint32_t rest, const Bytes& body)
{
    Bytes b = {type, code, 0, 0, std::uint8_t(rest >> 24), std::uint8_t(rest >> 16), std::uint8_t(rest >> 8),
               std::uint8_t(rest)};
    b.insert(b.end(), body.begin(), body.end());
    if (f == codec::icmp::Family::V4) {
        const std::uint16_t c = codec::icmp::internetChecksum(b);
        b[2] = std::uint8_t(c >> 8);
        b[3] = std::uint8_t(c);
    }
    return b;
}

inline std::uint32_t idSeq(std::uint16_t id, std::uint16_t seq)
{
    return std::uint32_t(id) << 16 | seq;
}

} // namespace icmptest
