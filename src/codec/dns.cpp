#include "codec/dns.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace codec::dns {

namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

void appendLabel(std::string& out, std::span<const std::uint8_t> label)
{
    for (const std::uint8_t c : label) {
        if (c == '.' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x21 || c > 0x7e) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03u", unsigned(c));
            out += buf;
        } else {
            out += char(c);
        }
    }
}

using NameResult = Decoded<std::string>;

// The record's RDATA as a reader of exactly RDLENGTH bytes (its base() the offset
// in the message, so that names in it can follow pointers); nothing when the
// record's data does not lie inside the message.
std::optional<ByteReader> rdataReader(std::span<const std::uint8_t> message, const Record& r)
{
    ByteReader whole(message);
    if (!whole.seek(r.rdataOffset)) return std::nullopt;
    return whole.sub(r.rdlength);
}

const char* const kRdataPastReply = "the record data runs past the end of the reply";

// Bytes of RDATA left after its fields: an error, since they belong to no field.
std::string leftover(const ByteReader& rdata)
{
    if (rdata.atEnd()) return {};
    return std::to_string(rdata.remaining()) + " bytes at the end of the record data belong to no field";
}

} // namespace

Decoded<Bytes> encodeName(std::string_view name)
{
    if (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
    ByteWriter w;
    if (name != "." && !name.empty()) {
        std::size_t start = 0;
        while (true) {
            const std::size_t dot = name.find('.', start);
            const std::string_view label = name.substr(start, dot == std::string_view::npos ? name.npos : dot - start);
            if (label.empty()) return Decoded<Bytes>::fail("Empty label in name \"" + std::string(name) + "\"");
            if (label.size() > kMaxLabel)
                return Decoded<Bytes>::fail("Label longer than 63 octets in name \"" + std::string(name) + "\"");
            w.u8(std::uint8_t(label.size()));
            w.text(label);
            if (dot == std::string_view::npos) break;
            start = dot + 1;
        }
    }
    w.u8(0);
    if (w.size() > kMaxName) return Decoded<Bytes>::fail("Name longer than 255 octets: \"" + std::string(name) + "\"");
    return Decoded<Bytes>::ok(w.take());
}

Decoded<Bytes> buildQuery(std::uint16_t id, std::string_view name, std::uint16_t qtype, bool recursion)
{
    auto qname = encodeName(name);
    if (!qname) return Decoded<Bytes>::fail(qname.error);
    ByteWriter w;
    w.u16be(id);
    w.u8(recursion ? 0x01 : 0x00); // QR 0, opcode 0 (standard query), AA 0, TC 0, RD
    w.u8(0);                       // RA 0, Z 0, RCODE 0
    w.u16be(1);                    // QDCOUNT
    w.u16be(0);                    // ANCOUNT
    w.u16be(0);                    // NSCOUNT
    w.u16be(0);                    // ARCOUNT
    w.bytes(*qname.value);
    w.u16be(qtype);
    w.u16be(kClassIN);
    return Decoded<Bytes>::ok(w.take());
}

Header decodeHeader(std::span<const std::uint8_t, kHeaderSize> b)
{
    ByteReader r(b); // twelve bytes: every read below is there
    Header h;
    h.id = *r.u16be();
    const std::uint8_t f1 = *r.u8(), f2 = *r.u8();
    h.qr = (f1 & 0x80) != 0;
    h.opcode = std::uint8_t((f1 >> 3) & 0x0f);
    h.aa = (f1 & 0x04) != 0;
    h.tc = (f1 & 0x02) != 0;
    h.rd = (f1 & 0x01) != 0;
    h.ra = (f2 & 0x80) != 0;
    h.rcode = std::uint8_t(f2 & 0x0f);
    h.qdcount = *r.u16be();
    h.ancount = *r.u16be();
    h.nscount = *r.u16be();
    h.arcount = *r.u16be();
    return h;
}

Decoded<Header> readHeader(std::span<const std::uint8_t> message)
{
    if (message.size() < kHeaderSize)
        return Decoded<Header>::fail("reply of " + std::to_string(message.size()) + " bytes is shorter than a header");
    return Decoded<Header>::ok(decodeHeader(message.first<kHeaderSize>()));
}

Decoded<std::string> readName(std::span<const std::uint8_t> message, ByteReader& in, std::string_view within)
{
    std::string out;
    std::size_t wire = 0; // octets of the name as if uncompressed
    int jumps = 0;
    ByteReader jumped;    // after a pointer: the labels it leads to, anywhere before it
    ByteReader* r = &in;
    auto past = [&](const char* what) { return NameResult::fail(std::string(what) + " runs past the end of " + std::string(within)); };
    while (true) {
        const std::size_t at = r->base() + r->pos();
        const auto len = r->u8();
        if (!len) return past("a name");
        if ((*len & 0xc0) == 0xc0) {
            const auto low = r->u8();
            if (!low) return past("a compression pointer");
            const std::size_t target = std::size_t(*len & 0x3f) << 8 | *low;
            // Only backwards: each jump lands before the pointer, so no loop is possible.
            if (target >= at) return NameResult::fail("a compression pointer does not point backwards");
            if (++jumps > kMaxJumps) return NameResult::fail("too many compression pointers in a name");
            jumped = ByteReader(message);
            if (!jumped.seek(target)) return past("a compression pointer");
            r = &jumped;
            within = "the reply";
            continue;
        }
        if (*len > kMaxLabel) return NameResult::fail("a label is longer than 63 octets");
        wire += std::size_t(*len) + 1;
        if (wire > kMaxName) return NameResult::fail("a name is longer than 255 octets");
        if (*len == 0) return NameResult::ok(std::move(out));
        const auto label = r->take(*len);
        if (!label) return past("a label");
        if (!out.empty()) out += '.';
        appendLabel(out, *label);
    }
}

Decoded<std::string> readName(std::span<const std::uint8_t> message, std::size_t* pos)
{
    ByteReader in(message);
    if (!in.seek(*pos)) return NameResult::fail("a name runs past the end of the reply");
    auto name = readName(message, in);
    if (name) *pos = in.pos();
    return name;
}

Message decode(std::span<const std::uint8_t> message)
{
    Message m;
    auto h = readHeader(message);
    if (!h) {
        m.error = h.error;
        return m;
    }
    m.header = *h.value;
    ByteReader in(message);
    in.skip(kHeaderSize);
    for (unsigned q = 0; q < m.header.qdcount; ++q) {
        auto name = readName(message, in);
        if (!name) {
            m.error = "question: " + name.error;
            return m;
        }
        const auto qtype = in.u16be();
        const auto qclass = in.u16be();
        if (!qclass) {
            m.error = "question: the reply ends inside the question";
            return m;
        }
        if (q == 0) {
            m.hasQuestion = true;
            m.question.name = std::move(*name.value);
            m.question.qtype = *qtype;
            m.question.qclass = *qclass;
        }
    }
    const unsigned total = unsigned(m.header.ancount) + m.header.nscount + m.header.arcount;
    for (unsigned i = 0; i < total; ++i) {
        Record r;
        auto name = readName(message, in);
        if (!name) {
            m.error = "record " + std::to_string(i + 1) + ": " + name.error;
            return m;
        }
        r.name = std::move(*name.value);
        const auto t = in.u16be();
        const auto c = in.u16be();
        const auto ttl = in.u32be();
        const auto len = in.u16be();
        if (!len) {
            m.error = "record " + std::to_string(i + 1) + ": the reply ends inside the record";
            return m;
        }
        r.rtype = *t;
        r.rclass = *c;
        r.ttl = *ttl;
        r.rdlength = *len;
        r.rdataOffset = in.pos();
        if (!in.skip(r.rdlength)) {
            m.error = "record " + std::to_string(i + 1) + ": its data (" + std::to_string(r.rdlength)
                    + " bytes) runs past the end of the reply";
            return m;
        }
        m.records.push_back(std::move(r));
    }
    return m;
}

std::optional<std::uint16_t> peekId(std::span<const std::uint8_t> message)
{
    return ByteReader(message).u16be();
}

bool truncated(std::span<const std::uint8_t> message)
{
    ByteReader r(message);
    r.skip(2);
    const auto flags = r.u8();
    return flags && (*flags & 0x02);
}

std::optional<std::span<const std::uint8_t>> tcpMessage(std::span<const std::uint8_t> stream, std::size_t* want)
{
    ByteReader r(stream);
    const auto length = r.u16be();
    if (!length) {
        *want = 2;
        return std::nullopt;
    }
    *want = 2 + std::size_t(*length);
    return r.take(*length);
}

bool matchesQuery(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> query)
{
    const auto rh = readHeader(reply), qh = readHeader(query);
    if (!rh || !qh || rh.value->id != qh.value->id || !rh.value->qr) return false;
    // Question section: the same QNAME (case-insensitive), QTYPE and QCLASS.
    // Replies to our queries echo it uncompressed at the same place.
    // A server that cannot parse or will not take a query may answer with the
    // header alone: its code is the answer.
    const std::uint8_t rcode = rh.value->rcode;
    if (rh.value->qdcount == 0) return rcode == 1 || rcode == 4 || rcode == 5;
    if (rh.value->qdcount != 1) return false;
    ByteReader qr(query), rr(reply);
    qr.skip(kHeaderSize);
    rr.skip(kHeaderSize);
    auto qn = readName(query, qr);
    auto rn = readName(reply, rr);
    if (!qn || !rn || qn.value->size() != rn.value->size()) return false;
    for (std::size_t i = 0; i < qn.value->size(); ++i)
        if (lower((*qn.value)[i]) != lower((*rn.value)[i])) return false;
    const auto qtail = qr.take(4), rtail = rr.take(4);
    return qtail && rtail && std::ranges::equal(*qtail, *rtail);
}

Decoded<std::vector<std::string>> readStrings(std::span<const std::uint8_t> rdata)
{
    using R = Decoded<std::vector<std::string>>;
    std::vector<std::string> out;
    ByteReader r(rdata);
    while (!r.atEnd()) {
        const auto len = r.u8();
        const auto text = r.take(*len);
        if (!text) return R::fail("a character-string runs past the end of the record data");
        out.emplace_back(text->begin(), text->end());
    }
    return R::ok(std::move(out));
}

Decoded<SoaData> readSoa(std::span<const std::uint8_t> message, const Record& r)
{
    using R = Decoded<SoaData>;
    auto rd = rdataReader(message, r);
    if (!rd) return R::fail(kRdataPastReply);
    SoaData s;
    auto m = readName(message, *rd, "the record data");
    if (!m) return R::fail(m.error);
    auto n = readName(message, *rd, "the record data");
    if (!n) return R::fail(n.error);
    s.mname = std::move(*m.value);
    s.rname = std::move(*n.value);
    const auto serial = rd->u32be(), refresh = rd->u32be(), retry = rd->u32be(), expire = rd->u32be(),
               minimum = rd->u32be();
    if (!minimum) return R::fail("the SOA record data is too short");
    if (auto extra = leftover(*rd); !extra.empty()) return R::fail(extra);
    s.serial = *serial;
    s.refresh = *refresh;
    s.retry = *retry;
    s.expire = *expire;
    s.minimum = *minimum;
    return R::ok(std::move(s));
}

Decoded<MxData> readMx(std::span<const std::uint8_t> message, const Record& r)
{
    using R = Decoded<MxData>;
    auto rd = rdataReader(message, r);
    if (!rd || rd->size() < 3) return R::fail("the MX record data is too short");
    MxData mx;
    mx.preference = *rd->u16be();
    auto name = readName(message, *rd, "the record data");
    if (!name) return R::fail(name.error);
    if (auto extra = leftover(*rd); !extra.empty()) return R::fail(extra);
    mx.exchange = std::move(*name.value);
    return R::ok(std::move(mx));
}

namespace {

// The names that fill RDATA, in order.
Decoded<std::vector<std::string>> namesFillingRdata(std::span<const std::uint8_t> message, const Record& r, int count)
{
    using R = Decoded<std::vector<std::string>>;
    auto rd = rdataReader(message, r);
    if (!rd || r.rdlength == 0) return R::fail("the record data is empty or runs past the end of the reply");
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        auto name = readName(message, *rd, "the record data");
        if (!name) return R::fail(name.error);
        names.push_back(std::move(*name.value));
    }
    if (auto extra = leftover(*rd); !extra.empty()) return R::fail(extra);
    return R::ok(std::move(names));
}

} // namespace

