// BER and SNMP message codec: requests against annotated bytes, replies of
// every value type, and malformed messages made by altering valid ones.
#include "codec/snmp.h"

#include <gtest/gtest.h>

#include <functional>

using namespace codec;
using namespace codec::snmp;
namespace tag = codec::ber::tag;

namespace {

// v2c GetRequest, community "public", request-id 0x1234, sysDescr.0 = NULL.
const Bytes kV2cGet = {
    0x30, 0x27,                                      // message SEQUENCE, 39 bytes
    0x02, 0x01, 0x01,                                //   version 1 (SNMPv2c)
    0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c',        //   community "public"
    0xA0, 0x1A,                                      //   GetRequest PDU, 26 bytes
    0x02, 0x02, 0x12, 0x34,                          //     request-id 4660
    0x02, 0x01, 0x00,                                //     error-status 0
    0x02, 0x01, 0x00,                                //     error-index 0
    0x30, 0x0E,                                      //     binding list, 14 bytes
    0x30, 0x0C,                                      //       binding, 12 bytes
    0x06, 0x08, 0x2B, 6, 1, 2, 1, 1, 1, 0,           //         OID 1.3.6.1.2.1.1.1.0 (1*40+3 = 0x2B)
    0x05, 0x00,                                      //         NULL
};

// v1 GetNextRequest, community "lab2ro", request-id 128 (needs a leading zero
// byte), OID 1.3.6.1.4.1.8072.3 (8072 = 63*128 + 8: BF 08).
const Bytes kV1Next = {
    0x30, 0x27,                                      // message
    0x02, 0x01, 0x00,                                //   version 0 (SNMPv1)
    0x04, 0x06, 'l', 'a', 'b', '2', 'r', 'o',        //   community
    0xA1, 0x1A,                                      //   GetNextRequest
    0x02, 0x02, 0x00, 0x80,                          //     request-id 128
    0x02, 0x01, 0x00,                                //     error-status
    0x02, 0x01, 0x00,                                //     error-index
    0x30, 0x0E,                                      //     list
    0x30, 0x0C,                                      //       binding
    0x06, 0x08, 0x2B, 6, 1, 4, 1, 0xBF, 0x08, 3,     //         OID
    0x05, 0x00,                                      //         NULL
};

Message request(std::int32_t version, const char* community, std::uint8_t pdu, std::int32_t id, const char* oid)
{
    Message m;
    m.version = version;
    m.community = community;
    m.pduType = pdu;
    m.requestId = id;
    m.varbinds.push_back({oid, tag::Null, {}});
    return m;
}

// A v2c Response carrying one binding of each kind.
Bytes sampleResponse()
{
    Message m;
    m.version = kVersion2c;
    m.pduType = tag::Response;
    m.requestId = -5;
    m.varbinds = {
        {"1.3.6.1.2.1.1.1.0", tag::OctetString, "Linux box"},
        {"1.3.6.1.2.1.1.2.0", tag::Oid, "1.3.6.1.4.1.8072.3.2.10"},
        {"1.3.6.1.2.1.1.3.0", tag::TimeTicks, "4294967295"},
        {"1.3.6.1.2.1.2.2.1.5.2", tag::Gauge32, "1000000000"},
        {"1.3.6.1.2.1.31.1.1.1.6.2", tag::Counter64, "18446744073709551615"},
        {"1.3.6.1.2.1.4.20.1.1.10.0.0.1", tag::IpAddress, "10.0.0.1"},
        {"1.3.6.1.2.1.4.1.0", tag::Integer, "-129"},
        {"1.3.6.1.2.1.1.9.1.2.1", tag::NoSuchInstance, ""},
    };
    return *encode(m).value;
}

} // namespace

