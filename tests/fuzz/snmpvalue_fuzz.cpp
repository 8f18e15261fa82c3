// Fuzz target: the SNMP values read beyond their BER type. The whole input is
// tried as an Opaque float, as an escaped DateAndTime text and as DateAndTime octets.
#include "codec/snmpvalue.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace sv = codec::snmpvalue;
    const std::span<const std::uint8_t> in(data, size);
    if (sv::OpaqueFloat(in) && size != 7 && size != 11) std::abort();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const codec::Bytes bytes = sv::UnescapePercentHex(text);
    if (bytes.size() > size) std::abort();
    for (const auto octets : {std::span<const std::uint8_t>(bytes), in})
        if (const auto t = sv::DecodeDateAndTime(octets)) {
            if (t->year <= 1 || t->hasZone != (octets.size() == 11)) std::abort();
        }
    return 0;
}
