// The trace tool's lines: host normalisation, hop and error lines, name
// decoration, and whole runs on loopback.

#include "app/outputpane.h"
#include "clients/trace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include "eventloop_support.h"

#include <gtest/gtest.h>


TEST(TraceLines, HostNormalisation)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  HTTP://www.nvlab.test/ ", "www.nvlab.test"},
        {"https://web.nvlab.test/", "web.nvlab.test"},
        {"FTP://10.201.3.10", "10.201.3.10"},
        {"http://ftp://srv/", "srv"},             // the prefixes are dropped in turn
        {"srv//", "srv/"},                        // one slash only
        {"ftp://http://srv", "http://srv"},       // http:// is tested before ftp://
        {"fdfa:7e57:1ab:3::10", "fdfa:7e57:1ab:3::10"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseTraceHost(QString::fromLatin1(in)), out) << in;
}

TEST(TraceLines, HopAndErrorLines)
{
    EXPECT_EQ(TraceHopLine(1, "10.201.1.1", false, 0), "Hop 1 \t   IP 10.201.1.1      \t  Time : 0     ");
    EXPECT_EQ(TraceHopLine(12, "10.201.3.10", false, 1234567),
              "Hop 12\t   IP 10.201.3.10     \t  Time : 1234567");
    EXPECT_EQ(TraceHopLine(123, "255.255.255.255", false, 5), "Hop 123\t   IP 255.255.255.255 \t  Time : 5     ");
    EXPECT_EQ(TraceHopLine(3, "fdfa:7e57:1ab:3::10", true, 2),
              "Hop 3 \t   IP fdfa:7e57:1ab:3::10" + QString(16, QLatin1Char(' ')) + "\t  Time : 2     ");
    const QString longV6 = QStringLiteral("fdfa:7e57:1ab:3:1234:5678:9abc:def0"); // 35 characters
    const QString longer = longV6 + QStringLiteral("1");                      // never cut
    EXPECT_EQ(TraceHopLine(4, longer, true, 1), "Hop 4 \t   IP " + longer + "\t  Time : 1     ");
    EXPECT_EQ(TraceErrorLine(7, "Request timed out"), "Hop 7\t   Error: Request timed out");
}

TEST(TraceLines, DecorationMatchesWholeAddressesOnly)
{
    MemoryPane pane;
    AppendLine(pane, "Tracing route to far [10.201.3.10]");
    AppendLine(pane, TraceHopLine(1, "10.201.3.1", false, 0));
    AppendLine(pane, TraceHopLine(2, "10.201.3.10", false, 0) + "   (far)");
    AppendLine(pane, TraceHopLine(3, "110.201.3.1", false, 0));
    AppendLine(pane, TraceHopLine(4, "10.201.3.1", false, 0));
    DecorateTraceLines(pane, "10.201.3.1", "r2.nvlab.test");
    const QStringList lines = pane.lines();
    EXPECT_EQ(lines[0], "Tracing route to far [10.201.3.10]");        // 10.201.3.10 is another address
    EXPECT_TRUE(lines[1].endsWith("   (r2.nvlab.test)"));
    EXPECT_FALSE(lines[2].contains("r2.nvlab.test"));                   // already holds "("
    EXPECT_FALSE(lines[3].contains("r2.nvlab.test"));                   // 110.201.3.1
    EXPECT_TRUE(lines[4].endsWith("   (r2.nvlab.test)"));
    DecorateTraceLines(pane, "10.201.3.10", "not resolved");
    EXPECT_EQ(pane.line(0), "Tracing route to far [10.201.3.10]   (not resolved)");
}

