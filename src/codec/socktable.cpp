#include "socktable.h"

#include <cstring>

namespace codec {

namespace {

// Netlink and inet_diag layouts (linux/netlink.h, linux/inet_diag.h), host order
// except where marked.
constexpr std::size_t NlHeaderSize = 16;      // len u32, type u16, flags u16, seq u32, pid u32
constexpr std::uint16_t NlmsgError = 2;
constexpr std::uint16_t NlmsgDone = 3;
constexpr std::uint16_t SockDiagByFamily = 20;
constexpr std::size_t DiagMsgSize = 72;       // struct inet_diag_msg

std::uint32_t hostU32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
std::uint16_t hostU16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

bool decodeDiagMsg(const std::uint8_t* m, std::uint8_t protocol, SockRow* row)
{
    // inet_diag_msg: family u8, state u8, timer u8, retrans u8, then inet_diag_sockid:
    // sport be16, dport be16, src be32[4], dst be32[4], if u32, cookie u32[2];
    // then expires, rqueue, wqueue, uid, inode (u32 each).
    row->protocol = protocol;
    row->family = m[0];
    if (row->family != 2 && row->family != 10) return false;
    row->kernelState = m[1];
    row->localPort = static_cast<std::uint16_t>(m[4] << 8 | m[5]);
    row->remotePort = static_cast<std::uint16_t>(m[6] << 8 | m[7]);
    std::memcpy(row->local.data(), m + 8, 16);
    std::memcpy(row->remote.data(), m + 24, 16);
    if (row->family == 2) {
        std::memset(row->local.data() + 4, 0, 12);
        std::memset(row->remote.data() + 4, 0, 12);
    }
    row->ifindex = hostU32(m + 40);
    row->uid = hostU32(m + 64);
    row->inode = hostU32(m + 68);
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
        const auto word = static_cast<std::uint32_t>(v);
        std::memcpy(addr->data() + w * 4, &word, 4);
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
    std::size_t pos = 0;
    while (buffer.size() - pos >= NlHeaderSize) {
        const std::uint8_t* h = buffer.data() + pos;
        const std::uint32_t len = hostU32(h);
        const std::uint16_t type = hostU16(h + 4);
        if (len < NlHeaderSize || len > buffer.size() - pos) {
            *error = "truncated netlink message";
            return false;
        }
        const std::uint8_t* payload = h + NlHeaderSize;
        const std::size_t payloadSize = len - NlHeaderSize;
        if (type == NlmsgDone) {
            *done = true;
            return true;
        }
        if (type == NlmsgError) {
            int code = 0;
            if (payloadSize >= 4) std::memcpy(&code, payload, 4);
            if (errnoValue) *errnoValue = code;
            *error = "netlink error";
            return false;
        }
        if (type == SockDiagByFamily) {
            if (payloadSize < DiagMsgSize) {
                *error = "short inet_diag message";
                return false;
            }
            SockRow row;
            if (decodeDiagMsg(payload, protocol, &row)) rows.push_back(row);
        }
        pos += align4(len);
        if (pos > buffer.size()) break;
    }
    return true;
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
    std::size_t pos = 0;
    while (buffer.size() - pos >= NlHeaderSize + 4) {
        const std::uint8_t* h = buffer.data() + pos;
        const std::uint32_t len = hostU32(h);
        if (len < NlHeaderSize || len > buffer.size() - pos) return 1;
        if (hostU16(h + 4) == NlmsgError) {
            int code;
            std::memcpy(&code, h + NlHeaderSize, 4);
            return code;
        }
        // The padding of the last message may lie past the end.
        pos += align4(len);
        if (pos >= buffer.size()) break;
    }
    return 1;
}

} // namespace codec
