// The Finger and WhoIs tools against line servers on the loopback interface,
// with name lookups answered from a table (no query leaves the machine).
#include "app/outputpane.h"
#include "clients/finger.h"
#include "clients/whois.h"
#include "net/names.h"

#include "eventloop_support.h"
#include "loopback_port.h"
#include "qtprint.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

// A TCP server on 127.0.0.1 that records each connection's first line and answers it.
class LineServer : public QObject {
public:
    using Reply = std::function<void(QTcpSocket* socket, const QByteArray& query)>;

    explicit LineServer(QByteArray answer = "% answer\r\n")
    {
        EnsureCoreApp();
        reply = [answer](QTcpSocket* s, const QByteArray&) {
            s->write(answer);
            s->disconnectFromHost();
        };
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections;
                auto* buffer = new QByteArray;
                QObject::connect(s, &QObject::destroyed, [buffer] { delete buffer; });
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                    const bool had = buffer->contains('\n');
                    *buffer += s->readAll();
                    if (had || !buffer->contains('\n')) return;
                    received.append(*buffer);
                    reply(s, *buffer);
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    Reply reply;
    QList<QByteArray> received;
    int connections = 0;

private:
    QTcpServer server_;
};

// Name lookups from a table, queued like the real ones; addresses come back
// unchanged. With `hold`, a lookup waits until its stop flag is raised.
struct FakeDns {
    QHash<QString, QString> names;
    QStringList asked;
    bool hold = false;

    std::function<void(const QString&, StopFlag*, QObject*, std::function<void(const QString&)>)> fn()
    {
        return [this](const QString& host, StopFlag* stop, QObject* context, std::function<void(const QString&)> done) {
            asked << host;
            if (hold && !IsDottedAddr(host)) {
                QObject::connect(stop, &StopFlag::raised, context, [done] { done(QString()); }, Qt::QueuedConnection);
                return;
            }
            const QString ip = IsDottedAddr(host) ? host : names.value(host);
            QTimer::singleShot(0, context, [done, ip] { done(ip); });
        };
    }
};

// A tool with its pane and everything it reported.
template <class ToolT>
struct Run {
    MemoryPane pane;
    ToolT tool{pane};
    FakeDns dns;
    QList<ResultRecord> records;
    std::optional<ToolOutcome> outcome;

    Run()
    {
        EnsureCoreApp();
        tool.lookupIP = dns.fn();
        QObject::connect(&tool, &Tool::record, &tool, [this](const ResultRecord& r) { records.append(r); });
        QObject::connect(&tool, &Tool::finished, &tool, [this](ToolOutcome o) { outcome = o; });
    }
    bool wait(int ms = 5000)
    {
        return RunUntil([this] { return outcome.has_value(); }, ms);
    }
    QStringList lines() const { return pane.lines(); }
};

using WhoisRun = Run<WhoisTool>;
using FingerRun = Run<FingerTool>;

WhoisRequest autoRequest(const QString& query, const QList<WhoisListRow>& rows = {})
{
    WhoisRequest r;
    r.query = query;
    r.userList = rows;
    r.settings.DirectoryZone = QStringLiteral("dir.test");
    r.settings.AddressServer = QStringLiteral("addr.test");
    return r;
}

WhoisRequest manualRequest(const QString& query, const QString& server)
{
    WhoisRequest r = autoRequest(query);
    r.autoDetect = false;
    r.server = server;
    return r;
}

WhoisListRow listRow(const QString& domain, const QString& server, quint16 port, int depth)
{
    return WhoisListRow{domain, server, QString::number(port), QStringLiteral("No"), QString::number(depth), QString()};
}

const QString kLooking = QStringLiteral("Looking for WhoIs server ...");

} // namespace

// ---------------------------------------------------------------- WhoIs: choosing the server

