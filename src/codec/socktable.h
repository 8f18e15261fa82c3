#pragma once
// Socket table records: the inet_diag dump messages of netlink sock_diag and the
// lines of /proc/net/{tcp,udp}{,6}, decoded into one row type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace codec {

struct SockRow {
    std::uint8_t protocol = 0;             // IPPROTO_TCP (6) or IPPROTO_UDP (17)
    std::uint8_t family = 0;               // AF_INET (2) or AF_INET6 (10)
    std::uint8_t kernelState = 0;          // the kernel's TCP state (1 established .. 12 new-syn-recv)
    std::array<std::uint8_t, 16> local{};  // network order; IPv4 uses the first 4 bytes
    std::array<std::uint8_t, 16> remote{};
    std::uint16_t localPort = 0;           // host order
    std::uint16_t remotePort = 0;
    std::uint32_t ifindex = 0;             // bound interface (scope of link-local IPv6 addresses)
    std::uint32_t uid = 0;
    std::uint64_t inode = 0;               // 0 for sockets without a file (time-wait, requests)
};

// One receive buffer of a dump: appends the rows of every SOCK_DIAG_BY_FAMILY
// message. *done is set at NLMSG_DONE; an NLMSG_ERROR or a malformed message
// gives false with *error (negative errno in *errnoValue when the kernel sent one).
bool ParseInetDiagBuffer(std::span<const std::uint8_t> buffer, std::uint8_t protocol, std::vector<SockRow>& rows,
                         bool* done, std::string* error, int* errnoValue);

// A whole /proc/net/{tcp,udp}{,6} file (its header line is skipped); lines that
// do not parse are skipped.
void ParseProcNetTable(std::string_view text, std::uint8_t protocol, std::uint8_t family, std::vector<SockRow>& rows);

// The answer to a request sent with NLM_F_ACK: 0 for success, else the negative errno.
// A buffer without an NLMSG_ERROR message gives 1.
int ParseNetlinkAck(std::span<const std::uint8_t> buffer);

} // namespace codec
