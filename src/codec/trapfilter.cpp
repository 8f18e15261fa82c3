#include "codec/trapfilter.h"

#include <algorithm>

namespace codec::trapfilter {

namespace {

constexpr std::string_view kMagic = "QxNVATrapFilters";
constexpr std::uint32_t kMaxString = 65535;
const char* const kShortRead = "Unexpected end of file.";

// A counted string; empty error text on success.
std::string readString(ByteReader& r, std::string* out)
{
    const auto n = r.u32le();
    if (!n) return kShortRead;
    if (*n > kMaxString) return "String is too long. File may be corrupt.";
    const auto bytes = r.take(*n);
    if (!bytes) return kShortRead;
    out->assign(bytes->begin(), bytes->end());
    return {};
}

void putString(ByteWriter& w, std::string_view s)
{
    w.u32le(std::uint32_t(s.size()));
    w.text(s);
}

} // namespace

Decoded<File> Parse(std::span<const std::uint8_t> data)
{
    using R = Decoded<File>;
    ByteReader r(data);
    File f;
    std::string magic;
    if (auto e = readString(r, &magic); !e.empty()) return R::fail(e);
    if (magic != kMagic) return R::fail("File is corrupt, or is not a filter list file");
    const auto version = r.u16le();
    if (!version) return R::fail(kShortRead);
    if (*version > kVersion) return R::fail("Unsupported file version, please download the latest version of Netvane");
    if (!r.u32le() || !r.skip(8)) return R::fail(kShortRead); // count (always 1), 8 reserved bytes
    for (auto [mode, list] : {std::pair{&f.deviceMode, &f.deviceList}, std::pair{&f.specificMode, &f.specificList},
                              std::pair{&f.enterpriseMode, &f.enterpriseList}}) {
        const auto m = r.u8();
        if (!m) return R::fail(kShortRead);
        *mode = *m;
        if (auto e = readString(r, list); !e.empty()) return R::fail(e);
    }
    const auto genericMode = r.u8(), genericSet = r.u8(), oidCheck = r.u8();
    const auto condition = r.u32le();
    if (!condition) return R::fail(kShortRead);
    f.genericMode = *genericMode;
    f.genericSet = *genericSet;
    f.oidCheck = *oidCheck != 0;
    f.condition = std::int32_t(*condition);
    for (std::string* s : {&f.oid, &f.value})
        if (auto e = readString(r, s); !e.empty()) return R::fail(e);
    const auto reserved17 = r.take(17);
    if (!reserved17) return R::fail(kShortRead);
    f.reserved17.assign(reserved17->begin(), reserved17->end());
    for (std::string* s : {&f.reservedText1, &f.reservedText2})
        if (auto e = readString(r, s); !e.empty()) return R::fail(e);
    const auto reserved = r.u8();
    if (!reserved) return R::fail(kShortRead);
    f.reserved = *reserved;
    return R::ok(std::move(f));
}

Bytes Serialize(const File& f)
{
    ByteWriter w;
    putString(w, kMagic);
    w.u16le(kVersion);
    w.u32le(1);
    w.bytes(Bytes(8, 0));
    w.u8(f.deviceMode);
    putString(w, f.deviceList);
    w.u8(f.specificMode);
    putString(w, f.specificList);
    w.u8(f.enterpriseMode);
    putString(w, f.enterpriseList);
    w.u8(f.genericMode);
    w.u8(f.genericSet);
    w.u8(f.oidCheck ? 1 : 0);
    w.u32le(std::uint32_t(f.condition));
    putString(w, f.oid);
    putString(w, f.value);
    Bytes reserved17 = f.reserved17;
    reserved17.resize(17, 0);
    w.bytes(reserved17);
    putString(w, f.reservedText1);
    putString(w, f.reservedText2);
    w.u8(f.reserved);
    return w.take();
}

} // namespace codec::trapfilter