TEST(WhoisTool, ListRowOfDepth3GoesStraightToItsServer)
{
    LineServer server;
    WhoisRun run;
    run.dns.names = {{"srv.lab", "127.0.0.1"}};
    QStringList changed;
    QObject::connect(&run.tool, &WhoisTool::queryChanged, &run.tool, [&](const QString& q) { changed << q; });
    ASSERT_TRUE(run.tool.start(autoRequest("x.y.Example.lab", {listRow(".lab", "srv.lab", server.port(), 3)})));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
    EXPECT_EQ(run.dns.asked, (QStringList{"srv.lab", "127.0.0.1"})); // no directory
    EXPECT_EQ(run.lines(), (QStringList{kLooking, "connect to 127.0.0.1", "", "% answer"}));
    // Four labels, depth 3: the last three are sent, and the page is told.
    EXPECT_EQ(server.received, (QList<QByteArray>{"y.Example.lab\r\n"}));
    EXPECT_EQ(changed, (QStringList{"y.Example.lab"}));
    ASSERT_EQ(run.records.size(), 1);
    const ResultRecord& r = run.records.first();
    EXPECT_EQ(r.fieldNames(), run.tool.recordFields());
    EXPECT_EQ(r.value("server").toString(), QStringLiteral("srv.lab"));
    EXPECT_EQ(r.value("address").toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.value("port").toInt(), server.port());
    EXPECT_EQ(r.value("query").toString(), QStringLiteral("y.Example.lab"));
    EXPECT_EQ(r.value("bytes").toLongLong(), 10);
    EXPECT_EQ(r.value("text").toString(), QStringLiteral("% answer\n"));
    EXPECT_FALSE(r.value("cut").toBool());
}

TEST(WhoisTool, ListRowOfDepth2GivesWayToTheDirectory)
{
    // The directory knows the domain: its server (port 43) is taken.
    WhoisRun known;
    known.dns.names = {{"srv.lab", "127.0.0.1"}, {"lab.dir.test", "127.0.0.2"}};
    ASSERT_TRUE(known.tool.start(autoRequest("example.lab", {listRow(".lab", "srv.lab", 4343, 2)})));
    ASSERT_TRUE(RunUntil([&] { return known.lines().contains("connecting to 127.0.0.2"); }));
    known.tool.stop(); // whatever answers on 127.0.0.2:43 is not asked
    ASSERT_TRUE(known.wait());
    EXPECT_EQ(known.dns.asked, (QStringList{"srv.lab", "lab.dir.test", "127.0.0.2"}));
    EXPECT_EQ(known.lines().mid(0, 3), (QStringList{kLooking, kLooking, "connecting to 127.0.0.2"}));

    // It does not: the row's server.
    LineServer server;
    WhoisRun unknown;
    unknown.dns.names = {{"srv.lab", "127.0.0.1"}};
    ASSERT_TRUE(unknown.tool.start(autoRequest("example.lab", {listRow(".lab", "srv.lab", server.port(), 2)})));
    ASSERT_TRUE(unknown.wait());
    EXPECT_EQ(*unknown.outcome, ToolOutcome::Completed);
    EXPECT_EQ(unknown.dns.asked, (QStringList{"srv.lab", "lab.dir.test", "127.0.0.1"}));
    EXPECT_EQ(server.received, (QList<QByteArray>{"example.lab\r\n"}));
    EXPECT_EQ(unknown.lines(), (QStringList{kLooking, kLooking, "connect to 127.0.0.1", "", "% answer"}));
}

