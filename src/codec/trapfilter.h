#pragma once
// The trap filter file "trfilter.lst" (little-endian; a string is a 32-bit
// length and its bytes, at most 65535):
//   magic string "QxNVATrapFilters", version (16 bits, 7), count (32 bits, 1),
//   8 zero bytes, device mode (8) and list, specific mode (8) and list,
//   enterprise mode (8) and list, generic mode (8), generic set (8),
//   OID check (8), condition (32), OID, value, 17 reserved bytes, two reserved
//   strings, one reserved byte.

#include "codec/bytes.h"

#include <cstdint>
#include <span>
#include <string>

namespace codec::trapfilter {

inline constexpr std::uint16_t kVersion = 7;

struct File {
    std::uint8_t deviceMode = 0;
    std::string deviceList;
    std::uint8_t specificMode = 0;
    std::string specificList;
    std::uint8_t enterpriseMode = 0;
    std::string enterpriseList;
    std::uint8_t genericMode = 0;
    std::uint8_t genericSet = 0;
    bool oidCheck = false;
    std::int32_t condition = 0;
    std::string oid;
    std::string value;
    Bytes reserved17 = Bytes(17, 0);
    std::string reservedText1, reservedText2;
    std::uint8_t reserved = 0;
    bool operator==(const File&) const = default;
};

// The file's fields, or the error text for the user: "Unexpected end of file.",
// "String is too long. File may be corrupt.", "File is corrupt, or is not a
// filter list file" or the unsupported-version text. Versions up to 7 are read.
Decoded<File> Parse(std::span<const std::uint8_t> data);

// The file as version 7 writes it (reserved17 padded or cut to 17 bytes).
Bytes Serialize(const File& file);

} // namespace codec::trapfilter
