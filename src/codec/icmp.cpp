#include "codec/icmp.h"

#include <algorithm>
#include <cstdio>

namespace codec::icmp {

Address Address::v4(std::uint32_t hostOrder)
{
    Address a;
    a.family = Family::V4;
    a.bytes[0] = std::uint8_t(hostOrder >> 24);
    a.bytes[1] = std::uint8_t(hostOrder >> 16);
    a.bytes[2] = std::uint8_t(hostOrder >> 8);
    a.bytes[3] = std::uint8_t(hostOrder);
    return a;
}

Address Address::fromBytes(Family f, std::span<const std::uint8_t> raw)
{
    Address a;
    a.family = f;
    std::copy_n(raw.begin(), std::min(raw.size(), a.length()), a.bytes.begin());
    return a;
}

std::string Address::text() const
{
    char buf[64];
    if (family == Family::V4) {
        std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        return buf;
    }
    // Compressed form: lower-case groups, the first longest run of (two or more) zero groups as "::".
    std::uint16_t g[8];
    ByteReader r(bytes);
    for (std::uint16_t& group : g) group = r.u16be().value_or(0);
    int bestStart = -1, bestLen = 0;
    for (int i = 0; i < 8;) {
        if (g[i] != 0) { ++i; continue; }
        int j = i;
        while (j < 8 && g[j] == 0) ++j;
        if (j - i > bestLen) { bestStart = i; bestLen = j - i; }
        i = j;
    }
    if (bestLen < 2) bestStart = -1;
    std::string out;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            out += "::";
            i += bestLen - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':') out += ':';
        std::snprintf(buf, sizeof buf, "%x", g[i]);
        out += buf;
    }
    return out;
}

bool Address::operator==(const Address& o) const
{
    return family == o.family && std::equal(bytes.begin(), bytes.begin() + length(), o.bytes.begin());
}

Bytes echoData(Family f, std::uint8_t blocksize)
{
    if (f == Family::V4) return Bytes(blocksize, 0xA7);
    return Bytes(std::size_t(blocksize) + 12, std::uint8_t('7'));
}

std::uint16_t internetChecksum(std::span<const std::uint8_t> data)
{
    std::uint32_t sum = 0;
    ByteReader r(data);
    while (r.remaining() >= 2) sum += *r.u16be();
    if (const auto last = r.u8()) sum += std::uint32_t(*last) << 8;
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return std::uint16_t(~sum);
}

Bytes buildEchoRequest(Family f, std::uint16_t id, std::uint16_t seq, std::span<const std::uint8_t> data)
{
    ByteWriter w;
    w.u8(f == Family::V4 ? type4::EchoRequest : type6::EchoRequest);
    w.u8(0);     // code
    w.u16be(0);  // checksum, patched below for IPv4
    w.u16be(id);
    w.u16be(seq);
    w.bytes(data);
    if (f == Family::V4) w.patch16be(2, internetChecksum(w.data()));
    return w.take();
}

bool Message::isEchoReply() const
{
    return type == (family == Family::V4 ? type4::EchoReply : type6::EchoReply);
}

bool Message::isEchoRequest() const
{
    return type == (family == Family::V4 ? type4::EchoRequest : type6::EchoRequest);
}

bool Message::isError() const
{
    if (family == Family::V4)
        return type == type4::DestUnreachable || type == type4::SourceQuench || type == type4::TimeExceeded
            || type == type4::ParamProblem;
    return type == type6::DestUnreachable || type == type6::PacketTooBig || type == type6::TimeExceeded
        || type == type6::ParamProblem;
}