TEST(WhoisTool, BuiltInRowThenDirectoryThenNothing)
{
    // .de has a built-in row (depth 2): its server is looked up, then the directory.
    WhoisRun run;
    ASSERT_TRUE(run.tool.start(autoRequest("example.de")));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.dns.asked, (QStringList{QLatin1String(WhoisServers::Denic), "de.dir.test"}));
    EXPECT_EQ(*run.outcome, ToolOutcome::Failed);
    EXPECT_EQ(run.lines(), (QStringList{kLooking, kLooking, "Error: Unknown or incorrect domain.",
                                        "If you know WhoIs server for this domain, turn of \"Server AutoDetect\" "
                                        "option, or add this domain to the list."}));
    EXPECT_TRUE(run.records.isEmpty());

    // No row at all: only the directory is asked.
    WhoisRun none;
    ASSERT_TRUE(none.tool.start(autoRequest("example.zz")));
    ASSERT_TRUE(none.wait());
    EXPECT_EQ(none.dns.asked, (QStringList{"zz.dir.test"}));
    EXPECT_EQ(none.lines().first(), kLooking);
    EXPECT_EQ(none.lines().size(), 3);
}

TEST(WhoisTool, AddressQueriesGoToTheAddressRegistry)
{
    LineServer server;
    WhoisRun run;
    run.dns.names = {{"addr.test", "127.0.0.1"}};
    WhoisRequest request = autoRequest("10.1.2.3", {listRow(".3", "never.test", 43, 3)});
    request.settings.AddressServer = QStringLiteral("addr.test:%1").arg(server.port());
    QStringList changed;
    QObject::connect(&run.tool, &WhoisTool::queryChanged, &run.tool, [&](const QString& q) { changed << q; });
    ASSERT_TRUE(run.tool.start(request));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
    EXPECT_EQ(run.dns.asked, (QStringList{"addr.test", "127.0.0.1"})); // no list, no directory
    EXPECT_EQ(server.received, (QList<QByteArray>{"10.1.2.3\r\n"}));
    EXPECT_TRUE(changed.isEmpty());
}

TEST(WhoisTool, ManualServer)
{
    LineServer server;
    WhoisRun run;
    ASSERT_TRUE(run.tool.start(manualRequest(" a.b.c.d.example ", " " + server.address() + " ")));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(server.received, (QList<QByteArray>{"a.b.c.d.example\r\n"})); // never shortened
    EXPECT_EQ(run.lines(), (QStringList{"connect to 127.0.0.1", "", "% answer"}));

    WhoisRun missing;
    ASSERT_TRUE(missing.tool.start(manualRequest("example.lab", "nohost.test")));
    ASSERT_TRUE(missing.wait());
    EXPECT_EQ(*missing.outcome, ToolOutcome::Failed);
    EXPECT_EQ(missing.lines(),
              (QStringList{"Looking up nohost.test ... not found in DNS !", "Error: Host not found in DNS."}));
}

TEST(WhoisTool, Refusals)
{
    const struct {
        const char* name;
        WhoisRequest request;
        const char* line;
    } cases[] = {
        {"CR LF in the query", manualRequest("example.lab\r\nsecond", "127.0.0.1"),
         "Error: The query holds a line break; nothing was sent."},
        {"LF in the query (automatic)", autoRequest("example.lab\nsecond"),
         "Error: The query holds a line break; nothing was sent."},
        {"CR in the server", manualRequest("example.lab", "127.0.0.1\rx"),
         "Error: The server name holds a line break; nothing was sent."},
        {"bad port", manualRequest("example.lab", "127.0.0.1:99999"),
         "Error: \"127.0.0.1:99999\" is not a valid server (host, host:port or [IPv6 address]:port)."},
    };
    for (const auto& c : cases) {
        WhoisRun run;
        EXPECT_FALSE(run.tool.start(c.request)) << c.name;
        EXPECT_EQ(run.tool.errorText(), QString::fromLatin1(c.line)) << c.name;
        EXPECT_EQ(run.lines(), QStringList{QString::fromLatin1(c.line)}) << c.name;
        EXPECT_TRUE(run.dns.asked.isEmpty()) << c.name;
        EXPECT_FALSE(run.tool.isRunning());
    }
    // An unreadable row of the user's list: a message box, not a pane line.
    WhoisRun bad;
    QStringList messages;
    QObject::connect(&bad.tool, &WhoisTool::exception, &bad.tool, [&](const QString& m) { messages << m; });
    EXPECT_FALSE(bad.tool.start(autoRequest("example.lab", {WhoisListRow{".lab", "s", "x43", "No", "2", ""}})));
    EXPECT_EQ(messages, QStringList{"'x43' is not a valid integer value"});
    EXPECT_TRUE(bad.lines().isEmpty());
}

