#include "codec/snmp.h"

#include <charconv>
#include <limits>

namespace codec::snmp {

namespace {

using namespace ber;

std::optional<Bytes> ipContent(std::string_view text)
{
    Bytes out;
    while (true) {
        const std::size_t dot = text.find('.');
        const auto n = fromDecimal<unsigned>(text.substr(0, dot));
        if (!n || *n > 255) return std::nullopt;
        out.push_back(std::uint8_t(*n));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (out.size() != 4) return std::nullopt;
    return out;
}

void putInt(ByteWriter& w, std::int64_t v) { writeTlv(w, tag::Integer, encodeSigned(v)); }

void putSeq(ByteWriter& w, std::uint8_t t, const ByteWriter& inner) { writeTlv(w, t, inner.data()); }

std::optional<std::int32_t> readInt32(ByteReader& r)
{
    auto tlv = readTlv(r, tag::Integer);
    if (!tlv) return std::nullopt;
    const auto v = decodeSigned(tlv.value->content.all());
    if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return std::int32_t(*v);
}

} // namespace

std::optional<std::string> valueText(std::uint8_t t, std::span<const std::uint8_t> c)
{
    switch (t) {
    case tag::Integer:
    case tag::Boolean:
    case tag::Enumerated: {
        const auto v = decodeSigned(c);
        if (!v) return std::nullopt;
        return std::to_string(*v);
    }
    case tag::Counter32:
    case tag::Gauge32:
    case tag::TimeTicks:
    case tag::Counter64: {
        const auto v = decodeUnsigned(c);
        if (!v || (t != tag::Counter64 && *v > 0xFFFFFFFFu)) return std::nullopt;
        return std::to_string(*v);
    }
    case tag::Null:
    case tag::NoSuchObject:
    case tag::NoSuchInstance:
    case tag::EndOfMibView:
        return std::string();
    case tag::Oid:
        return decodeOid(c);
    case tag::IpAddress: {
        std::string out;
        for (std::uint8_t b : c) {
            if (!out.empty()) out += '.';
            out += std::to_string(b);
        }
        return out;
    }
    default:
        return std::string(c.begin(), c.end());
    }
}

std::optional<Bytes> valueContent(std::uint8_t t, std::string_view text)
{
    switch (t) {
    case tag::Integer:
    case tag::Boolean:
    case tag::Enumerated:
        return encodeSigned(fromDecimal<std::int64_t>(text).value_or(0));
    case tag::Null:
    case tag::NoSuchObject:
    case tag::NoSuchInstance:
    case tag::EndOfMibView:
        return Bytes();
    case tag::Oid:
        return encodeOid(text);
    case tag::IpAddress:
        return ipContent(text);
    case tag::Counter32:
    case tag::Gauge32:
    case tag::TimeTicks:
        return encodeUnsigned(fromDecimal<std::uint32_t>(text).value_or(0));
    case tag::Counter64:
        return encodeUnsigned(fromDecimal<std::uint64_t>(text).value_or(0));
    default:
        return Bytes(text.begin(), text.end());
    }
}

Decoded<Bytes> encode(const Message& m)
{
    ByteWriter list;
    for (const VarBind& vb : m.varbinds) {
        const auto oid = encodeOid(vb.oid);
        if (!oid) return Decoded<Bytes>::fail("Invalid object identifier: " + vb.oid);
        const auto value = valueContent(vb.type, vb.value);
        if (!value) return Decoded<Bytes>::fail("Invalid value for " + vb.oid);
        ByteWriter one;
        writeTlv(one, tag::Oid, *oid);
        writeTlv(one, vb.type, *value);
        putSeq(list, tag::Sequence, one);
    }
    ByteWriter pdu;
    if (m.pduType == tag::TrapV1) {
        const auto enterprise = encodeOid(m.enterprise);
        if (!enterprise) return Decoded<Bytes>::fail("Invalid object identifier: " + m.enterprise);
        const auto agent = ipContent(m.agentAddress);
        if (!agent) return Decoded<Bytes>::fail("Invalid agent address: " + m.agentAddress);
        writeTlv(pdu, tag::Oid, *enterprise);
        writeTlv(pdu, tag::IpAddress, *agent);
        putInt(pdu, m.genericTrap);
        putInt(pdu, m.specificTrap);
        writeTlv(pdu, tag::TimeTicks, encodeUnsigned(m.timeStamp));
    } else {
        putInt(pdu, m.requestId);
        putInt(pdu, m.errorStatus);
        putInt(pdu, m.errorIndex);
    }
    putSeq(pdu, tag::Sequence, list);
    ByteWriter body;
    putInt(body, m.version);
    writeTlv(body, tag::OctetString,
             std::span(reinterpret_cast<const std::uint8_t*>(m.community.data()), m.community.size()));
    putSeq(body, m.pduType, pdu);
    ByteWriter out;
    putSeq(out, tag::Sequence, body);
    return Decoded<Bytes>::ok(out.take());
}

Decoded<Message> decode(std::span<const std::uint8_t> data)
{
    using D = Decoded<Message>;
    if (data.size() < 2) return D::fail("Message too short");
    ByteReader in(data);
    if (!isConstructed(*ByteReader(data).u8())) return D::fail("Not a constructed element");
    auto outer = readTlv(in, tag::Sequence);
    if (!outer) return D::fail("Message: " + (outer.error.empty() ? std::string("not a SEQUENCE") : outer.error));
    ByteReader& body = outer.value->content;
    Message m;
    const auto version = readInt32(body);
    if (!version) return D::fail("Bad version");
    m.version = *version;
    auto community = readTlv(body, tag::OctetString);
    if (!community) return D::fail("Bad community");
    const auto cs = community.value->content.all();
    m.community.assign(cs.begin(), cs.end());
    auto pdu = readTlv(body);
    if (!pdu) return D::fail("PDU: " + pdu.error);
    if (pdu.value->tag < tag::GetRequest || pdu.value->tag > tag::Report) return D::fail("Unknown PDU type");
    if (!body.atEnd()) return D::fail("Data after the PDU");
    m.pduType = pdu.value->tag;
    ByteReader& p = pdu.value->content;
    if (m.pduType == tag::TrapV1) {
        auto enterprise = readTlv(p, tag::Oid);
        const auto eo = enterprise ? decodeOid(enterprise.value->content.all()) : std::nullopt;
        if (!eo) return D::fail("Bad enterprise");
        m.enterprise = *eo;
        auto agent = readTlv(p, tag::IpAddress);
        if (!agent || agent.value->content.size() != 4) return D::fail("Bad agent address");
        m.agentAddress = *valueText(tag::IpAddress, agent.value->content.all());
        const auto generic = readInt32(p);
        const auto specific = readInt32(p);
        if (!generic || !specific) return D::fail("Bad trap number");
        m.genericTrap = *generic;
        m.specificTrap = *specific;
        auto stamp = readTlv(p, tag::TimeTicks);
        const auto st = stamp ? decodeUnsigned(stamp.value->content.all()) : std::nullopt;
        if (!st || *st > 0xFFFFFFFFu) return D::fail("Bad time stamp");
        m.timeStamp = std::uint32_t(*st);
    } else {
        const auto id = readInt32(p);
        const auto status = readInt32(p);
        const auto index = readInt32(p);
        if (!id || !status || !index) return D::fail("Bad request header");
        m.requestId = *id;
        m.errorStatus = *status;
        m.errorIndex = *index;
    }
    auto list = readTlv(p, tag::Sequence);
    if (!list) return D::fail("Bad binding list");
    if (!p.atEnd()) return D::fail("Data after the binding list");
    ByteReader& l = list.value->content;
    while (!l.atEnd()) {
        auto one = readTlv(l, tag::Sequence);
        if (!one) return D::fail("Bad binding");
        ByteReader& b = one.value->content;
        auto oid = readTlv(b, tag::Oid);
        const auto text = oid ? decodeOid(oid.value->content.all()) : std::nullopt;
        if (!text) return D::fail("Bad binding name");
        auto value = readTlv(b);
        if (!value) return D::fail("Bad binding value");
        if (!b.atEnd()) return D::fail("Data after a binding value");
        auto vt = valueText(value.value->tag, value.value->content.all());
        if (!vt) return D::fail("Bad value for " + *text);
        m.varbinds.push_back(VarBind{*text, value.value->tag, std::move(*vt)});
    }
    return D::ok(std::move(m));
}

std::optional<std::int32_t> peekRequestId(std::span<const std::uint8_t> data)
{
    ByteReader in(data);
    auto outer = readTlv(in, tag::Sequence);
    if (!outer) return std::nullopt;
    ByteReader& body = outer.value->content;
    if (!readInt32(body) || !readTlv(body, tag::OctetString)) return std::nullopt;
    auto pdu = readTlv(body);
    if (!pdu || pdu.value->tag < tag::GetRequest || pdu.value->tag > tag::Report || pdu.value->tag == tag::TrapV1)
        return std::nullopt;
    return readInt32(pdu.value->content);
}

int compareOids(std::string_view a, std::string_view b)
{
    if (!a.empty() && a.front() == '.') a.remove_prefix(1);
    if (!b.empty() && b.front() == '.') b.remove_prefix(1);
    while (!a.empty() && !b.empty()) {
        const std::string_view pa = a.substr(0, a.find('.'));
        const std::string_view pb = b.substr(0, b.find('.'));
        const auto na = fromDecimal<std::uint64_t>(pa).value_or(0);
        const auto nb = fromDecimal<std::uint64_t>(pb).value_or(0);
        if (na != nb) return na < nb ? -1 : 1;
        a.remove_prefix(std::min(a.size(), pa.size() + 1));
        b.remove_prefix(std::min(b.size(), pb.size() + 1));
    }
    if (a.empty() && b.empty()) return 0;
    return a.empty() ? -1 : 1;
}

bool oidStartsWith(std::string_view oid, std::string_view base)
{
    if (!oid.empty() && oid.front() == '.') oid.remove_prefix(1);
    if (!base.empty() && base.front() == '.') base.remove_prefix(1);
    if (base.empty()) return true;
    if (oid.substr(0, base.size()) != base) return false;
    return oid.size() == base.size() || oid[base.size()] == '.';
}

} // namespace codec::snmp
