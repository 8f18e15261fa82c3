#pragma once
// DNS record data in presentation form, as dig +short prints it: SRV, NAPTR,
// CAA, DS, DNSKEY, RRSIG, NSEC, TLSA, SSHFP, SVCB/HTTPS and, for any type not
// decoded here, the generic form of RFC 3597 ("\# 4 0A000001"). Hex and base64
// fields are split into chunks of 56 characters, as dig does by default.

#include "codec/dns.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace codec::dns {

namespace type {
constexpr std::uint16_t SRV = 33, NAPTR = 35, DS = 43, SSHFP = 44, RRSIG = 46, NSEC = 47, DNSKEY = 48, TLSA = 52,
                        SMIMEA = 53, CDS = 59, CDNSKEY = 60, SVCB = 64, HTTPS = 65, CAA = 257;
}

// The mnemonic of a record type ("A", "NAPTR", "CAA"), or "TYPE<n>" (RFC 3597).
std::string typeMnemonic(std::uint16_t type);
// The type number of a mnemonic or of "TYPE<n>" (any letter case); nothing for
// an unknown word.
std::optional<std::uint16_t> typeNumber(std::string_view word);

// The record's data as dig +short prints it. The types above, SOA, MX, NS,
// CNAME, PTR, TXT, SPF, HINFO, A and AAAA are decoded; any other type is given
// in the generic form. An error when the data cannot be read as its type.
Decoded<std::string> rdataText(std::span<const std::uint8_t> message, const Record& r);

// The generic form of RDATA: "\# <length> <hex>" ("\# 0" when empty).
std::string genericRdataText(std::span<const std::uint8_t> rdata);

} // namespace codec::dns
