// The ping scanner over loopback addresses (every 127.x address answers):
// blocks in target order while many targets are in flight, paced sends, Stop.
#include "app/outputpane.h"
#include "net/icmp.h"
#include "scanners/pingscan.h"

#include "eventloop_support.h"
#include "qtprint.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Sweep {
    MemoryPane pane;
    TPingScanner scanner{pane};
    std::vector<ResultRecord> records;
    std::optional<ToolOutcome> outcome;
    PingScanSettings settings;

    Sweep()
    {
        QObject::connect(&scanner, &Tool::record, [this](const ResultRecord& r) { records.push_back(r); });
        QObject::connect(&scanner, &Tool::finished, [this](ToolOutcome o) { outcome = o; });
    }
    bool start(const QString& from, const QString& to)
    {
        TargetSource range;
        range.start = from;
        range.end = to;
        return scanner.start(PingScanRequest{range, settings});
    }
    // The pane with round trips written as T.
    QStringList lines() const
    {
        QStringList out = pane.lines();
        for (QString& l : out) l.replace(QRegularExpression(QStringLiteral("Time : \\d+$")), QStringLiteral("Time : T"));
        return out;
    }
};

TEST(PingScanLoopback, ManyTargetsInFlightWriteWholeBlocksInOrder)
{
    if (PingMode() == PingModeNone) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    const struct { int parallel; int intervalUs; } cases[] = {{1, 0}, {8, 500}, {256, 250}};
    for (const auto& c : cases) {
        Sweep sweep;
        sweep.settings.packets = 2;
        sweep.settings.timeout = 1000;
        sweep.settings.parallelTargets = c.parallel;
        sweep.settings.sendIntervalUs = c.intervalUs;
        ASSERT_TRUE(sweep.start("127.0.0.1", "127.0.0.30"));
        ASSERT_TRUE(RunUntil([&] { return sweep.outcome.has_value(); }, 20000)) << c.parallel;
        EXPECT_EQ(*sweep.outcome, ToolOutcome::Completed);

        QStringList expected;
        for (int i = 1; i <= 30; ++i) {
            const QString a = QStringLiteral("127.0.0.%1").arg(i);
            expected << "ping " + a + " ..." << "ping .. Received packet from " + a + "  Time : T"
                     << "ping .. Received packet from " + a + "  Time : T";
        }
        expected << "Done";
        EXPECT_EQ(sweep.lines(), expected) << "parallel " << c.parallel;
        ASSERT_EQ(sweep.records.size(), 30u);
        for (int i = 0; i < 30; ++i) {
            EXPECT_EQ(sweep.records[i].value("host").toString(), QStringLiteral("127.0.0.%1").arg(i + 1));
            EXPECT_TRUE(sweep.records[i].value("alive").toBool());
            EXPECT_EQ(sweep.records[i].value("sent").toInt(), 2);
            EXPECT_EQ(sweep.records[i].value("received").toInt(), 2);
        }
    }
}

TEST(PingScanLoopback, StopEndsAtOnceAndNothingFollows)
{
    if (PingMode() == PingModeNone) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    Sweep sweep;
    sweep.settings.packets = 4;
    sweep.settings.timeout = 1000;
    sweep.settings.sendIntervalUs = 20000; // most requests still wait for their turn
    ASSERT_TRUE(sweep.start("127.0.0.1", "127.0.0.200"));
    RunFor(60);
    sweep.scanner.stop();
    EXPECT_EQ(sweep.pane.lines().last(), "Canceled by user");
    const QStringList atStop = sweep.pane.lines();
    ASSERT_TRUE(RunUntil([&] { return sweep.outcome.has_value(); }));
    EXPECT_EQ(*sweep.outcome, ToolOutcome::Stopped);
    RunFor(200); // answers to requests already sent arrive and are dropped
    EXPECT_EQ(sweep.pane.lines(), atStop);

    // The scanner runs again from a clean state.
    sweep.outcome.reset();
    sweep.records.clear();
    sweep.pane.clear();
    sweep.settings.packets = 1;
    sweep.settings.sendIntervalUs = 0;
    ASSERT_TRUE(sweep.start("127.0.0.1", "127.0.0.3"));
    ASSERT_TRUE(RunUntil([&] { return sweep.outcome.has_value(); }, 10000));
    EXPECT_EQ(sweep.records.size(), 3u);
    EXPECT_EQ(sweep.pane.lines().last(), "Done");
}

} // namespace
