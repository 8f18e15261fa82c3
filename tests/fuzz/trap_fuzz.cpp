// Fuzz target: the trap decoder. A refused trap says why; a decoded v1 trap
// written again by the message encoder decodes to the same trap.
#include "codec/snmp.h"
#include "codec/trap.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace codec;
    const trap::Result r = trap::decode({data, size});
    if (r.verdict == trap::Verdict::Malformed && r.error.empty()) std::abort();
    if (r.verdict != trap::Verdict::Trap) return 0;
    const trap::TrapPdu& t = r.pdu;
    if (trap::trapTypeText(t.generic, t.specific).empty()) std::abort();
    if (t.pduType != ber::tag::TrapV1) return 0;
    snmp::Message m;
    m.version = t.version;
    m.community = t.community;
    m.pduType = ber::tag::TrapV1;
    m.enterprise = t.enterprise;
    m.agentAddress = t.agentAddress;
    m.genericTrap = t.generic;
    m.specificTrap = t.specific;
    m.timeStamp = t.timeStamp;
    for (const trap::MibRec& b : t.bindings) m.varbinds.push_back({b.oid, b.type, b.value});
    const auto again = snmp::encode(m);
    if (!again) return 0; // an agent address that is not four bytes, a value that is not written back
    const trap::Result back = trap::decode(*again.value);
    if (back.verdict != trap::Verdict::Trap) std::abort();
    const trap::TrapPdu& u = back.pdu;
    if (u.enterprise != t.enterprise || u.agentAddress != t.agentAddress || u.generic != t.generic
        || u.specific != t.specific || u.timeStamp != t.timeStamp || u.community != t.community
        || u.bindings.size() != t.bindings.size())
        std::abort();
    for (std::size_t i = 0; i < t.bindings.size(); ++i)
        if (u.bindings[i].oid != t.bindings[i].oid || u.bindings[i].type != t.bindings[i].type) std::abort();
    return 0;
}
