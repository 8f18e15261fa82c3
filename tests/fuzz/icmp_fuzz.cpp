// Fuzz target: every ICMP decoder over arbitrary bytes. The first byte picks the
// family and whether an IPv4 header is expected; the rest is the packet.
#include "codec/icmp.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> packet(data + 1, size - 1);
    const auto family = (mode & 1) ? codec::icmp::Family::V6 : codec::icmp::Family::V4;
    const bool withIp = (mode & 2) != 0;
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
