#include "codec/nbns.h"

#include <gtest/gtest.h>

#include <functional>

using namespace codec;
using namespace codec::nbns;

namespace {

// "NVLAB-SMB" and "NVLABWG" padded with blanks to 15 bytes, then the suffix.
Bytes Name16(const char* name, std::uint8_t suffix)
{
    const auto f = NameField(name, suffix);
    return Bytes(f.begin(), f.end());
}

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A node status reply as Samba's nmbd sends it (captured from the lab's file server).
Bytes SambaReply()
{
    Bytes b = {
        0x12, 0x34,             // transaction id
        0x84, 0x00,             // response, opcode 0 (query), AA; rcode 0
        0x00, 0x00,             // QDCOUNT 0
        0x00, 0x01,             // ANCOUNT 1
        0x00, 0x00, 0x00, 0x00, // NSCOUNT, ARCOUNT
    };
    Append(b, EncodeName(NameField("*", 0, 0))); // RR_NAME: "*" + 15 zero bytes, encoded
    Append(b, {
        0x00, 0x21,             // TYPE NBSTAT
        0x00, 0x01,             // CLASS IN
        0x00, 0x00, 0x00, 0x00, // TTL
        0x00, 0x89,             // RDLENGTH 137 = 1 + 5 * 18 + 46
        0x05,                   // NUM_NAMES
    });
    Append(b, Name16("NVLAB-SMB", 0x00)); Append(b, {0x04, 0x00}); // unique, active
    Append(b, Name16("NVLAB-SMB", 0x03)); Append(b, {0x04, 0x00});
    Append(b, Name16("NVLAB-SMB", 0x20)); Append(b, {0x04, 0x00});
    Append(b, Name16("NVLABWG", 0x00));   Append(b, {0x84, 0x00}); // group, active
    Append(b, Name16("NVLABWG", 0x1e));   Append(b, {0x84, 0x00});
    b.resize(b.size() + 46, 0); // statistics: MAC 00:00:00:00:00:00 and zero counters
    return b;
}

constexpr std::size_t kRdataAt = 12 + 34 + 10; // header, name, type/class/ttl/rdlength

} // namespace

TEST(NbnsCodec, NodeStatusRequestAgainstAnnotatedBytes)
{
    Bytes expected = {
        0xab, 0xcd,             // transaction id
        0x00, 0x00,             // query, no flags (unicast node status)
        0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // one question
        0x20,                   // label of 32 bytes
        'C', 'K',               // '*' = 0x2a -> 'A'+2, 'A'+10
    };
    for (int i = 0; i < 15; ++i) Append(expected, {'A', 'A'}); // zero padding
    Append(expected, {0x00, 0x00, 0x21, 0x00, 0x01});          // end of name, NBSTAT, IN
    EXPECT_EQ(BuildNodeStatusRequest(0xabcd), expected);
}

TEST(NbnsCodec, NameQueryAgainstAnnotatedBytes)
{
    const Bytes q = BuildNameQuery(7, "ab", 0x20, true);
    ASSERT_EQ(q.size(), 12u + 34u + 4u);
    EXPECT_EQ(q[2], 0x01); // RD
    EXPECT_EQ(q[3], 0x10); // B: broadcast
    EXPECT_EQ(Bytes(q.begin() + 13, q.begin() + 17), (Bytes{'G', 'B', 'G', 'C'})); // 'a' 0x61, 'b' 0x62
    EXPECT_EQ(Bytes(q.begin() + 17, q.begin() + 19), (Bytes{'C', 'A'}));           // blank pad 0x20
    EXPECT_EQ(Bytes(q.begin() + 43, q.begin() + 45), (Bytes{'C', 'A'}));           // suffix 0x20
    EXPECT_EQ(Bytes(q.end() - 4, q.end()), (Bytes{0x00, 0x20, 0x00, 0x01}));       // NB, IN
    EXPECT_EQ(BuildNameQuery(7, "ab", 0x20, false)[3], 0x00);
}

