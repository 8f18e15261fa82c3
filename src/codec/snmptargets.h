#pragma once
// The SNMP target history file "snmpfres.lst" (little-endian; a string is a
// 32-bit length and its bytes, at most 65535, XORed with a fixed key):
//   magic string "QxSnmpBase", version (16 bits), count (32 bits), the time of
//   saving (a 64-bit double, days since 1899-12-30), 64 reserved bits, then per
//   target: address (32), port (32), version (8), host name, community,
//   reserved 32, 16 and 8 bits.

#include "codec/bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace codec::snmptargets {

struct Target {
    std::uint32_t address = 0;
    std::uint32_t port = 0;
    std::uint8_t version = 0;
    std::string hostName;  // UTF-8
    std::string community;
    std::uint32_t reserved32 = 0;
    std::uint16_t reserved16 = 0;
    std::uint8_t reserved8 = 0;
};

struct File {
    bool headerRead = false;
    std::uint64_t savedBits = 0; // the bits of the double
    std::uint64_t reserved = 0;
    std::vector<Target> targets; // those read before an error, too
    std::string error;           // empty when the whole file was read
};

// Errors: "File is corrupt" (magic), "Unexpected end of file" (header, or fewer
// targets than counted), "Unexpected end of file/stream." and "String is too
// long. File may be corrupt." (a string).
File Parse(std::span<const std::uint8_t> data);

// The string scramble of the file (its own inverse).
std::string Scramble(std::string bytes);

} // namespace codec::snmptargets