namespace {

// IPv4 header: returns the header with the reader placed after it, limited to the
// datagram's total length.
Decoded<IpHeader> readIpv4Header(ByteReader& r, bool quoted, ByteReader* payload)
{
    const std::size_t start = r.pos();
    auto vihl = r.u8();
    if (!vihl) return Decoded<IpHeader>::fail("truncated IPv4 header");
    if ((*vihl >> 4) != 4) return Decoded<IpHeader>::fail("not an IPv4 header");
    const std::size_t ihl = std::size_t(*vihl & 0x0f) * 4;
    if (ihl < 20) return Decoded<IpHeader>::fail("IPv4 header length below 20 bytes");
    r.skip(1);                       // type of service
    auto total = r.u16be();          // total length
    r.skip(4);                       // identification, flags, fragment offset
    auto ttl = r.u8();               // time to live
    auto proto = r.u8();             // protocol
    r.skip(2);                       // header checksum
    auto src = r.take(4);            // source address
    auto dst = r.take(4);            // destination address
    if (r.failed() || !r.seek(start + ihl)) return Decoded<IpHeader>::fail("truncated IPv4 header");
    if (*total < ihl) return Decoded<IpHeader>::fail("IPv4 total length shorter than its header");
    // A quoted datagram is cut short by the router: its total length may reach
    // past what was quoted. The outer datagram must be complete.
    std::size_t body = std::size_t(*total) - ihl;
    if (body > r.remaining()) {
        if (!quoted) return Decoded<IpHeader>::fail("IPv4 datagram shorter than its total length");
        body = r.remaining();
    }
    if (payload) *payload = *r.sub(body);
    IpHeader h;
    h.source = Address::fromBytes(Family::V4, *src);
    h.destination = Address::fromBytes(Family::V4, *dst);
    h.ttl = *ttl;
    h.protocol = *proto;
    return Decoded<IpHeader>::ok(h);
}

// The echo part of a quoted transport header (8 bytes: type, code, checksum, id, seq).
void readQuotedEcho(Family f, ByteReader& r, Quoted& q)
{
    if (r.remaining() < 8) return;
    auto type = r.u8();
    r.skip(3); // code, checksum
    auto id = r.u16be();
    auto seq = r.u16be();
    q.isEchoRequest = *type == (f == Family::V4 ? type4::EchoRequest : type6::EchoRequest);
    q.id = *id;
    q.seq = *seq;
}

bool isIpv6ExtensionHeader(std::uint8_t next)
{
    // hop-by-hop, routing, fragment, authentication, destination options, mobility, HIP, shim6
    return next == 0 || next == 43 || next == 44 || next == 51 || next == 60 || next == 135 || next == 139
        || next == 140;
}

} // namespace

Decoded<Quoted> decodeQuoted(Family f, std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    Quoted q;
    if (f == Family::V4) {
        if (data.empty()) return Decoded<Quoted>::fail("no quoted datagram");
        ByteReader body;
        auto h = readIpv4Header(r, true, &body);
        if (!h) return Decoded<Quoted>::fail("quoted datagram: " + h.error);
        q.source = h.value->source;
        q.destination = h.value->destination;
        q.protocol = h.value->protocol;
        if (q.protocol == kProtoIcmp) readQuotedEcho(f, body, q);
        return Decoded<Quoted>::ok(q);
    }
    auto vtc = r.u8();
    if (!vtc) return Decoded<Quoted>::fail("no quoted datagram");
    if ((*vtc >> 4) != 6) return Decoded<Quoted>::fail("quoted datagram: not an IPv6 header");
    r.skip(3);                  // traffic class, flow label
    r.skip(2);                  // payload length (the quote is cut short anyway)
    auto next = r.u8();         // next header
    r.skip(1);                  // hop limit
    auto src = r.take(16);      // source address
    auto dst = r.take(16);      // destination address
    if (r.failed()) return Decoded<Quoted>::fail("quoted datagram: truncated IPv6 header");
    q.source = Address::fromBytes(Family::V6, *src);
    q.destination = Address::fromBytes(Family::V6, *dst);
    std::uint8_t nh = *next;
    // Extension headers: next header, then the length (8-byte units beyond the
    // first 8; authentication: 4-byte units beyond the first 8; fragment: fixed 8).
    int hops = 0;
    for (; isIpv6ExtensionHeader(nh) && hops < 8; ++hops) {
        auto n = r.u8();
        auto len = r.u8();
        if (!n || !len) {
            nh = 0xff; // cut inside the extension headers: protocol unknown
            break;
        }
        const std::size_t size = nh == 44 ? 8 : nh == 51 ? (std::size_t(*len) + 2) * 4 : (std::size_t(*len) + 1) * 8;
        if (!r.skip(size - 2)) {
            nh = 0xff;
            break;
        }
        nh = *n;
    }
    if (isIpv6ExtensionHeader(nh)) nh = 0xff; // more extension headers than we follow
    q.protocol = nh;
    if (nh == kProtoIcmpV6) readQuotedEcho(f, r, q);
    return Decoded<Quoted>::ok(q);
}

