#include "codec/dns.h"

#include <cstdio>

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

// The record's RDATA as its own bounded view.
std::span<const std::uint8_t> rdataOf(std::span<const std::uint8_t> message, const Record& r)
{
    if (r.rdataOffset > message.size() || message.size() - r.rdataOffset < r.rdlength) return {};
    return message.subspan(r.rdataOffset, r.rdlength);
}

// A name inside RDATA must end inside RDATA.
Decoded<std::string> nameInRdata(std::span<const std::uint8_t> message, const Record& r, std::size_t* pos)
{
    auto name = readName(message, pos);
    if (name && *pos > r.rdataOffset + r.rdlength)
        return Decoded<std::string>::fail("a name runs past the end of the record data");
    return name;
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
    Header h;
    h.id = std::uint16_t(b[0] << 8 | b[1]);
    h.qr = (b[2] & 0x80) != 0;
    h.opcode = std::uint8_t((b[2] >> 3) & 0x0f);
    h.aa = (b[2] & 0x04) != 0;
    h.tc = (b[2] & 0x02) != 0;
    h.rd = (b[2] & 0x01) != 0;
    h.ra = (b[3] & 0x80) != 0;
    h.rcode = std::uint8_t(b[3] & 0x0f);
    h.qdcount = std::uint16_t(b[4] << 8 | b[5]);
    h.ancount = std::uint16_t(b[6] << 8 | b[7]);
    h.nscount = std::uint16_t(b[8] << 8 | b[9]);
    h.arcount = std::uint16_t(b[10] << 8 | b[11]);
    return h;
}

Decoded<Header> readHeader(std::span<const std::uint8_t> message)
{
    if (message.size() < kHeaderSize)
        return Decoded<Header>::fail("reply of " + std::to_string(message.size()) + " bytes is shorter than a header");
    return Decoded<Header>::ok(decodeHeader(message.first<kHeaderSize>()));
}

Decoded<std::string> readName(std::span<const std::uint8_t> message, std::size_t* pos)
{
    using R = Decoded<std::string>;
    std::string out;
    std::size_t at = *pos;
    std::size_t wire = 0;  // octets of the name as if uncompressed
    std::size_t after = 0; // where the caller goes on: after the first pointer
    bool jumped = false;
    int jumps = 0;
    while (true) {
        if (at >= message.size()) return R::fail("a name runs past the end of the reply");
        const std::uint8_t len = message[at];
        if ((len & 0xc0) == 0xc0) {
            if (at + 1 >= message.size()) return R::fail("a compression pointer runs past the end of the reply");
            const std::size_t target = std::size_t(len & 0x3f) << 8 | message[at + 1];
            // Only backwards: each jump lands before the pointer, so no loop is possible.
            if (target >= at) return R::fail("a compression pointer does not point backwards");
            if (++jumps > kMaxJumps) return R::fail("too many compression pointers in a name");
            if (!jumped) after = at + 2;
            jumped = true;
            at = target;
            continue;
        }
        if (len > kMaxLabel) return R::fail("a label is longer than 63 octets");
        wire += std::size_t(len) + 1;
        if (wire > kMaxName) return R::fail("a name is longer than 255 octets");
        if (len == 0) {
            *pos = jumped ? after : at + 1;
            return R::ok(std::move(out));
        }
        if (message.size() - at - 1 < len) return R::fail("a label runs past the end of the reply");
        if (!out.empty()) out += '.';
        appendLabel(out, message.subspan(at + 1, len));
        at += std::size_t(len) + 1;
    }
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
    std::size_t pos = kHeaderSize;
    for (unsigned q = 0; q < m.header.qdcount; ++q) {
        auto name = readName(message, &pos);
        if (!name) {
            m.error = "question: " + name.error;
            return m;
        }
        if (message.size() - pos < 4) {
            m.error = "question: the reply ends inside the question";
            return m;
        }
        if (q == 0) {
            m.hasQuestion = true;
            m.question.name = std::move(*name.value);
            m.question.qtype = std::uint16_t(message[pos] << 8 | message[pos + 1]);
            m.question.qclass = std::uint16_t(message[pos + 2] << 8 | message[pos + 3]);
        }
        pos += 4;
    }
    const unsigned total = unsigned(m.header.ancount) + m.header.nscount + m.header.arcount;
    for (unsigned i = 0; i < total; ++i) {
        Record r;
        auto name = readName(message, &pos);
        if (!name) {
            m.error = "record " + std::to_string(i + 1) + ": " + name.error;
            return m;
        }
        r.name = std::move(*name.value);
        ByteReader fixed(message.subspan(pos));
        const auto t = fixed.u16be();
        const auto c = fixed.u16be();
        const auto ttl = fixed.u32be();
        const auto len = fixed.u16be();
        if (!len) {
            m.error = "record " + std::to_string(i + 1) + ": the reply ends inside the record";
            return m;
        }
        r.rtype = *t;
        r.rclass = *c;
        r.ttl = *ttl;
        r.rdlength = *len;
        r.rdataOffset = pos + 10;
        if (fixed.remaining() < r.rdlength) {
            m.error = "record " + std::to_string(i + 1) + ": its data (" + std::to_string(r.rdlength)
                    + " bytes) runs past the end of the reply";
            return m;
        }
        pos = r.rdataOffset + r.rdlength;
        m.records.push_back(std::move(r));
    }
    return m;
}

