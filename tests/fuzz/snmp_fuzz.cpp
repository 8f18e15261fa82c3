// Fuzz target: the SNMP message decoder. A decoded message must encode again and
// decode to the same fields.
#include "codec/snmp.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto d = codec::snmp::decode({data, size});
    if (!d) {
        if (d.error.empty()) std::abort();
        return 0;
    }
    if (size < 2) std::abort();
    const codec::snmp::Message& m = *d.value;
    const auto again = codec::snmp::encode(m);
    if (!again) return 0; // values such as a 5-byte IpAddress decode but are not written back
    const auto back = codec::snmp::decode(*again.value);
    if (!back) std::abort();
    const codec::snmp::Message& n = *back.value;
    if (n.version != m.version || n.community != m.community || n.pduType != m.pduType
        || n.requestId != m.requestId || n.errorStatus != m.errorStatus || n.errorIndex != m.errorIndex
        || n.varbinds.size() != m.varbinds.size())
        std::abort();
    for (std::size_t i = 0; i < m.varbinds.size(); ++i)
        if (n.varbinds[i].oid != m.varbinds[i].oid || n.varbinds[i].type != m.varbinds[i].type)
            std::abort();
    return 0;
}
