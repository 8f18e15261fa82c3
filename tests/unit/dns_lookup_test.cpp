#include "app/outputpane.h"
#include "clients/dnsquery.h"
#include "clients/dnsreply.h"
#include "clients/nslookup.h"
#include "codec/dns.h"
#include "eventloop_support.h"

#include <gtest/gtest.h>


#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

namespace {

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b) out.append(char(v));
    return out;
}

// A pane line that a terminal would act on.
bool HasLineBreakOrEscape(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

// "www.nvlab.test" A: a CNAME (TTL 0) to web.nvlab.test and its A record (TTL 86400).
const QByteArray kCnameReply = bytes({
    0xab, 0xcd, 0x85, 0x80,             // ID, QR AA RD | RA, No Error
    0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, // 1 question, 2 answers
    3, 'w', 'w', 'w', 5, 'n', 'v', 'l', 'a', 'b', 4, 't', 'e', 's', 't', 0, 0x00, 0x01, 0x00, 0x01,
    0xc0, 0x0c, 0x00, 0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 3, 'w', 'e', 'b', 0xc0, 0x10,
    0xc0, 0x2c, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x51, 0x80, 0x00, 0x04, 10, 201, 3, 80,
});

// "missing.nvlab.test" AAAA: Name Error, no answers, the zone's SOA as authority.
const QByteArray kNxdomainWithSoa = bytes({
    0x00, 0x07, 0x84, 0x03,             // ID 7, QR AA | Name Error
    0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, // 1 question, 0 answers, 1 authority
    7, 'm', 'i', 's', 's', 'i', 'n', 'g', 5, 'n', 'v', 'l', 'a', 'b', 4, 't', 'e', 's', 't', 0, 0x00, 0x1c, 0x00, 0x01,
    0xc0, 0x14, 0x00, 0x06, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2c, 0x00, 0x1e, // SOA at 20 (nvlab.test), TTL 300, 30 octets
    3, 'n', 's', '1', 0xc0, 0x14, 1, 'h', 0xc0, 0x14,                 // ns1.nvlab.test, h.nvlab.test
    0x78, 0xc4, 0x27, 0xf1, 0, 0, 0x1c, 0x20, 0, 0, 3, 0x84, 0, 0x12, 0x75, 0, 0, 0, 1, 0x2c,
});

const QStringList kHeaderLines = {
    QStringLiteral("DNS Reply:"),
    QStringLiteral("  Packet ID           : ABCD"),
    QStringLiteral("  Recursion Desired   : Yes"),
    QStringLiteral("  Message Truncated   : No"),
    QStringLiteral("  Authoritative Answer: Yes"),
    QStringLiteral("  Opcode              : Standard Query"),
    QStringLiteral("  Response            : Yes"),
    QStringLiteral("  Return Code         : No Error"),
    QStringLiteral("  Recursion Available : Yes"),
    QStringLiteral("  Query Count         : 1"),
    QStringLiteral("  Answer Count        : 2"),
    QStringLiteral("  Authority Count     : 0"),
    QStringLiteral("  Additional Resource Count: 0"),
};

QByteArray withSoaAnswer(const QByteArray& nx)
{
    QByteArray r = nx;
    r[3] = 0x00;  // No Error
    r[7] = 0x01;  // ANCOUNT 1
    r[9] = 0x00;  // NSCOUNT 0
    r[33] = 0x06; // QTYPE SOA (the question name ends at 31)
    return r;
}

} // namespace

TEST(DnsReply, DurationText)
{
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {{0, ""},           {1, "1 sec"},          {59, "59 sec"},     {60, "1 min"},
                 {120, "2 mins"},   {7200, "2 hours"},     {86400, "1 day"},   {90061, "1 day 1 hour 1 min 1 sec"},
                 {172800 + 7260, "2 days 2 hours 1 min"},  {1209600, "14 days"}, {3601, "1 hour 1 sec"}};
    for (const auto& c : cases) EXPECT_EQ(DurationText(c.seconds), QLatin1String(c.text)) << c.seconds;
}

TEST(DnsReply, MediumAndFullAgainstAnnotatedBytes)
{
    QStringList medium = kHeaderLines;
    medium << QStringLiteral("Query results for www.nvlab.test:") << QString()
           << QStringLiteral("  RR Type     : CNAME") << QStringLiteral("  TTL         : 0 ()")
           << QStringLiteral("  DATA        : web.nvlab.test") << QString() << QStringLiteral("  RR Type     : A")
           << QStringLiteral("  TTL         : 86400 (1 day)")
           << QStringLiteral("  DATA        : RR lists an IPv4 of [10.201.3.80]");
    EXPECT_EQ(DnsReplyLines(kCnameReply, DnsReplyMode::Medium), medium);

    QStringList full = kHeaderLines;
    full << QStringLiteral("Query results for www.nvlab.test:") << QString()
         << QStringLiteral("  NAME        : www.nvlab.test") << QStringLiteral("  RR Type     : CNAME")
         << QStringLiteral("  RR Class    : IN (Internet)") << QStringLiteral("  TTL         : 0 ()")
         << QStringLiteral("  RDATA Octets: 6") << QStringLiteral("  DATA        : web.nvlab.test") << QString()
         << QStringLiteral("  NAME        : web.nvlab.test") << QStringLiteral("  RR Type     : A")
         << QStringLiteral("  RR Class    : IN (Internet)") << QStringLiteral("  TTL         : 86400 (1 day)")
         << QStringLiteral("  RDATA Octets: 4") << QStringLiteral("  DATA        : RR lists an IPv4 of [10.201.3.80]");
    EXPECT_EQ(DnsReplyLines(kCnameReply, DnsReplyMode::Full), full);

    EXPECT_EQ(DnsReplyLines(kCnameReply, DnsReplyMode::Compact),
              (QStringList{QStringLiteral("Query results for www.nvlab.test:"),
                           QStringLiteral("  DATA        : web.nvlab.test"),
                           QStringLiteral("  DATA        : RR lists an IPv4 of [10.201.3.80]")}));
}

