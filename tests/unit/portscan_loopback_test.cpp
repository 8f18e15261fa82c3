// The port scanner against listeners and closed ports of its own on loopback.
#include "app/outputpane.h"
#include "platform/readiness.h"
#include "scanners/portscan.h"

#include "eventloop_support.h"
#include "qtprint.h"

#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

#include "loopback_port.h"

namespace {


QString portText(const std::vector<int>& ports)
{
    QStringList parts;
    for (int p : ports) parts << QString::number(p);
    return parts.join(QStringLiteral(", "));
}

// Runs the tool on 127.0.0.1 without the name and ping steps.
struct Scan {
    MemoryPane pane;
    TPortScanTool tool{pane};
    std::vector<ResultRecord> records;
    std::optional<ToolOutcome> outcome;

    explicit Scan(const std::function<void(PortScanSettings&)>& adjust = {})
    {
        QObject::connect(&tool, &Tool::record, [this](const ResultRecord& r) { records.push_back(r); });
        QObject::connect(&tool, &Tool::finished, [this](ToolOutcome o) { outcome = o; });
        settings.lookUpBeforeScan = false;
        settings.pingBeforeScan = false;
        if (adjust) adjust(settings);
    }
    bool start(const QString& ports)
    {
        TargetSource target;
        target.start = target.end = QStringLiteral("127.0.0.1");
        return tool.start(PortScanRequest{target, TPortSet(ports), settings});
    }
    bool run(const QString& ports, int timeoutMs = 10000)
    {
        return start(ports) && RunUntil([&] { return outcome.has_value(); }, timeoutMs);
    }
    const ResultRecord* recordOf(int port) const
    {
        for (const auto& r : records)
            if (r.value("port").toInt() == port) return &r;
        return nullptr;
    }
    PortScanSettings settings;
};

TEST(PortScanLoopback, EveryPortOnceWithItsStateAndError)
{
    EnsureCoreApp();
    std::vector<std::unique_ptr<LoopbackPort>> keep;
    std::vector<int> ports, open;
    // Few slots for many ports: every slot is reused many times.
    for (int i = 0; i < 60; ++i) {
        const bool listening = i % 20 == 7;
        keep.push_back(std::make_unique<LoopbackPort>(listening ? std::optional<int>(16) : std::nullopt));
        ports.push_back(keep.back()->port());
        if (listening) open.push_back(keep.back()->port());
    }
    Scan scan([](PortScanSettings& s) {
        s.portsScanCnt = 4;
        s.showOpenPortsOnly = false;
    });
    ASSERT_TRUE(scan.run(portText(ports)));
    EXPECT_EQ(*scan.outcome, ToolOutcome::Completed);

    ASSERT_EQ(scan.records.size(), ports.size());
    QSet<int> seen;
    for (int port : ports) {
        const ResultRecord* r = scan.recordOf(port);
        ASSERT_TRUE(r) << port;
        seen.insert(port);
        const bool isOpen = std::find(open.begin(), open.end(), port) != open.end();
        EXPECT_EQ(r->value("state").toString(), isOpen ? "open" : "closed") << port;
        EXPECT_EQ(r->value("error").toString(), isOpen ? "" : "Connection refused") << port;
        EXPECT_EQ(r->value("host").toString(), "127.0.0.1");
        const QString line = isOpen ? QStringLiteral("Port %1 ... Ok !").arg(port)
                                    : QStringLiteral("Port %1 ... Connection refused").arg(port);
        EXPECT_EQ(scan.pane.lines().count(line), 1) << line.toStdString();
    }
    EXPECT_EQ(seen.size(), int(ports.size()));
    EXPECT_TRUE(scan.pane.lines().contains(QStringLiteral("3 (of 60) open port(s) detected"))) << scan.pane.lines().join(" | ").toStdString();
    EXPECT_EQ(scan.pane.lines().last(), "Done");

    // Nothing is left open or watched; the monitor shows the slots closed.
    EXPECT_EQ(platform::ReadinessLoop::forCurrentThread()->size(), 0);
    const auto rows = scan.tool.scanner()->MonitorRows();
    ASSERT_EQ(rows.size(), 4);
    for (const auto& row : rows) EXPECT_EQ(row.status, "Closed    ");
}

TEST(PortScanLoopback, BannersAreSentWaitedForAndIndented)
{
    EnsureCoreApp();
    // One service greets, reads what the scanner sends and closes; the other
    // accepts and says nothing.
    QTcpServer talker, silent;
    ASSERT_TRUE(talker.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QByteArray heard;
    QObject::connect(&talker, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = talker.nextPendingConnection();
        s->write("220 one\r\n220 two\r\n");
        QObject::connect(s, &QTcpSocket::readyRead, [&heard, s] {
            heard += s->readAll();
            if (heard.size() >= 8) s->disconnectFromHost();
        });
    });
    std::vector<QTcpSocket*> quiet;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { quiet.push_back(silent.nextPendingConnection()); });

    Scan scan([](PortScanSettings& s) {
        s.showHostMessages = true;
        s.messageTimeWait = 1;
    });
    ASSERT_TRUE(scan.run(portText({talker.serverPort(), silent.serverPort()})));
    EXPECT_EQ(heard, "help^M^J");