TEST(SnmpCodec, RequestsEncodeToAnnotatedBytes)
{
    const auto v2c = encode(request(kVersion2c, "public", tag::GetRequest, 0x1234, "1.3.6.1.2.1.1.1.0"));
    ASSERT_TRUE(v2c);
    EXPECT_EQ(*v2c.value, kV2cGet);
    const auto v1 = encode(request(kVersion1, "lab2ro", tag::GetNextRequest, 128, ".1.3.6.1.4.1.8072.3"));
    ASSERT_TRUE(v1);
    EXPECT_EQ(*v1.value, kV1Next);
}

TEST(SnmpCodec, RequestsDecodeBack)
{
    for (const Bytes* bytes : {&kV2cGet, &kV1Next}) {
        const auto d = decode(*bytes);
        ASSERT_TRUE(d) << d.error;
        const Message& m = *d.value;
        ASSERT_EQ(m.varbinds.size(), 1u);
        EXPECT_EQ(m.varbinds[0].type, tag::Null);
        EXPECT_EQ(*encode(m).value, *bytes);
    }
    const Message m = *decode(kV1Next).value;
    EXPECT_EQ(m.version, kVersion1);
    EXPECT_EQ(m.community, "lab2ro");
    EXPECT_EQ(m.pduType, tag::GetNextRequest);
    EXPECT_EQ(m.requestId, 128);
    EXPECT_EQ(m.varbinds[0].oid, "1.3.6.1.4.1.8072.3");
}

TEST(SnmpCodec, GetBulkCarriesRepeatersInTheErrorFields)
{
    Message m = request(kVersion2c, "public", tag::GetBulkRequest, 1, "1.3.6.1.2.1.2");
    m.errorStatus = 0;   // non-repeaters
    m.errorIndex = 50;   // max-repetitions
    const Bytes b = *encode(m).value;
    // PDU header: A5 len, id 02 01 01, non-repeaters 02 01 00, max-repetitions 02 01 32.
    const Bytes head = {0xA5, 0x17, 0x02, 0x01, 0x01, 0x02, 0x01, 0x00, 0x02, 0x01, 0x32};
    ASSERT_GT(b.size(), 15u);
    EXPECT_EQ(Bytes(b.begin() + 13, b.begin() + 24), head);
}

TEST(SnmpCodec, IntegersAndLengthsUseMinimalForms)
{
    struct Case { std::int64_t v; Bytes bytes; };
    const Case cases[] = {{0, {0x00}}, {127, {0x7F}}, {128, {0x00, 0x80}}, {-1, {0xFF}}, {-128, {0x80}},
                          {-129, {0xFF, 0x7F}}, {256, {0x01, 0x00}}, {INT32_MAX, {0x7F, 0xFF, 0xFF, 0xFF}},
                          {INT32_MIN, {0x80, 0x00, 0x00, 0x00}}};
    for (const Case& c : cases) {
        EXPECT_EQ(ber::encodeSigned(c.v), c.bytes) << c.v;
        EXPECT_EQ(ber::decodeSigned(c.bytes), c.v) << c.v;
    }
    EXPECT_EQ(ber::encodeUnsigned(0xFFFFFFFFu), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ber::encodeUnsigned(5), (Bytes{0x05}));

    // A 200-byte community needs the long length form (81 C8) and a two-byte outer length.
    Message m = request(kVersion2c, "", tag::GetRequest, 1, "1.3.6.1.2.1.1.1.0");
    m.community.assign(200, 'c');
    const Bytes b = *encode(m).value;
    EXPECT_EQ(b[0], 0x30);
    EXPECT_EQ(b[1], 0x81);
    EXPECT_EQ(std::size_t(b[2]) + 3, b.size());
    EXPECT_EQ(Bytes(b.begin() + 6, b.begin() + 9), (Bytes{0x04, 0x81, 0xC8}));
    EXPECT_EQ(decode(b).value->community, m.community);
}

