#include "codec/snmptargets.h"

namespace codec::snmptargets {

namespace {

// The strings of the file are XORed with this key: it hides them from a casual
// look, nothing more.
constexpr std::string_view kKey = "HAZt9xslXTTIQrh6bpy0VAq3GZuO2R8UziJdi0Y4mj4TIJZ9RnvIh4TOe";
constexpr std::string_view kMagic = "QxSnmpBase";
constexpr std::uint32_t kMaxString = 65535;

// A scrambled counted string; empty error text on success.
std::string readString(ByteReader& r, std::string* out)
{
    const auto n = r.u32le();
    if (n && *n > kMaxString) return "String is too long. File may be corrupt.";
    const auto bytes = n ? r.take(*n) : std::nullopt;
    if (!bytes) return "Unexpected end of file/stream.";
    *out = Scramble(std::string(bytes->begin(), bytes->end()));
    return {};
}

} // namespace

std::string Scramble(std::string bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ kKey[(i + 1) % kKey.size()]);
    return bytes;
}

File Parse(std::span<const std::uint8_t> data)
{
    File f;
    ByteReader r(data);
    std::string magic;
    if (f.error = readString(r, &magic); !f.error.empty()) return f;
    if (magic != kMagic) {
        f.error = "File is corrupt";
        return f;
    }
    const auto version = r.u16le();
    const auto count = r.u32le();
    const auto lo = r.u32le(), hi = r.u32le(), rlo = r.u32le(), rhi = r.u32le();
    if (!version || !count || !lo || !hi || !rlo || !rhi) {
        f.error = "Unexpected end of file";
        return f;
    }
    f.headerRead = true;
    f.savedBits = std::uint64_t(*hi) << 32 | *lo;
    f.reserved = std::uint64_t(*rhi) << 32 | *rlo;
    // No storage is reserved from the count: targets are added as they are read.
    std::uint32_t read = 0;
    while (read < *count && !r.atEnd()) {
        Target t;
        const auto address = r.u32le(), port = r.u32le();
        const auto version = r.u8();
        if (!version) break;
        if (f.error = readString(r, &t.hostName); !f.error.empty()) return f;
        if (f.error = readString(r, &t.community); !f.error.empty()) return f;
        const auto r32 = r.u32le();
        const auto r16 = r.u16le();
        const auto r8 = r.u8();
        if (!r8) break;
        t.address = *address;
        t.port = *port;
        t.version = *version;
        t.reserved32 = *r32;
        t.reserved16 = *r16;
        t.reserved8 = *r8;
        f.targets.push_back(std::move(t));
        ++read;
    }
    if (read < *count) f.error = "Unexpected end of file";
    return f;
}

} // namespace codec::snmptargets
