#include "codec/dns.h"

#include <gtest/gtest.h>

#include <string>

using namespace codec;
using namespace codec::dns;

namespace {

// A reply to "www.nvlab.test" A: a CNAME to web.nvlab.test and its A record,
// the owner and target names compressed against the question.
const Bytes kCnameReply = {
    0xab, 0xcd,             // ID
    0x85, 0x00,             // QR, opcode 0, AA, RD 1 | RA 0, RCODE 0
    0x00, 0x01, 0x00, 0x02, // QDCOUNT 1, ANCOUNT 2
    0x00, 0x00, 0x00, 0x00, // NSCOUNT 0, ARCOUNT 0
    // question at 12: www.nvlab.test A IN
    3, 'w', 'w', 'w', 5, 'n', 'v', 'l', 'a', 'b', 4, 't', 'e', 's', 't', 0, 0x00, 0x01, 0x00, 0x01,
    // answer 1 at 32: owner -> 12, CNAME IN, TTL 3600, RDLENGTH 6, "web" + pointer to 16 (nvlab.test)
    0xc0, 0x0c, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x0e, 0x10, 0x00, 0x06, 3, 'w', 'e', 'b', 0xc0, 0x10,
    // answer 2 at 50: owner -> 44 (web.nvlab.test), A IN, TTL 0, RDLENGTH 4, 10.201.3.80
    0xc0, 0x2c, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 10, 201, 3, 80,
};

std::span<const std::uint8_t> span(const Bytes& b)
{
    return {b.data(), b.size()};
}

} // namespace

TEST(DnsCodec, QueryAgainstAnnotatedBytes)
{
    const Bytes expected = {
        0x11, 0xdf,             // ID
        0x01, 0x00,             // RD only | all zero
        0x00, 0x01,             // QDCOUNT 1
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // ANCOUNT, NSCOUNT, ARCOUNT 0
        2, 'n', 's', 5, 'n', 'v', 'l', 'a', 'b', 4, 't', 'e', 's', 't', 0, // QNAME
        0x00, 0x0f,             // QTYPE MX
        0x00, 0x01,             // QCLASS IN
    };
    auto q = buildQuery(0x11df, "ns.nvlab.test", type::MX, true);
    ASSERT_TRUE(q) << q.error;
    EXPECT_EQ(*q.value, expected);
    // Without recursion the flags are all zero; one trailing dot changes nothing.
    auto n = buildQuery(0x11df, "ns.nvlab.test.", type::MX, false);
    ASSERT_TRUE(n);
    EXPECT_EQ((*n.value)[2], 0x00);
    EXPECT_TRUE(std::equal(n.value->begin() + 3, n.value->end(), expected.begin() + 3));
}

TEST(DnsCodec, QueryNamesTheEncoderRefuses)
{
    const std::string label63(63, 'a'), label64(64, 'a');
    EXPECT_TRUE(encodeName(label63 + ".test"));
    EXPECT_EQ(encodeName(".").value->size(), 1u); // the root
    struct Case {
        std::string name;
        const char* why;
    } cases[] = {
        {label64 + ".test", "Label longer than 63"},
        {"a..b", "Empty label"},
        {".a", "Empty label"},
        {label63 + "." + label63 + "." + label63 + "." + label63, "Name longer than 255"}, // 4*64+1 = 257 octets
    };
    for (const Case& c : cases) {
        auto e = encodeName(c.name);
        EXPECT_FALSE(e) << c.name;
        EXPECT_NE(e.error.find(c.why), std::string::npos) << e.error;
    }
    // 3*64 + 62 + 1 = 255 octets is the longest name allowed.
    EXPECT_TRUE(encodeName(label63 + "." + label63 + "." + label63 + "." + std::string(61, 'a')));
}

TEST(DnsCodec, HeaderFlags)
{
    const Bytes b = {0x12, 0x34, 0x97, 0x83, 0, 1, 0, 2, 0, 3, 0, 4};
    const Header h = decodeHeader(std::span<const std::uint8_t, 12>(b.data(), 12));
    EXPECT_EQ(h.id, 0x1234);
    EXPECT_TRUE(h.qr);       // 0x97 = 1 0010 1 1 1
    EXPECT_EQ(h.opcode, 2);
    EXPECT_TRUE(h.aa);
    EXPECT_TRUE(h.tc);
    EXPECT_TRUE(h.rd);
    EXPECT_TRUE(h.ra);       // 0x83 = 1 000 0011
    EXPECT_EQ(h.rcode, 3);
    EXPECT_EQ(h.qdcount, 1);
    EXPECT_EQ(h.ancount, 2);
    EXPECT_EQ(h.nscount, 3);
    EXPECT_EQ(h.arcount, 4);
    EXPECT_FALSE(readHeader(std::span(b).first(11)));
}

