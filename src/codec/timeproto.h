#pragma once
// The time protocol (RFC 868) reply and SNTP (RFC 4330) request and reply.

#include "codec/bytes.h"

#include <cstdint>
#include <optional>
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

// A 64-bit NTP timestamp: seconds since 1900 in the high 32 bits (the era
// dropped), the fraction of a second in units of 2^-32 in the low 32 bits.
using NtpTimestamp = std::uint64_t;

// The NTP timestamp of an instant given in nanoseconds since 1970.
NtpTimestamp NtpFromUnixNs(std::int64_t unixNs);
// a - b in nanoseconds. Timestamps are compared modulo 2^32 seconds, so the
// difference is right across an era boundary as long as it is under 68 years.
std::int64_t NtpDiffNs(NtpTimestamp a, NtpTimestamp b);

// The request with its Transmit Timestamp set: a server copies it into the
// reply's Originate Timestamp, which ties the reply to this request.
Bytes BuildSntpRequest(NtpTimestamp transmit);

struct SntpReply {
    std::uint8_t leap = 0;              // leap indicator (bits 7-6 of byte 0)
    std::uint8_t version = 0;           // bits 5-3 of byte 0
    std::uint8_t mode = 0;              // bits 2-0 of byte 0: 4 server, 5 broadcast
    std::uint8_t stratum = 0;           // byte 1
    std::uint32_t transmitSeconds = 0;  // bytes 40-43: Transmit Timestamp, seconds since 1900
    std::uint32_t transmitFraction = 0; // bytes 44-47: its fraction, units of 2^-32 s
    std::int64_t unixSeconds = 0;       // transmitSeconds since 1970
    NtpTimestamp originate = 0;         // bytes 24-31: the request's transmit time, echoed
    NtpTimestamp receive = 0;           // bytes 32-39: when the server received the request
    NtpTimestamp transmit = 0;          // bytes 40-47: when the server sent the reply
};

// Decodes the first 48 bytes of a server reply. Refused: fewer than 48 bytes,
// a mode other than server or broadcast, a Kiss-o'-Death (stratum 0), a server
// whose clock is not synchronised (leap indicator 3), no transmit time.
Decoded<SntpReply> DecodeSntpReply(std::span<const std::uint8_t> data);

// The Originate Timestamp (bytes 24-31) of a reply of at least 48 bytes, before
// any other check: a reply that does not echo one of our requests is not ours.
std::optional<NtpTimestamp> PeekSntpOriginate(std::span<const std::uint8_t> data);

// What a unicast client checks beyond the decoder (RFC 4330, section 5): the
// reply comes from a server (mode 4, not broadcast), its stratum is 1 to 15,
// it echoes the transmit time of the request, and it carries a receive time. Empty when the reply passes,
// else the reason.
std::string CheckSntpServerReply(const SntpReply& reply, NtpTimestamp sent);

// Clock offset and round-trip delay the NTP way, from the request's send time
// t0 and the reply's arrival t3 on the local clock, and the server's receive
// time t1 and transmit time t2: offset = ((t1 - t0) + (t2 - t3)) / 2,
// delay = (t3 - t0) - (t2 - t1). The offset is what the local clock must gain.
struct SntpMeasure {
    std::int64_t offsetNs = 0;
    std::int64_t delayNs = 0;
};
SntpMeasure SntpClockOffset(NtpTimestamp t0, NtpTimestamp t1, NtpTimestamp t2, NtpTimestamp t3);
// Whether the four times can be a real exchange: the server sent after it
// received, and it held the request no longer than the whole round trip took
// (the delay is not negative). Empty when they can, else the reason.
std::string CheckSntpTimes(NtpTimestamp t0, NtpTimestamp t1, NtpTimestamp t2, NtpTimestamp t3);

} // namespace codec