TEST(DnsReply, NoAnswersButAuthority)
{
    const QStringList lines = DnsReplyLines(kNxdomainWithSoa, DnsReplyMode::Medium);
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[7], QStringLiteral("  Return Code         : Name Error"));
    EXPECT_EQ(lines[11], QStringLiteral("  Authority Count     : 1"));
    // The authority SOA is not listed.
    EXPECT_EQ(lines.last(), QStringLiteral("Query results for missing.nvlab.test:  No answer RRs for missing.nvlab.test"));
    EXPECT_EQ(DnsReplyLines(kNxdomainWithSoa, DnsReplyMode::Compact),
              QStringList{QStringLiteral("Query results for missing.nvlab.test:  No answer RRs for missing.nvlab.test")});
}

TEST(DnsReply, SoaInEachMode)
{
    const QByteArray soa = withSoaAnswer(kNxdomainWithSoa);
    const QStringList namesOnly = {
        QStringLiteral("  MNAME       : ns1.nvlab.test (primary name server)"),
        QStringLiteral("  RNAME       : h.nvlab.test (the mailbox of the person responsible for this zone)")};
    EXPECT_EQ(DnsReplyLines(soa, DnsReplyMode::Compact),
              QStringList{QStringLiteral("Query results for missing.nvlab.test:")} + namesOnly);
    const QStringList medium = DnsReplyLines(soa, DnsReplyMode::Medium);
    const QStringList numbers = {QStringLiteral("  SERIAL      : 78C427F1"), QStringLiteral("  REFRESH     : 7200 (2 hours)"),
                                 QStringLiteral("  RETRY       : 900 (15 mins)"),
                                 QStringLiteral("  EXPIRE      : 1209600 (14 days)"),
                                 QStringLiteral("  MINIMUM     : 300 (5 mins)")};
    EXPECT_EQ(medium.mid(medium.size() - 7), namesOnly + numbers);
    EXPECT_EQ(DnsAnswerValues(soa),
              QStringList{QStringLiteral("ns1.nvlab.test. h.nvlab.test. 2026121201 7200 900 1209600 300")});
}

TEST(DnsReply, RecordTypesAndTheirDataLines)
{
    // One answer of each type to "q" (question at 12: 1 'q' 0, type, class), owner = pointer to 12.
    const struct {
        int type;
        QByteArray rdata;
        const char* line;
        const char* value;
    } cases[] = {
        {2, bytes({2, 'n', 's', 0xc0, 0x0c}), "  DATA        : ns.q has NS authority over q", "ns.q."},
        {12, bytes({1, 'p', 0}), "  DATA        : q is a pointer to p", "p."},
        {15, bytes({0, 10, 1, 'm', 0}), "  DATA        : m (priority=10) does mail for q", "10 m."},
        {16, bytes({3, 'a', 'b', 'c', 1, 'd'}), "  Text        : abc", "\"abc\" \"d\""},
        {99, bytes({5, 'v', '=', 's', 'p', 'f'}), "  SPF         : v=spf", "\"v=spf\""},
        {28, bytes({0xfd, 0xfa, 0x7e, 0x57, 0x01, 0xab, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x53}),
         "  DATA        : RR lists an IPv6 of [fdfa:7e57:1ab:3::53]", "fdfa:7e57:1ab:3::53"},
        {13, bytes({3, 'x', '8', '6', 2, 'O', 'S'}), "  OS          : OS", "\"x86\" \"OS\""},
        {11, bytes({10, 0, 0, 1, 6, 0}), "  Protocol    : 6", nullptr},
        // Any other type as dig prints it; one not decoded in the generic form of RFC 3597.
        {10, bytes({1, 2}), "  DATA        : \\# 2 0102", "\\# 2 0102"},
        {65534, bytes({10, 0, 0, 1}), "  DATA        : \\# 4 0A000001", "\\# 4 0A000001"},
        {65533, bytes({}), "  DATA        : \\# 0", "\\# 0"},
        {33, bytes({0, 10, 0, 60, 0, 80, 3, 'w', 'e', 'b', 0xc0, 0x0c}), "  DATA        : 10 60 80 web.q.", "10 60 80 web.q."},
        {33, bytes({0, 0, 0, 0, 0, 0, 0}), "  DATA        : 0 0 0 .", "0 0 0 ."},
        {35, bytes({0, 100, 0, 10, 1, 'S', 7, 'S', 'I', 'P', '+', 'D', '2', 'U', 0, 0}),
         "  DATA        : 100 10 \"S\" \"SIP+D2U\" \"\" .", "100 10 \"S\" \"SIP+D2U\" \"\" ."},
        {257, bytes({128, 3, 't', 'b', 's', 'a', '"', 0x0a}), "  DATA        : 128 tbs \"a\\\"\\010\"",
         "128 tbs \"a\\\"\\010\""},
        {44, bytes({1, 1, 0x12, 0x34, 0xab}), "  DATA        : 1 1 1234AB", "1 1 1234AB"},
        {43, bytes({0x30, 0x39, 13, 2, 0xde, 0xad}), "  DATA        : 12345 13 2 DEAD", "12345 13 2 DEAD"},
        {48, bytes({1, 1, 3, 13, 'M', 'a', 'n'}), "  DATA        : 257 3 13 TWFu", "257 3 13 TWFu"},
        {48, bytes({1, 1, 3, 13, 'M', 'a'}), "  DATA        : 257 3 13 TWE=", "257 3 13 TWE="},
        // NSEC: the next name, then the types of the bitmap (window 0: A, AAAA; window 4: TYPE1234).
        {47, bytes({1, 'n', 0, 0, 4, 0x40, 0, 0, 0x08, 4, 27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                    0, 0, 0, 0, 0, 0, 0x20}),
         "  DATA        : n. A AAAA TYPE1234", "n. A AAAA TYPE1234"},
        {64, bytes({0, 1, 0, 0, 1, 0, 6, 2, 'h', '2', 2, 'h', '3', 0, 3, 0, 2, 0x20, 0xfb, 0, 2, 0, 0}),
         "  DATA        : 1 . alpn=\"h2,h3\" port=8443 no-default-alpn", "1 . alpn=\"h2,h3\" port=8443 no-default-alpn"},
        {14, bytes({1, 'r', 0, 1, 'e', 0}), "  EMAILBX     : e", nullptr},
    };
    for (const auto& c : cases) {
        QByteArray msg = bytes({0, 1, 0x80, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 'q', 0, c.type >> 8, c.type & 255, 0, 1,
                                0xc0, 0x0c, c.type >> 8, c.type & 255, 0, 1, 0, 0, 0, 60, 0, int(c.rdata.size())});
        msg += c.rdata;
        const QStringList lines = DnsReplyLines(msg, DnsReplyMode::Compact);
        EXPECT_EQ(lines.last(), QLatin1String(c.line)) << c.type << " " << lines.join(QLatin1Char('|')).toStdString();
        if (c.value) {
            EXPECT_EQ(DnsAnswerValues(msg), QStringList{QLatin1String(c.value)}) << c.type;
        }
    }
}