    const QStringList lines = scan.pane.lines();
    const QString talkerLine = QStringLiteral("Port %1 ... Ok !").arg(talker.serverPort())
                             + "Send data.  Wait incoming data ..  data received.  Connection closed by remote host.  ";
    const int at = lines.indexOf(talkerLine);
    ASSERT_GE(at, 0) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.mid(at + 1, 2), (QStringList{"  220 one", "  220 two"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("Port %1 ... Ok !").arg(silent.serverPort())
                               + "Send data.  Wait incoming data ..  no data.  "))
        << lines.join(" | ").toStdString();
    ASSERT_TRUE(scan.recordOf(talker.serverPort()));
    EXPECT_EQ(scan.recordOf(talker.serverPort())->value("banner").toString(), "220 one\r\n220 two\r\n");
    EXPECT_EQ(scan.recordOf(silent.serverPort())->value("banner").toString(), "");
    EXPECT_EQ(platform::ReadinessLoop::forCurrentThread()->size(), 0);
}

// A listener whose queue is full drops further connects: they neither
// succeed nor fail. Returns false when this kernel accepts anyway.
bool fillQueue(const LoopbackPort& port, std::vector<int>* fillers)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(quint16(port.port()));
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers->push_back(fd);
    }
    RunFor(300);
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval tv{0, 300000};
    ::setsockopt(probe, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    const bool accepted = ::connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(probe);
    return !accepted;
}

TEST(PortScanLoopback, SilentPortTimesOutAndStopClosesEverything)
{
    EnsureCoreApp();
    LoopbackPort silentPort(0);
    LoopbackPort refused(std::nullopt);
    std::vector<int> fillers;
    const bool silent = fillQueue(silentPort, &fillers);
    auto closeFillers = [&] {
        for (int fd : fillers) ::close(fd);
    };
    if (!silent) {
        closeFillers();
        GTEST_SKIP() << "this kernel accepted beyond the listen backlog; no silent port on loopback";
    }

    // The connect time-out ends the silent port; the refused one is not held up.
    {
        Scan scan([](PortScanSettings& s) {
            s.showOpenPortsOnly = false;
            s.connectTimeoutMs = 600;
        });
        ASSERT_TRUE(scan.run(portText({silentPort.port(), refused.port()})));
        ASSERT_EQ(scan.records.size(), 2u);
        EXPECT_EQ(scan.records[0].value("port").toInt(), refused.port()); // finished first
        EXPECT_EQ(scan.recordOf(silentPort.port())->value("error").toString(), "Connection timed out");
        EXPECT_TRUE(scan.pane.lines().contains(QStringLiteral("Port %1 ... Connection timed out").arg(silentPort.port())));
        EXPECT_TRUE(scan.pane.lines().contains("no open ports found."));
    }

    // Stop while every slot is connecting: the monitor shows them under way;
    // afterwards no line follows "Canceled by user" and no socket is left.
    {
        Scan scan([](PortScanSettings& s) { s.portsScanCnt = 6; });
        const std::vector<int> same(6, silentPort.port());
        ASSERT_TRUE(scan.start(portText(same)));
        RunFor(50);
        const auto rows = scan.tool.scanner()->MonitorRows();
        ASSERT_EQ(rows.size(), 6);
        for (const auto& row : rows) {
            EXPECT_EQ(row.status, "Open      ");
            EXPECT_EQ(row.port, QString::number(silentPort.port()));
        }
        EXPECT_EQ(platform::ReadinessLoop::forCurrentThread()->size(), 6);
        scan.tool.stop();
        EXPECT_EQ(platform::ReadinessLoop::forCurrentThread()->size(), 0);
        ASSERT_TRUE(RunUntil([&] { return scan.outcome.has_value(); }));
        EXPECT_EQ(*scan.outcome, ToolOutcome::Stopped);
        RunFor(100);
        EXPECT_EQ(scan.pane.lines().last(), "Canceled by user");
        EXPECT_TRUE(scan.records.empty());
        for (const auto& row : scan.tool.scanner()->MonitorRows()) EXPECT_EQ(row.status, "Closed    ");
    }
    closeFillers();
}

TEST(PortScanLoopback, AHostNameIsResolvedBeforeItsPortsAreProbed)
{
    EnsureCoreApp();
    LoopbackPort listening(4), refused(std::nullopt);
    TPortScanner scanner;
    scanner.settings.portsScanCnt = 1;
    std::vector<std::pair<int, QString>> done;
    bool all = false;
    scanner.OnPortDone = [&](TSmartPort* p) { done.emplace_back(p->GetPort(), p->isOpen() ? "open" : p->errorText()); };
    scanner.OnAllDone = [&] { all = true; };
    scanner.Start("localhost", TPortSet(portText({listening.port(), refused.port()})));
    ASSERT_TRUE(RunUntil([&] { return all; }));
    EXPECT_EQ(done, (std::vector<std::pair<int, QString>>{{listening.port(), "open"},
                                                           {refused.port(), "Connection refused"}}));
}

} // namespace