TEST(SnmpCodec, ObjectIdentifiers)
{
    EXPECT_EQ(ber::encodeOid("2.999.3"), (Bytes{0x88, 0x37, 0x03}));  // 2*40+999 = 1079
    EXPECT_EQ(ber::decodeOid(Bytes{0x88, 0x37, 0x03}), "2.999.3");
    EXPECT_EQ(ber::decodeOid(Bytes{0x2B, 0x06, 0x81}), std::nullopt);  // last arc unfinished
    for (const char* bad : {"", "1", "1..3", "3.1", "1.40", "1.3.x", "1.3.", "-1.3"})
        EXPECT_FALSE(ber::encodeOid(bad)) << bad;
    EXPECT_EQ(compareOids("1.3.6.1.2", "1.3.6.1.10"), -1);
    EXPECT_EQ(compareOids("1.3.6.1", "1.3.6.1.0"), -1);
    EXPECT_EQ(compareOids(".1.3.6", "1.3.6"), 0);
    EXPECT_TRUE(oidStartsWith("1.3.6.1.2.1.2.2.1.1.1", "1.3.6.1.2.1.2"));
    EXPECT_FALSE(oidStartsWith("1.3.6.1.2.1.20.1", "1.3.6.1.2.1.2"));
}

TEST(SnmpCodec, ResponseValuesRoundTripAsText)
{
    const auto d = decode(sampleResponse());
    ASSERT_TRUE(d) << d.error;
    const Message& m = *d.value;
    EXPECT_EQ(m.requestId, -5);
    EXPECT_EQ(m.pduType, tag::Response);
    ASSERT_EQ(m.varbinds.size(), 8u);
    const char* texts[] = {"Linux box", "1.3.6.1.4.1.8072.3.2.10", "4294967295", "1000000000",
                           "18446744073709551615", "10.0.0.1", "-129", ""};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(m.varbinds[i].value, texts[i]) << i;
    EXPECT_EQ(m.varbinds[7].type, tag::NoSuchInstance);
    EXPECT_TRUE(isException(m.varbinds[7].type));
}

TEST(SnmpCodec, V1TrapRoundTrips)
{
    Message m;
    m.pduType = tag::TrapV1;
    m.enterprise = "1.3.6.1.4.1.8072.3.2.10";
    m.agentAddress = "10.201.3.161";
    m.genericTrap = 6;
    m.specificTrap = 17;
    m.timeStamp = 123456;
    m.varbinds.push_back({"1.3.6.1.2.1.1.5.0", tag::OctetString, "snmp1"});
    const auto d = decode(*encode(m).value);
    ASSERT_TRUE(d) << d.error;
    EXPECT_EQ(d.value->enterprise, m.enterprise);
    EXPECT_EQ(d.value->agentAddress, m.agentAddress);
    EXPECT_EQ(d.value->genericTrap, 6);
    EXPECT_EQ(d.value->specificTrap, 17);
    EXPECT_EQ(d.value->timeStamp, 123456u);
    EXPECT_EQ(d.value->varbinds.at(0).value, "snmp1");
}

