#pragma once
// The time protocol (RFC 868) reply and SNTP (RFC 4330) request and reply.

#include "codec/bytes.h"

#include <cstdint>
#include <span>
#include <string>

namespace codec {

// Seconds from 1900-01-01 to 1970-01-01.
inline constexpr std::int64_t kSecondsFrom1900To1970 = 2208988800LL;

// A 32-bit count of seconds since 1900 as Unix seconds. The count wraps in
// February 2036; values with the top bit clear are taken from the next era
// (2036-2104), as RFC 4330 prescribes.
std::int64_t Seconds1900ToUnix(std::uint32_t seconds);

struct TimeReply {
    std::uint32_t seconds = 0;    // as sent: seconds since 1900-01-01 00:00 UTC
    std::int64_t unixSeconds = 0; // the same instant since 1970
};

// RFC 868: the server sends four bytes, big-endian, and closes. Fewer bytes are
// an error; bytes after the fourth are ignored.
Decoded<TimeReply> DecodeTimeReply(std::span<const std::uint8_t> data);

inline constexpr std::size_t kSntpPacketSize = 48;

// The 48-byte client request: byte 0 = 0x1B (leap 0, version 3, mode 3), rest 0.
Bytes BuildSntpRequest();

struct SntpReply {
    std::uint8_t leap = 0;              // leap indicator (bits 7-6 of byte 0)
    std::uint8_t version = 0;           // bits 5-3 of byte 0
    std::uint8_t mode = 0;              // bits 2-0 of byte 0: 4 server, 5 broadcast
    std::uint8_t stratum = 0;           // byte 1
    std::uint32_t transmitSeconds = 0;  // bytes 40-43: Transmit Timestamp, seconds since 1900
    std::uint32_t transmitFraction = 0; // bytes 44-47: its fraction, units of 2^-32 s
    std::int64_t unixSeconds = 0;       // transmitSeconds since 1970
};

// Decodes the first 48 bytes of a server reply. Refused: fewer than 48 bytes,
// a mode other than server or broadcast, a Kiss-o'-Death (stratum 0), a server
// whose clock is not synchronised (leap indicator 3), no transmit time.
Decoded<SntpReply> DecodeSntpReply(std::span<const std::uint8_t> data);

} // namespace codec
