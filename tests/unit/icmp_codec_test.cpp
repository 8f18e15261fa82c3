#include "codec/icmp.h"
#include "icmp_packets.h"

#include <gtest/gtest.h>

using namespace codec::icmp;
using namespace icmptest;

TEST(IcmpCodec, EchoRequestIPv4AgainstAnnotatedBytes)
{
    const Bytes data = echoData(Family::V4, 4);
    const Bytes expected = {
        0x08, 0x00,             // type 8 echo request, code 0
        0x96, 0x7b,             // checksum over the whole message
        0x12, 0x34,             // identifier
        0x00, 0x01,             // sequence
        0xa7, 0xa7, 0xa7, 0xa7, // data: 0xA7 bytes
    };
    EXPECT_EQ(buildEchoRequest(Family::V4, 0x1234, 1, data), expected);
    EXPECT_EQ(internetChecksum(expected), 0); // a correct checksum sums to zero
}

TEST(IcmpCodec, EchoRequestIPv6LeavesChecksumToKernel)
{
    const Bytes data = echoData(Family::V6, 0);
    const Bytes expected = {
        0x80, 0x00,             // type 128 echo request, code 0
        0x00, 0x00,             // checksum: filled in by the kernel (needs the pseudo header)
        0xbe, 0xef, 0x01, 0x00, // identifier, sequence 256
        '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', '7', // 0 + 12 bytes of '7'
    };
    EXPECT_EQ(buildEchoRequest(Family::V6, 0xbeef, 256, data), expected);
}

TEST(IcmpCodec, EchoDataSizes)
{
    const Bytes v4data = echoData(Family::V4, 64);
    ASSERT_EQ(v4data.size(), 64u);
    EXPECT_EQ(std::count(v4data.begin(), v4data.end(), 0xA7), 64);
    const Bytes v6data = echoData(Family::V6, 64);
    ASSERT_EQ(v6data.size(), 76u);
    EXPECT_EQ(std::count(v6data.begin(), v6data.end(), '7'), 76);
    EXPECT_EQ(echoData(Family::V6, 255).size(), 267u);
}

TEST(IcmpCodec, AddressText)
{
    struct Case { Bytes raw; const char* text; };
    const Case cases[] = {
        {{10, 201, 3, 53}, "10.201.3.53"},
        {addr6(0x53), "fdfa:7e57:1ab:3::53"},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {Bytes(16, 0), "::"},
        {{0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 3}, "1:0:0:2::3"},     // first longest run
        {{0, 1, 0, 0, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}, "1:0:2:3:4:5:6:7"}, // a single zero stays
        {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "1::"},
    };
    for (const Case& c : cases) {
        const Family f = c.raw.size() == 4 ? Family::V4 : Family::V6;
        EXPECT_EQ(Address::fromBytes(f, c.raw).text(), c.text);
    }
}

TEST(IcmpCodec, DecodeEchoReplyWithAndWithoutIpHeader)
{
    const Bytes msg = icmp(Family::V4, 0, 0, idSeq(0x4242, 7), Bytes(32, 0xA7));
    auto bare = decode(Family::V4, msg, false);
    ASSERT_TRUE(bare) << bare.error;
    EXPECT_TRUE(bare.value->isEchoReply());
    EXPECT_EQ(bare.value->id, 0x4242);
    EXPECT_EQ(bare.value->seq, 7);
    EXPECT_EQ(bare.value->dataLength, 32u);
    EXPECT_FALSE(bare.value->ip);

    auto framed = decode(Family::V4, ipv4({10, 201, 3, 10}, {10, 201, 1, 2}, 1, msg, 61), true);
    ASSERT_TRUE(framed) << framed.error;
    ASSERT_TRUE(framed.value->ip);
    EXPECT_EQ(framed.value->ip->source.text(), "10.201.3.10");
    EXPECT_EQ(framed.value->ip->ttl, 61);
    EXPECT_EQ(framed.value->seq, 7);
}

TEST(IcmpCodec, DecodeErrorQuotingOurRequest)
{
    const Bytes request = buildEchoRequest(Family::V4, 0x4242, 3, echoData(Family::V4, 32));
    const Bytes quote = ipv4({10, 201, 1, 2}, {10, 201, 3, 10}, 1, request);
    // Routers quote the IP header and 8 bytes; the quoted total length still
    // counts the whole original datagram.
    const Bytes cut(quote.begin(), quote.begin() + 28);
    const Bytes msg = icmp(Family::V4, 11, 0, 0, cut);
    auto m = decode(Family::V4, ipv4({10, 201, 1, 1}, {10, 201, 1, 2}, 1, msg), true);
    ASSERT_TRUE(m) << m.error;
    ASSERT_TRUE(m.value->quoted);
    EXPECT_TRUE(m.value->isError());
    EXPECT_EQ(m.value->quoted->destination.text(), "10.201.3.10");
    EXPECT_EQ(m.value->quoted->protocol, 1);
    EXPECT_TRUE(m.value->quoted->isEchoRequest);
    EXPECT_EQ(m.value->quoted->id, 0x4242);
    EXPECT_EQ(m.value->quoted->seq, 3);
}

