// The UDP Scanner: the reply rules as tables, the final order of host blocks,
// and the engine against responders of its own on loopback.
#include "app/outputpane.h"
#include "codec/udpcheck.h"
#include "scanners/udpscan.h"

#include "eventloop_support.h"
#include "qtprint.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace uc = codec::udpcheck;

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

TEST(UdpCheckRules, FilterModes)
{
    const auto reply = bytes(std::string_view("\x00\x05\x00\x01" "abc", 7));
    const struct { int mode; const char* filter; bool pass; } cases[] = {
        {uc::AnyReply, "", true},
        {uc::AnyReply, "zzz", true},
        {uc::Contains, "%02", false},
        {uc::Contains, "%05", true},          // a byte anywhere in the reply
        {uc::Contains, "%01abc", true},
        {uc::Contains, "abd", false},
        {uc::Contains, "", true},
        {uc::NotContains, "%05", false},
        {uc::NotContains, "xyz", true},
        {uc::EqualTo, "%00%05%00%01abc", true},
        {uc::EqualTo, "%00%05%00%01ab", false},  // a prefix is not equal
        {uc::EqualTo, "%00%05%00%01abcd", false},
        {uc::NotEqualTo, "%00%05%00%01abc", false},
        {uc::NotEqualTo, "abc", true},
        {7, "", false},                        // unknown mode passes nothing
    };
    for (const auto& c : cases) {
        const codec::Bytes filter = uc::DecodePercent(c.filter);
        EXPECT_EQ(uc::Passes(std::uint8_t(c.mode), reply, filter), c.pass) << c.mode << " " << c.filter;
    }
}

TEST(UdpCheckRules, PercentNotation)
{
    const struct { const char* text; std::string bytes; } cases[] = {
        {"%00%01filename%00", std::string("\x00\x01" "filename\x00", 11)},
        {"%4e%56", "NV"},
        {"100%", "100%"},                  // too short to be a byte
        {"%G1", std::string(1, '\x01')},    // letters count on (G = 16): (16 * 16 + 1) mod 256
        {"%zz", std::string(1, char((35 * 16 + 35) % 256))},
        {"%%41", "%A"},
        {"%-1x", "%-1x"},
    };
    for (const auto& c : cases) {
        const codec::Bytes b = uc::DecodePercent(c.text);
        EXPECT_EQ(std::string(b.begin(), b.end()), c.bytes) << c.text;
    }
}

// From and Till are 0-based here (the dialog's values minus 1); the shown bytes
// never reach past what was received.
TEST(UdpCheckRules, ShownBytesClampedToReply)
{
    const auto reply = bytes(std::string_view("\x00\x05\x00\x01hi\x1f!", 8));
    const struct { int display; unsigned from, till; const char* shown; } cases[] = {
        {uc::ReplyHex, 0, 3, "00 05 00 01 "},
        {uc::ReplyHex, 6, 2047, "1F 21 "},
        {uc::ReplyText, 0, 2047, "....hi.!"},
        {uc::ReplyText, 4, 5, "hi"},
        {uc::ReplyText, 7, 7, "!"},
        {uc::ReplyText, 8, 20, ""},           // starts past the reply
        {uc::ReplyHex, 5, 4, ""},             // From after Till
    };
    for (const auto& c : cases)
        EXPECT_EQ(uc::ShownBytes(std::uint8_t(c.display), reply, c.from, c.till), c.shown) << c.from << "-" << c.till;
    EXPECT_EQ(uc::ShownBytes(uc::ReplyHex, {}, 0, 10), "");
}

TEST(UdpScanRules, HostBudget)
{
    const struct { int hosts, budget; } cases[] = {{0, 32}, {1, 32}, {3, 10}, {16, 2}, {17, 2}, {20, 2}, {5, 6}};
    for (const auto& c : cases) EXPECT_EQ(UdpHostBudget(c.hosts), c.budget) << c.hosts;
}

TEST(UdpScanRules, HostBlocksSortedByAddressNumber)
{
    const QStringList lines = {
        QStringLiteral("IP: 10.0.0.10    Ports detected: 1 (*)"), QStringLiteral(" Port #7 (echo)"), QString(),
        QStringLiteral("IP: 9.200.0.1    Ports detected: 2 (*)"), QStringLiteral(" Port #13 (daytime)"),
        QStringLiteral(" Port #37 (time)"), QString(),
        QStringLiteral("IP: 10.0.0.9    Ports detected: 0"),
        QStringLiteral("Scanning (4 of 4) ..."),
    };
    const QStringList expected = {
        QStringLiteral("IP: 9.200.0.1    Ports detected: 2 (*)"), QStringLiteral(" Port #13 (daytime)"),
        QStringLiteral(" Port #37 (time)"), QString(),
        QStringLiteral("IP: 10.0.0.9    Ports detected: 0"), QString(),
        QStringLiteral("IP: 10.0.0.10    Ports detected: 1 (*)"), QStringLiteral(" Port #7 (echo)"),
        QStringLiteral("Scanning (4 of 4) ..."),
    };
    EXPECT_EQ(SortHostBlocks(lines), expected);
}