// Record data that does not fit its type is an error line, never a guess; long
// hex and base64 fields are cut into dig's 56-character chunks; RRSIG times in UTC.
TEST(DnsReply, NewTypesMalformedChunkedAndTimes)
{
    const auto reply = [](int type, const QByteArray& rdata) {
        QByteArray msg = bytes({0, 1, 0x80, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 'q', 0, type >> 8, type & 255, 0, 1,
                                0xc0, 0x0c, type >> 8, type & 255, 0, 1, 0, 0, 0, 60, 0, int(rdata.size())});
        return msg + rdata;
    };
    const struct {
        int type;
        QByteArray rdata;
        const char* error;
    } bad[] = {
        {33, bytes({0, 1, 0, 2}), "  Error: the SRV record data is too short"},
        {33, bytes({0, 1, 0, 2, 0, 3, 0, 9}), "  Error: 1 bytes at the end of the record data belong to no field"},
        {257, bytes({0, 3, 'a', '-', 'b', 'x'}), "  Error: a CAA tag holds a character other than a letter or digit"},
        {47, bytes({0, 0, 0}), "  Error: the NSEC type bitmap is malformed"},
        {43, bytes({0, 1, 8}), "  Error: the DS record data is too short"},
        {64, bytes({0, 1, 0, 0, 3, 0, 5}), "  Error: an SVCB parameter runs past the end of the record data"},
    };
    for (const auto& c : bad) {
        const QByteArray msg = reply(c.type, c.rdata);
        EXPECT_EQ(DnsReplyLines(msg, DnsReplyMode::Compact).last(), QLatin1String(c.error)) << c.type;
        EXPECT_TRUE(DnsAnswerValues(msg).isEmpty()) << c.type;
    }
    // 48 bytes of key: 64 base64 characters, cut after 56.
    QByteArray key = bytes({1, 0, 3, 8});
    for (int i = 0; i < 48; ++i) key.append(char(0xff));
    EXPECT_EQ(DnsAnswerValues(reply(48, key)),
              QStringList{QStringLiteral("256 3 8 ") + QString(56, QLatin1Char('/')) + QLatin1Char(' ') + QString(8, QLatin1Char('/'))});
    // RRSIG over A: algorithm 13, 3 labels, TTL 3600, 2030-01-01 and 2026-01-01 00:00:00 UTC, key 12345, signer ".".
    const QByteArray sig = bytes({0, 1, 13, 3, 0, 0, 0x0e, 0x10, 0x70, 0xdb, 0xd8, 0x80, 0x69, 0x55, 0xb9, 0x00,
                                  0x30, 0x39, 0, 1, 2, 3});
    EXPECT_EQ(DnsAnswerValues(reply(46, sig)), QStringList{QStringLiteral("A 13 3 3600 20300101000000 20260101000000 12345 . AQID")});
    // Type words: the list, any other mnemonic, TYPE<n>.
    EXPECT_EQ(DnsQueryTypeNumber(QStringLiteral("naptr")), 35);
    EXPECT_EQ(DnsQueryTypeNumber(QStringLiteral("DNAME")), 39);
    EXPECT_EQ(DnsQueryTypeNumber(QStringLiteral("type65534")), 65534);
    EXPECT_EQ(DnsQueryTypeNumber(QStringLiteral("TYPE65536")), 0);
    EXPECT_EQ(DnsQueryTypeNumber(QStringLiteral("TYPE")), 0);
    EXPECT_EQ(DnsQueryTypeNumber(QStringLiteral("bogus")), 0);
    EXPECT_EQ(DnsTypeName(65534), QStringLiteral("TYPE65534"));
    EXPECT_EQ(DnsQueryTypeName(257), QStringLiteral("CAA"));
}

// TTLs are 32 bits unsigned; TXT and HINFO strings are shown escaped as dig shows
// them, so that a CR LF in a record cannot forge a line.
TEST(DnsReply, UnsignedTtlAndEscapedStrings)
{
    QByteArray msg = bytes({0, 1, 0x80, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 'q', 0, 0, 16, 0, 1,
                            0xc0, 0x0c, 0, 16, 0, 1, 0xff, 0xff, 0xff, 0xff, 0, 25});
    msg += bytes({17, 'a', '\r', '\n', 'I', 'n', 'j', 'e', 'c', 't', 'e', 'd', ':', ' ', 'l', '"', '\\', 0xe9,
                  6, 's', 'e', 'c', 0, 0x1b, '['});
    const QStringList lines = DnsReplyLines(msg, DnsReplyMode::Medium);
    EXPECT_TRUE(lines.contains(QStringLiteral("  TTL         : 4294967295 (49710 days 6 hours 28 mins 15 sec)")))
        << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("  Text        : a\\013\\010Injected: l\"\\\\\\233"));
    for (const QString& l : lines) EXPECT_FALSE(HasLineBreakOrEscape(l)) << l.toStdString();
    EXPECT_EQ(DnsAnswerValues(msg),
              QStringList{QStringLiteral("\"a\\013\\010Injected: l\\\"\\\\\\233\" \"sec\\000\\027[\"")});
    // HINFO strings alike.
    QByteArray hinfo = bytes({0, 1, 0x80, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 'q', 0, 0, 13, 0, 1,
                              0xc0, 0x0c, 0, 13, 0, 1, 0, 0, 0, 60, 0, 6, 2, 'x', '\n', 2, 'O', 7});
    const QStringList h = DnsReplyLines(hinfo, DnsReplyMode::Compact);
    EXPECT_EQ(h.mid(h.size() - 2), (QStringList{QStringLiteral("  CPU         : x\\010"),
                                                QStringLiteral("  OS          : O\\007")}));
}

