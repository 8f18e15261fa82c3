// Fuzz target: the SNMP target history file.
#include "codec/snmptargets.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto f = codec::snmptargets::Parse({data, size});
    // Every target takes at least 19 bytes (numbers and two empty strings).
    if (f.targets.size() * 19 > size) std::abort();
    if (!f.headerRead && (!f.targets.empty() || f.error.empty())) std::abort();
    return 0;
}
