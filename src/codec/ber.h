#pragma once
// BER (X.690, definite lengths only) as SNMP uses it: one TLV at a time through
// the bounded reader, every content handed out as a sub-view of its own length,
// and the encoders of the primitive types.

#include "codec/bytes.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codec::ber {

namespace tag {
constexpr std::uint8_t Boolean = 0x01;
constexpr std::uint8_t Integer = 0x02;
constexpr std::uint8_t OctetString = 0x04;
constexpr std::uint8_t Null = 0x05;
constexpr std::uint8_t Oid = 0x06;
constexpr std::uint8_t Enumerated = 0x0A;
constexpr std::uint8_t Sequence = 0x30;
constexpr std::uint8_t IpAddress = 0x40;
constexpr std::uint8_t Counter32 = 0x41;
constexpr std::uint8_t Gauge32 = 0x42;
constexpr std::uint8_t TimeTicks = 0x43;
constexpr std::uint8_t Opaque = 0x44;
constexpr std::uint8_t Counter64 = 0x46;
constexpr std::uint8_t NoSuchObject = 0x80;
constexpr std::uint8_t NoSuchInstance = 0x81;
constexpr std::uint8_t EndOfMibView = 0x82;
constexpr std::uint8_t GetRequest = 0xA0;
constexpr std::uint8_t GetNextRequest = 0xA1;
constexpr std::uint8_t Response = 0xA2;
constexpr std::uint8_t SetRequest = 0xA3;
constexpr std::uint8_t TrapV1 = 0xA4;
constexpr std::uint8_t GetBulkRequest = 0xA5;
constexpr std::uint8_t InformRequest = 0xA6;
constexpr std::uint8_t TrapV2 = 0xA7;
constexpr std::uint8_t Report = 0xA8;
} // namespace tag

constexpr bool isConstructed(std::uint8_t t) { return (t & 0x20) != 0; }

// One element: its tag and a reader over exactly its content.
struct Tlv {
    std::uint8_t tag = 0;
    ByteReader content;
};

// Reads the next element. Fails (with a reason) on a multi-byte tag, an
// indefinite or over-long length form, or content running past the reader.
Decoded<Tlv> readTlv(ByteReader& r);
// The next element, which must carry `expected`.
Decoded<Tlv> readTlv(ByteReader& r, std::uint8_t expected);

// Two's-complement content of at most 8 bytes (empty content is refused).
std::optional<std::int64_t> decodeSigned(std::span<const std::uint8_t> content);
// Unsigned content of at most 8 significant bytes (a leading zero byte allowed).
std::optional<std::uint64_t> decodeUnsigned(std::span<const std::uint8_t> content);
// Dotted decimal text of an OBJECT IDENTIFIER; arcs above 64 bits or an
// unfinished last arc are refused.
std::optional<std::string> decodeOid(std::span<const std::uint8_t> content);

// Writes tag, length and content.
void writeTlv(ByteWriter& w, std::uint8_t tag, std::span<const std::uint8_t> content);
void writeLength(ByteWriter& w, std::size_t length);
// Minimal two's complement.
Bytes encodeSigned(std::int64_t v);
// Fewest bytes, with a leading zero byte when the top bit would be set.
Bytes encodeUnsigned(std::uint64_t v);
// From dotted text ("1.3.6.1", a leading "." allowed); nothing for text that
// is not at least two decimal arcs with a first arc 0..2 (second below 40 unless the first is 2).
std::optional<Bytes> encodeOid(std::string_view text);

// The whole text as a decimal number of type T; nothing for empty text, a sign
// an unsigned T cannot take, trailing characters or a value out of range.
template <typename T>
std::optional<T> fromDecimal(std::string_view s)
{
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Whether an OCTET STRING is shown as text, as the net-snmp tools decide it:
// printable ASCII, TAB, LF, VT, FF and CR only (anything else is shown as hex).
constexpr bool isPrintableOctets(std::string_view s)
{
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (!((u >= 0x20 && u < 0x7F) || (u >= 9 && u <= 13))) return false;
    }
    return true;
}

} // namespace codec::ber