// A server that cannot parse or will not take a query may answer with the header
// alone: its return code is shown, and the reply is an answer.
TEST(DnsReply, HeaderOnlyRefusalsShowTheirCode)
{
    const struct {
        int rcode;
        const char* name;
    } cases[] = {{1, "Format Error"}, {4, "Not Implemented"}, {5, "Refused"}};
    for (const auto& c : cases) {
        const QByteArray reply = bytes({0x12, 0x34, 0x81, 0x80 | c.rcode, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(DnsReplyLines(reply, DnsReplyMode::Compact),
                  QStringList{QStringLiteral("  Error: the server answered \"%1\" without a question section")
                                  .arg(QLatin1String(c.name))});
        EXPECT_TRUE(DnsReplyLines(reply, DnsReplyMode::Medium).contains(
            QStringLiteral("  Return Code         : ") + QLatin1String(c.name)));
        EXPECT_EQ(DnsReplyFault(reply), QString()) << c.name;
        const auto query = codec::dns::buildQuery(0x1234, "web.nvlab.test", 1, true);
        const auto r = std::span(reinterpret_cast<const std::uint8_t*>(reply.constData()), size_t(reply.size()));
        EXPECT_TRUE(codec::dns::matchesQuery(r, *query.value)) << c.name;
    }
    // Without an error code, or with another ID, a header alone answers nothing.
    const auto query = codec::dns::buildQuery(0x1234, "web.nvlab.test", 1, true);
    for (const QByteArray& reply : {bytes({0x12, 0x34, 0x81, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}),
                                    bytes({0x12, 0x35, 0x81, 0x85, 0, 0, 0, 0, 0, 0, 0, 0})}) {
        const auto r = std::span(reinterpret_cast<const std::uint8_t*>(reply.constData()), size_t(reply.size()));
        EXPECT_FALSE(codec::dns::matchesQuery(r, *query.value));
    }
    EXPECT_EQ(DnsReplyFault(bytes({0x12, 0x34, 0x81, 0x80, 0, 0, 0, 0, 0, 0, 0, 0})),
              QStringLiteral("the reply holds no question"));
    EXPECT_FALSE(DnsReplyFault(kCnameReply.left(60)).isEmpty());
    EXPECT_EQ(DnsReplyFault(kCnameReply), QString());
    EXPECT_EQ(DnsReplyFault(kNxdomainWithSoa), QString());
}

TEST(DnsReply, ShortAndBrokenReplies)
{
    EXPECT_EQ(DnsReplyLines(kCnameReply.left(5), DnsReplyMode::Full),
              QStringList{QStringLiteral("  Error: reply of 5 bytes is shorter than a header")});
    // Cut inside the second record: the first is listed, then what went wrong.
    const QStringList lines = DnsReplyLines(kCnameReply.left(60), DnsReplyMode::Compact);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Query results for www.nvlab.test:"),
                                  QStringLiteral("  DATA        : web.nvlab.test"),
                                  QStringLiteral("  Error: record 2: the reply ends inside the record")}));
    // An A record of 3 octets.
    QByteArray bad = kCnameReply.left(kCnameReply.size() - 1);
    bad[bad.size() - 4] = 3;
    EXPECT_EQ(DnsReplyLines(bad, DnsReplyMode::Compact).last(),
              QStringLiteral("  Error: an A record holds 3 octets, not 4"));
    // Counts above the records there are.
    QByteArray more = kCnameReply;
    more[7] = 3;
    EXPECT_EQ(DnsReplyLines(more, DnsReplyMode::Compact).last(),
              QStringLiteral("  Error: record 3: a name runs past the end of the reply"));
}

TEST(DnsLookup, QuestionForAddressesAndNames)
{
    const struct {
        const char* target;
        std::uint16_t type;
        const char* name;
        std::uint16_t qtype;
        bool invalid;
    } cases[] = {
        {"web.nvlab.test", 15, "web.nvlab.test", 15, false},
        {"10.201.3.80", 15, "80.3.201.10.IN-ADDR.ARPA", 12, false}, // MX asked, PTR sent
        {"::1", 1, "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.IP6.ARPA", 12, false},
        {"fdfa:7e57:1ab:3::53", 28,
         "3.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.3.0.0.0.b.a.1.0.7.5.e.7.a.f.d.f.IP6.ARPA", 12, false},
        {"10.201.3", 1, "10.201.3", 1, true},
        {"1.2.3.4.5", 1, "1.2.3.4.5", 1, true},
    };
    for (const auto& c : cases) {
        const DnsQuestion q = QuestionFor(QLatin1String(c.target), c.type);
        EXPECT_EQ(q.invalidAddress, c.invalid) << c.target;
        if (c.invalid) continue;
        EXPECT_EQ(q.name, QLatin1String(c.name)) << c.target;
        EXPECT_EQ(q.qtype, c.qtype) << c.target;
    }
    EXPECT_EQ(NormaliseLookupHost(QStringLiteral("  HTTP://www.nvlab.test/ ")), QStringLiteral("www.nvlab.test"));
    EXPECT_EQ(NormaliseLookupHost(QString(70, QLatin1Char('a'))).size(), 60);
}

// ---- the query over loopback ----

