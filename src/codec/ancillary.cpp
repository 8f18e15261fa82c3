#include "codec/ancillary.h"

#include "codec/bytes.h"

#include <algorithm>

namespace codec::ancillary {

namespace {

constexpr std::size_t ExtendedErrorSize = 16; // struct sock_extended_err
constexpr std::uint16_t FamilyInet = 2, FamilyInet6 = 10;
constexpr std::size_t SockaddrInSize = 16, SockaddrIn6Size = 28;

} // namespace

std::optional<Timestamp> DecodeTimestamp(std::span<const std::uint8_t> payload, std::size_t wordSize)
{
    ByteReader r(payload);
    Timestamp t;
    if (wordSize == 8) {
        const auto s = r.u64host();
        const auto ns = r.u64host();
        if (!ns) return std::nullopt;
        t.seconds = std::int64_t(*s);
        t.nanoseconds = std::int64_t(*ns);
    } else if (wordSize == 4) {
        const auto s = r.u32host();
        const auto ns = r.u32host();
        if (!ns) return std::nullopt;
        t.seconds = std::int32_t(*s);
        t.nanoseconds = std::int32_t(*ns);
    } else {
        return std::nullopt;
    }
    return t;
}

std::optional<ExtendedError> DecodeExtendedError(std::span<const std::uint8_t> payload)
{
    ByteReader r(payload);
    auto ee = r.sub(ExtendedErrorSize);
    if (!ee) return std::nullopt;
    ExtendedError e;
    e.errnum = *ee->u32host();
    e.origin = *ee->u8();
    e.type = *ee->u8();
    e.code = *ee->u8();
    ee->skip(1); // pad
    e.info = *ee->u32host();
    e.data = *ee->u32host();
    const auto family = ByteReader(r.rest()).u16host();
    if (family == FamilyInet) {
        // sin_family, sin_port, sin_addr, sin_zero
        if (auto sin = r.sub(SockaddrInSize)) {
            sin->skip(4);
            const auto addr = *sin->take(4);
            Offender o;
            std::copy(addr.begin(), addr.end(), o.address.begin());
            e.offender = o;
        }
    } else if (family == FamilyInet6) {
        // sin6_family, sin6_port, sin6_flowinfo, sin6_addr, sin6_scope_id
        if (auto sin6 = r.sub(SockaddrIn6Size)) {
            sin6->skip(8);
            const auto addr = *sin6->take(16);
            Offender o;
            o.v6 = true;
            std::copy(addr.begin(), addr.end(), o.address.begin());
            e.offender = o;
        }
    }
    return e;
}

std::optional<std::uint32_t> DecodeDropCount(std::span<const std::uint8_t> payload)
{
    return ByteReader(payload).u32host();
}

} // namespace codec::ancillary
