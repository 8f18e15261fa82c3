// The SNMP scanner against loopback agents: the rows of an agent that answers
// the second community, of a silent agent and of a closed port; the pure
// helpers of the list.
#include "eventloop_support.h"
#include "fake_snmp_agent.h"
#include "scanners/snmpscan.h"
#include "snmp/SnmpTarget.h"

#include <gtest/gtest.h>

namespace tag = codec::ber::tag;
using codec::snmp::VarBind;

TEST(SnmpScanText, UpTimeSystemIdAndCompact)
{
    struct Case { const char* ticks; const char* shown; };
    const Case cases[] = {{"8640000", "1 day 00:00:00"}, {"17280000", "2 days 00:00:00"}, {"360000", "01:00:00"},
                          {"6099", "00:01:00"}, {"abc", "abc"}};
    for (const Case& c : cases) EXPECT_EQ(SnmpUpTimeText(QString::fromLatin1(c.ticks)), QString::fromLatin1(c.shown));
    EXPECT_EQ(SnmpSystemIdName(QStringLiteral("1.3.6.1.4.1.311.1.1.3.1.2")), QStringLiteral("Windows Server"));
    EXPECT_EQ(SnmpSystemIdName(QStringLiteral("1.3.6.1.4.1.8072.3.2.10")), QString());
    EXPECT_EQ(SnmpCompactKeep({QString(), QStringLiteral("Reply time: 3 ms"), QStringLiteral("SNMP: No answer"),
                               QStringLiteral(" >SNMP requests..."), QString(), QString()}),
              (QList<int>{1, 3, 5}));
    EXPECT_EQ(SnmpScanCaptions().at(3), QStringLiteral("System description                     "));
}