namespace {

// A UDP or TCP server on 127.0.0.1 that answers each query with what `answer` makes of it.
class FakeDnsServer {
public:
    using Answer = std::function<std::vector<QByteArray>(const QByteArray& query)>;
    FakeDnsServer(bool tcp, Answer answer, int port = 0) : tcp_(tcp), answer_(std::move(answer))
    {
        fd_ = ::socket(AF_INET, (tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(std::uint16_t(port));
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        if (tcp) ::listen(fd_, 4);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeDnsServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    int port() const { return port_; }
    int queries() const { return queries_; }

private:
    void run()
    {
        char buf[65536];
        while (true) {
            if (!tcp_) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
                if (n <= 0) return;
                ++queries_;
                for (const QByteArray& r : answer_(QByteArray(buf, int(n))))
                    ::sendto(fd_, r.constData(), size_t(r.size()), 0, reinterpret_cast<sockaddr*>(&from), len);
                continue;
            }
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            QByteArray in;
            while (in.size() < 2 || in.size() < 2 + (std::uint8_t(in[0]) << 8 | std::uint8_t(in[1]))) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                in.append(buf, int(n));
            }
            ++queries_;
            // Each piece separately, with a pause: the reply arrives in pieces.
            for (const QByteArray& piece : answer_(in.mid(2))) {
                ::send(c, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            ::close(c);
        }
    }

    bool tcp_;
    Answer answer_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<int> queries_{0};
    std::thread thread_;
};

// The reply to `query`: its ID and question, QR set, one A record 10.201.3.80.
QByteArray answerTo(const QByteArray& query, bool tc = false, int extraTxt = 0)
{
    QByteArray r = query;
    r[2] = char(0x85 | (tc ? 0x02 : 0));
    r[3] = 0;
    r[7] = char(1 + extraTxt);
    r += bytes({0xc0, 0x0c, 0, 1, 0, 1, 0, 0, 0x0e, 0x10, 0, 4, 10, 201, 3, 80});
    for (int i = 0; i < extraTxt; ++i) {
        r += bytes({0xc0, 0x0c, 0, 16, 0, 1, 0, 0, 0x0e, 0x10, 0, 101, 100});
        r += QByteArray(100, 'x');
    }
    return r;
}

QByteArray framed(const QByteArray& m)
{
    return bytes({(int(m.size()) >> 8) & 0xff, int(m.size()) & 0xff}) + m;
}

DnsQueryParams params(int port, bool tcp, int timeout = 2)
{
    DnsQueryParams p;
    p.name = QStringLiteral("web.nvlab.test");
    p.server = QStringLiteral("127.0.0.1");
    p.port = port;
    p.tcp = tcp;
    p.timeoutSeconds = timeout;
    return p;
}

} // namespace

TEST(DnsQuery, UdpIgnoresRepliesThatAreNotOurs)
{
    FakeDnsServer server(false, [](const QByteArray& q) {
        QByteArray otherId = answerTo(q);
        otherId[1] = char(otherId[1] ^ 0x5a);
        QByteArray otherName = answerTo(q);
        otherName[13] = 'X';
        QByteArray notResponse = answerTo(q);
        notResponse[2] = 0x05;
        return std::vector<QByteArray>{otherId, otherName, notResponse, answerTo(q)};
    });
    const DnsQueryResult r = DnsQuery(params(server.port(), false));
    ASSERT_GT(r.result, 0) << r.error.toStdString();
    EXPECT_EQ(r.reply.size(), r.result);
    EXPECT_EQ(DnsAnswerValues(r.reply), QStringList{QStringLiteral("10.201.3.80")});
    EXPECT_FALSE(r.truncatedOverUdp);
}

TEST(DnsQuery, RandomIdsPerQuery)
{
    std::vector<int> ids;
    FakeDnsServer server(false, [&ids](const QByteArray& q) {
        ids.push_back(std::uint8_t(q[0]) << 8 | std::uint8_t(q[1]));
        return std::vector<QByteArray>{answerTo(q)};
    });
    for (int i = 0; i < 8; ++i) ASSERT_GT(DnsQuery(params(server.port(), false)).result, 0);
    std::sort(ids.begin(), ids.end());
    EXPECT_GE(std::unique(ids.begin(), ids.end()) - ids.begin(), 6); // 8 random 16-bit values
}

TEST(DnsQuery, TimeoutAndRefused)
{
    // Only wrong answers: the wait ends with "Timeout".
    FakeDnsServer wrong(false, [](const QByteArray& q) {
        QByteArray r = answerTo(q);
        r[0] = char(r[0] ^ 1);
        return std::vector<QByteArray>{r};
    });
    DnsQueryResult r = DnsQuery(params(wrong.port(), false, 1));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.error, QStringLiteral("Timeout"));
    // A closed UDP port answers with ICMP port unreachable: the connected socket reports it.
    int closedPort = 0;
    {
        FakeDnsServer gone(false, [](const QByteArray&) { return std::vector<QByteArray>{}; });
        closedPort = gone.port();
    }
    r = DnsQuery(params(closedPort, false, 1));
    EXPECT_EQ(r.result, -5);
    EXPECT_EQ(r.error, QStringLiteral("Connection refused"));
    r = DnsQuery(params(closedPort, true, 1));
    EXPECT_EQ(r.result, -4);
    EXPECT_EQ(r.error, QStringLiteral("Connection refused"));
    DnsQueryParams p = params(53, false);
    p.server = QStringLiteral("  "); // no server text: nothing is resolved, nothing sent
    EXPECT_EQ(DnsQuery(p).result, -2);
    EXPECT_EQ(DnsQuery(p).error, QStringLiteral("Cannot resolve DNS server name to IP address"));
}

TEST(DnsQuery, TcpReplyInPiecesAndTruncatedUdpRetriedOverTcp)
{
    // Over TCP: a 4 KiB answer sent as the length's first byte, its second, then three pieces.
    FakeDnsServer tcp(true, [](const QByteArray& q) {
        const QByteArray whole = framed(answerTo(q, false, 40));
        const int third = (whole.size() - 2) / 3;
        return std::vector<QByteArray>{whole.left(1), whole.mid(1, 1), whole.mid(2, third), whole.mid(2 + third, third),
                                       whole.mid(2 + 2 * third)};
    });
    DnsQueryResult r = DnsQuery(params(tcp.port(), true));
    ASSERT_GT(r.result, 4096) << r.error.toStdString();
    EXPECT_EQ(DnsAnswerValues(r.reply).size(), 41);

    // A connection closed before the length is satisfied.
    FakeDnsServer cut(true, [](const QByteArray& q) { return std::vector<QByteArray>{framed(answerTo(q)).left(20)}; });
    r = DnsQuery(params(cut.port(), true));
    EXPECT_EQ(r.result, -5);
    EXPECT_TRUE(r.error.startsWith(QStringLiteral("The server closed the connection after 20 of"))) << r.error.toStdString();

    // UDP with TC set, then the same question over TCP on the same port.
    FakeDnsServer tcpTwin(true, [](const QByteArray& q) { return std::vector<QByteArray>{framed(answerTo(q, false, 3))}; });
    FakeDnsServer udp(false, [](const QByteArray& q) { return std::vector<QByteArray>{answerTo(q, true)}; },
                      tcpTwin.port());
    r = DnsQuery(params(udp.port(), false));
    ASSERT_GT(r.result, 0) << r.error.toStdString();
    EXPECT_TRUE(r.truncatedOverUdp);
    EXPECT_EQ(DnsAnswerValues(r.reply).size(), 4);
    EXPECT_EQ(udp.queries(), 1);
    EXPECT_EQ(tcpTwin.queries(), 1);
}

// Many queries through one socket: answers out of order, strays ignored, the silent
// name times out alone, TC goes over TCP, and a closed port refuses every one in flight.
TEST(DnsQuery, ManyThroughOneSocket)
{
    FakeDnsServer tcpTwin(true, [](const QByteArray& q) { return std::vector<QByteArray>{framed(answerTo(q, false, 2))}; });
    QByteArray held;
    FakeDnsServer udp(false, [&held](const QByteArray& q) {
        const QByteArray name = q.mid(12);
        std::vector<QByteArray> out;
        if (name.contains("silent")) return out;
        if (name.contains("late")) {
            held = q; // answered after the next one
            return out;
        }
        QByteArray stray = answerTo(q);
        stray[0] = char(stray[0] ^ 0x33);
        out.push_back(stray);
        out.push_back(answerTo(q, name.contains("big")));
        if (!held.isEmpty()) out.push_back(answerTo(std::exchange(held, {})));
        return out;
    }, tcpTwin.port());
    std::vector<DnsQueryParams> qs;
    for (const char* n : {"late.test", "a.test", "silent.test", "big.test", "b.test"}) {
        DnsQueryParams p = params(udp.port(), false, 1);
        p.name = QString::fromLatin1(n);
        qs.push_back(p);
    }
    std::atomic<bool> stop{false};
    std::map<int, DnsQueryResult> got;
    std::vector<int> order;
    DnsQueryMany(qs, 2, stop, [&](DnsDelivery&& d) {
        for (auto& [i, r] : d) {
            EXPECT_FALSE(got.count(i)) << i;
            order.push_back(i);
            got[i] = r;
        }
    });
    ASSERT_EQ(got.size(), qs.size());
    for (int i : {0, 1, 4}) {
        EXPECT_GT(got[i].result, 0) << i << got[i].error.toStdString();
        EXPECT_EQ(DnsAnswerValues(got[i].reply), QStringList{QStringLiteral("10.201.3.80")}) << i;
        EXPECT_FALSE(got[i].truncatedOverUdp);
    }
    EXPECT_EQ(got[2].result, 0);
    EXPECT_EQ(got[2].error, QStringLiteral("Timeout"));
    EXPECT_TRUE(got[3].truncatedOverUdp);
    EXPECT_EQ(DnsAnswerValues(got[3].reply).size(), 3);
    EXPECT_LT(std::find(order.begin(), order.end(), 1) - order.begin(),
              std::find(order.begin(), order.end(), 0) - order.begin()); // "late" came after "a"
    EXPECT_EQ(udp.queries(), 5);

    int closedPort = 0;
    {
        FakeDnsServer gone(false, [](const QByteArray&) { return std::vector<QByteArray>{}; });
        closedPort = gone.port();
    }
    for (DnsQueryParams& p : qs) p.port = closedPort;
    got.clear();
    DnsQueryMany(qs, 8, stop, [&](DnsDelivery&& d) {
        for (auto& [i, r] : d) got[i] = r;
    });
    ASSERT_EQ(got.size(), qs.size());
    for (const auto& [i, r] : got) {
        EXPECT_EQ(r.result, -5) << i;
        EXPECT_EQ(r.error, QStringLiteral("Connection refused")) << i;
    }
    qs.front().server = QStringLiteral(" ");
    got.clear();
    DnsQueryMany(qs, 8, stop, [&](DnsDelivery&& d) {
        for (auto& [i, r] : d) got[i] = r;
    });
    ASSERT_EQ(got.size(), qs.size());
    EXPECT_EQ(got[4].result, -2);
}

// ---- the tool with a replaced query ----

namespace {

struct ToolRun {
    MemoryPane pane;
    NsLookupTool tool{pane};
    std::mutex lock; // the query runs on the worker threads
    std::vector<DnsQueryParams> asked;
    std::atomic<int> askedCount{0};
    QList<ResultRecord> records;
    bool done = false;
    ToolOutcome outcome = ToolOutcome::Failed;