TEST(DnsCodec, ReplyWithCompressedNames)
{
    const Message m = decode(span(kCnameReply));
    EXPECT_EQ(m.error, "");
    ASSERT_TRUE(m.hasQuestion);
    EXPECT_EQ(m.question.name, "www.nvlab.test");
    EXPECT_EQ(m.question.qtype, type::A);
    ASSERT_EQ(m.records.size(), 2u);
    EXPECT_EQ(m.records[0].name, "www.nvlab.test");
    EXPECT_EQ(m.records[0].rtype, type::CNAME);
    EXPECT_EQ(m.records[0].ttl, 3600u);
    EXPECT_EQ(m.records[0].rdataOffset, 44u);
    auto target = readNameData(span(kCnameReply), m.records[0]);
    ASSERT_TRUE(target);
    EXPECT_EQ(*target.value, "web.nvlab.test");
    EXPECT_EQ(m.records[1].name, "web.nvlab.test");
    EXPECT_EQ(m.records[1].rdlength, 4);
}

TEST(DnsCodec, CompressionFaults)
{
    struct Case {
        const char* what;
        Bytes tail; // after a 12-byte header with QDCOUNT 1
        const char* error;
    } cases[] = {
        {"pointer to itself", {0xc0, 0x0c, 0, 1, 0, 1}, "does not point backwards"},
        {"pointer forwards", {0xc0, 0x20, 0, 1, 0, 1}, "does not point backwards"},
        {"pointer cut off", {0xc0}, "runs past the end"},
        {"label type 01", {0x40, 'a', 0, 0, 1, 0, 1}, "longer than 63"},
        {"label past the end", {5, 'a', 'b'}, "runs past the end"},
        {"no terminating zero", {1, 'a'}, "runs past the end"},
    };
    for (const Case& c : cases) {
        Bytes msg = {0, 0, 0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0};
        msg.insert(msg.end(), c.tail.begin(), c.tail.end());
        const Message m = decode(span(msg));
        EXPECT_FALSE(m.hasQuestion) << c.what;
        EXPECT_NE(m.error.find(c.error), std::string::npos) << c.what << ": " << m.error;
    }
}

TEST(DnsCodec, PointerChainsAreCappedAndNamesBounded)
{
    // A chain of pointers each pointing to the one before: backwards, but long.
    Bytes msg = {0, 0, 0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}; // root name at 12
    for (int i = 0; i < 200; ++i) {
        const std::size_t prev = msg.size() == 13 ? 12 : msg.size() - 2;
        msg.push_back(std::uint8_t(0xc0 | prev >> 8));
        msg.push_back(std::uint8_t(prev));
    }
    std::size_t pos = msg.size() - 2;
    auto n = readName(span(msg), &pos);
    EXPECT_FALSE(n);
    EXPECT_NE(n.error.find("too many compression pointers"), std::string::npos);
    pos = 13 + 2 * 10; // ten jumps: fine
    n = readName(span(msg), &pos);
    ASSERT_TRUE(n) << n.error;
    EXPECT_EQ(*n.value, "");
    EXPECT_EQ(pos, 13u + 2 * 11);

    // Labels joined through pointers must still fit in 255 octets.
    Bytes longName = {0, 0, 0x80, 0, 0, 1, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 5; ++i) { // 5 labels of 60: 305 octets
        longName.push_back(60);
        longName.insert(longName.end(), 60, 'x');
    }
    longName.push_back(0);
    pos = 12;
    n = readName(span(longName), &pos);
    EXPECT_FALSE(n);
    EXPECT_NE(n.error.find("longer than 255"), std::string::npos);
}

TEST(DnsCodec, LabelCharactersAreEscaped)
{
    const Bytes msg = {0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 'a', '.', '\\', 0x07, 0};
    std::size_t pos = 12;
    auto n = readName(span(msg), &pos);
    ASSERT_TRUE(n);
    EXPECT_EQ(*n.value, "a\\.\\\\\\007");
}