namespace {

TraceRequest traceOf(const QString& host)
{
    TraceRequest request;
    request.host = host;
    request.settings.Timeout = 5;
    return request;
}

struct TraceRun {
    MemoryPane pane;
    TraceTool tool{pane};
    std::optional<ToolOutcome> outcome;
    QList<ResultRecord> hops;
    QString normalised;
    TraceRun()
    {
        EnsureCoreApp();
        QObject::connect(&tool, &TraceTool::finished, [this](ToolOutcome o) { outcome = o; });
        QObject::connect(&tool, &TraceTool::record, [this](const ResultRecord& r) { hops.append(r); });
        QObject::connect(&tool, &TraceTool::hostNormalised, [this](const QString& h) { normalised = h; });
    }
};

bool haveIcmp()
{
    return PingMode() != PingModeNone;
}

} // namespace

TEST(TraceTool, TypedAddressToLoopback)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    TraceRun run;
    ASSERT_TRUE(run.tool.start(traceOf(" http://127.0.0.1/ ")));
    EXPECT_FALSE(run.tool.start(traceOf("127.0.0.1"))); // one trace at a time
    ASSERT_TRUE(RunUntil([&] { return run.outcome.has_value(); }));
    EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
    EXPECT_EQ(run.normalised, "127.0.0.1");
    // One hop record beside its line, with the same address and time.
    ASSERT_EQ(run.hops.size(), 1);
    EXPECT_EQ(run.hops[0].value("hop").toInt(), 1);
    EXPECT_EQ(run.hops[0].value("address").toString(), "127.0.0.1");
    EXPECT_TRUE(run.pane.line(1).contains("Time : " + run.hops[0].value("rtt_ms").toString() + " "));
    QStringList lines = run.pane.lines();
    ASSERT_EQ(lines.size(), 3);
    lines[1].replace(QRegularExpression("Time : [0-9]+ *"), "Time : 0     "); // the time varies with load
    EXPECT_EQ(lines, (QStringList{"Tracing route to 127.0.0.1 [127.0.0.1]", TraceHopLine(1, "127.0.0.1", false, 0),
                                  "Done"}));
}

TEST(TraceTool, NameLookupAndReverseNames)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    TraceRun run;
    run.tool.useDns = [] { return true; };
    ASSERT_TRUE(run.tool.start(traceOf("localhost")));
    ASSERT_TRUE(RunUntil([&] { return run.outcome.has_value(); }));
    const QStringList lines = run.pane.lines();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    // The lookup line is replaced by the heading; the target's name decorates it.
    EXPECT_TRUE(lines[0].startsWith("Tracing route to localhost [")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(")")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("Hop 1 \t   IP ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(")")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "Done");
    // The record carries the name the line was decorated with.
    ASSERT_EQ(run.hops.size(), 1);
    EXPECT_FALSE(run.hops[0].value("name").toString().isEmpty());
    EXPECT_TRUE(lines[1].contains(run.hops[0].value("name").toString()));
}

TEST(TraceTool, StopEndsAtOnceWithoutDone)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    TraceRun run;
    ASSERT_TRUE(run.tool.start(traceOf("127.0.0.1")));
    run.tool.stop();
    EXPECT_TRUE(run.tool.stoppedByUser());
    ASSERT_TRUE(RunUntil([&] { return run.outcome.has_value(); }, 500));
    EXPECT_EQ(*run.outcome, ToolOutcome::Stopped);
    EXPECT_FALSE(run.pane.lines().contains("Done"));
}

TEST(TraceTool, WithoutIcmpSaysSoInsteadOfDone)
{
    const platform::IcmpSupport saved = platform::icmpSupport();
    platform::setIcmpSupportForProcess(platform::IcmpSupport{});
    TraceRun run;
    ASSERT_TRUE(run.tool.start(traceOf("127.0.0.1")));
    const bool ended = RunUntil([&] { return run.outcome.has_value(); }, 1000);
    platform::setIcmpSupportForProcess(saved);
    ASSERT_TRUE(ended);
    EXPECT_EQ(*run.outcome, ToolOutcome::Failed);
    EXPECT_EQ(run.pane.lines(), (QStringList{"Tracing route to 127.0.0.1 [127.0.0.1]", "Error: No ICMP socket found"}));
}