Decoded<EchoHeader> decodeEchoHeader(Family f, std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    auto type = r.u8();
    r.skip(3); // code, checksum
    auto id = r.u16be();
    auto seq = r.u16be();
    if (r.failed()) return Decoded<EchoHeader>::fail("truncated echo header");
    EchoHeader h{*type, *id, *seq};
    (void)f;
    return Decoded<EchoHeader>::ok(h);
}

Decoded<Message> decode(Family f, std::span<const std::uint8_t> data, bool withIpHeader)
{
    ByteReader r(data);
    Message m;
    m.family = f;
    ByteReader icmp = r;
    if (withIpHeader) {
        if (f != Family::V4) return Decoded<Message>::fail("IPv6 headers are not delivered on ICMPv6 sockets");
        auto h = readIpv4Header(r, false, &icmp);
        if (!h) return Decoded<Message>::fail(h.error);
        if (h.value->protocol != kProtoIcmp) return Decoded<Message>::fail("not an ICMP datagram");
        ByteReader fragment(data);
        fragment.skip(6); // the header was read: flags and offset are there
        if ((*fragment.u16be() & 0x3fff) != 0)
            return Decoded<Message>::fail("IPv4 fragment"); // more-fragments flag or an offset
        m.ip = *h.value;
    }
    const auto whole = icmp.rest();
    auto type = icmp.u8();
    auto code = icmp.u8();
    auto checksum = icmp.u16be();
    auto rest = icmp.u32be(); // identifier+sequence, unused, MTU or pointer
    if (icmp.failed()) return Decoded<Message>::fail("ICMP message shorter than its 8-byte header");
    (void)checksum;
    if (f == Family::V4 && internetChecksum(whole) != 0) return Decoded<Message>::fail("ICMP checksum mismatch");
    m.type = *type;
    m.code = *code;
    if (m.isEchoReply() || m.isEchoRequest()) {
        m.id = std::uint16_t(*rest >> 16);
        m.seq = std::uint16_t(*rest);
        m.dataLength = icmp.remaining();
        return Decoded<Message>::ok(m);
    }
    if (!m.isError()) return Decoded<Message>::ok(m); // redirects, router adverts, ...
    if (f == Family::V6 && m.type == type6::PacketTooBig) m.mtu = *rest;
    if (f == Family::V4 && m.type == type4::DestUnreachable && m.code == 4) m.mtu = *rest & 0xffff;
    auto q = decodeQuoted(f, icmp.rest());
    if (!q) return Decoded<Message>::fail(q.error);
    m.quoted = *q.value;
    return Decoded<Message>::ok(m);
}

std::optional<std::uint32_t> statusOf(Family f, std::uint8_t type, std::uint8_t code)
{
    using namespace status;
    if (f == Family::V4) {
        switch (type) {
        case type4::EchoReply: return Success;
        case type4::DestUnreachable:
            switch (code) {
            case 0: case 6: case 9: case 11: return DestNetUnreachable;  // net, unknown, prohibited, TOS
            case 2: return DestProtocolUnreachable;
            case 3: return DestPortUnreachable;
            case 4: return PacketTooBig;                                  // fragmentation needed
            case 5: return BadRoute;                                      // source route failed
            default: return DestHostUnreachable;  // host, unknown, isolated, prohibited, TOS, filtered
            }
        case type4::SourceQuench: return SourceQuench;
        case type4::TimeExceeded: return code == 1 ? TtlExpiredReassembly : TtlExpiredTransit;
        case type4::ParamProblem: return ParamProblem;
        default: return std::nullopt;
        }
    }
    switch (type) {
    case type6::EchoReply: return Success;
    case type6::DestUnreachable:
        switch (code) {
        case 0: case 6: return DestNetUnreachable;   // no route, reject route
        case 4: return DestPortUnreachable;
        default: return DestHostUnreachable;         // prohibited, scope, address, policy
        }
    case type6::PacketTooBig: return PacketTooBig;
    case type6::TimeExceeded: return code == 1 ? TtlExpiredReassembly : TtlExpiredTransit;
    case type6::ParamProblem: return ParamProblem;
    default: return std::nullopt;
    }
}

} // namespace codec::icmp