TEST(UdpScanRules, CompactKeepsDetectedPorts)
{
    const QStringList lines = {
        QStringLiteral("Started (at 10:00:00)"), QString(),
        QStringLiteral("IP: 10.0.0.1    Ports detected: 0"),
        QStringLiteral("IP: 10.0.0.2    Ports detected: 1 (*)"), QStringLiteral(" Port #7 (echo)"),
        QStringLiteral("IP: 10.0.0.3    Ports detected: 1 (*)"), QStringLiteral(" Port #13 (daytime)"), QString(),
        QStringLiteral("Done (at 10:00:01). 3 host(s) scanned in 1 sec"),
    };
    const QStringList expected = {
        QString(), QStringLiteral("IP: 10.0.0.2    Ports detected: 1 (*)"), QStringLiteral(" Port #7 (echo)"),
        QString(), QStringLiteral("IP: 10.0.0.3    Ports detected: 1 (*)"), QStringLiteral(" Port #13 (daytime)"),
        QString(), QStringLiteral("Done (at 10:00:01). 3 host(s) scanned in 1 sec"),
    };
    EXPECT_EQ(CompactUdpScan(lines), expected);
}

// ---------------------------------------------------------------- loopback

struct AppFirst {
    AppFirst() { EnsureCoreApp(); }   // before the tool takes the thread's readiness loop
};