TEST(SnmpScanLoopback, RowsOfAnsweringSilentAndClosedHosts)
{
    FakeMib mib;
    auto put = [&mib](const std::string& oid, std::uint8_t type, const std::string& value) {
        mib.emplace(oid, VarBind{oid, type, value});
    };
    put("1.3.6.1.2.1.1.1.0", tag::OctetString, "Test\tagent");
    put("1.3.6.1.2.1.1.2.0", tag::Oid, "1.3.6.1.4.1.311.1.1.3.1.2");
    put("1.3.6.1.2.1.1.3.0", tag::TimeTicks, "8640000");
    put("1.3.6.1.2.1.1.5.0", tag::OctetString, "agent1");
    put("1.3.6.1.2.1.4.1.0", tag::Integer, "1");
    put("1.3.6.1.2.1.6.4.0", tag::Integer, "-1");
    put("1.3.6.1.2.1.6.9.0", tag::Gauge32, "3");
    FakeSnmpAgent answering(FakeSnmpAgent::table(mib, "second"), 1);
    FakeSnmpAgent silent([](const codec::snmp::Message&) { return std::vector<codec::Bytes>{}; }, 2, answering.port());
    ASSERT_TRUE(answering.bound() && silent.bound());

    EnsureCoreApp();
    TSnmpTargetList targets(16);
    TSnmpScanner scanner(nullptr, &targets);
    SnmpScanRequest request;
    request.targets.start = QStringLiteral("127.0.0.1");
    request.targets.end = QStringLiteral("127.0.0.3");
    SnmpScanSettings& s = request.settings;
    s.port = answering.port();
    s.timeoutMs = 1000;
    s.retries = 2;
    s.version = 1;
    s.pingBeforeScan = false;
    s.communities = {"first", "second"};
    s.fields = {SnmpUserField{QStringLiteral("1.3.6.1.2.1.1.5.0"), QStringLiteral("Name"), true},
                SnmpUserField{QStringLiteral("1.3.6.1.2.1.99.0"), QStringLiteral("Missing"), true}};
    bool finished = false;
    QObject::connect(&scanner, &Tool::finished, [&](ToolOutcome o) {
        EXPECT_EQ(o, ToolOutcome::Completed);
        finished = true;
    });
    ASSERT_TRUE(scanner.start(request));
    ASSERT_TRUE(RunUntil([&] { return finished; }, 15000));

    TSnmpScanModel* m = scanner.model();
    ASSERT_EQ(m->rowCount(), 6);
    EXPECT_TRUE(m->text(0, 0).startsWith(QStringLiteral("Started (at ")));
    EXPECT_TRUE(m->text(4, 0).startsWith(QStringLiteral("Done (at ")));
    EXPECT_EQ(m->text(5, 0), QString());
    EXPECT_EQ(m->captions().mid(9), (QStringList{QStringLiteral("Name"), QStringLiteral("Missing")}));
    // The page's records are the three agents: no Started, Done or empty row;
    // every field named.
    const QList<ResultRecord> records = SnmpScanListRecords(*m);
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records.at(0).value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(records.at(2).value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.3"));
    for (const QString& field : scanner.recordFields()) EXPECT_FALSE(field.trimmed().isEmpty());

    const QStringList a = m->rowTexts(1);
    EXPECT_EQ(a[SnmpColHost], QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(a[SnmpColStatus].startsWith(QStringLiteral("Reply time: "))) << qPrintable(a[SnmpColStatus]);
    EXPECT_EQ(a[SnmpColSystemId], QStringLiteral("Windows Server"));
    EXPECT_EQ(a[SnmpColDescription], QStringLiteral("%54%65%73%74%09%61%67%65%6E%74"));
    EXPECT_EQ(a[SnmpColUpTime], QStringLiteral("1 day 00:00:00"));
    EXPECT_EQ(a[SnmpColRouter], QStringLiteral("Yes"));
    EXPECT_EQ(a[SnmpColInterfaces], QStringLiteral("?"));
    EXPECT_EQ(a[SnmpColTcp], QStringLiteral("3 / dynamic"));
    EXPECT_EQ(a[SnmpColCommunity], QStringLiteral("second"));
    EXPECT_EQ(a[9], QStringLiteral("agent1"));
    EXPECT_EQ(a[10], QStringLiteral("?"));
    // After the community was found, every request of that host used it.
    int firstCommunity = 0;
    for (const auto& q : answering.received()) firstCommunity += q.community == "first";
    // The first request's first try went out with both communities; "second"
    // answered, "first" not, so that answer was taken at the try's end.
    EXPECT_EQ(firstCommunity, 1);

    EXPECT_EQ(m->text(2, SnmpColStatus), QStringLiteral("SNMP: No answer"));
    EXPECT_EQ(silent.requests(), 4);  // Retries sends for each of the two communities
    EXPECT_EQ(m->text(3, SnmpColStatus), QStringLiteral("Connection closed by the remote host"));

    ASSERT_EQ(targets.Count(), 1);
    EXPECT_EQ(targets.GetTarget(0).address, 0x7F000001u);
    EXPECT_EQ(targets.GetTarget(0).community, "second");
    EXPECT_EQ(targets.GetTarget(0).port, answering.port());
}

// An agent that answers, but with bytes that are no SNMP message, is not silent.
TEST(SnmpScanLoopback, UnreadableAnswerIsNotNoAnswer)
{
    FakeSnmpAgent garbled([](const codec::snmp::Message&) {
        return std::vector<codec::Bytes>{codec::Bytes{0x30, 0x05, 0x02, 0x01, 0x01}}; // a sequence cut short
    }, 4);
    ASSERT_TRUE(garbled.bound());
    EnsureCoreApp();
    TSnmpTargetList targets(16);
    TSnmpScanner scanner(nullptr, &targets);
    SnmpScanRequest request;
    request.targets.start = request.targets.end = QStringLiteral("127.0.0.4");
    request.settings.port = garbled.port();
    request.settings.timeoutMs = 1000;
    request.settings.retries = 1;
    request.settings.version = 1;
    request.settings.pingBeforeScan = false;
    request.settings.communities = {"public"};
    bool finished = false;
    QObject::connect(&scanner, &Tool::finished, [&](ToolOutcome) { finished = true; });
    ASSERT_TRUE(scanner.start(request));
    ASSERT_TRUE(RunUntil([&] { return finished; }, 15000));
    const QString status = scanner.model()->text(1, SnmpColStatus);
    EXPECT_TRUE(status.startsWith(QStringLiteral("SNMP: The agent answered with an unreadable message ("))) << qPrintable(status);
    EXPECT_EQ(garbled.requests(), 1);
}

TEST(SnmpScanLoopback, StopEndsEveryHost)
{
    FakeSnmpAgent silent([](const codec::snmp::Message&) { return std::vector<codec::Bytes>{}; });
    EnsureCoreApp();
    TSnmpTargetList targets(16);
    TSnmpScanner scanner(nullptr, &targets);
    SnmpScanRequest request;
    for (int i = 0; i < 40; ++i) request.targets.listLines.append(QStringLiteral("127.0.0.1"));
    request.settings.port = silent.port();
    request.settings.pingBeforeScan = false;
    request.settings.communities = {"public"};
    request.settings.parallelHosts = 16;
    std::optional<ToolOutcome> outcome;
    QObject::connect(&scanner, &Tool::finished, [&](ToolOutcome o) { outcome = o; });
    ASSERT_TRUE(scanner.start(request));
    RunFor(300);
    scanner.stop();
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }, 3000));
    EXPECT_EQ(*outcome, ToolOutcome::Stopped);
    TSnmpScanModel* m = scanner.model();
    // The 16 hosts in flight were ended; no host was started after Stop.
    ASSERT_EQ(m->rowCount(), 1 + 16 + 2);
    for (int r = 1; r <= 16; ++r) EXPECT_EQ(m->text(r, SnmpColStatus), QStringLiteral("Terminated")) << r;
    EXPECT_TRUE(m->text(17, 0).startsWith(QStringLiteral("Canceled by user (at ")));
}
