#pragma once
// NetBIOS name service packets (RFC 1001/1002) on UDP 137: the node status
// (NBSTAT) request and reply, the name query and its positive answer, and the
// 60-byte adapter status block that a node status reply is turned into.

#include "codec/bytes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace codec::nbns {

inline constexpr std::uint16_t kPort = 137;
inline constexpr std::uint16_t kTypeNb = 0x0020;     // NB: name query
inline constexpr std::uint16_t kTypeNbstat = 0x0021; // NBSTAT: node status
inline constexpr std::uint16_t kClassIn = 0x0001;

// A name as the 16-byte field of the protocol: up to 15 characters padded with
// `pad`, then the suffix byte (the name number).
std::array<std::uint8_t, 16> NameField(std::string_view name, std::uint8_t suffix, std::uint8_t pad = ' ');

// The first-level encoding of a 16-byte name: length byte 32, two letters 'A'+nibble
// per byte, the empty label (34 bytes).
Bytes EncodeName(std::span<const std::uint8_t, 16> field);

// Node status request for the wildcard name "*" (padded with zero bytes).
Bytes BuildNodeStatusRequest(std::uint16_t id);
// Name query for `name`<suffix>; `broadcast` sets the B flag (and RD as NetBT does).
Bytes BuildNameQuery(std::uint16_t id, std::string_view name, std::uint8_t suffix, bool broadcast);

// Reads the transaction id of any name service packet (first two bytes).
bool PeekId(std::span<const std::uint8_t> data, std::uint16_t* id);
// The packet is a response (R bit of byte 2 set); false for one shorter than three bytes.
bool PeekResponse(std::span<const std::uint8_t> data);

struct NodeName {
    std::array<std::uint8_t, 16> raw{}; // 15 name bytes + the suffix (16th byte)
    std::uint16_t flags = 0;            // NAME_FLAGS: G(15) ONT(14-13) DRG(12) CNF(11) ACT(10) PRM(9)
    std::uint8_t suffix() const { return raw[15]; }
    bool group() const { return (flags & 0x8000) != 0; }
};

// The statistics after the name array; fields the reply is too short for stay 0.
struct NodeStatistics {
    std::array<std::uint8_t, 6> unitId{}; // the hardware (MAC) address
    std::uint8_t jumpers = 0;
    std::uint8_t testResult = 0;
    std::uint16_t version = 0;            // major in the high byte
    std::uint16_t period = 0;             // PERIOD_OF_STATISTICS
    std::uint16_t crcs = 0;
    std::uint16_t alignmentErrors = 0;
    std::uint16_t collisions = 0;
    std::uint16_t sendAborts = 0;
    std::uint32_t goodSends = 0;
    std::uint32_t goodReceives = 0;
    std::uint16_t retransmits = 0;
    std::uint16_t noResources = 0;
    std::uint16_t freeCommandBlocks = 0;
    std::uint16_t totalCommandBlocks = 0;
    std::uint16_t maxCommandBlocks = 0;
    std::uint16_t pendingSessions = 0;
    std::uint16_t maxPendingSessions = 0;
    std::uint16_t maxSessions = 0;
    std::uint16_t sessionPacketSize = 0;
    std::size_t bytesPresent = 0;         // statistics bytes the reply carried (46 in full)
};

struct NodeStatus {
    std::uint16_t id = 0;
    std::uint8_t declaredCount = 0;       // NUM_NAMES as sent
    std::vector<NodeName> names;          // declaredCount of them (fewer bytes: a malformed answer)
    NodeStatistics stats;
};

// A node status reply: response bit set, opcode 0 (query), rcode 0, one answer of
// type NBSTAT. The RDATA is bounded by both RDLENGTH and the bytes received.
Decoded<NodeStatus> DecodeNodeStatus(std::span<const std::uint8_t> data);

