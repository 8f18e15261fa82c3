// Fuzz target: every ICMP decoder over arbitrary bytes. The first byte picks the
// family, whether an IPv4 header is expected and whether the ICMPv4 checksum is
// set right before decoding (else almost every mutation of an IPv4 message stops
// at the checksum); the rest is the packet.
#include "codec/icmp.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    const auto family = (mode & 1) ? codec::icmp::Family::V6 : codec::icmp::Family::V4;
    const bool withIp = (mode & 2) != 0;
    if ((mode & 4) && family == codec::icmp::Family::V4) {
        const std::size_t at = withIp && !bytes.empty() ? std::size_t(bytes[0] & 0x0f) * 4 : 0;
        if (at + 4 <= bytes.size()) {
            bytes[at + 2] = bytes[at + 3] = 0;
            const std::uint16_t sum = codec::icmp::internetChecksum(std::span(bytes).subspan(at));
            bytes[at + 2] = std::uint8_t(sum >> 8);
            bytes[at + 3] = std::uint8_t(sum);
        }
    }
    const std::span<const std::uint8_t> packet(bytes);
    auto m = codec::icmp::decode(family, packet, withIp);
    if (m && m.value->quoted) {
        // Everything a caller reads from a decoded message must be usable.
        (void)m.value->quoted->destination.text();
        (void)codec::icmp::statusOf(family, m.value->type, m.value->code);
    }
    (void)codec::icmp::decodeQuoted(family, packet);
    (void)codec::icmp::decodeEchoHeader(family, packet);
    return 0;
}