TEST(SnmpCodec, MalformedMessagesAreRefused)
{
    // Offsets into kV2cGet: 1 outer length, 4 version, 6 community length,
    // 13 PDU tag, 14 PDU length, 17 request-id byte, 26 list length, 28 binding
    // length, 30 OID length, 38 NULL tag.
    struct Case { const char* what; std::function<void(Bytes&)> alter; };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"one byte", [](Bytes& b) { b.resize(1); }},
        {"primitive first tag", [](Bytes& b) { b[0] = 0x04; }},
        {"constructed but not a SEQUENCE", [](Bytes& b) { b[0] = 0x31; }},
        {"truncated by one byte", [](Bytes& b) { b.pop_back(); }},
        {"outer length too long", [](Bytes& b) { b[1] = 0x28; }},
        {"indefinite outer length", [](Bytes& b) { b[1] = 0x80; }},
        {"five length bytes", [](Bytes& b) { b[1] = 0x85; }},
        {"version not an INTEGER", [](Bytes& b) { b[2] = 0x04; }},
        {"community length past its SEQUENCE", [](Bytes& b) { b[6] = 0x7F; }},
        {"unknown PDU tag", [](Bytes& b) { b[13] = 0xA9; }},
        {"PDU tag primitive", [](Bytes& b) { b[13] = 0x02; }},
        {"PDU shorter than its content", [](Bytes& b) { b[14] = 0x10; }},
        {"request-id of nine bytes", [](Bytes& b) { b[16] = 0x09; }},
        {"bindings not a SEQUENCE", [](Bytes& b) { b[25] = 0x31; }},
        {"binding length past the list", [](Bytes& b) { b[28] = 0x0E; }},
        {"OID tag replaced", [](Bytes& b) { b[29] = 0x04; }},
        {"OID length zero", [](Bytes& b) { b[30] = 0x00; }},
        {"OID last arc unfinished", [](Bytes& b) { b[38] = 0x80; b[37] |= 0x80; }},
        {"binding without value", [](Bytes& b) { b.resize(39); b[1] -= 2; b[14] -= 2; b[26] -= 2; b[28] -= 2; }},
        {"multi-byte tag", [](Bytes& b) { b[39] = 0x1F; }},
        {"data after the binding list", [](Bytes& b) { b.push_back(0); ++b[1]; ++b[14]; }},
        {"request-id empty", [](Bytes& b) { b[16] = 0x00; }},
    };
    for (const Case& c : cases) {
        Bytes b = kV2cGet;
        c.alter(b);
        const auto d = decode(b);
        EXPECT_FALSE(d) << c.what;
        EXPECT_FALSE(d.error.empty()) << c.what;
    }
    // Bytes after the whole message are ignored (only the outer length counts).
    Bytes tail = kV2cGet;
    tail.push_back(0xFF);
    EXPECT_TRUE(decode(tail));

    // A Counter32 of five significant bytes and an empty INTEGER value.
    Message m = request(kVersion2c, "public", tag::Response, 1, "1.3.6.1.2.1.1.3.0");
    m.varbinds[0] = {"1.3.6.1.2.1.1.3.0", tag::OctetString, "\x01\x02\x03\x04\x05"};
    Bytes wide = *encode(m).value;
    wide[wide.size() - 7] = tag::Counter32;
    EXPECT_FALSE(decode(wide));
    m.varbinds[0] = {"1.3.6.1.2.1.1.3.0", tag::OctetString, ""};
    Bytes empty = *encode(m).value;
    empty[empty.size() - 2] = tag::Integer;
    EXPECT_FALSE(decode(empty));
}

TEST(SnmpCodec, EncodeRefusesBadNames)
{
    EXPECT_FALSE(encode(request(kVersion2c, "public", tag::GetRequest, 1, "sysDescr.0")));
    Message m = request(kVersion2c, "public", tag::SetRequest, 1, "1.3.6.1.2.1.4.21.1.7.0.0.0.0");
    m.varbinds[0] = {"1.3.6.1.2.1.4.21.1.7.0.0.0.0", tag::IpAddress, "10.0.0"};
    EXPECT_FALSE(encode(m));
    m.varbinds[0] = {"1.3.6.1.2.1.1.9.0", tag::Integer, "abc"};  // non-numeric counts as 0
    EXPECT_EQ(decode(*encode(m).value).value->varbinds[0].value, "0");
}

TEST(SnmpCodec, PeekRequestIdReadsOnlyTheHeader)
{
    EXPECT_EQ(peekRequestId(kV2cGet), 0x1234);
    EXPECT_EQ(peekRequestId(kV1Next), 128);
    Bytes broken = kV2cGet;
    broken[38] = 0x80;  // a broken binding does not hide the ID
    broken[37] |= 0x80;
    EXPECT_FALSE(decode(broken));
    EXPECT_EQ(peekRequestId(broken), 0x1234);
    Bytes cut = kV2cGet;
    cut.resize(18);  // inside the request-id
    EXPECT_EQ(peekRequestId(cut), std::nullopt);
}