TEST(DnsCodec, ShortRepliesStopAtTheFirstFault)
{
    // Each cut of the CNAME reply: the records before the cut are read, the error names the place.
    for (std::size_t cut = 12; cut < kCnameReply.size(); ++cut) {
        const Message m = decode(std::span(kCnameReply).first(cut));
        EXPECT_FALSE(m.error.empty()) << cut;
        EXPECT_EQ(m.hasQuestion, cut >= 32) << cut;
        EXPECT_EQ(m.records.size(), cut >= 66 ? 2u : cut >= 50 ? 1u : 0u) << cut;
    }
    // RDLENGTH claiming more than there is.
    Bytes bad = kCnameReply;
    bad[43] = 0x40;
    const Message m = decode(span(bad));
    EXPECT_EQ(m.records.size(), 0u);
    EXPECT_NE(m.error.find("record 1: its data (64 bytes) runs past the end"), std::string::npos) << m.error;
}

TEST(DnsCodec, NamesInRecordDataMustEndInsideIt)
{
    Bytes bad = kCnameReply;
    bad[43] = 0x04; // CNAME RDLENGTH 4: its name (6 octets) runs into the next record
    const Message m = decode(span(bad));
    ASSERT_GE(m.records.size(), 1u);
    auto n = readNameData(span(bad), m.records[0]);
    EXPECT_FALSE(n);
    EXPECT_NE(n.error.find("past the end of the record data"), std::string::npos);
}

TEST(DnsCodec, MatchingAReplyToItsQuery)
{
    const Bytes query = *buildQuery(0xabcd, "WWW.nvlab.TEST", type::A, true).value;
    EXPECT_TRUE(matchesQuery(span(kCnameReply), span(query))); // names compare case-insensitively
    const struct {
        const char* what;
        std::size_t at;
        std::uint8_t value;
    } changes[] = {
        {"other ID", 1, 0xce}, {"not a response", 2, 0x05}, {"other name", 13, 'x'},
        {"other type (QTYPE at 28-29)", 29, 0x1c}, {"other class (QCLASS at 30-31)", 31, 0x03},
    };
    for (const auto& c : changes) {
        Bytes r = kCnameReply;
        r[c.at] = c.value;
        EXPECT_FALSE(matchesQuery(span(r), span(query))) << c.what;
    }
}

TEST(DnsCodec, CharacterStringsSoaAndMx)
{
    const Bytes strings = {3, 'a', 'b', 'c', 0, 2, 'd', 'e'};
    auto s = readStrings(span(strings));
    ASSERT_TRUE(s);
    EXPECT_EQ(*s.value, (std::vector<std::string>{"abc", "", "de"}));
    const Bytes cut = {3, 'a', 'b'};
    EXPECT_FALSE(readStrings(span(cut)));

    Bytes msg = {0, 0, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    const Bytes rr = {
        0,                                   // owner: root
        0, 6, 0, 1, 0, 0, 0, 0, 0, 27,       // SOA IN TTL 0 RDLENGTH 27
        1, 'a', 0,                           // MNAME a
        1, 'b', 0xc0, 0x17,                  // RNAME b.a (pointer to MNAME at 23)
        0x78, 0xc4, 0x27, 0xf1,              // SERIAL 2026121201
        0, 0, 0x1c, 0x20,                    // REFRESH 7200
        0, 0, 3, 0x84,                       // RETRY 900
        0, 0x12, 0x75, 0,                    // EXPIRE 1209600
        0, 0, 1, 0x2c,                       // MINIMUM 300
    };
    msg.insert(msg.end(), rr.begin(), rr.end());
    const Message m = decode(span(msg));
    ASSERT_EQ(m.records.size(), 1u) << m.error;
    auto soa = readSoa(span(msg), m.records[0]);
    ASSERT_TRUE(soa) << soa.error;
    EXPECT_EQ(soa.value->mname, "a");
    EXPECT_EQ(soa.value->rname, "b.a");
    EXPECT_EQ(soa.value->serial, 2026121201u);
    EXPECT_EQ(soa.value->refresh, 7200u);
    EXPECT_EQ(soa.value->retry, 900u);
    EXPECT_EQ(soa.value->expire, 1209600u);
    EXPECT_EQ(soa.value->minimum, 300u);
    Record shorter = m.records[0];
    shorter.rdlength = 23; // MINIMUM missing
    EXPECT_FALSE(readSoa(span(msg), shorter));
}

TEST(DnsCodec, ReverseNamesAndIPv6Text)
{
    const std::uint8_t v4[4] = {10, 201, 3, 80};
    EXPECT_EQ(reverseName4(v4), "80.3.201.10.IN-ADDR.ARPA");
    std::uint8_t v6[16] = {};
    v6[15] = 1;
    EXPECT_EQ(reverseName6(v6), "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.IP6.ARPA");
    const struct {
        std::uint8_t a[16];
        const char* text;
    } texts[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
        {{}, "::"},
        {{0xfd, 0xfa, 0x7e, 0x57, 0x01, 0xab, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x53}, "fdfa:7e57:1ab:3::53"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0}, "2001:db8:0:1::1:0"},
        {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1"}, // one zero word stays
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1}, "::ffff:192.0.2.1"},
    };
    for (const auto& t : texts) EXPECT_EQ(ipv6Text(std::span<const std::uint8_t, 16>(t.a, 16)), t.text);
}