TEST(NbnsCodec, SambaNodeStatus)
{
    const auto r = DecodeNodeStatus(SambaReply());
    ASSERT_TRUE(r) << r.error;
    const NodeStatus& s = *r.value;
    EXPECT_EQ(s.id, 0x1234);
    EXPECT_EQ(s.declaredCount, 5);
    ASSERT_EQ(s.names.size(), 5u);
    EXPECT_EQ(DisplayName(s.names[0].raw), "NVLAB-SMB");
    EXPECT_EQ(s.names[2].suffix(), 0x20);
    EXPECT_FALSE(s.names[2].group());
    EXPECT_EQ(DisplayName(s.names[4].raw), "NVLABWG");
    EXPECT_EQ(s.names[4].suffix(), 0x1e);
    EXPECT_TRUE(s.names[4].group());
    EXPECT_EQ(s.stats.bytesPresent, 46u);

    const AdapterStatus a = AdapterStatus::fromNodeStatus(s);
    EXPECT_EQ(a.nameCount, 5);
    EXPECT_EQ(a.names[4].number, 0x1e);
    EXPECT_EQ(a.names[4].flags, 0x84); // GROUP_NAME, REGISTERED
    EXPECT_EQ(a.names[0].flags, 0x04); // UNIQUE_NAME, REGISTERED
}

TEST(NbnsCodec, StatisticsMapToAdapterStatusOffsets)
{
    Bytes b = SambaReply();
    const std::size_t st = kRdataAt + 1 + 5 * 18;
    const Bytes stats = {
        0x00, 0x11, 0x22, 0x33, 0x44, 0x55, // UNIT_ID
        0x01, 0x02,                         // JUMPERS, TEST_RESULT
        0x03, 0x32,                         // VERSION_NUMBER 3.50
        0x00, 0x0a,                         // PERIOD_OF_STATISTICS 10
        0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, // CRCs, alignment, collisions, send aborts
        0x00, 0x01, 0x00, 0x00,             // GOOD_SENDS 65536
        0x00, 0x00, 0x01, 0x00,             // GOOD_RECEIVES 256
        0x00, 0x05, 0x00, 0x06,             // retransmits, no resources
        0x00, 0x07, 0x00, 0x08, 0x00, 0x09, // free, total, max command blocks
        0x00, 0x0b, 0x00, 0x0c, 0x00, 0x0d, // pending, max pending, max total sessions
        0x05, 0xb4,                         // SESSION_DATA_PACKET_SIZE 1460
    };
    std::copy(stats.begin(), stats.end(), b.begin() + st);
    const auto r = DecodeNodeStatus(b);
    ASSERT_TRUE(r);
    const Bytes buf = AdapterStatus::fromNodeStatus(*r.value).toBuffer();
    ASSERT_EQ(buf.size(), kStatusBufferSize);
    const Bytes head = {
        0x00, 0x11, 0x22, 0x33, 0x44, 0x55, // 0 adapter address
        0x03, 0x00, 0x00, 0x32,             // 6 major, reserved, 8 type (not carried), 9 minor
        0x0a, 0x00,                         // 10 reporting period, little-endian
        0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04, 0x00, // 12..18 error counters
        0x00, 0x00, 0x01, 0x00,             // 20 transmissions
        0x00, 0x01, 0x00, 0x00,             // 24 receives
        0x05, 0x00, 0x06, 0x00,             // 28 retries, 30 no receive buffer
        0x00, 0x00, 0x00, 0x00,             // 32, 34 t1/ti time-outs: not carried
        0x00, 0x00, 0x00, 0x00,             // 36 reserved
        0x07, 0x00, 0x08, 0x00, 0x09, 0x00, // 40 free, 42 configured, 44 max ncbs
        0x00, 0x00, 0x00, 0x00,             // 46 no transmit buffer, 48 datagram size: not carried
        0x0b, 0x00, 0x0c, 0x00, 0x0d, 0x00, // 50 pending, 52 configured, 54 max sessions
        0xb4, 0x05,                         // 56 session packet size
        0x05, 0x00,                         // 58 name count
    };
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 60), head);
    EXPECT_EQ(Bytes(buf.begin() + 60, buf.begin() + 78), (Bytes{'N', 'V', 'L', 'A', 'B', '-', 'S', 'M', 'B', ' ', ' ',
                                                                 ' ', ' ', ' ', ' ', 0x00, 0x00, 0x04}));
    const auto back = AdapterStatus::fromBuffer(buf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value->toBuffer(), buf);
}

