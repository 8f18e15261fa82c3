#include "codec/timeproto.h"

namespace codec {

std::int64_t Seconds1900ToUnix(std::uint32_t seconds)
{
    std::int64_t s = seconds;
    if ((seconds & 0x80000000u) == 0) s += std::int64_t(1) << 32; // era 1: from 2036-02-07 on
    return s - kSecondsFrom1900To1970;
}

Decoded<TimeReply> DecodeTimeReply(std::span<const std::uint8_t> data)
{
    ByteReader r(data);
    const auto v = r.u32be();
    if (!v)
        return Decoded<TimeReply>::fail("Time reply too short (" + std::to_string(data.size())
                                        + " bytes, 4 expected)");
    TimeReply t;
    t.seconds = *v;
    t.unixSeconds = Seconds1900ToUnix(*v);
    return Decoded<TimeReply>::ok(t);
}

Bytes BuildSntpRequest()
{
    ByteWriter w;
    w.u8(0x1B); // leap indicator 0, version 3, mode 3 (client)
    for (std::size_t i = 1; i < kSntpPacketSize; ++i) w.u8(0);
    return w.take();
}

Decoded<SntpReply> DecodeSntpReply(std::span<const std::uint8_t> data)
{
    using D = Decoded<SntpReply>;
    if (data.size() < kSntpPacketSize)
        return D::fail("SNTP reply too short (" + std::to_string(data.size()) + " bytes, 48 expected)");
    ByteReader r(data.first(kSntpPacketSize));
    SntpReply s;
    const auto b0 = r.u8();
    const auto stratum = r.u8();
    if (!b0 || !stratum || !r.skip(2) /* poll, precision */ || !r.skip(4) /* root delay */
        || !r.skip(4) /* root dispersion */)
        return D::fail("SNTP reply too short");
    const auto refId = r.take(4); // reference id: the Kiss-o'-Death code at stratum 0
    if (!refId || !r.skip(8) /* reference */ || !r.skip(8) /* originate */ || !r.skip(8) /* receive */)
        return D::fail("SNTP reply too short");
    const auto txs = r.u32be();
    const auto txf = r.u32be();
    if (!txs || !txf) return D::fail("SNTP reply too short");
    s.leap = std::uint8_t(*b0 >> 6);
    s.version = std::uint8_t((*b0 >> 3) & 7);
    s.mode = std::uint8_t(*b0 & 7);
    s.stratum = *stratum;
    s.transmitSeconds = *txs;
    s.transmitFraction = *txf;
    if (s.mode != 4 && s.mode != 5)
        return D::fail("Not an SNTP server reply (mode " + std::to_string(s.mode) + ")");
    if (s.stratum == 0) {
        std::string code;
        for (std::uint8_t c : *refId) code += (c >= 0x20 && c < 0x7f) ? char(c) : '?';
        return D::fail("SNTP server refused the request (Kiss-o'-Death \"" + code + "\")");
    }
    if (s.leap == 3) return D::fail("SNTP server clock is not synchronised");
    if (s.transmitSeconds == 0 && s.transmitFraction == 0) return D::fail("SNTP reply carries no transmit time");
    s.unixSeconds = Seconds1900ToUnix(s.transmitSeconds);
    return D::ok(s);
}

} // namespace codec