struct NameQueryAnswer {
    std::uint16_t id = 0;
    std::uint8_t rcode = 0;                 // 0 positive; 3 name error
    std::vector<std::uint32_t> addresses;   // host order, from the NB_ADDRESS entries
    std::vector<std::uint16_t> nbFlags;     // per address: G(15) ONT(14-13)
};

// A name query response; a negative response decodes with its rcode and no address.
Decoded<NameQueryAnswer> DecodeNameQueryAnswer(std::span<const std::uint8_t> data);

// The first 15 bytes of a name field for display: trailing blanks and zero bytes
// cut, every other byte below 0x20 or 0x7f..0x9f shown as '.'.
std::string DisplayName(std::span<const std::uint8_t, 16> field);

// Adapter status block (60 bytes, little-endian as the NetBIOS interface lays
// it out) followed by up to 16 entries of 18 bytes: 348 bytes in all.
inline constexpr std::size_t kAdapterStatusSize = 60;
inline constexpr std::size_t kNameEntrySize = 18;
inline constexpr std::size_t kMaxNames = 16;
inline constexpr std::size_t kStatusBufferSize = kAdapterStatusSize + kMaxNames * kNameEntrySize;

struct AdapterStatus {
    std::array<std::uint8_t, 6> adapterAddress{}; // 0
    std::uint8_t revMajor = 0;                    // 6
    std::uint8_t adapterType = 0;                 // 8
    std::uint8_t revMinor = 0;                    // 9
    std::uint16_t duration = 0;                   // 10 reporting time period
    std::uint16_t frmrRecv = 0;                   // 12 receive crc errors
    std::uint16_t frmrXmit = 0;                   // 14 receive other errors
    std::uint16_t iframeRecvErr = 0;              // 16 transmit collisions
    std::uint16_t xmitAborts = 0;                 // 18 transmit other errors
    std::uint32_t xmitSuccess = 0;                // 20
    std::uint32_t recvSuccess = 0;                // 24
    std::uint16_t iframeXmitErr = 0;              // 28 transmit retries
    std::uint16_t recvBuffUnavail = 0;            // 30
    std::uint16_t t1Timeouts = 0;                 // 32
    std::uint16_t tiTimeouts = 0;                 // 34
    std::uint32_t reserved1 = 0;                  // 36 (not printed)
    std::uint16_t freeNcbs = 0;                   // 40
    std::uint16_t maxCfgNcbs = 0;                 // 42
    std::uint16_t maxNcbs = 0;                    // 44
    std::uint16_t xmitBufUnavail = 0;             // 46
    std::uint16_t maxDgramSize = 0;               // 48
    std::uint16_t pendingSess = 0;                // 50
    std::uint16_t maxCfgSess = 0;                 // 52
    std::uint16_t maxSess = 0;                    // 54
    std::uint16_t maxSessPktSize = 0;             // 56
    std::uint16_t nameCount = 0;                  // 58

    struct Entry {
        std::array<std::uint8_t, 16> name{};      // 16-byte name field
        std::uint8_t number = 0;                  // the name number: the 16th byte of the name
        std::uint8_t flags = 0;                   // 0x80 group; low 3 bits the registration state
    };
    std::vector<Entry> names;                     // at most kMaxNames
    bool truncated = false;                       // the reply held more names than fit

    // The statistics NBSTAT carries, the rest 0; at most 16 names.
    static AdapterStatus fromNodeStatus(const NodeStatus& status);
    Bytes toBuffer() const;                       // kStatusBufferSize bytes
    static Decoded<AdapterStatus> fromBuffer(std::span<const std::uint8_t> buffer);
};

// NAME_FLAGS of a node status entry as the adapter status flag byte: bit 7 group;
// state 4 registered (ACT), 5 deregistered (DRG), 6 duplicate (CNF), 7 both, 0 none.
std::uint8_t AdapterNameFlags(std::uint16_t nameFlags);

} // namespace codec::nbns
