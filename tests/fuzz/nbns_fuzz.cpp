// Fuzz target: the NetBIOS node status and name query decoders and the adapter status block.
#include "codec/nbns.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace codec::nbns;
    const auto r = DecodeNodeStatus({data, size});
    if (r) {
        // Every decoded entry lies inside the input.
        if (r.value->names.size() > r.value->declaredCount || r.value->names.size() * 18 > size) std::abort();
        const AdapterStatus a = AdapterStatus::fromNodeStatus(*r.value);
        if (a.names.size() > kMaxNames) std::abort();
        const auto buf = a.toBuffer();
        const auto back = AdapterStatus::fromBuffer(buf);
        if (!back || back.value->toBuffer() != buf) std::abort();
        for (const auto& n : r.value->names)
            for (char c : DisplayName(n.raw))
                if (static_cast<unsigned char>(c) < 0x20) std::abort();
    } else if (r.error.empty()) {
        std::abort();
    }
    const auto q = DecodeNameQueryAnswer({data, size});
    if (!q && q.error.empty()) std::abort();
    if (q && q.value->addresses.size() * 6 > size) std::abort();
    if (PeekResponse({data, size}) && size < 3) std::abort();
    const auto b = AdapterStatus::fromBuffer({data, size});
    if (b && b.value->names.size() > kMaxNames) std::abort();
    return 0;
}