// A UDP socket on a loopback address that answers every datagram after a delay.
class Responder : AppFirst {
public:
    // `replyFrom`: the address of another socket the reply is sent from (any port).
    Responder(const QString& address, quint16 port, QByteArray reply, int delayMs = 0, const QString& replyFrom = {})
        : reply_(std::move(reply))
    {
        const bool fromOtherSocket = !replyFrom.isEmpty();
        ok = socket_.bind(QHostAddress(address), port);
        if (fromOtherSocket) ok = ok && other_.bind(QHostAddress(replyFrom), 0);
        QObject::connect(&socket_, &QUdpSocket::readyRead, [this, delayMs, fromOtherSocket] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                ++received;
                if (reply_.isEmpty()) continue;
                QUdpSocket* out = fromOtherSocket ? &other_ : &socket_;
                QTimer::singleShot(delayMs, out, [out, d, this] {
                    out->writeDatagram(reply_, d.senderAddress(), quint16(d.senderPort()));
                });
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    bool ok = false;
    int received = 0;

private:
    QByteArray reply_;
    QUdpSocket socket_;
    QUdpSocket other_;
};

// A loopback port nobody listens on (datagrams to it are refused).
quint16 closedPort()
{
    QUdpSocket s;
    s.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return s.localPort();
}

TUdpCheck check(int port, const char* name, int filterMode, const char* filter, int display, int from, int till)
{
    TUdpCheck c;
    c.Port = port;
    c.Name = QString::fromLatin1(name);
    c.Description = c.Name + QStringLiteral(" check");
    c.Packet = QStringLiteral("%00%01ping");
    c.FilterMode = filterMode;
    c.FilterText = QString::fromLatin1(filter);
    c.DisplayMode = display;
    c.From = from;
    c.Till = till;
    return c;
}

struct Scan : AppFirst {
    MemoryPane pane;
    TUdpScanTool tool{pane};
    UdpScanSettings settings;
    std::vector<ResultRecord> records;
    std::optional<ToolOutcome> outcome;

    Scan()
    {
        QObject::connect(&tool, &Tool::record, [this](const ResultRecord& r) { records.push_back(r); });
        QObject::connect(&tool, &Tool::finished, [this](ToolOutcome o) { outcome = o; });
        settings.pingBeforeScan = false;
        settings.showReply = true;
        settings.retries = 1;
        settings.timeoutMs = 1000;
    }
    bool start(const QString& first, const QString& last, const QList<TUdpCheck>& checks)
    {
        TargetSource targets;
        targets.start = first;
        targets.end = last;
        return tool.start(UdpScanRequest{targets, checks, settings});
    }
    bool run(const QString& first, const QString& last, const QList<TUdpCheck>& checks)
    {
        return start(first, last, checks) && RunUntil([&] { return outcome.has_value(); }, 15000);
    }
    QString stateOf(const QString& host, int port) const
    {
        for (const ResultRecord& r : records)
            if (r.value(QStringLiteral("host")).toString() == host && r.value(QStringLiteral("port")).toInt() == port)
                return r.value(QStringLiteral("state")).toString();
        return QStringLiteral("(none)");
    }
};

// Open, refused, silent and answered-but-filtered checks on one host, every
// state kept apart; the reply shown is exactly bytes From..Till.
TEST(UdpScanLoopback, StatesAndShownReply)
{
    Responder answering(QStringLiteral("127.0.0.1"), 0, QByteArray("\x00\x05\x00\x01hello", 9));
    Responder silent(QStringLiteral("127.0.0.1"), 0, QByteArray());
    // TFTP's way: the answer comes from another port of the same host.
    Responder otherPort(QStringLiteral("127.0.0.1"), 0, QByteArray("hello"), 0, QStringLiteral("127.0.0.1"));
    Responder stranger(QStringLiteral("127.0.0.1"), 0, QByteArray("hello"), 0, QStringLiteral("127.0.0.2"));
    ASSERT_TRUE(answering.ok && silent.ok && otherPort.ok && stranger.ok);
    const quint16 refused = closedPort();

    Scan scan;
    scan.settings.showOpenedOnly = false;
    const QList<TUdpCheck> checks = {
        check(answering.port(), "hex", uc::Contains, "%05", uc::ReplyHex, 1, 3),   // dialog 2..4
        check(refused, "refused", uc::AnyReply, "", uc::ReplyTime, 0, 0),
        check(silent.port(), "silent", uc::AnyReply, "", uc::ReplyTime, 0, 0),
        check(answering.port(), "filtered", uc::Contains, "bye", uc::ReplyText, 0, 100),
        check(answering.port(), "text", uc::EqualTo, "%00%05%00%01hello", uc::ReplyText, 4, 2047),
        check(otherPort.port(), "other port", uc::AnyReply, "", uc::ReplyText, 0, 100),
        check(stranger.port(), "stranger", uc::AnyReply, "", uc::ReplyText, 0, 100),
    };
    ASSERT_TRUE(scan.run(QStringLiteral("127.0.0.1"), QString(), checks));
    EXPECT_EQ(*scan.outcome, ToolOutcome::Completed);
    const QString host = QStringLiteral("127.0.0.1");
    EXPECT_EQ(scan.stateOf(host, refused), QStringLiteral("closed"));
    EXPECT_EQ(scan.stateOf(host, silent.port()), QStringLiteral("silent"));
    EXPECT_EQ(scan.stateOf(host, otherPort.port()), QStringLiteral("open"));
    // The reply came from another address: not the probed host's.
    EXPECT_EQ(scan.stateOf(host, stranger.port()), QStringLiteral("silent"));
    EXPECT_GE(stranger.received, 1);
    ASSERT_EQ(scan.records.size(), 7u);

    const QStringList lines = scan.pane.lines();
    const QString hostLine = QStringLiteral("IP: 127.0.0.1    Ports detected: 3 (*)");
    ASSERT_TRUE(lines.contains(hostLine)) << lines.join(QLatin1Char('\n')).toStdString();
    const int at = int(lines.indexOf(hostLine));
    EXPECT_EQ(lines.value(at + 1), QStringLiteral(" Port #%1 (hex) .. Reply: 05 00 01 ").arg(answering.port()));
    EXPECT_EQ(lines.value(at + 2), QStringLiteral(" Port #%1 (text) .. Reply: hello").arg(answering.port()));
    EXPECT_EQ(lines.value(at + 3), QStringLiteral(" Port #%1 (other port) .. Reply: hello").arg(otherPort.port()));
    EXPECT_FALSE(lines.value(at + 4).startsWith(QLatin1String(" Port #")));
    EXPECT_TRUE(lines.last().startsWith(QLatin1String("Done (at "))) << lines.last().toStdString();
}

// Three hosts answer in the reverse of their address order; with "open only"
// the host without a service leaves no line and the blocks end in address order.
TEST(UdpScanLoopback, OpenOnlyAndFinalOrder)
{
    Responder first(QStringLiteral("127.0.0.1"), 0, QByteArray("one"), 400);
    ASSERT_TRUE(first.ok);
    const quint16 port = first.port();
    Responder third(QStringLiteral("127.0.0.3"), port, QByteArray("three"), 0);
    Responder second(QStringLiteral("127.0.0.2"), port, QByteArray("two"), 200);
    if (!third.ok || !second.ok) GTEST_SKIP() << "port taken on 127.0.0.2/3";

    Scan scan;
    scan.settings.showOpenedOnly = true;
    scan.settings.showReply = true;
    ASSERT_TRUE(scan.run(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.4"),
                         {check(port, "probe", uc::AnyReply, "", uc::ReplyText, 0, 10)}));
    QStringList blocks;
    for (const QString& line : scan.pane.lines())
        if (line.startsWith(QLatin1String("IP: ")) || line.startsWith(QLatin1String(" Port #"))) blocks << line;
    const QStringList expected = {
        QStringLiteral("IP: 127.0.0.1    Ports detected: 1 (*)"), QStringLiteral(" Port #%1 (probe) .. Reply: one").arg(port),
        QStringLiteral("IP: 127.0.0.2    Ports detected: 1 (*)"), QStringLiteral(" Port #%1 (probe) .. Reply: two").arg(port),
        QStringLiteral("IP: 127.0.0.3    Ports detected: 1 (*)"), QStringLiteral(" Port #%1 (probe) .. Reply: three").arg(port),
    };
    EXPECT_EQ(blocks, expected);
    ASSERT_EQ(scan.records.size(), 3u);   // 127.0.0.4 refused: no record with "open only"
    EXPECT_EQ(scan.records.at(0).value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(scan.records.at(2).value(QStringLiteral("host")).toString(), QStringLiteral("127.0.0.3"));
}

// Checks in flight: one host runs 32 at once, three run 10 each, of twenty
// hosts 16 run 2 each and 4 wait. Every responder stays silent, so nothing
// ends before the 3 s wait.
TEST(UdpScanLoopback, BudgetOfChecksInFlight)
{
    const struct { int hosts, checks, perHost, busyHosts; } cases[] = {{1, 40, 32, 1}, {3, 12, 10, 3}, {20, 3, 2, 16}};
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<Responder>> responders;
        quint16 port = 0;
        for (int h = 1; h <= c.hosts; ++h) {
            responders.push_back(std::make_unique<Responder>(QStringLiteral("127.0.0.%1").arg(h), port, QByteArray()));
            if (!responders.back()->ok) GTEST_SKIP() << "port taken on 127.0.0." << h;
            port = responders.back()->port();
        }
        QList<TUdpCheck> checks;
        for (int i = 0; i < c.checks; ++i) checks << check(port, "quiet", uc::AnyReply, "", uc::ReplyTime, 0, 0);
        Scan scan;
        scan.settings.timeoutMs = 3000;
        ASSERT_TRUE(scan.start(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.%1").arg(c.hosts), checks));
        const int expected = c.perHost * c.busyHosts;
        const auto sum = [&] {
            int n = 0;
            for (const auto& r : responders) n += r->received;
            return n;
        };
        ASSERT_TRUE(RunUntil([&] { return sum() >= expected; }, 2500)) << c.hosts << " hosts: " << sum();
        RunFor(300);
        EXPECT_EQ(sum(), expected) << c.hosts << " hosts";
        int busy = 0;
        for (const auto& r : responders) {
            EXPECT_TRUE(r->received == 0 || r->received == c.perHost) << c.hosts << " hosts: " << r->received;
            busy += r->received > 0;
        }
        EXPECT_EQ(busy, c.busyHosts) << c.hosts << " hosts";
        scan.tool.stop();
        ASSERT_TRUE(RunUntil([&] { return scan.outcome.has_value(); }, 2000));
    }
}

TEST(UdpScanLoopback, RetriesThenStop)
{
    Responder silent(QStringLiteral("127.0.0.1"), 0, QByteArray());
    ASSERT_TRUE(silent.ok);
    Scan scan;
    scan.settings.retries = 3;
    ASSERT_TRUE(scan.start(QStringLiteral("127.0.0.1"), QString(),
                           {check(silent.port(), "quiet", uc::AnyReply, "", uc::ReplyTime, 0, 0)}));
    // One attempt at once, the next after the whole-second wait.
    ASSERT_TRUE(RunUntil([&] { return silent.received >= 2; }, 5000));
    scan.tool.stop();
    ASSERT_TRUE(RunUntil([&] { return scan.outcome.has_value(); }, 2000));
    EXPECT_EQ(*scan.outcome, ToolOutcome::Stopped);
    const int lines = scan.pane.lineCount();
    EXPECT_EQ(scan.pane.line(lines - 1), QStringLiteral("Canceled by user"));
    RunFor(1500);
    EXPECT_EQ(scan.pane.lineCount(), lines);
    EXPECT_EQ(silent.received, 2) << "no attempt after Stop";
}

TEST(UdpScanLoopback, NothingToScan)
{
    Scan scan;
    TUdpCheck off = check(7, "off", 0, "", 0, 0, 0);
    off.Enabled = false;
    EXPECT_FALSE(scan.start(QStringLiteral("127.0.0.1"), QString(), {off}));
    EXPECT_EQ(scan.pane.line(0), QStringLiteral("No services to scan are specified."));
    EXPECT_FALSE(scan.start(QString(), QString(), {check(7, "echo", 0, "", 0, 0, 0)}));
    EXPECT_TRUE(scan.pane.lines().contains(QStringLiteral("Address range not specified.")));
}

} // namespace