// Every byte of RDATA belongs to a field: bytes after the name (or after SOA's
// numbers) are an error, not silently passed over.
TEST(DnsCodec, RecordDataLeftAfterItsFieldsIsAnError)
{
    const struct {
        const char* what;
        std::uint16_t type;
        Bytes rdata;
        bool ok;
    } cases[] = {
        {"CNAME filled", type::CNAME, {3, 'w', 'e', 'b', 0xc0, 0x0c}, true},
        {"CNAME with a byte after the name", type::CNAME, {3, 'w', 'e', 'b', 0xc0, 0x0c, 0x00}, false},
        {"MX filled", type::MX, {0, 10, 2, 'm', 'x', 0}, true},
        {"MX with two bytes after the name", type::MX, {0, 10, 2, 'm', 'x', 0, 1, 2}, false},
        {"MINFO filled", type::MINFO, {1, 'a', 0, 1, 'b', 0}, true},
        {"MINFO with one name only", type::MINFO, {1, 'a', 0}, false},
        {"SOA with a byte after MINIMUM", type::SOA, {0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 9},
         false},
    };
    for (const auto& c : cases) {
        Bytes msg = {0, 0, 0x80, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 'q', 0, 0, 1, 0, 1};
        msg.insert(msg.end(), {0xc0, 0x0c, std::uint8_t(c.type >> 8), std::uint8_t(c.type), 0, 1, 0, 0, 0, 0, 0,
                               std::uint8_t(c.rdata.size())});
        msg.insert(msg.end(), c.rdata.begin(), c.rdata.end());
        const Message m = decode(span(msg));
        ASSERT_EQ(m.records.size(), 1u) << c.what << ": " << m.error;
        std::string error;
        bool ok = false;
        if (c.type == type::MX) {
            const auto r = readMx(span(msg), m.records[0]);
            ok = bool(r), error = r.error;
        } else if (c.type == type::SOA) {
            const auto r = readSoa(span(msg), m.records[0]);
            ok = bool(r), error = r.error;
        } else if (c.type == type::MINFO) {
            const auto r = readMinfo(span(msg), m.records[0]);
            ok = bool(r), error = r.error;
        } else {
            const auto r = readNameData(span(msg), m.records[0]);
            ok = bool(r), error = r.error;
        }
        EXPECT_EQ(ok, c.ok) << c.what << ": " << error;
        if (!c.ok && c.type != type::MINFO) {
            EXPECT_NE(error.find("at the end of the record data belong to no field"), std::string::npos)
                << c.what << ": " << error;
        }
    }
}

// A reply over TCP comes in pieces: the message only once its length and all its bytes are in.
TEST(DnsCodec, TcpFraming)
{
    Bytes stream = {0x00, 0x05, 0xab, 0xcd, 0x83, 0x00, 0x00, 0xff};
    std::size_t want = 0;
    EXPECT_FALSE(tcpMessage(std::span(stream).first(1), &want));
    EXPECT_EQ(want, 2u);
    EXPECT_FALSE(tcpMessage(std::span(stream).first(6), &want));
    EXPECT_EQ(want, 7u);
    const auto msg = tcpMessage(stream, &want);
    ASSERT_TRUE(msg);
    EXPECT_EQ(Bytes(msg->begin(), msg->end()), (Bytes{0xab, 0xcd, 0x83, 0x00, 0x00})); // what follows is not its
    EXPECT_EQ(peekId(*msg), 0xabcd);
    EXPECT_TRUE(truncated(*msg));
    EXPECT_FALSE(peekId(std::span(stream).first(1)));
    EXPECT_FALSE(truncated(std::span(stream).subspan(2, 2)));
}