// The name count must match the bytes: a reply cut short, or one whose count would
// take names from the statistics or statistics from the names, is malformed.
TEST(NbnsCodec, NameCountMustMatchTheBytes)
{
    struct Case {
        const char* what;
        std::uint8_t count;
        std::size_t keep;      // bytes of the reply kept
        int rdlength;          // -1: as sent
        bool ok;
        std::size_t statsBytes;
    };
    const std::size_t full = SambaReply().size();
    const Case cases[] = {
        {"as sent", 5, full, -1, true, 46},
        {"statistics cut by the record's own length", 5, kRdataAt + 1 + 5 * 18 + 13, 1 + 5 * 18 + 13, true, 12},
        {"no statistics at all", 5, kRdataAt + 1 + 5 * 18, 1 + 5 * 18, true, 0},
        {"count 0: the names read as statistics", 0, full, -1, false, 0},
        {"count 3 of 5", 3, full, -1, false, 0},
        {"count 255: statistics read as names", 255, full, -1, false, 0},
        {"cut inside the fourth entry", 5, kRdataAt + 1 + 3 * 18 + 7, -1, false, 0},
        {"cut after the names", 5, kRdataAt + 1 + 5 * 18, -1, false, 0},
        {"cut inside the MAC", 5, kRdataAt + 1 + 5 * 18 + 4, -1, false, 0},
        {"cut inside the statistics", 5, kRdataAt + 1 + 5 * 18 + 13, -1, false, 0},
        {"RDLENGTH beyond the packet", 5, full, 0xff89, false, 0},
        {"RDLENGTH 1: the names lie outside the record", 5, full, 1, false, 0},
    };
    for (const Case& c : cases) {
        Bytes b = SambaReply();
        b[kRdataAt] = c.count;
        if (c.rdlength >= 0) {
            b[kRdataAt - 2] = std::uint8_t(c.rdlength >> 8);
            b[kRdataAt - 1] = std::uint8_t(c.rdlength);
        }
        b.resize(c.keep);
        const auto r = DecodeNodeStatus(b);
        ASSERT_EQ(bool(r), c.ok) << c.what << ": " << r.error;
        if (!c.ok) {
            EXPECT_EQ(r.error.rfind("malformed answer: ", 0), 0u) << c.what << ": " << r.error;
            continue;
        }
        EXPECT_EQ(r.value->declaredCount, c.count) << c.what;
        EXPECT_EQ(r.value->names.size(), std::size_t(c.count)) << c.what;
        EXPECT_EQ(r.value->stats.bytesPresent, c.statsBytes) << c.what;
    }
}

TEST(NbnsCodec, MalformedRepliesAreErrors)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> change;
    };
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"header only", [](Bytes& b) { b.resize(12); }},
        {"a request", [](Bytes& b) { b[2] = 0x04; }},
        {"another opcode", [](Bytes& b) { b[2] = 0x84 | 0x28; }},
        {"no answer", [](Bytes& b) { b[7] = 0; }},
        {"rcode set", [](Bytes& b) { b[3] = 0x03; }},
        {"label longer than the packet", [](Bytes& b) { b[12] = 0x3f; b.resize(40); }},
        {"name without an end", [](Bytes& b) { b.resize(12 + 20); }},
        {"record header cut", [](Bytes& b) { b.resize(12 + 34 + 6); }},
        {"no RDATA", [](Bytes& b) { b.resize(kRdataAt); }},
        {"type NB", [](Bytes& b) { b[12 + 34 + 1] = 0x20; }},
    };
    for (const Case& c : cases) {
        Bytes b = SambaReply();
        c.change(b);
        const auto r = DecodeNodeStatus(b);
        EXPECT_FALSE(r) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
    }
}

TEST(NbnsCodec, CompressedAnswerName)
{
    Bytes b = {0x00, 0x01, 0x84, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
               0xc0, 0x0c,                   // pointer
               0x00, 0x21, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x13, 0x01};
    Append(b, Name16("HOST", 0x20));
    Append(b, {0x04, 0x00});
    const auto r = DecodeNodeStatus(b);
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r.value->names.size(), 1u);
    EXPECT_EQ(r.value->stats.bytesPresent, 0u);
}