Decoded<std::string> readNameData(std::span<const std::uint8_t> message, const Record& r)
{
    auto names = namesFillingRdata(message, r, 1);
    if (!names) return Decoded<std::string>::fail(names.error);
    return Decoded<std::string>::ok(std::move(names.value->front()));
}

Decoded<MinfoData> readMinfo(std::span<const std::uint8_t> message, const Record& r)
{
    auto names = namesFillingRdata(message, r, 2);
    if (!names) return Decoded<MinfoData>::fail(names.error);
    return Decoded<MinfoData>::ok(MinfoData{std::move((*names.value)[0]), std::move((*names.value)[1])});
}

std::span<const std::uint8_t> rdataBytes(std::span<const std::uint8_t> message, const Record& r)
{
    const auto rd = rdataReader(message, r);
    return rd ? rd->all() : std::span<const std::uint8_t>();
}

std::string ipv4Text(std::span<const std::uint8_t, 4> a)
{
    std::string out;
    for (const std::uint8_t octet : a) out += (out.empty() ? "" : ".") + std::to_string(octet);
    return out;
}

std::string reverseName4(const std::uint8_t (&a)[4])
{
    return std::to_string(a[3]) + "." + std::to_string(a[2]) + "." + std::to_string(a[1]) + "."
         + std::to_string(a[0]) + ".IN-ADDR.ARPA";
}

