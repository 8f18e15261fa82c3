// Fuzz target: the udpcheck.lst reader, and the reply rules on the same bytes.
#include "codec/udpcheck.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace codec::udpcheck;
    const std::span<const std::uint8_t> in(data, size);
    const ParsedFile f = Parse(in);
    if (!f.headerOk && !f.records.empty()) std::abort();
    if (f.error.empty() != f.headerOk && f.error.empty()) std::abort();
    // Every record took at least its fixed 59 bytes of the input.
    if (f.records.size() * 59 > size) std::abort();
    // What was read writes back to bytes that read the same.
    if (f.headerOk) {
        const ParsedFile back = Parse(Serialize(f.records));
        if (!back.error.empty() || back.records != f.records) std::abort();
    }
    for (const Record& r : f.records) {
        const codec::Bytes filter = DecodePercent(r.filterText);
        if (filter.size() > r.filterText.size()) std::abort();
        for (std::uint8_t mode = 0; mode <= 4; ++mode) {
            const bool pass = Passes(mode, in, filter);
            if (mode == NotContains && pass == Passes(Contains, in, filter)) std::abort();
            if (mode == NotEqualTo && pass == Passes(EqualTo, in, filter)) std::abort();
        }
        const std::string shown = ShownBytes(r.displayMode, in, r.from, r.till);
        const std::size_t per = r.displayMode == ReplyHex ? 3 : 1;
        if (shown.size() > size * per) std::abort();
    }
    return 0;
}
