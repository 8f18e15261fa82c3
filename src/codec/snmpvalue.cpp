#include "codec/snmpvalue.h"

#include <algorithm>
#include <bit>

namespace codec::snmpvalue {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::optional<double> OpaqueFloat(std::span<const std::uint8_t> opaque)
{
    static constexpr std::uint8_t kFloat[] = {0x9f, 0x78, 0x04}, kDouble[] = {0x9f, 0x79, 0x08};
    ByteReader r(opaque);
    const auto tag = r.take(3);
    if (!tag) return std::nullopt;
    std::optional<double> v;
    if (std::ranges::equal(*tag, kFloat)) {
        if (const auto bits = r.u32be()) v = double(std::bit_cast<float>(*bits));
    } else if (std::ranges::equal(*tag, kDouble)) {
        if (const auto bits = r.u64be()) v = std::bit_cast<double>(*bits);
    }
    // The wrapped value fills the Opaque exactly.
    if (!r.atEnd()) return std::nullopt;
    return v;
}

Bytes UnescapePercentHex(std::string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(std::uint8_t(hi << 4 | lo));
                i += 2;
                continue;
            }
        }
        out.push_back(std::uint8_t(text[i]));
    }
    return out;
}

std::optional<DateAndTime> DecodeDateAndTime(std::span<const std::uint8_t> octets)
{
    if (octets.size() != 8 && octets.size() != 11) return std::nullopt;
    ByteReader r(octets);
    DateAndTime t;
    t.year = *r.u16be();
    if (t.year <= 1) return std::nullopt;
    for (std::uint8_t* field : {&t.month, &t.day, &t.hour, &t.minutes, &t.seconds, &t.deciSeconds}) *field = *r.u8();
    if (r.atEnd()) return t;
    t.hasZone = true;
    t.direction = char(*r.u8());
    t.zoneHours = *r.u8();
    t.zoneMinutes = *r.u8();
    return t;
}

} // namespace codec::snmpvalue