    explicit ToolRun(std::function<DnsQueryResult(int attempt)> reply)
    {
        EnsureCoreApp();
        tool.query = [this, reply](const DnsQueryParams& p) {
            {
                std::lock_guard<std::mutex> guard(lock);
                asked.push_back(p);
            }
            return reply(++askedCount);
        };
        tool.queryMany = nullptr;
        QObject::connect(&tool, &Tool::record, [this](const ResultRecord& r) { records << r; });
        QObject::connect(&tool, &Tool::finished, [this](ToolOutcome o) {
            done = true;
            outcome = o;
        });
    }
    bool run(const QStringList& targets, int retries = 3, int query = 4 /* MX */, int replyMode = 0)
    {
        NsLookupRequest r;
        for (const QString& t : targets) r.targets.append({t, 0});
        r.settings.mode = 1;
        r.settings.server = QStringLiteral("10.201.3.53");
        r.settings.retries = retries;
        r.settings.query = query;
        r.settings.replyMode = replyMode;
        if (!tool.start(r)) return false;
        return RunUntil([this] { return done; });
    }
};

} // namespace

TEST(NsLookupTool, RetryLinesThenFailure)
{
    ToolRun t([](int) { return DnsQueryResult{0, QStringLiteral("Timeout"), {}, false}; });
    ASSERT_TRUE(t.run({QStringLiteral("web.nvlab.test")}));
    const QString q = QStringLiteral("Query \"web.nvlab.test\" (type MX) to the 10.201.3.53");
    const QString f = QStringLiteral("DNS Query to server 10.201.3.53 for web.nvlab.test failed. Error: Timeout");
    EXPECT_EQ(t.pane.lines(), (QStringList{q + QStringLiteral(" ..."), f, QString(), q + QStringLiteral(" ... attempt #2"), f,
                                           QString(), q + QStringLiteral(" ... attempt #3"), f}));
    EXPECT_EQ(t.asked.size(), 3u);
    // No answer at all: the run failed, and says why.
    EXPECT_EQ(t.outcome, ToolOutcome::Failed);
    EXPECT_EQ(t.tool.failureText(), QStringLiteral("web.nvlab.test: Timeout"));
    ASSERT_EQ(t.records.size(), 1);
    EXPECT_EQ(t.records[0].value(QStringLiteral("error")).toString(), QStringLiteral("Timeout"));
}

// Every target gets a record; the run fails when any target got no answer at
// all. A negative answer (NXDOMAIN, NODATA, a refusal) is an answer.
TEST(NsLookupTool, RecordForEveryTargetAndFailureWhenOneGotNoAnswer)
{
    const QString longName = QString(70, QLatin1Char('x')) + QStringLiteral(".test");
    const auto answer = [](const QByteArray& reply) { return DnsQueryResult{int(reply.size()), {}, reply, false}; };
    const QByteArray refused = bytes({0, 1, 0x81, 0x85, 0, 0, 0, 0, 0, 0, 0, 0});
    const struct {
        const char* what;
        QString target;
        DnsQueryResult reply;
        bool answered;
        QString error; // the record's
    } cases[] = {
        {"NXDOMAIN", QStringLiteral("missing.nvlab.test"), answer(kNxdomainWithSoa), true, QString()},
        {"an answer", QStringLiteral("www.nvlab.test"), answer(kCnameReply), true, QString()},
        {"a refusal without a question", QStringLiteral("www.nvlab.test"), answer(refused), true, QString()},
        {"a malformed reply", QStringLiteral("www.nvlab.test"), answer(kCnameReply.left(60)), false,
         QStringLiteral("malformed reply: record 2: the reply ends inside the record")},
        {"time-outs", QStringLiteral("www.nvlab.test"), DnsQueryResult{0, QStringLiteral("Timeout"), {}, false}, false,
         QStringLiteral("Timeout")},
        {"an address that is none", QStringLiteral("999.1.2.3"), {}, false, QStringLiteral("Invalid address")},
        {"an IPv4 address in three parts", QStringLiteral("1.2.3"), {}, false, QStringLiteral("Invalid address")},
        {"a label over 63 octets", longName, {}, false, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ToolRun t([&c](int) { return c.reply; });
        ASSERT_TRUE(t.run({c.target}, 2, 0));
        ASSERT_EQ(t.records.size(), 1);
        EXPECT_EQ(t.records[0].value(QStringLiteral("target")).toString(), c.target);
        const QString error = t.records[0].value(QStringLiteral("error")).toString();
        if (c.error.isEmpty() && !c.answered) EXPECT_FALSE(error.isEmpty());
        else EXPECT_EQ(error, c.error);
        EXPECT_EQ(t.outcome, c.answered ? ToolOutcome::Completed : ToolOutcome::Failed);
        if (!c.answered) EXPECT_TRUE(t.tool.failureText().startsWith(c.target + QStringLiteral(": ")));
    }
    // A list: one record a target, in order; one silent target fails the run.
    ToolRun t([](int) { return DnsQueryResult{0, QStringLiteral("Timeout"), {}, false}; });
    t.tool.query = [](const DnsQueryParams& p) {
        if (p.name == QStringLiteral("b.test")) return DnsQueryResult{0, QStringLiteral("Timeout"), {}, false};
        return DnsQueryResult{int(kNxdomainWithSoa.size()), {}, kNxdomainWithSoa, false};
    };
    ASSERT_TRUE(t.run({QStringLiteral("a.test"), QStringLiteral("999.1.2.3"), QStringLiteral("b.test"),
                       QStringLiteral("c.test")}, 1));
    ASSERT_EQ(t.records.size(), 4);
    EXPECT_EQ(t.records[1].value(QStringLiteral("error")).toString(), QStringLiteral("Invalid address"));
    EXPECT_EQ(t.outcome, ToolOutcome::Failed);
    EXPECT_EQ(t.tool.failureText(), QStringLiteral("2 of 4 targets got no answer (first 999.1.2.3: Invalid address)"));
}

TEST(NsLookupTool, AddressTargetAsksPtrAndSecondAttemptAnswers)
{
    QByteArray ptr = bytes({0, 1, 0x84, 0, 0, 1, 0, 1, 0, 0, 0, 0});
    for (const char* l : {"80", "3", "201", "10", "IN-ADDR", "ARPA"}) {
        ptr += char(strlen(l));
        ptr += l;
    }
    ptr += bytes({0, 0, 12, 0, 1, 0xc0, 0x0c, 0, 12, 0, 1, 0, 0, 0, 60, 0, 16, 3, 'w', 'e', 'b', 5, 'n', 'v', 'l',
                  'a', 'b', 4, 't', 'e', 's', 't', 0});
    ToolRun t([ptr](int attempt) {
        if (attempt == 1) return DnsQueryResult{-5, QStringLiteral("Connection refused"), {}, false};
        return DnsQueryResult{int(ptr.size()), {}, ptr, true};
    });
    ASSERT_TRUE(t.run({QStringLiteral("10.201.3.80"), QStringLiteral("1.2.3")}));
    ASSERT_EQ(t.asked.size(), 2u);
    EXPECT_EQ(t.asked[0].qtype, 12);
    EXPECT_EQ(t.asked[0].name, QStringLiteral("80.3.201.10.IN-ADDR.ARPA"));
    const QStringList lines = t.pane.lines();
    EXPECT_EQ(lines[0], QStringLiteral("Query \"10.201.3.80\" (type MX) to the 10.201.3.53 ..."));
    EXPECT_EQ(lines[1], QStringLiteral("DNS Query to server 10.201.3.53 for 80.3.201.10.IN-ADDR.ARPA failed. Error: Connection refused"));
    EXPECT_EQ(lines[3], QStringLiteral("Query \"10.201.3.80\" (type MX) to the 10.201.3.53 ... attempt #2"));
    EXPECT_EQ(lines[4], QStringLiteral("The UDP reply was truncated (TC); the query was sent again over TCP."));
    EXPECT_EQ(lines[5], QStringLiteral("Query results for 80.3.201.10.IN-ADDR.ARPA:"));
    EXPECT_EQ(lines[6], QStringLiteral("  DATA        : 80.3.201.10.IN-ADDR.ARPA is a pointer to web.nvlab.test"));
    EXPECT_EQ(lines[7], QString()); // between targets
    EXPECT_EQ(lines[8], QStringLiteral("Query \"1.2.3\" (type MX) to the 10.201.3.53 ... Invalid address"));
    EXPECT_EQ(lines.size(), 9);
    ASSERT_EQ(t.records.size(), 2);
    EXPECT_EQ(t.records[1].value(QStringLiteral("error")).toString(), QStringLiteral("Invalid address"));
    EXPECT_EQ(t.records[0].value(QStringLiteral("answers")).toString(), QStringLiteral("web.nvlab.test."));
    EXPECT_EQ(t.records[0].value(QStringLiteral("protocol")).toString(), QStringLiteral("tcp"));
}

TEST(NsLookupTool, StopWhileWaitingDropsTheLateAnswer)
{
    std::atomic<bool> release{false};
    ToolRun t([&release](int) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return DnsQueryResult{0, QStringLiteral("Timeout"), {}, false};
    });
    NsLookupRequest r;
    r.targets = {{QStringLiteral("a.nvlab.test"), 0}, {QStringLiteral("b.nvlab.test"), 0}};
    r.settings.mode = 1;
    r.settings.server = QStringLiteral("s");
    ASSERT_TRUE(t.tool.start(r));
    // Both queries are out (b's ahead of its turn) before the stop.
    ASSERT_TRUE(RunUntil([&t] { return t.askedCount >= 2; }));
    t.tool.stop();
    release = true;
    ASSERT_TRUE(RunUntil([&t] { return t.done; }));
    RunFor(100);
    EXPECT_EQ(t.outcome, ToolOutcome::Stopped);
    EXPECT_EQ(t.pane.lines(), (QStringList{QStringLiteral("Query \"a.nvlab.test\" (type A) to the s ..."),
                                           QStringLiteral("Canceled by user")}));
    EXPECT_EQ(t.asked.size(), 2u); // b's query went out ahead, its answer is dropped too
}

// A list's queries go out ahead; answers that come back in another order are shown in list order.
TEST(NsLookupTool, ListQueriedAheadStaysInOrder)
{
    ToolRun t([](int) { return DnsQueryResult{0, QStringLiteral("Timeout"), {}, false}; });
    std::atomic<int> inFlight{0}, most{0};
    t.tool.query = [&](const DnsQueryParams& p) {
        const int now = ++inFlight;
        for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {}
        {
            std::lock_guard<std::mutex> guard(t.lock);
            t.asked.push_back(p);
        }
        // The first names answer last.
        std::this_thread::sleep_for(std::chrono::milliseconds(p.name.startsWith(QLatin1Char('a')) ? 60 : 5));
        --inFlight;
        return DnsQueryResult{-5, p.name, {}, false};
    };
    QStringList names;
    for (const char* n : {"a1.test", "b2.test", "a3.test", "b4.test", "b5.test"}) names << QString::fromLatin1(n);
    ASSERT_TRUE(t.run(names, 1));
    EXPECT_GT(most.load(), 1);
    ASSERT_EQ(t.records.size(), names.size());
    QStringList shown;
    for (const QString& l : t.pane.lines())
        if (l.startsWith(QStringLiteral("DNS Query"))) shown << l.section(QLatin1Char(' '), 6, 6);
    EXPECT_EQ(shown, names);
    for (int i = 0; i < names.size(); ++i) EXPECT_EQ(t.records[i].value(QStringLiteral("error")).toString(), names[i]);
}

// A UDP list goes through queryMany; its answers, in any order, are shown in list order.
TEST(NsLookupTool, ListThroughOneSocketStaysInOrder)
{
    ToolRun t([](int) { return DnsQueryResult{0, QStringLiteral("Timeout"), {}, false}; });
    std::vector<DnsQueryParams> batch;
    t.tool.queryMany = [&](const std::vector<DnsQueryParams>& qs, int, const std::atomic<bool>&,
                           const std::function<void(DnsDelivery&&)>& deliver) {
        batch = qs;
        // Backwards, two at a time.
        for (int i = int(qs.size()) - 1; i >= 0; i -= 2) {
            DnsDelivery d;
            for (int k = i; k > i - 2 && k >= 0; --k) d.emplace_back(k, DnsQueryResult{-5, qs[size_t(k)].name, {}, false});
            deliver(std::move(d));
        }
    };
    const QStringList names{QStringLiteral("a.test"), QStringLiteral("1.2.3"), QStringLiteral("c.test"),
                            QStringLiteral("d.test"), QStringLiteral("e.test")};
    ASSERT_TRUE(t.run(names, 2));
    ASSERT_EQ(batch.size(), 4u); // the invalid address asks nothing
    EXPECT_EQ(batch[1].name, QStringLiteral("c.test"));
    // Each first attempt came from the batch; the second went through the one-query path.
    EXPECT_EQ(t.asked.size(), 4u);
    QStringList firstFailures;
    for (const QString& l : t.pane.lines())
        if (l.startsWith(QStringLiteral("DNS Query")) && l.endsWith(QStringLiteral(".test")))
            firstFailures << l.section(QLatin1Char(' '), 6, 6);
    EXPECT_EQ(firstFailures, (QStringList{QStringLiteral("a.test"), QStringLiteral("c.test"), QStringLiteral("d.test"),
                                          QStringLiteral("e.test")}));
    ASSERT_EQ(t.records.size(), 5); // the invalid address has its record too
    EXPECT_EQ(t.records[1].value(QStringLiteral("error")).toString(), QStringLiteral("Invalid address"));
    EXPECT_EQ(t.records[4].value(QStringLiteral("target")).toString(), QStringLiteral("e.test"));
}

TEST(NsLookupTool, Refusals)
{
    MemoryPane pane;
    NsLookupTool tool(pane);
    NsLookupRequest r;
    r.targets = {{QStringLiteral("  "), 0}};
    EXPECT_FALSE(tool.start(r));
    EXPECT_EQ(pane.lines(), QStringList{QStringLiteral("Host name or address not specified.")});
    r.useList = true;
    r.scanListMode = 1;
    EXPECT_FALSE(tool.start(r));
    EXPECT_EQ(pane.lines().last(),
              QStringLiteral("Scan list is empty. Please, check out the \"Scan List\" page in the Options dialog."));
}
