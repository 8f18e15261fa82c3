#include "codec/udpcheck.h"

#include <algorithm>

namespace codec::udpcheck {

namespace {

constexpr std::string_view kSignature = "QxNvaUDPs";
constexpr std::uint16_t kVersion = 5;
// The scramble key of the counted strings in the records (57 letters and digits).
constexpr std::string_view kKey = "N7vQ2kLm9XpR4tWz8YcB3hJd6FgS1aVe5UoTi0PnKqHbMxCwZyEr2Ls7D";
static_assert(kKey.size() == 57);

std::string scramble(std::string bytes)
{
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ kKey[(i + 1) % kKey.size()]);
    return bytes;
}

// Little-endian reads over the bounded reader, each true when the value was there.
struct LeReader {
    ByteReader in;
    bool u8(std::uint8_t* v) { return put(in.u8(), v); }
    bool u16(std::uint16_t* v) { return put(in.u16le(), v); }
    bool u32(std::uint32_t* v) { return put(in.u32le(), v); }
    bool bytes(std::size_t n, std::string* out)
    {
        const auto b = in.take(n);
        if (!b) return false;
        out->assign(b->begin(), b->end());
        return true;
    }
    template <typename T>
    static bool put(std::optional<T> got, T* v)
    {
        if (got) *v = *got;
        return got.has_value();
    }
};

const char* const kShortRead = "Unexpected end of file.";

// A scrambled counted string; empty error text on success.
std::string readString(LeReader& r, std::string* out)
{
    std::uint32_t n = 0;
    if (!r.u32(&n)) return kShortRead;
    if (n > kMaxString) return "String is too long. File may be corrupt.";
    if (!r.bytes(n, out)) return kShortRead;
    *out = scramble(std::move(*out));
    return {};
}

void put32(Bytes& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

void putString(Bytes& out, const std::string& text)
{
    const std::string bytes = scramble(text.size() > kMaxString ? text.substr(0, kMaxString) : text);
    put32(out, std::uint32_t(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

} // namespace

ParsedFile Parse(std::span<const std::uint8_t> data)
{
    ParsedFile f;
    LeReader r{ByteReader(data)};
    std::uint32_t length = 0;
    std::string signature;
    if (!r.u32(&length) || length != kSignature.size() || !r.bytes(length, &signature) || signature != kSignature) {
        f.error = "File is corrupt, or is not a UDPCheckList file";
        return f;
    }
    std::uint16_t version = 0;
    if (!r.u16(&version)) {
        f.error = kShortRead;
        return f;
    }
    if (version != kVersion) {
        f.error = "Unsupported file version, please download the latest version of Netvane";
        return f;
    }
    std::uint32_t count = 0;
    if (!r.u32(&count)) {
        f.error = kShortRead;
        return f;
    }
    f.headerOk = true;
    std::uint32_t read = 0;
    for (; read < count && !r.in.atEnd(); ++read) {
        Record rec;
        std::string reserved;
        if (!r.u32(&rec.id) || !r.u32(&rec.port) || !r.u8(&rec.enabled)) {
            f.error = kShortRead;
            return f;
        }
        for (std::string* s : {&rec.name, &rec.description, &rec.packet, &rec.filterText}) {
            f.error = readString(r, s);
            if (!f.error.empty()) return f;
        }
        if (!r.u8(&rec.filterMode) || !r.u8(&rec.displayMode) || !r.u32(&rec.from) || !r.u32(&rec.till)
            || !r.bytes(33, &reserved)) {
            f.error = kShortRead;
            return f;
        }
        f.records.push_back(std::move(rec));
    }
    if (read < count) f.error = "Cannot read list of UDP Checks. File may be corrupt";
    return f;
}

Bytes Serialize(const std::vector<Record>& records)
{
    Bytes out;
    put32(out, std::uint32_t(kSignature.size()));
    out.insert(out.end(), kSignature.begin(), kSignature.end());
    out.push_back(std::uint8_t(kVersion & 0xFF));
    out.push_back(std::uint8_t(kVersion >> 8));
    put32(out, std::uint32_t(records.size()));
    for (const Record& rec : records) {
        put32(out, rec.id);
        put32(out, rec.port);
        out.push_back(rec.enabled);
        putString(out, rec.name);
        putString(out, rec.description);
        putString(out, rec.packet);
        putString(out, rec.filterText);
        out.push_back(rec.filterMode);
        out.push_back(rec.displayMode);
        put32(out, rec.from);
        put32(out, rec.till);
        out.insert(out.end(), 33, 0);
    }
    return out;
}

Bytes DecodePercent(std::string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int a = hexDigit(text[i + 1]), b = hexDigit(text[i + 2]);
            if (a >= 0 && b >= 0) {
                out.push_back(std::uint8_t((a * 16 + b) % 256));
                i += 2;
                continue;
            }
        }
        out.push_back(std::uint8_t(text[i]));
    }
    return out;
}

bool Passes(std::uint8_t mode, std::span<const std::uint8_t> reply, std::span<const std::uint8_t> filter)
{
    const auto contains = [&] {
        return filter.empty() || std::search(reply.begin(), reply.end(), filter.begin(), filter.end()) != reply.end();
    };
    const auto equal = [&] { return std::ranges::equal(reply, filter); };
    switch (mode) {
    case AnyReply: return true;
    case Contains: return contains();
    case NotContains: return !contains();
    case EqualTo: return equal();
    case NotEqualTo: return !equal();
    default: return false;
    }
}

std::string ShownBytes(std::uint8_t displayMode, std::span<const std::uint8_t> reply, std::uint32_t from,
                       std::uint32_t till)
{
    std::string out;
    if (from > till || from >= reply.size()) return out;
    const std::size_t last = std::min<std::size_t>(till, reply.size() - 1);
    static const char hex[] = "0123456789ABCDEF";
    for (const std::uint8_t b : reply.subspan(from, last - from + 1)) {
        if (displayMode == ReplyHex) {
            out += hex[b >> 4];
            out += hex[b & 15];
            out += ' ';
        } else {
            out += b < 32 ? '.' : char(b);
        }
    }
    return out;
}

} // namespace codec::udpcheck
