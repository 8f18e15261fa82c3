#include "codec/trap.h"

#include "codec/snmp.h"

#include <charconv>
#include <limits>

namespace codec::trap {

namespace {

using namespace ber;

// The next element's value text; nothing when it is missing or malformed.
std::optional<std::pair<std::uint8_t, std::string>> readValue(ByteReader& r)
{
    auto tlv = readTlv(r);
    if (!tlv) return std::nullopt;
    auto text = snmp::valueText(tlv.value->tag, tlv.value->content.all());
    if (!text) return std::nullopt;
    return std::pair{tlv.value->tag, std::move(*text)};
}

std::optional<std::int32_t> readInt32(ByteReader& r)
{
    const auto v = readValue(r);
    if (!v || v->first != tag::Integer) return std::nullopt;
    return fromDecimal<std::int32_t>(v->second);
}

Result notTrap()
{
    return Result{};
}

Result malformed(std::string why)
{
    Result r;
    r.verdict = Verdict::Malformed;
    r.error = std::move(why);
    return r;
}

constexpr std::string_view kStandardTraps = "1.3.6.1.6.3.1.1.5.";

} // namespace

void applyTrapOid(TrapPdu& pdu, std::string_view oid)
{
    if (oid.starts_with(kStandardTraps)) {
        std::string_view rest = oid.substr(kStandardTraps.size());
        if (rest.ends_with(".0")) rest.remove_suffix(2);
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '6') {
            pdu.generic = rest[0] - '1';
            return;
        }
    }
    pdu.generic = 6;
    const std::size_t dot = oid.rfind('.');
    if (dot == std::string_view::npos) {
        pdu.enterprise = std::string(oid);
        return;
    }
    pdu.specific = fromDecimal<std::int32_t>(oid.substr(dot + 1)).value_or(0);
    std::string_view enterprise = oid.substr(0, dot);
    if (enterprise.ends_with(".0")) enterprise.remove_suffix(2);
    pdu.enterprise = std::string(enterprise);
}

std::string trapTypeText(std::int32_t generic, std::int32_t specific)
{
    static const char* const names[] = {"Cold Start", "Warm Start", "Link Down", "Link Up",
                                        "Auth Failure", "EGP Loss", "Specific"};
    const char* name = generic >= 0 && generic <= 6 ? names[generic] : "Specific";
    return std::string(name) + " (" + std::to_string(generic) + '.' + std::to_string(specific) + ')';
}

Result decode(std::span<const std::uint8_t> data)
{
    if (data.size() <= 1 || !isConstructed(*ByteReader(data).u8())) return notTrap();
    ByteReader in(data);
    auto outer = readTlv(in);
    if (!outer) return notTrap();
    ByteReader& body = outer.value->content;
    const auto version = readValue(body);
    auto community = readTlv(body, tag::OctetString);
    if (!version || !community) return notTrap();
    auto pdu = readTlv(body);
    if (!pdu) return notTrap();
    const std::uint8_t type = pdu.value->tag;
    if (type != tag::TrapV1 && type != tag::TrapV2 && type != tag::InformRequest) return notTrap();

    Result r;
    TrapPdu& t = r.pdu;
    t.version = fromDecimal<std::int32_t>(version->second).value_or(0);
    const auto cs = community.value->content.all();
    t.community.assign(cs.begin(), cs.end());
    t.pduType = type;
    ByteReader& p = pdu.value->content;
    if (type == tag::TrapV1) {
        const auto enterprise = readValue(p);
        if (!enterprise || enterprise->first != tag::Oid) return malformed("Bad enterprise");
        t.enterprise = enterprise->second;
        const auto agent = readValue(p);
        if (!agent) return malformed("Bad agent address");
        t.agentAddress = agent->second;
        const auto generic = readInt32(p);
        const auto specific = readInt32(p);
        if (!generic || !specific) return malformed("Bad trap number");
        t.generic = *generic;
        t.specific = *specific;
        const auto stamp = readValue(p);
        const auto ticks = stamp ? fromDecimal<std::uint32_t>(stamp->second) : std::nullopt;
        if (!ticks) return malformed("Bad time stamp");
        t.timeStamp = *ticks;
    } else {
        for (int i = 0; i < 3; ++i)
            if (!readTlv(p)) return malformed("Bad request header");
    }
    auto list = readTlv(p, tag::Sequence);
    if (!list) return malformed("Bad binding list");
    ByteReader& l = list.value->content;
    while (!l.atEnd()) {
        auto one = readTlv(l, tag::Sequence);
        if (!one) return malformed("Bad binding");
        ByteReader& b = one.value->content;
        auto name = readTlv(b, tag::Oid);
        auto oid = name ? decodeOid(name.value->content.all()) : std::nullopt;
        if (!oid) return malformed("Bad binding name");
        auto value = readValue(b);
        if (!value) return malformed("Bad value for " + *oid);
        const bool v2 = type != tag::TrapV1;
        if (v2 && *oid == kSysUpTime) {
            t.timeStamp = fromDecimal<std::uint32_t>(value->second).value_or(0);
        } else if (v2 && *oid == kSnmpTrapOid) {
            applyTrapOid(t, value->second);
        } else if (v2 && *oid == kSnmpTrapEnterprise) {
            t.enterprise = value->second;
        } else {
            t.bindings.push_back(MibRec{std::move(*oid), value->first, std::move(value->second)});
        }
    }
    r.verdict = Verdict::Trap;
    return r;
}

std::optional<Bytes> informResponse(std::span<const std::uint8_t> data)
{
    ByteReader in(data);
    auto outer = readTlv(in, tag::Sequence);
    if (!outer) return std::nullopt;
    ByteReader& body = outer.value->content;
    auto version = readTlv(body, tag::Integer);
    auto community = readTlv(body, tag::OctetString);
    auto pdu = community ? readTlv(body, tag::InformRequest) : Decoded<Tlv>{};
    if (!version || !community || !pdu) return std::nullopt;
    ByteReader& p = pdu.value->content;
    auto requestId = readTlv(p, tag::Integer);
    auto status = readTlv(p, tag::Integer);
    auto index = readTlv(p, tag::Integer);
    auto list = readTlv(p, tag::Sequence);
    if (!requestId || !status || !index || !list) return std::nullopt;
    const std::uint8_t zero[] = {0};
    ByteWriter inner;
    writeTlv(inner, tag::Integer, requestId.value->content.all());
    writeTlv(inner, tag::Integer, zero);
    writeTlv(inner, tag::Integer, zero);
    writeTlv(inner, tag::Sequence, list.value->content.all());
    ByteWriter message;
    writeTlv(message, tag::Integer, version.value->content.all());
    writeTlv(message, tag::OctetString, community.value->content.all());
    writeTlv(message, tag::Response, inner.data());
    ByteWriter out;
    writeTlv(out, tag::Sequence, message.data());
    return out.take();
}

} // namespace codec::trap
