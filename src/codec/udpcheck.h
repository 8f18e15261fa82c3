#pragma once
// The UDP check list file ("udpcheck.lst") and the rules a check applies to a
// reply. File layout (little-endian): counted string "QxNvaUDPs" (32-bit length
// + bytes), version (16 bits, 5), record count (32), then per record: Id (32),
// Port (32), Enabled (8), Name, Description, Packet, FilterText (counted
// strings, each byte XORed with the scramble key), FilterMode (8),
// DisplayMode (8), From (32), Till (32), 33 reserved bytes. The XOR hides the
// texts from a casual look only; it protects nothing.

#include "codec/bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec::udpcheck {

struct Record {
    std::uint32_t id = 0;
    std::uint32_t port = 0;
    std::uint8_t enabled = 1;
    std::string name, description, packet, filterText; // bytes as stored (Latin-1)
    std::uint8_t filterMode = 0;
    std::uint8_t displayMode = 0;
    std::uint32_t from = 0, till = 0;                  // dialog values minus 1
    bool operator==(const Record&) const = default;
};

struct ParsedFile {
    std::vector<Record> records; // those read before an error, in file order
    std::string error;           // empty when the whole file was read
    bool headerOk = false;       // signature and version accepted
};

inline constexpr std::size_t kMaxString = 65535;

// Reads the file's bytes. The record count from the file only bounds the loop:
// nothing is reserved from it.
ParsedFile Parse(std::span<const std::uint8_t> data);
Bytes Serialize(const std::vector<Record>& records);

enum FilterMode : std::uint8_t { AnyReply = 0, Contains = 1, NotContains = 2, EqualTo = 3, NotEqualTo = 4 };
enum DisplayMode : std::uint8_t { ReplyTime = 0, ReplyText = 1, ReplyHex = 2 };

// "%" and two digits stand for one byte (16 * first + second, mod 256; digits
// 0-9, letters 10-35 as the port scanner's send string has them); anything
// else is itself.
Bytes DecodePercent(std::string_view text);
// Whether a reply passes the filter (an unknown mode passes nothing).
bool Passes(std::uint8_t mode, std::span<const std::uint8_t> reply, std::span<const std::uint8_t> filter);
// Bytes from..till (0-based, inclusive) of the reply, clamped to what arrived:
// as text (bytes below 32 become '.') or as hex ("0A 1B "). Empty when from is
// past the reply or after till.
std::string ShownBytes(std::uint8_t displayMode, std::span<const std::uint8_t> reply, std::uint32_t from,
                       std::uint32_t till);

} // namespace codec::udpcheck
