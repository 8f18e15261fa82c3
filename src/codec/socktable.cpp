#include "socktable.h"

#include "codec/bytes.h"
#include "codec/netlink.h"

#include <algorithm>
#include <bit>

namespace codec {

namespace {

// inet_diag layouts (linux/inet_diag.h), host order except where marked.
constexpr std::uint16_t SockDiagByFamily = 20;
constexpr std::size_t DiagMsgSize = 72;       // struct inet_diag_msg

bool decodeDiagMsg(ByteReader m, std::uint8_t protocol, SockRow* row)
{
    // inet_diag_msg: family u8, state u8, timer u8, retrans u8, then inet_diag_sockid:
    // sport be16, dport be16, src be32[4], dst be32[4], if u32, cookie u32[2];
    // then expires, rqueue, wqueue, uid, inode (u32 each).
    auto msg = m.sub(DiagMsgSize);
    if (!msg) return false;
    row->protocol = protocol;
    row->family = *msg->u8();
    if (row->family != 2 && row->family != 10) return false;
    row->kernelState = *msg->u8();
    msg->skip(2);
    row->localPort = *msg->u16be();
    row->remotePort = *msg->u16be();
    const auto local = *msg->take(16);
    const auto remote = *msg->take(16);
    const std::size_t kept = row->family == 2 ? 4 : 16;
    row->local.fill(0);
    row->remote.fill(0);
    std::copy_n(local.begin(), kept, row->local.begin());
    std::copy_n(remote.begin(), kept, row->remote.begin());
    row->ifindex = *msg->u32host();
    msg->skip(20); // cookie, expires, rqueue, wqueue
    row->uid = *msg->u32host();
    row->inode = *msg->u32host();
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool parseHex(std::string_view s, std::uint64_t* out)
{
    if (s.empty() || s.size() > 16) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        const int d = hexValue(c);
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint64_t>(d);
    }
    *out = v;
    return true;
}

bool parseDec(std::string_view s, std::uint64_t* out)
{
    if (s.empty() || s.size() > 19) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    *out = v;
    return true;
}

// "0100007F:0016": the address as the kernel prints it (%08X per 32-bit word of
// the network-order address read as a native integer), then the port.
bool parseEndpoint(std::string_view s, std::uint8_t family, std::array<std::uint8_t, 16>* addr, std::uint16_t* port)
{
    const std::size_t colon = s.find(':');
    const std::size_t words = family == 2 ? 1 : 4;
    if (colon != words * 8 || s.size() != colon + 5) return false;
    addr->fill(0);
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t v;
        if (!parseHex(s.substr(w * 8, 8), &v)) return false;
        const auto word = std::bit_cast<std::array<std::uint8_t, 4>>(static_cast<std::uint32_t>(v));
        std::copy(word.begin(), word.end(), addr->begin() + std::ptrdiff_t(w * 4));
    }
    std::uint64_t p;
    if (!parseHex(s.substr(colon + 1), &p)) return false;
    *port = static_cast<std::uint16_t>(p);
    return true;
}

} // namespace

bool ParseInetDiagBuffer(std::span<const std::uint8_t> buffer, std::uint8_t protocol, std::vector<SockRow>& rows,
                         bool* done, std::string* error, int* errnoValue)
{
    *done = false;
    ByteReader in(buffer);
    netlink::Message m;
    while (true) {
        switch (netlink::NextMessage(in, &m)) {
        case netlink::Next::End: return true;
        case netlink::Next::Malformed: *error = "truncated netlink message"; return false;
        case netlink::Next::Item: break;
        }
        if (m.type == netlink::Done) {
            *done = true;
            return true;
        }
        if (m.type == netlink::Error) {
            if (errnoValue) *errnoValue = std::int32_t(m.payload.u32host().value_or(0));
            *error = "netlink error";
            return false;
        }
        if (m.type == SockDiagByFamily) {
            if (m.payload.remaining() < DiagMsgSize) {
                *error = "short inet_diag message";
                return false;
            }
            SockRow row;
            if (decodeDiagMsg(m.payload, protocol, &row)) rows.push_back(row);
        }
    }
}

void ParseProcNetTable(std::string_view text, std::uint8_t protocol, std::uint8_t family, std::vector<SockRow>& rows)
{
    bool header = true;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (header) {
            header = false;
            continue;
        }
        // Fields: sl local rem st tx:rx tr:when retrnsmt uid timeout inode ...
        std::string_view f[10];
        std::size_t n = 0;
        std::size_t i = 0;
        while (n < 10) {
            while (i < line.size() && line[i] == ' ') ++i;
            if (i >= line.size()) break;
            const std::size_t start = i;
            while (i < line.size() && line[i] != ' ') ++i;
            f[n++] = line.substr(start, i - start);
        }
        if (n < 10) continue;
        SockRow row;
        row.protocol = protocol;
        row.family = family;
        std::uint64_t state, uid, inode;
        if (!parseEndpoint(f[1], family, &row.local, &row.localPort)) continue;
        if (!parseEndpoint(f[2], family, &row.remote, &row.remotePort)) continue;
        if (!parseHex(f[3], &state) || !parseDec(f[7], &uid) || !parseDec(f[9], &inode)) continue;
        row.kernelState = static_cast<std::uint8_t>(state);
        row.uid = static_cast<std::uint32_t>(uid);
        row.inode = inode;
        rows.push_back(row);
    }
}

int ParseNetlinkAck(std::span<const std::uint8_t> buffer)
{
    ByteReader in(buffer);
    netlink::Message m;
    // A message too short to carry an error code ends the search.
    while (in.remaining() >= netlink::HeaderSize + 4 && netlink::NextMessage(in, &m) == netlink::Next::Item)
        if (m.type == netlink::Error) {
            if (const auto code = m.payload.u32host()) return std::int32_t(*code);
            return 1;
        }
    return 1;
}

} // namespace codec