std::string reverseName6(const std::uint8_t (&a)[16])
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 15; i >= 0; --i) {
        out += hex[a[i] & 0x0f];
        out += '.';
        out += hex[a[i] >> 4];
        out += '.';
    }
    return out + "IP6.ARPA";
}

std::string ipv6Text(std::span<const std::uint8_t, 16> a)
{
    std::uint16_t w[8];
    ByteReader r(a); // sixteen bytes: eight words
    for (std::uint16_t& word : w) word = *r.u16be();
    // The longest run of two or more zero words (the first of equal runs) becomes "::".
    int best = -1, bestLen = 0;
    for (int i = 0; i < 8;) {
        if (w[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && w[j] == 0) ++j;
        if (j - i > bestLen && j - i >= 2) {
            best = i;
            bestLen = j - i;
        }
        i = j;
    }
    // IPv4-mapped addresses keep their dotted tail.
    const bool mapped = best == 0 && bestLen == 5 && w[5] == 0xffff;
    std::string out;
    char buf[8];
    for (int i = 0; i < 8; ++i) {
        if (i == best) {
            out += "::";
            i += bestLen - 1;
            if (mapped) {
                std::snprintf(buf, sizeof buf, "ffff:");
                out += buf;
                return out + std::to_string(w[6] >> 8) + "." + std::to_string(w[6] & 0xff) + "."
                     + std::to_string(w[7] >> 8) + "." + std::to_string(w[7] & 0xff);
            }
            continue;
        }
        if (!out.empty() && out.back() != ':') out += ':';
        std::snprintf(buf, sizeof buf, "%x", unsigned(w[i]));
        out += buf;
    }
    return out;
}

} // namespace codec::dns