TEST(NbnsCodec, DisplayNameMasksControlBytes)
{
    const struct {
        Bytes field;
        const char* shown;
    } cases[] = {
        {Name16("NVLAB-SMB", 0x20), "NVLAB-SMB"},
        {Bytes{0x01, 0x02, '_', '_', 'M', 'S', 'B', 'R', 'O', 'W', 'S', 'E', '_', '_', 0x02, 0x01}, "..__MSBROWSE__."},
        {Bytes{'A', 0x07, 'B', 0x7f, 0x9b, 0x1b, '[', '2', 'J', 0, 0, 0, 0, 0, 0, 0x20}, "A.B...[2J"},
        {Bytes{'*', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "*"},
        {Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P'}, "ABCDEFGHIJKLMNO"},
        {Bytes{'A', 0, 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', 0}, "A.B"},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 16> f{};
        std::copy(c.field.begin(), c.field.end(), f.begin());
        EXPECT_EQ(DisplayName(f), c.shown);
    }
}

TEST(NbnsCodec, NameFlagsToAdapterFlags)
{
    const struct {
        std::uint16_t nameFlags;
        std::uint8_t adapterFlags;
    } cases[] = {
        {0x0400, 0x04}, {0x8400, 0x84}, {0x1400, 0x05}, {0x0c00, 0x06},
        {0x1800, 0x07}, {0x0000, 0x00}, {0x8000, 0x80}, {0xe600, 0x84}, // ONT and PRM bits do not matter
    };
    for (const auto& c : cases) EXPECT_EQ(AdapterNameFlags(c.nameFlags), c.adapterFlags) << std::hex << c.nameFlags;
}

TEST(NbnsCodec, MoreThanSixteenNamesAreTruncated)
{
    NodeStatus s;
    for (int i = 0; i < 20; ++i) {
        NodeName n;
        n.raw = NameField("N" + std::to_string(i), std::uint8_t(i));
        s.names.push_back(n);
    }
    const AdapterStatus a = AdapterStatus::fromNodeStatus(s);
    EXPECT_TRUE(a.truncated);
    EXPECT_EQ(a.nameCount, 16);
    EXPECT_EQ(a.names.size(), 16u);
    Bytes buf = a.toBuffer();
    buf[58] = 200; // a count beyond the buffer is bounded by it
    const auto back = AdapterStatus::fromBuffer(buf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value->names.size(), 16u);
    buf.resize(60 + 2 * 18 + 5);
    EXPECT_EQ(AdapterStatus::fromBuffer(buf).value->names.size(), 2u);
    EXPECT_FALSE(AdapterStatus::fromBuffer(Bytes(59, 0)));
}

TEST(NbnsCodec, NameQueryAnswers)
{
    Bytes pos = {0x00, 0x07, 0x85, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00};
    Append(pos, EncodeName(NameField("NVLAB-SMB", 0x20)));
    Append(pos, {0x00, 0x20, 0x00, 0x01, 0x00, 0x04, 0x93, 0xe0, 0x00, 0x0c,
                 0x00, 0x00, 10, 201, 3, 139,     // NB_FLAGS unique B-node, address
                 0x80, 0x00, 10, 201, 3, 140});
    const auto r = DecodeNameQueryAnswer(pos);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.value->rcode, 0);
    EXPECT_EQ(r.value->addresses, (std::vector<std::uint32_t>{0x0ac9038b, 0x0ac9038c}));
    EXPECT_EQ(r.value->nbFlags[1], 0x8000);

    Bytes neg = {0x00, 0x07, 0x85, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const auto n = DecodeNameQueryAnswer(neg);
    ASSERT_TRUE(n);
    EXPECT_EQ(n.value->rcode, 3);
    EXPECT_TRUE(n.value->addresses.empty());

    Bytes stray = pos; // RDLENGTH 14: a partial third entry
    stray[stray.size() - 13] = 14;
    stray.insert(stray.end(), {0x00, 0x00});
    const auto st = DecodeNameQueryAnswer(stray);
    EXPECT_FALSE(st);
    EXPECT_EQ(st.error, "malformed answer: 2 bytes after the last address entry");

    pos.resize(pos.size() - 12); // RDLENGTH 12, none of it received: refused
    const auto cut = DecodeNameQueryAnswer(pos);
    EXPECT_FALSE(cut);
    EXPECT_EQ(cut.error, "malformed answer: cut short (0 of 12 data bytes)");
}
