#pragma once
// Community-based SNMP messages (SNMPv1, RFC 1157; SNMPv2c, RFC 1901 with the
// PDUs of RFC 3416): the message record, its encoder and its decoder, and the
// text form of binding values.

#include "codec/ber.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace codec::snmp {

constexpr std::int32_t kVersion1 = 0;
constexpr std::int32_t kVersion2c = 1;

// One variable binding. `value` is the value's text (see valueText): decimal for
// numbers, dotted text for OIDs and addresses, the raw bytes for strings.
struct VarBind {
    std::string oid;          // dotted decimal, no leading "."
    std::uint8_t type = ber::tag::Null;
    std::string value;
};

struct Message {
    std::int32_t version = kVersion1;       // 0 SNMPv1, 1 SNMPv2c
    std::string community = "public";
    std::uint8_t pduType = ber::tag::GetRequest;
    std::int32_t requestId = 0;
    std::int32_t errorStatus = 0;           // GetBulk: non-repeaters
    std::int32_t errorIndex = 0;            // GetBulk: max-repetitions
    // SNMPv1 trap PDU (tag A4) only.
    std::string enterprise;                 // OID text
    std::string agentAddress;               // dotted IPv4
    std::int32_t genericTrap = 0;
    std::int32_t specificTrap = 0;
    std::uint32_t timeStamp = 0;            // hundredths of a second
    std::vector<VarBind> varbinds;
};

// The message bytes; fails for an OID or address text that cannot be encoded.
// Values are written by type: INTEGER from decimal text (non-numeric: 0), NULL
// and the exception tags without content, OID and IpAddress from dotted text,
// Counter32/Gauge32/TimeTicks/Counter64 unsigned from decimal text (non-numeric:
// 0), anything else the text's bytes under its tag.
Decoded<Bytes> encode(const Message& message);

// Decodes one message (bytes after the outer SEQUENCE are ignored). Every
// length is checked against the element holding it; numbers must fit their
// fields; a PDU other than A0..A8 is refused.
Decoded<Message> decode(std::span<const std::uint8_t> data);

// The request ID of a message, read without decoding its bindings; nothing
// for a message whose header does not decode (or a v1 trap, which has none).
std::optional<std::int32_t> peekRequestId(std::span<const std::uint8_t> data);

// The text of a value's content under its tag: INTEGER, BOOLEAN, ENUMERATED →
// signed decimal; Counter32, Gauge32, TimeTicks, Counter64 → unsigned decimal;
// OCTET STRING, Opaque and unknown tags → the bytes; NULL and the exceptions →
// empty; OID → dotted; IpAddress → the bytes in decimal joined by ".".
// Nothing when a number or OID content is malformed.
std::optional<std::string> valueText(std::uint8_t tag, std::span<const std::uint8_t> content);

// The content bytes of a value given as text (the encoder's rules above).
std::optional<Bytes> valueContent(std::uint8_t tag, std::string_view text);

// True for the v2c exception values (noSuchObject, noSuchInstance, endOfMibView).
constexpr bool isException(std::uint8_t tag) { return tag >= ber::tag::NoSuchObject && tag <= ber::tag::EndOfMibView; }

// Numeric OID order: -1, 0, 1 (arcs compared as numbers; a prefix sorts first).
int compareOids(std::string_view a, std::string_view b);
// True when `oid` lies under `base` (equal to it or continuing it with ".").
bool oidStartsWith(std::string_view oid, std::string_view base);

} // namespace codec::snmp
