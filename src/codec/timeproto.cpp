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

NtpTimestamp NtpFromUnixNs(std::int64_t unixNs)
{
    // Floor division, so instants before 1970 keep a fraction in [0, 1).
    std::int64_t secs = unixNs / 1000000000;
    std::int64_t ns = unixNs % 1000000000;
    if (ns < 0) {
        ns += 1000000000;
        --secs;
    }
    const auto ntpSecs = std::uint32_t(std::uint64_t(secs + kSecondsFrom1900To1970)); // the era is dropped
    const auto frac = std::uint32_t((std::uint64_t(ns) << 32) / 1000000000u);
    return (NtpTimestamp(ntpSecs) << 32) | frac;
}

std::int64_t NtpDiffNs(NtpTimestamp a, NtpTimestamp b)
{
    const auto d = std::int64_t(a - b); // modulo 2^64: the nearest difference in either direction
    return std::int64_t((__int128(d) * 1000000000) >> 32);
}

Bytes BuildSntpRequest(NtpTimestamp transmit)
{
    Bytes b = BuildSntpRequest();
    for (int i = 0; i < 8; ++i) b[40 + std::size_t(i)] = std::uint8_t(transmit >> (56 - 8 * i));
    return b;
}

std::string CheckSntpServerReply(const SntpReply& reply, NtpTimestamp sent)
{
    if (reply.mode != 4) return "Not an SNTP server reply (mode " + std::to_string(reply.mode) + ")";
    if (reply.stratum > 15) return "SNTP server is unsynchronised (stratum " + std::to_string(reply.stratum) + ")";
    if (reply.originate != sent) return "SNTP reply does not answer our request (originate time differs)";
    if (reply.receive == 0) return "SNTP reply carries no receive time";
    return {};
}

std::string CheckSntpTimes(NtpTimestamp t0, NtpTimestamp t1, NtpTimestamp t2, NtpTimestamp t3)
{
    const std::int64_t held = NtpDiffNs(t2, t1);
    if (held < 0) return "SNTP reply is sent before the request was received (transmit time before receive time)";
    if (held > NtpDiffNs(t3, t0))
        return "SNTP reply gives a negative round-trip delay (the server held the request "
               + std::to_string(held / 1000000) + " ms, the exchange took " + std::to_string(NtpDiffNs(t3, t0) / 1000000)
               + " ms)";
    return {};
}

SntpMeasure SntpClockOffset(NtpTimestamp t0, NtpTimestamp t1, NtpTimestamp t2, NtpTimestamp t3)
{
    SntpMeasure m;
    m.offsetNs = NtpDiffNs(t1, t0) / 2 + NtpDiffNs(t2, t3) / 2;
    m.delayNs = NtpDiffNs(t3, t0) - NtpDiffNs(t2, t1);
    return m;
}

std::optional<NtpTimestamp> PeekSntpOriginate(std::span<const std::uint8_t> data)
{
    if (data.size() < kSntpPacketSize) return std::nullopt;
    ByteReader r(data);
    r.skip(24);
    return r.u64be();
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
    if (!refId || !r.skip(8) /* reference */) return D::fail("SNTP reply too short");
    const auto orgHi = r.u32be();
    const auto orgLo = r.u32be();
    const auto rxHi = r.u32be();
    const auto rxLo = r.u32be();
    if (!orgHi || !orgLo || !rxHi || !rxLo) return D::fail("SNTP reply too short");
    s.originate = (NtpTimestamp(*orgHi) << 32) | *orgLo;
    s.receive = (NtpTimestamp(*rxHi) << 32) | *rxLo;
    const auto txs = r.u32be();
    const auto txf = r.u32be();
    if (!txs || !txf) return D::fail("SNTP reply too short");
    s.leap = std::uint8_t(*b0 >> 6);
    s.version = std::uint8_t((*b0 >> 3) & 7);
    s.mode = std::uint8_t(*b0 & 7);
    s.stratum = *stratum;
    s.transmitSeconds = *txs;
    s.transmitFraction = *txf;
    s.transmit = (NtpTimestamp(*txs) << 32) | *txf;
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