TEST(IcmpCodec, DecodeIPv6ErrorSkipsExtensionHeaders)
{
    const Bytes request = buildEchoRequest(Family::V6, 0x0101, 9, echoData(Family::V6, 4));
    struct Case { const char* name; std::uint8_t first; Bytes headers; };
    const Case cases[] = {
        {"hop-by-hop", 0, {58, 0, 1, 4, 0, 0, 0, 0}},              // next ICMPv6, 8 bytes, PadN
        {"fragment", 44, {58, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}},   // next ICMPv6, offset 0, identification
        {"destination options, then fragment", 60, {44, 0, 1, 4, 0, 0, 0, 0, 58, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Bytes payload = c.headers;
        payload.insert(payload.end(), request.begin(), request.end());
        const Bytes msg = icmp(Family::V6, 3, 0, 0, ipv6(addr6(2), addr6(0x10), c.first, payload));
        auto m = decode(Family::V6, msg, false);
        ASSERT_TRUE(m) << c.name << ": " << m.error;
        ASSERT_TRUE(m.value->quoted) << c.name;
        EXPECT_EQ(m.value->quoted->protocol, 58) << c.name;
        EXPECT_TRUE(m.value->quoted->isEchoRequest) << c.name;
        EXPECT_EQ(m.value->quoted->seq, 9) << c.name;
        EXPECT_EQ(m.value->quoted->destination.text(), "fdfa:7e57:1ab:3::10") << c.name;
    }
}

TEST(IcmpCodec, MalformedInputGivesErrorText)
{
    const Bytes reply = icmp(Family::V4, 0, 0, idSeq(1, 1), Bytes(8, 0xA7));
    Bytes badSum = reply;
    badSum[9] ^= 0xff;
    Bytes longTotal = ipv4({1, 2, 3, 4}, {5, 6, 7, 8}, 1, reply);
    longTotal[3] += 10; // total length beyond the bytes received
    Bytes shortTotal = ipv4({1, 2, 3, 4}, {5, 6, 7, 8}, 1, reply);
    shortTotal[2] = 0;
    shortTotal[3] = 19; // below the header length
    Bytes badIhl = ipv4({1, 2, 3, 4}, {5, 6, 7, 8}, 1, reply);
    badIhl[0] = 0x44;
    Bytes udp = ipv4({1, 2, 3, 4}, {5, 6, 7, 8}, 17, reply);
    Bytes fragment = ipv4({1, 2, 3, 4}, {5, 6, 7, 8}, 1, reply);
    fragment[6] = 0x20; // more fragments
    const Bytes errorNoQuote = icmp(Family::V4, 3, 1, 0, {});
    const Bytes errorBadQuote = icmp(Family::V4, 3, 1, 0, {0x45, 0, 0});

    struct Case { const char* name; Bytes data; bool withIp; Family f; };
    const Case cases[] = {
        {"empty", {}, false, Family::V4},
        {"header cut", Bytes(reply.begin(), reply.begin() + 6), false, Family::V4},
        {"bad checksum", badSum, false, Family::V4},
        {"IP header cut", Bytes(longTotal.begin(), longTotal.begin() + 12), true, Family::V4},
        {"total length too long", longTotal, true, Family::V4},
        {"total length too short", shortTotal, true, Family::V4},
        {"IHL below 20", badIhl, true, Family::V4},
        {"not ICMP", udp, true, Family::V4},
        {"fragment", fragment, true, Family::V4},
        {"error without quote", errorNoQuote, false, Family::V4},
        {"error with cut quote", errorBadQuote, false, Family::V4},
        {"IPv6 header cut", icmp(Family::V6, 1, 0, 0, Bytes{0x60, 0, 0}), false, Family::V6},
        {"IPv6 quote not IPv6", icmp(Family::V6, 1, 0, 0, Bytes(40, 0x45)), false, Family::V6},
    };
    for (const Case& c : cases) {
        auto m = decode(c.f, c.data, c.withIp);
        EXPECT_FALSE(m) << c.name;
        EXPECT_FALSE(m.error.empty()) << c.name;
    }
}

TEST(IcmpCodec, StatusOfTypeAndCode)
{
    struct Case { Family f; std::uint8_t type, code; std::optional<std::uint32_t> status; };
    const Case cases[] = {
        {Family::V4, 0, 0, 0},
        {Family::V4, 3, 0, 11002},  // net unreachable
        {Family::V4, 3, 1, 11003},  // host unreachable
        {Family::V4, 3, 2, 11004},  // protocol unreachable
        {Family::V4, 3, 3, 11005},  // port unreachable
        {Family::V4, 3, 4, 11009},  // fragmentation needed
        {Family::V4, 3, 13, 11003}, // administratively prohibited
        {Family::V4, 4, 0, 11016},
        {Family::V4, 11, 0, 11013},
        {Family::V4, 11, 1, 11014},
        {Family::V4, 12, 0, 11015},
        {Family::V4, 5, 1, std::nullopt}, // redirect
        {Family::V4, 8, 0, std::nullopt}, // a request
        {Family::V6, 129, 0, 0},
        {Family::V6, 1, 0, 11002},  // no route
        {Family::V6, 1, 1, 11003},  // administratively prohibited
        {Family::V6, 1, 3, 11003},  // address unreachable
        {Family::V6, 1, 4, 11005},
        {Family::V6, 2, 0, 11009},
        {Family::V6, 3, 0, 11013},
        {Family::V6, 4, 1, 11015},
        {Family::V6, 128, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statusOf(c.f, c.type, c.code), c.status) << int(c.f) << " " << int(c.type) << "/" << int(c.code);
}
