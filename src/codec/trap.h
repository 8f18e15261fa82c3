#pragma once
// SNMP trap messages as a trap receiver reads them: SNMPv1 Trap-PDUs (tag A4),
// SNMPv2-Trap-PDUs (tag A7) and InformRequest-PDUs (tag A6, read as v2 traps). A v2 trap's sysUpTime.0, snmpTrapOID.0 and
// snmpTrapEnterprise.0 bindings become the time stamp, the generic and specific
// numbers and the enterprise of the v1 form; every other binding is kept.

#include "codec/ber.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec::trap {

// One binding of a trap: dotted OID, BER tag, value text (snmp::valueText).
struct MibRec {
    std::string oid;
    std::uint8_t type = ber::tag::Null;
    std::string value;
};

struct TrapPdu {
    std::int32_t version = 0;                 // 0 SNMPv1, 1 SNMPv2c
    std::uint8_t pduType = ber::tag::TrapV1;
    std::string community = "public";
    std::string enterprise;                   // dotted OID
    std::string agentAddress;                 // dotted IPv4; empty for v2 traps
    std::int32_t generic = 0;
    std::int32_t specific = 0;
    std::uint32_t timeStamp = 0;              // hundredths of a second
    std::vector<MibRec> bindings;
};

enum class Verdict {
    Trap,      // decoded
    NotTrap,   // another message, or no SNMP message at all: dropped silently
    Malformed, // a trap header whose content does not decode (error says why)
};

struct Result {
    Verdict verdict = Verdict::NotTrap;
    TrapPdu pdu;
    std::string error;
};

// Decodes one datagram. Every element is read through the bounded reader, so a
// length never reaches past the element holding it.
Result decode(std::span<const std::uint8_t> data);

// The Response-PDU that acknowledges an InformRequest datagram: the same
// version, community, request-id and bindings, error-status and error-index 0.
// Nothing for a datagram that is not a well-formed InformRequest.
std::optional<Bytes> informResponse(std::span<const std::uint8_t> data);

// Applies an snmpTrapOID.0 value: the six standard traps (with or without a
// trailing ".0") set generic 0..5; any other OID sets generic 6, the specific
// number from its last arc and the enterprise from the rest (a trailing ".0"
// removed); a value without "." is the enterprise.
void applyTrapOid(TrapPdu& pdu, std::string_view oid);

// "Link Down (2.0)": the generic trap's name and both numbers.
std::string trapTypeText(std::int32_t generic, std::int32_t specific);

inline constexpr std::string_view kSysUpTime = "1.3.6.1.2.1.1.3.0";
inline constexpr std::string_view kSnmpTrapOid = "1.3.6.1.6.3.1.1.4.1.0";
inline constexpr std::string_view kSnmpTrapEnterprise = "1.3.6.1.6.3.1.1.4.3.0";

} // namespace codec::trap
