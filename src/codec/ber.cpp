#include "codec/ber.h"

#include <charconv>

namespace codec::ber {

Decoded<Tlv> readTlv(ByteReader& r)
{
    const auto t = r.u8();
    if (!t) return Decoded<Tlv>::fail("Missing tag");
    if ((*t & 0x1F) == 0x1F) return Decoded<Tlv>::fail("Multi-byte tag");
    const auto first = r.u8();
    if (!first) return Decoded<Tlv>::fail("Missing length");
    std::size_t length = *first;
    if (*first & 0x80) {
        const int n = *first & 0x7F;
        if (n == 0) return Decoded<Tlv>::fail("Indefinite length");
        if (n > 4) return Decoded<Tlv>::fail("Length too long");
        length = 0;
        for (int i = 0; i < n; ++i) {
            const auto b = r.u8();
            if (!b) return Decoded<Tlv>::fail("Missing length");
            length = length << 8 | *b;
        }
    }
    auto content = r.sub(length);
    if (!content) return Decoded<Tlv>::fail("Length past the end of the data");
    return Decoded<Tlv>::ok(Tlv{*t, *content});
}

Decoded<Tlv> readTlv(ByteReader& r, std::uint8_t expected)
{
    auto tlv = readTlv(r);
    if (tlv && tlv.value->tag != expected) return Decoded<Tlv>::fail("Unexpected tag");
    return tlv;
}

std::optional<std::int64_t> decodeSigned(std::span<const std::uint8_t> content)
{
    if (content.empty() || content.size() > 8) return std::nullopt;
    std::uint64_t v = (content[0] & 0x80) ? ~std::uint64_t(0) : 0;
    for (std::uint8_t b : content) v = v << 8 | b;
    return std::int64_t(v);
}

std::optional<std::uint64_t> decodeUnsigned(std::span<const std::uint8_t> content)
{
    if (content.empty()) return std::nullopt;
    if (content.size() == 9 && content[0] == 0) content = content.subspan(1);
    if (content.size() > 8) return std::nullopt;
    std::uint64_t v = 0;
    for (std::uint8_t b : content) v = v << 8 | b;
    return v;
}

std::optional<std::string> decodeOid(std::span<const std::uint8_t> content)
{
    if (content.empty()) return std::nullopt;
    std::string out;
    std::uint64_t arc = 0;
    bool first = true;
    bool open = false;
    for (std::uint8_t b : content) {
        if (arc > (~std::uint64_t(0) >> 7)) return std::nullopt;
        arc = arc << 7 | (b & 0x7F);
        open = true;
        if (b & 0x80) continue;
        if (first) {
            const std::uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            out = std::to_string(top) + '.' + std::to_string(arc - top * 40);
            first = false;
        } else {
            out += '.';
            out += std::to_string(arc);
        }
        arc = 0;
        open = false;
    }
    if (open) return std::nullopt;
    return out;
}

void writeLength(ByteWriter& w, std::size_t length)
{
    if (length < 0x80) {
        w.u8(std::uint8_t(length));
        return;
    }
    int n = 0;
    for (std::size_t v = length; v; v >>= 8) ++n;
    w.u8(std::uint8_t(0x80 | n));
    for (int i = n - 1; i >= 0; --i) w.u8(std::uint8_t(length >> (8 * i)));
}

void writeTlv(ByteWriter& w, std::uint8_t t, std::span<const std::uint8_t> content)
{
    w.u8(t);
    writeLength(w, content.size());
    w.bytes(content);
}

Bytes encodeSigned(std::int64_t v)
{
    Bytes out;
    for (int i = 7; i >= 0; --i) out.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
    // Drop leading bytes that only repeat the sign of the next one.
    std::size_t skip = 0;
    while (skip + 1 < out.size()
           && ((out[skip] == 0x00 && !(out[skip + 1] & 0x80)) || (out[skip] == 0xFF && (out[skip + 1] & 0x80))))
        ++skip;
    return Bytes(out.begin() + std::ptrdiff_t(skip), out.end());
}

Bytes encodeUnsigned(std::uint64_t v)
{
    Bytes out;
    do {
        out.insert(out.begin(), std::uint8_t(v));
        v >>= 8;
    } while (v);
    if (out[0] & 0x80) out.insert(out.begin(), 0);
    return out;
}

std::optional<Bytes> encodeOid(std::string_view text)
{
    if (!text.empty() && text.front() == '.') text.remove_prefix(1);
    std::vector<std::uint64_t> arcs;
    while (true) {
        const std::size_t dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        std::uint64_t arc = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), arc);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
        arcs.push_back(arc);
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    if (arcs.size() < 2 || arcs[0] > 2 || (arcs[0] < 2 && arcs[1] >= 40)) return std::nullopt;
    if (arcs[1] > ~std::uint64_t(0) - 80) return std::nullopt;
    Bytes out;
    auto put = [&out](std::uint64_t arc) {
        std::uint8_t tmp[10];
        int n = 0;
        do {
            tmp[n++] = std::uint8_t(arc & 0x7F);
            arc >>= 7;
        } while (arc);
        for (int i = n - 1; i >= 0; --i) out.push_back(std::uint8_t(tmp[i] | (i ? 0x80 : 0)));
    };
    put(arcs[0] * 40 + arcs[1]);
    for (std::size_t i = 2; i < arcs.size(); ++i) put(arcs[i]);
    return out;
}

} // namespace codec::ber
