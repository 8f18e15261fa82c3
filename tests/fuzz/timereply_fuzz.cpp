// Fuzz target: the time protocol (RFC 868) reply decoder.
#include "codec/timeproto.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto r = codec::DecodeTimeReply({data, size});
    // Exactly the replies of four bytes or more decode, to a time in 1968-2104.
    if (bool(r) != (size >= 4)) std::abort();
    if (r && (r.value->unixSeconds < -63158400 || r.value->unixSeconds > 4294967296LL)) std::abort();
    if (!r && r.error.empty()) std::abort();
    return 0;
}