// ---------------------------------------------------------------- WhoIs: referrals

TEST(WhoisTool, ReferralFollowedOnceNeverBack)
{
    LineServer registry, registrar;
    registry.reply = [&](QTcpSocket* s, const QByteArray&) {
        s->write("Domain Name: EXAMPLE.LAB\r\nRegistrar WHOIS Server: " + registrar.address().toLatin1() + "\r\n");
        s->disconnectFromHost();
    };
    // The registrar names the registry (by another name) and itself: neither is asked again.
    registrar.reply = [&](QTcpSocket* s, const QByteArray&) {
        s->write("ReferralServer: whois://registry.lab:" + QByteArray::number(registry.port()) + "\r\nRegistrant: Ada\r\n");
        s->disconnectFromHost();
    };
    WhoisRun run;
    run.dns.names = {{"registry.lab", "127.0.0.1"}};
    ASSERT_TRUE(run.tool.start(manualRequest("example.lab", registry.address())));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
    EXPECT_EQ(registry.connections, 1);
    EXPECT_EQ(registrar.connections, 1);
    EXPECT_EQ(registrar.received, (QList<QByteArray>{"example.lab\r\n"}));
    const QStringList expected = {"connect to 127.0.0.1", "", "Domain Name: EXAMPLE.LAB",
                                  "Registrar WHOIS Server: " + registrar.address(), "",
                                  WhoisReferralLine("127.0.0.1", registrar.port()), "connect to 127.0.0.1", "",
                                  "ReferralServer: whois://registry.lab:" + QString::number(registry.port()),
                                  "Registrant: Ada"};
    EXPECT_EQ(run.lines(), expected);
    ASSERT_EQ(run.records.size(), 2);
    EXPECT_EQ(run.records[0].value("referral").toInt(), 0);
    EXPECT_EQ(run.records[1].value("referral").toInt(), 1);
    EXPECT_EQ(run.records[1].value("port").toInt(), registrar.port());
}

TEST(WhoisTool, ReferralChainIsBounded)
{
    // Five servers, each naming the next: the first and three referrals.
    std::vector<std::unique_ptr<LineServer>> servers;
    for (int i = 0; i < 5; ++i) servers.push_back(std::make_unique<LineServer>());
    for (int i = 0; i < 4; ++i) {
        LineServer* next = servers[i + 1].get();
        servers[i]->reply = [next](QTcpSocket* s, const QByteArray&) {
            s->write("ReferralServer: whois://" + next->address().toLatin1() + "\r\n");
            s->disconnectFromHost();
        };
    }
    WhoisRun run;
    ASSERT_TRUE(run.tool.start(manualRequest("example.lab", servers[0]->address())));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(servers[i]->connections, i <= WhoisTool::MaxReferrals ? 1 : 0) << i;
    EXPECT_EQ(run.records.size(), WhoisTool::MaxReferrals + 1);

    // Referrals switched off: the first server only.
    WhoisRun off;
    WhoisRequest request = manualRequest("example.lab", servers[0]->address());
    request.settings.FollowReferrals = false;
    ASSERT_TRUE(off.tool.start(request));
    ASSERT_TRUE(off.wait());
    EXPECT_EQ(servers[0]->connections, 2);
    EXPECT_EQ(servers[1]->connections, 1);
}

// ---------------------------------------------------------------- WhoIs: bounds and Stop

