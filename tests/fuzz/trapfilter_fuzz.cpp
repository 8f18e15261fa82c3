// Fuzz target: the trap filter file. What parses must write back to bytes that
// parse to the same fields.
#include "codec/trapfilter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace tf = codec::trapfilter;
    const auto f = tf::Parse({data, size});
    if (!f) {
        if (f.error.empty()) std::abort();
        return 0;
    }
    const auto again = tf::Parse(tf::Serialize(*f.value));
    if (!again || !(*again.value == *f.value)) std::abort();
    return 0;
}