bool matchesQuery(std::span<const std::uint8_t> reply, std::span<const std::uint8_t> query)
{
    if (reply.size() < kHeaderSize || query.size() < kHeaderSize) return false;
    if (reply[0] != query[0] || reply[1] != query[1] || (reply[2] & 0x80) == 0) return false;
    // Question section: the same QNAME (case-insensitive), QTYPE and QCLASS.
    // Replies to our queries echo it uncompressed at the same place.
    const Header rh = decodeHeader(reply.first<kHeaderSize>());
    // A server that cannot parse or will not take a query may answer with the
    // header alone: its code is the answer.
    if (rh.qdcount == 0) return rh.rcode == 1 || rh.rcode == 4 || rh.rcode == 5;
    if (rh.qdcount != 1) return false;
    std::size_t qp = kHeaderSize, rp = kHeaderSize;
    auto qn = readName(query, &qp);
    auto rn = readName(reply, &rp);
    if (!qn || !rn || qn.value->size() != rn.value->size()) return false;
    for (std::size_t i = 0; i < qn.value->size(); ++i)
        if (lower((*qn.value)[i]) != lower((*rn.value)[i])) return false;
    if (query.size() - qp < 4 || reply.size() - rp < 4) return false;
    for (int i = 0; i < 4; ++i)
        if (query[qp + i] != reply[rp + i]) return false;
    return true;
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
    if (rdataOf(message, r).size() != r.rdlength) return R::fail("the record data runs past the end of the reply");
    SoaData s;
    std::size_t pos = r.rdataOffset;
    auto m = nameInRdata(message, r, &pos);
    if (!m) return R::fail(m.error);
    auto n = nameInRdata(message, r, &pos);
    if (!n) return R::fail(n.error);
    s.mname = std::move(*m.value);
    s.rname = std::move(*n.value);
    ByteReader rest(message.subspan(pos, r.rdataOffset + r.rdlength - pos));
    const auto serial = rest.u32be(), refresh = rest.u32be(), retry = rest.u32be(), expire = rest.u32be(),
               minimum = rest.u32be();
    if (!minimum) return R::fail("the SOA record data is too short");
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
    const auto data = rdataOf(message, r);
    if (data.size() < 3 || data.size() != r.rdlength) return R::fail("the MX record data is too short");
    MxData mx;
    mx.preference = std::uint16_t(data[0] << 8 | data[1]);
    std::size_t pos = r.rdataOffset + 2;
    auto name = nameInRdata(message, r, &pos);
    if (!name) return R::fail(name.error);
    mx.exchange = std::move(*name.value);
    return R::ok(std::move(mx));
}

Decoded<std::string> readNameData(std::span<const std::uint8_t> message, const Record& r, bool second)
{
    if (rdataOf(message, r).size() != r.rdlength || r.rdlength == 0)
        return Decoded<std::string>::fail("the record data is empty or runs past the end of the reply");
    std::size_t pos = r.rdataOffset;
    auto name = nameInRdata(message, r, &pos);
    if (name && second) name = nameInRdata(message, r, &pos);
    return name;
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
    for (int i = 0; i < 8; ++i) w[i] = std::uint16_t(a[2 * i] << 8 | a[2 * i + 1]);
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
                return out + std::to_string(a[12]) + "." + std::to_string(a[13]) + "." + std::to_string(a[14]) + "."
                     + std::to_string(a[15]);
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