TEST(WhoisTool, ByteCapAndIdleTimeOut)
{
    LineServer endless;
    endless.reply = [](QTcpSocket* s, const QByteArray&) { s->write(QByteArray(5000, 'x') + "\r\n"); };
    WhoisRun capped;
    WhoisRequest request = manualRequest("example.lab", endless.address());
    request.limits.maxBytes = 1000;
    ASSERT_TRUE(capped.tool.start(request));
    ASSERT_TRUE(capped.wait());
    EXPECT_EQ(*capped.outcome, ToolOutcome::Failed);
    EXPECT_EQ(capped.lines().last(), AnswerCapLine(1000));
    ASSERT_EQ(capped.records.size(), 1);
    EXPECT_EQ(capped.records[0].value("bytes").toLongLong(), 1000);
    EXPECT_TRUE(capped.records[0].value("cut").toBool());

    LineServer silent;
    silent.reply = [](QTcpSocket* s, const QByteArray&) { s->write("partial"); };
    WhoisRun idle;
    request = manualRequest("example.lab", silent.address());
    request.limits.idleMs = 300;
    ASSERT_TRUE(idle.tool.start(request));
    ASSERT_TRUE(idle.wait());
    EXPECT_EQ(*idle.outcome, ToolOutcome::Failed);
    EXPECT_EQ(idle.lines(), (QStringList{"connect to 127.0.0.1", "", "partial", AnswerIdleLine(300)}));
    ASSERT_EQ(idle.records.size(), 1);
    EXPECT_TRUE(idle.records[0].value("cut").toBool());
    EXPECT_EQ(idle.records[0].value("text").toString(), QStringLiteral("partial"));
}

TEST(WhoisTool, StopDuringTheServerSearch)
{
    LineServer server;
    WhoisRun run;
    run.dns.hold = true;
    ASSERT_TRUE(run.tool.start(autoRequest("example.lab", {listRow(".lab", "srv.lab", server.port(), 3)})));
    RunFor(50);
    run.tool.stop();
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Stopped);
    RunFor(100); // the abandoned lookup's answer arrives: nothing more happens
    EXPECT_EQ(run.dns.asked, QStringList{"srv.lab"});
    EXPECT_EQ(run.lines(), (QStringList{kLooking, "Canceled by user"}));
    EXPECT_EQ(server.connections, 0);
    // The tool runs again afterwards.
    run.dns.hold = false;
    run.dns.names = {{"srv.lab", "127.0.0.1"}};
    run.outcome.reset();
    ASSERT_TRUE(run.tool.start(autoRequest("example.lab", {listRow(".lab", "srv.lab", server.port(), 3)})));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
    EXPECT_EQ(server.connections, 1);
}

// ---------------------------------------------------------------- Finger

TEST(FingerTool, QueryLines)
{
    const struct {
        const char* text;
        QByteArray sent;
    } cases[] = {
        {"@127.0.0.1", "\r\n"},
        {"127.0.0.1", "\r\n"},
        {"ada@127.0.0.1", "ada\r\n"},
        {" Ada.Admin@127.0.0.1 ", "Ada.Admin\r\n"},
    };
    for (const auto& c : cases) {
        LineServer server("Login: ada\r\nPlan:\nbare LF line\n");
        FingerRun run;
        FingerRequest request;
        request.text = QString::fromLatin1(c.text);
        request.port = QString::number(server.port());
        ASSERT_TRUE(run.tool.start(request)) << c.text;
        ASSERT_TRUE(run.wait()) << c.text;
        EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
        EXPECT_EQ(server.received, QList<QByteArray>{c.sent}) << c.text;
        // Lines ending in CR LF and in LF alike become pane lines.
        EXPECT_EQ(run.lines(), (QStringList{"connect to " + QString::fromLatin1(c.text).trimmed() + " ...", "",
                                            "Login: ada", "Plan:", "bare LF line"}))
            << c.text;
        ASSERT_EQ(run.records.size(), 1);
        EXPECT_EQ(run.records[0].fieldNames(), run.tool.recordFields());
        EXPECT_EQ(run.records[0].value("query").toString(), QString::fromLatin1(c.sent).trimmed());
        EXPECT_EQ(run.records[0].value("server").toString(), QStringLiteral("127.0.0.1"));
    }
}

