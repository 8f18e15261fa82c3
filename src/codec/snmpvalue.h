#pragma once
// SNMP values whose bytes carry more than the BER type says: floats wrapped in
// Opaque (the net-snmp convention) and DateAndTime octet strings (RFC 2579).

#include "codec/bytes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace codec::snmpvalue {

// An Opaque value that wraps a float (9F 78 04 and 4 bytes) or a double (9F 79 08
// and 8 bytes), big-endian; nothing for any other content.
std::optional<double> OpaqueFloat(std::span<const std::uint8_t> opaque);

// "%XX" escapes (two hexadecimal digits) turned back into bytes, every other
// character kept as it is.
Bytes UnescapePercentHex(std::string_view text);

struct DateAndTime {
    std::uint16_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minutes = 0, seconds = 0, deciSeconds = 0;
    bool hasZone = false; // the 11-octet form
    char direction = '+';
    std::uint8_t zoneHours = 0, zoneMinutes = 0;
};

// A DateAndTime of 8 or 11 octets; nothing for another length or a year of 0 or 1
// (agents send those for "unknown").
std::optional<DateAndTime> DecodeDateAndTime(std::span<const std::uint8_t> octets);

} // namespace codec::snmpvalue
