#include "codec/rtnetlink.h"

#include "codec/netlink.h"

#include <algorithm>

namespace codec::rtnl {

namespace {

// Fixed headers before the attributes (all a multiple of 4 bytes long).
constexpr std::size_t IfInfoSize = 16;  // struct ifinfomsg
constexpr std::size_t IfAddrSize = 8;   // struct ifaddrmsg
constexpr std::size_t RtMsgSize = 12;   // struct rtmsg
constexpr std::size_t StatsCounters = 9; // rx/tx packets, bytes, errors, dropped, then multicast

const char* const ShortHeader = "netlink message shorter than its header";
const char* const BadAttribute = "netlink attribute cut short or running past its message";
const char* const ShortValue = "netlink attribute too short for its value";

// Walks the attributes; f returns false for an attribute too short for its value.
template <class F>
bool eachAttribute(ByteReader area, std::string* error, F f)
{
    netlink::Attribute a;
    for (;;) {
        switch (netlink::NextAttribute(area, &a)) {
        case netlink::Next::End: return true;
        case netlink::Next::Malformed: *error = BadAttribute; return false;
        case netlink::Next::Item: break;
        }
        if (!f(a)) {
            *error = ShortValue;
            return false;
        }
    }
}

template <class Read>
bool readStats(ByteReader p, std::size_t width, Read read, LinkStats* s)
{
    if (p.remaining() < StatsCounters * width) return false;
    for (std::uint64_t* field : {&s->rxPackets, &s->txPackets, &s->rxBytes, &s->txBytes, &s->rxErrors,
                                 &s->txErrors, &s->rxDropped, &s->txDropped, &s->multicast})
        *field = read(p);
    return true;
}

bool decodeLink(ByteReader m, Dump& out, std::string* error)
{
    auto header = m.sub(IfInfoSize);
    if (!header) {
        *error = ShortHeader;
        return false;
    }
    Link link;
    header->skip(2); // family, pad
    link.arpType = *header->u16host();
    link.index = std::int32_t(*header->u32host());
    link.flags = *header->u32host();
    bool haveStats64 = false;
    const bool ok = eachAttribute(m, error, [&](netlink::Attribute& a) {
        ByteReader& p = a.payload;
        switch (a.type) {
        case IflaIfname: {
            const auto bytes = p.rest();
            const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
            link.name.assign(bytes.begin(), end);
            return true;
        }
        case IflaMtu:
            if (const auto v = p.u32host()) link.mtu = *v;
            return !p.failed();
        case IflaAddress: link.address.assign(p.rest().begin(), p.rest().end()); return true;
        case IflaStats64:
            haveStats64 = readStats(p, 8, [](ByteReader& r) { return *r.u64host(); }, &link.stats);
            return haveStats64;
        case IflaStats:
            if (haveStats64) return true;
            return readStats(p, 4, [](ByteReader& r) { return std::uint64_t(*r.u32host()); }, &link.stats);
        default: return true;
        }
    });
    if (!ok) return false;
    out.links.push_back(std::move(link));
    return true;
}

bool decodeAddress(ByteReader m, Dump& out, std::string* error)
{
    auto header = m.sub(IfAddrSize);
    if (!header) {
        *error = ShortHeader;
        return false;
    }
    const std::uint8_t family = *header->u8();
    if (family != FamilyInet) return true;
    Address a;
    a.prefixLength = *header->u8();
    header->skip(2); // flags, scope
    a.ifIndex = std::int32_t(*header->u32host());
    std::optional<std::uint32_t> local, address;
    const bool ok = eachAttribute(m, error, [&](netlink::Attribute& r) {
        switch (r.type) {
        case IfaLocal: local = r.payload.u32be(); return local.has_value();
        case IfaAddress: address = r.payload.u32be(); return address.has_value();
        case IfaBroadcast: a.broadcast = true; return true;
        default: return true;
        }
    });
    if (!ok) return false;
    if (!local && !address) return true;
    a.addr = local ? *local : *address;
    out.addresses.push_back(a);
    return true;
}

bool decodeRoute(ByteReader m, Dump& out, std::string* error)
{
    auto header = m.sub(RtMsgSize);
    if (!header) {
        *error = ShortHeader;
        return false;
    }
    Route r;
    const std::uint8_t family = *header->u8();
    r.prefixLength = *header->u8();
    header->skip(2); // source length, tos
    std::uint32_t table = *header->u8();
    r.protocol = *header->u8();
    header->skip(1); // scope
    r.type = *header->u8();
    const std::uint32_t flags = *header->u32host();
    if (family != FamilyInet || (flags & RouteCloned)) return true;
    const bool ok = eachAttribute(m, error, [&](netlink::Attribute& a) {
        ByteReader& p = a.payload;
        switch (a.type) {
        case RtaTable: table = p.u32host().value_or(table); break;
        case RtaDst: r.dest = p.u32be().value_or(0); break;
        case RtaGateway: r.gateway = p.u32be().value_or(0); break;
        case RtaOif: r.ifIndex = std::int32_t(p.u32host().value_or(0)); break;
        case RtaPriority: r.metric = std::int32_t(p.u32host().value_or(0)); break;
        default: break;
        }
        return !p.failed();
    });
    if (!ok) return false;
    if (table == TableMain) out.routes.push_back(r);
    return true;
}

} // namespace

bool ParseDumpBuffer(std::span<const std::uint8_t> buffer, std::uint32_t seq, Dump& out, bool* done,
                     std::string* error, int* errnoValue)
{
    *done = false;
    if (errnoValue) *errnoValue = 0;
    ByteReader in(buffer);
    netlink::Message m;
    for (;;) {
        switch (netlink::NextMessage(in, &m)) {
        case netlink::Next::End: return true;
        case netlink::Next::Malformed: *error = "truncated netlink message"; return false;
        case netlink::Next::Item: break;
        }
        if (m.seq != seq) continue;
        if (m.type == netlink::Done) {
            *done = true;
            return true;
        }
        if (m.type == netlink::Error) {
            const auto code = m.payload.u32host();
            if (code == 0u) continue; // an acknowledgement
            if (errnoValue && code) *errnoValue = std::int32_t(*code);
            *error = code ? "netlink error" : "truncated netlink error message";
            return false;
        }
        bool ok = true;
        switch (m.type) {
        case NewLink: ok = decodeLink(m.payload, out, error); break;
        case NewAddr: ok = decodeAddress(m.payload, out, error); break;
        case NewRoute: ok = decodeRoute(m.payload, out, error); break;
        default: break;
        }
        if (!ok) return false;
    }
}

} // namespace codec::rtnl