TEST(FingerTool, SilentServerAndSplitReads)
{
    LineServer silent("");
    FingerRun empty;
    FingerRequest request;
    request.text = QStringLiteral("@127.0.0.1");
    request.port = QString::number(silent.port());
    ASSERT_TRUE(empty.tool.start(request));
    ASSERT_TRUE(empty.wait());
    EXPECT_EQ(empty.lines(), (QStringList{"connect to @127.0.0.1 ...", ""}));
    ASSERT_EQ(empty.records.size(), 1);
    EXPECT_EQ(empty.records[0].value("bytes").toLongLong(), 0);

    // A CR LF and a UTF-8 character each split between two reads.
    LineServer split;
    split.reply = [](QTcpSocket* s, const QByteArray&) {
        QPointer<QTcpSocket> p(s);
        s->write("l1\r");
        s->flush();
        QTimer::singleShot(60, s, [p] {
            p->write("\nl2 \xc3");
            p->flush();
        });
        QTimer::singleShot(120, s, [p] {
            p->write("\xa4\r\n");
            p->disconnectFromHost();
        });
    };
    FingerRun run;
    request.port = QString::number(split.port());
    ASSERT_TRUE(run.tool.start(request));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(run.lines(), (QStringList{"connect to @127.0.0.1 ...", "", "l1", "l2 ä"}));
}

TEST(FingerTool, HostCutLookupFailureAndRefusal)
{
    FingerRun run;
    FingerRequest request;
    const QString host = QString(150, QLatin1Char('h'));
    request.text = QStringLiteral("u@") + host;
    ASSERT_TRUE(run.tool.start(request));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Failed);
    EXPECT_EQ(run.dns.asked, QStringList{host.left(100)});
    EXPECT_EQ(run.lines(), (QStringList{"Looking up " + host.left(100) + " ... not found in DNS !",
                                        "Error: Host not found in DNS."}));

    FingerRun crlf;
    request.text = QStringLiteral("u\r\nroot@127.0.0.1");
    EXPECT_FALSE(crlf.tool.start(request));
    EXPECT_EQ(crlf.lines(), QStringList{"Error: The query holds a line break; nothing was sent."});
    EXPECT_TRUE(crlf.dns.asked.isEmpty());
}

TEST(FingerTool, ConnectionRefused)
{
    LoopbackPort closed; // bound, not listening
    FingerRun run;
    FingerRequest request;
    request.text = QStringLiteral("ada@127.0.0.1");
    request.port = closed.portText();
    ASSERT_TRUE(run.tool.start(request));
    ASSERT_TRUE(run.wait());
    EXPECT_EQ(*run.outcome, ToolOutcome::Failed);
    EXPECT_EQ(run.lines(), (QStringList{"connecting to 127.0.0.1", "Error: Connection refused"}));
    EXPECT_TRUE(run.records.isEmpty());
}

TEST(FingerTool, StopDuringTheLookup)
{
    LineServer server;
    FingerRun run;
    run.dns.hold = true;
    FingerRequest request;
    request.text = QStringLiteral("ada@finger.lab");
    request.port = QString::number(server.port());
    run.dns.names = {{"finger.lab", "127.0.0.1"}};
    ASSERT_TRUE(run.tool.start(request));
    RunFor(50);
    run.tool.stop();
    ASSERT_TRUE(run.wait());
    RunFor(100);
    EXPECT_EQ(*run.outcome, ToolOutcome::Stopped);
    EXPECT_EQ(run.lines(), (QStringList{"Looking up finger.lab ...", "Canceled by user"}));
    EXPECT_EQ(server.connections, 0);
}
