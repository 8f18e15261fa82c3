// Fuzz target: a DNS reply read from a TCP stream. Byte 0 sets the size of the
// pieces the rest arrives in; after each piece the framing is asked for the
// message, which is then checked for its ID and TC bit and decoded.
#include "codec/dns.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace dns = codec::dns;
    if (size == 0) return 0;
    const std::size_t piece = std::size_t(data[0] % 64) + 1;
    const std::span<const std::uint8_t> in(data + 1, size - 1);
    std::vector<std::uint8_t> stream;
    std::size_t want = 0;
    for (std::size_t at = 0; at < in.size();) {
        const std::size_t n = std::min(piece, in.size() - at);
        stream.insert(stream.end(), in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + n));
        at += n;
        const auto msg = dns::tcpMessage(stream, &want);
        if (want < 2) std::abort();
        if (!msg) {
            if (stream.size() >= want) std::abort();
            continue;
        }
        if (msg->size() + 2 != want || stream.size() < want) std::abort();
        if (dns::peekId(*msg).has_value() != (msg->size() >= 2)) std::abort();
        (void)dns::truncated(*msg);
        (void)dns::decode(*msg);
        break;
    }
    return 0;
}
