// Fuzz target: the socket table decoders (sock_diag dump buffers, netlink acks and
// /proc/net lines). The first byte chooses the decoder and the family.
#include "codec/socktable.h"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::uint8_t how = data[0];
    const std::span<const std::uint8_t> in(data + 1, size - 1);
    std::vector<codec::SockRow> rows;
    if (how & 1) {
        bool done = false;
        std::string error;
        int code = 0;
        const bool ok = codec::ParseInetDiagBuffer(in, (how & 2) ? 17 : 6, rows, &done, &error, &code);
        if (!ok && error.empty()) std::abort();
        // A row comes from a message header and an inet_diag_msg, 16 + 72 bytes at least.
        if (rows.size() * 88 > in.size()) std::abort();
        (void)codec::ParseNetlinkAck(in);
    } else {
        const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
        codec::ParseProcNetTable(text, (how & 2) ? 17 : 6, (how & 4) ? 10 : 2, rows);
        // One row a line, the header line excluded.
        if (rows.size() > std::size_t(std::count(text.begin(), text.end(), '\n')) + 1) std::abort();
    }
    for (const codec::SockRow& r : rows)
        if (r.family != 2 && r.family != 10) std::abort();
    return 0;
}
