// Fuzz target: the SNTP reply decoder and the originate check before it.
#include "codec/timeproto.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto r = codec::DecodeSntpReply({data, size});
    if (size < codec::kSntpPacketSize && r) std::abort();
    const auto originate = codec::PeekSntpOriginate({data, size});
    if (originate.has_value() != (size >= codec::kSntpPacketSize)) std::abort();
    if (r && *originate != r.value->originate) std::abort();
    if (r) {
        const std::uint8_t mode = data[0] & 7;
        if ((mode != 4 && mode != 5) || data[1] == 0 || (data[0] >> 6) == 3) std::abort();
        if (r.value->transmitSeconds != (std::uint32_t(data[40]) << 24 | data[41] << 16 | data[42] << 8 | data[43]))
            std::abort();
    } else if (r.error.empty()) {
        std::abort();
    }
    return 0;
}
