#include "codec/timeproto.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using codec::Bytes;

TEST(TimeProtocol, FourByteRepliesAcrossEras)
{
    struct Case { Bytes data; std::int64_t unix; };
    const Case cases[] = {
        {{0x83, 0xAA, 0x7E, 0x80}, 0},                   // 2208988800 = 1970-01-01
        {{0xED, 0xC3, 0x23, 0xC0, 0xFF, 0xFF}, 1780000064},      // 3988988864; extra bytes ignored
        {{0x80, 0x00, 0x00, 0x00}, 2147483648LL - 2208988800LL}, // 1968-01-20
        {{0x00, 0x00, 0x00, 0x00}, 4294967296LL - 2208988800LL}, // 2036-02-07, next era
        {{0x7F, 0xFF, 0xFF, 0xFF}, 2147483647LL + 4294967296LL - 2208988800LL},
    };
    for (const Case& c : cases) {
        const auto r = codec::DecodeTimeReply(c.data);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(r.value->unixSeconds, c.unix);
    }
}

TEST(TimeProtocol, ShortRepliesAreErrors)
{
    for (std::size_t n = 0; n < 4; ++n) {
        const Bytes data(n, 0x83);
        const auto r = codec::DecodeTimeReply(data);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, "Time reply too short (" + std::to_string(n) + " bytes, 4 expected)");
    }
}

TEST(Sntp, RequestIsVersion3ClientMode)
{
    const Bytes req = codec::BuildSntpRequest();
    ASSERT_EQ(req.size(), 48u);
    EXPECT_EQ(req[0], 0x1B);
    for (std::size_t i = 1; i < req.size(); ++i) EXPECT_EQ(req[i], 0) << i;
}

Bytes serverReply()
{
    Bytes b(48, 0);
    b[0] = 0x1C;                                   // leap 0, version 3, mode 4 (server)
    b[1] = 8;                                      // stratum
    b[12] = 'L'; b[13] = 'O'; b[14] = 'C'; b[15] = 'L'; // reference id
    b[40] = 0xED; b[41] = 0xC3; b[42] = 0x23; b[43] = 0xC0; // transmit seconds 3988988864
    b[44] = 0x80;                                  // transmit fraction 0.5 s
    return b;
}

TEST(Sntp, DecodesTransmitTimestamp)
{
    Bytes b = serverReply();
    b.push_back(0xAA); // a longer datagram: only the first 48 bytes count
    const auto r = codec::DecodeSntpReply(b);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.value->mode, 4);
    EXPECT_EQ(r.value->version, 3);
    EXPECT_EQ(r.value->stratum, 8);
    EXPECT_EQ(r.value->transmitSeconds, 3988988864u);
    EXPECT_EQ(r.value->transmitFraction, 0x80000000u);
    EXPECT_EQ(r.value->unixSeconds, 1780000064);

    b = serverReply();
    b[0] = 0x25; // leap 0, version 4, mode 5 (broadcast)
    EXPECT_TRUE(codec::DecodeSntpReply(b));
}

TEST(Sntp, MalformedRepliesAreRefused)
{
    struct Case { const char* what; std::function<void(Bytes&)> mutate; std::string error; };
    const Case cases[] = {
        {"short", [](Bytes& b) { b.resize(47); }, "SNTP reply too short (47 bytes, 48 expected)"},
        {"empty", [](Bytes& b) { b.clear(); }, "SNTP reply too short (0 bytes, 48 expected)"},
        {"client mode", [](Bytes& b) { b[0] = 0x1B; }, "Not an SNTP server reply (mode 3)"},
        {"kiss of death", [](Bytes& b) { b[1] = 0; b[12] = 'R'; b[13] = 'A'; b[14] = 'T'; b[15] = 'E'; },
         "SNTP server refused the request (Kiss-o'-Death \"RATE\")"},
        {"unsynchronised", [](Bytes& b) { b[0] = 0xDC; }, "SNTP server clock is not synchronised"},
        {"no transmit time", [](Bytes& b) { std::fill(b.begin() + 40, b.end(), 0); },
         "SNTP reply carries no transmit time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = serverReply();
        c.mutate(b);
        const auto r = codec::DecodeSntpReply(b);
        EXPECT_FALSE(r);
        EXPECT_EQ(r.error, c.error);
    }
}

} // namespace
