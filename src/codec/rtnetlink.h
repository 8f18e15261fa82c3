#pragma once
// Route netlink dump answers (RTM_GETLINK, RTM_GETADDR, RTM_GETROUTE of IPv4):
// the links, addresses and main-table routes their messages describe.

#include "codec/bytes.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace codec::rtnl {

// Message and attribute types (linux/rtnetlink.h, linux/if_link.h, linux/if_addr.h).
constexpr std::uint16_t NewLink = 16;  // RTM_NEWLINK
constexpr std::uint16_t NewAddr = 20;  // RTM_NEWADDR
constexpr std::uint16_t NewRoute = 24; // RTM_NEWROUTE
constexpr std::uint16_t IflaAddress = 1, IflaIfname = 3, IflaMtu = 4, IflaStats = 7, IflaStats64 = 23;
constexpr std::uint16_t IfaAddress = 1, IfaLocal = 2, IfaBroadcast = 4;
constexpr std::uint16_t RtaDst = 1, RtaOif = 4, RtaGateway = 5, RtaPriority = 6, RtaTable = 15;
constexpr std::uint8_t FamilyInet = 2;      // AF_INET
constexpr std::uint32_t TableMain = 254;    // RT_TABLE_MAIN
constexpr std::uint32_t RouteCloned = 0x200; // RTM_F_CLONED

// The counters read of rtnl_link_stats64 (or of rtnl_link_stats when a link has no 64-bit set).
struct LinkStats {
    std::uint64_t rxPackets = 0, txPackets = 0, rxBytes = 0, txBytes = 0, rxErrors = 0, txErrors = 0,
                  rxDropped = 0, txDropped = 0, multicast = 0;
};

struct Link {
    std::int32_t index = 0;
    std::uint16_t arpType = 0; // ARPHRD_*
    std::uint32_t flags = 0;   // IFF_*
    std::uint32_t mtu = 0;
    std::string name;          // up to the first NUL
    Bytes address;             // link-layer address as the kernel gives it
    LinkStats stats;
};

struct Address {
    std::uint32_t addr = 0; // host order: IFA_LOCAL, else IFA_ADDRESS
    std::int32_t ifIndex = 0;
    std::uint8_t prefixLength = 0;
    bool broadcast = false; // an IFA_BROADCAST attribute is present
};

struct Route {
    std::uint32_t dest = 0;    // host order
    std::uint8_t prefixLength = 0;
    std::uint32_t gateway = 0; // host order, 0 when none
    std::int32_t ifIndex = 0;
    std::int32_t metric = 0;   // RTA_PRIORITY
    std::uint8_t protocol = 0; // RTPROT_*
    std::uint8_t type = 0;     // RTN_*
};

struct Dump {
    std::vector<Link> links;         // RTM_NEWLINK
    std::vector<Address> addresses;  // RTM_NEWADDR of IPv4
    std::vector<Route> routes;       // RTM_NEWROUTE of IPv4 in the main table, cloned routes left out
};

// One receive buffer of a dump answering the request with sequence number seq:
// appends what its messages describe (messages of other sequence numbers are
// skipped). *done is set at NLMSG_DONE. An NLMSG_ERROR other than an
// acknowledgement, or a message or attribute that is cut short or runs past
// its container, gives false with *error (the negative errno in *errnoValue
// when the kernel sent one, else 0); what the buffer added is then incomplete.
bool ParseDumpBuffer(std::span<const std::uint8_t> buffer, std::uint32_t seq, Dump& out, bool* done,
                     std::string* error, int* errnoValue);

} // namespace codec::rtnl
