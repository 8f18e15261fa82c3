// Socket clients and name lookups against the lab's real servers (run in the
// lab's client namespace; addresses and records from tests/lab/README.md).
#include "net/QxSock.h"
#include "net/WSockets.h"
#include "net/lookupcalls.h"

#include "app/outputpane.h"
#include "clients/nslookup.h"
#include "monitors/connnames.h"
#include "scanners/ScanLookup.h"
#include "eventloop_support.h"
#include "qtprint.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const char* const kSrv = "10.201.3.10";

class Lab : public ::testing::Test {
protected:
    void SetUp() override { EnsureCoreApp(); }
};

// The lab DNS server's answer, as dig prints it (+short), one line each.
QStringList dig(const QStringList& args)
{
    QProcess p;
    p.start("dig", QStringList{"+short", "@10.201.3.53"} + args);
    if (!p.waitForFinished(10000)) return {"dig did not finish"};
    QStringList out;
    for (QString line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        line = line.trimmed();
        if (line.endsWith('.')) line.chop(1);
        out << line;
    }
    return out;
}

struct Events {
    QStringList list;
    QByteArray data;
    void attach(TAsyncTCPClient& c)
    {
        c.OnConnect = [this](TCustomWSocket*, int) { list << "connect"; };
        c.OnData = [this](TCustomWSocket* s, int) {
            data += s->ReceiveText();
            if (list.isEmpty() || list.last() != "data") list << "data";
        };
        c.OnClose = [this](TCustomWSocket*, int) { list << "close"; };
        c.OnError = [this](TCustomWSocket*, int code, const QString& msg) {
            list << QStringLiteral("error %1 %2").arg(code).arg(msg);
        };
    }
};

TEST_F(Lab, TimeProtocolServerAgreesWithTheClock)
{
    for (const char* host : {kSrv, "srv", "time.nvlab.test"}) {
        SCOPED_TRACE(host);
        TTimeSock time;
        int closes = 0;
        QStringList errors;
        time.OnClose = [&](TCustomWSocket*, int) { ++closes; };
        time.OnError = [&](TCustomWSocket*, int, const QString& m) { errors << m; };
        time.Host = host;
        ASSERT_TRUE(time.Query());
        ASSERT_TRUE(RunUntil([&] { return closes > 0 || !errors.isEmpty(); }, 10000));
        RunFor(100);
        ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
        EXPECT_EQ(closes, 1);
        ASSERT_TRUE(time.Time().isValid()) << time.ReplyError().toStdString();
        EXPECT_LE(qAbs(time.Time().secsTo(QDateTime::currentDateTimeUtc())), 2);
        EXPECT_EQ(time.State(), TCustomWSocket::StateClosed);
    }
}

TEST_F(Lab, SntpServerAgreesWithTheClock)
{
    TNTPClient ntp;
    int closes = 0;
    QStringList errors;
    ntp.OnClose = [&](TCustomWSocket*, int) { ++closes; };
    ntp.OnError = [&](TCustomWSocket*, int, const QString& m) { errors << m; };
    ntp.Host = "ntp"; // CNAME of srv
    ASSERT_TRUE(ntp.Query());
    ASSERT_TRUE(RunUntil([&] { return closes > 0 || !errors.isEmpty(); }, 10000));
    ASSERT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(closes, 1);
    ASSERT_TRUE(ntp.Time().isValid()) << ntp.ReplyError().toStdString();
    EXPECT_LE(qAbs(ntp.Time().secsTo(QDateTime::currentDateTimeUtc())), 2);
    EXPECT_EQ(ntp.State(), TCustomWSocket::StateClosed);
}

TEST_F(Lab, FingerDaemonAnswers)
{
    struct Case { const char* user; QStringList expected; };
    const Case cases[] = {
        {"nvlab", {"Login: nvlab", "Name: Netvane Lab User", "Office: Lab room 1, 555-0100", "Testing the lab."}},
        {"nosuchuser", {"nosuchuser: no such user."}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        TFingerSock finger;
        Events ev;
        ev.attach(finger);
        bool fingerConnect = false;
        finger.OnFingerConnect = [&](TCustomWSocket*) { fingerConnect = true; };
        finger.Host = kSrv;
        finger.Port = "finger";
        finger.User = c.user;
        ASSERT_TRUE(finger.Query());
        ASSERT_TRUE(RunUntil([&] { return ev.list.contains("close") || ev.list.join(",").contains("error"); }, 10000));
        EXPECT_TRUE(fingerConnect);
        EXPECT_EQ(ev.list, (QStringList{"data", "close"}));
        const QString reply = QString::fromUtf8(ev.data);
        for (const QString& e : c.expected) EXPECT_TRUE(reply.contains(e)) << reply.toStdString();
        if (QString(c.user).isEmpty()) {
            // All users: nobody, or the sessions that are logged on now.
            EXPECT_TRUE(reply.contains("No one logged on.") || reply.contains("Login"))
                << reply.toStdString();
        }
        EXPECT_EQ(finger.State(), TCustomWSocket::StateClosed);
    }
}

TEST_F(Lab, ConnectFailuresGiveOneErrorEach)
{
    struct Case { const char* host; const char* port; const char* event; int timeoutMs = 1500; };
    const Case cases[] = {
        {kSrv, "8080", "error 10061 Connection refused"},
        {"fw-reject", "80", "error 10061 Connection refused"},
        {"10.201.3.32", "80", "error 10065 No route to host"},     // admin prohibited
        {"10.201.3.33", "80", "error 10065 No route to host"},     // host unreachable from the host
        {"10.201.6.1", "80", "error 10065 No route to host"},      // unreachable route on r2
        {"10.201.3.99", "80", "error 10065 No route to host", 10000}, // nobody answers ARP (~3 s)
        {"10.201.3.34", "80", "error 10060 Connection timed out"}, // dropped silently
        {"10.201.7.1", "80", "error 10060 Connection timed out"},  // blackhole route
        {"nosuchhost.nvlab.test", "80", "error 11001 Host not found"},
        // The lab server serves only its zones and refuses the bare name the
        // resolver tries last: a temporary failure, not a missing name.
        {"nosuchhost", "80", "error 11002 Non authoritative - host not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        TAsyncTCPClient client;
        client.setConnectTimeout(c.timeoutMs);
        Events ev;
        ev.attach(client);
        client.Host = c.host;
        client.Port = c.port;
        ASSERT_TRUE(client.Connect());
        ASSERT_TRUE(RunUntil([&] { return !ev.list.isEmpty(); }, 10000));
        RunFor(300);
        EXPECT_EQ(ev.list, QStringList{c.event});
        EXPECT_EQ(client.State(), TCustomWSocket::StateClosed);
        EXPECT_EQ(client.Socket(), -1);
    }
}

TEST_F(Lab, SntpToAClosedPortIsOneReset)
{
    TNTPClient ntp;
    QList<int> codes;
    ntp.OnError = [&](TCustomWSocket*, int code, const QString&) { codes << code; };
    ntp.Host = "web"; // no NTP server there: ICMP port unreachable
    ASSERT_TRUE(ntp.Query());
    ASSERT_TRUE(RunUntil([&] { return !codes.isEmpty(); }, 10000));
    RunFor(200);
    EXPECT_EQ(codes, QList<int>{10054});
}

TEST_F(Lab, ForwardLookupsAgreeWithTheDnsServer)
{
    QObject ctx;
    for (const char* name : {"srv.nvlab.test", "ns1", "smb", "host-4-7", "mail"}) {
        SCOPED_TRACE(name);
        const QStringList a = dig({QString(name).contains('.') ? name : QString(name) + ".nvlab.test", "A"});
        const QStringList aaaa = dig({QString(name).contains('.') ? name : QString(name) + ".nvlab.test", "AAAA"});
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(aaaa.isEmpty());

        QString ip = "unset";
        LookupIP(name, nullptr, &ctx, [&](const QString& r) { ip = r; });
        ASSERT_TRUE(RunUntil([&] { return ip != "unset"; }, 10000));
        EXPECT_EQ(ip, a.last());

        std::optional<TVarSin> v4, v6;
        NameToSin(name, &ctx, [&](bool ok, const TVarSin& s) { v4 = ok ? s : TVarSin(); });
        NameToSin(QString(name) + "::ipv6", &ctx, [&](bool ok, const TVarSin& s) { v6 = ok ? s : TVarSin(); });
        ASSERT_TRUE(RunUntil([&] { return v4 && v6; }, 10000));
        EXPECT_EQ(v4->text(), a.last()) << "IPv4 comes first";
        EXPECT_EQ(v6->text(), aaaa.last());
    }

    // The official name of an alias is the canonical one.
    std::optional<THostEntry> entry;
    ResolveName("www", nullptr, &ctx, [&](bool ok, const THostEntry& e, int) {
        EXPECT_TRUE(ok);
        entry = e;
    });
    ASSERT_TRUE(RunUntil([&] { return entry.has_value(); }, 10000));
    EXPECT_EQ(entry->name, "web.nvlab.test");
    ASSERT_FALSE(entry->addresses.isEmpty());
    EXPECT_EQ(entry->addresses.first().text(), dig({"web.nvlab.test", "A"}).value(0));
}

TEST_F(Lab, ReverseLookupsAgreeWithTheDnsServer)
{
    QObject ctx;
    for (const char* addr : {"10.201.3.10", "10.201.3.139", "10.201.4.12", "fdfa:7e57:1ab:3::53",
                             "fdfa:7e57:1ab:4::30", "fdfa:7e57:1ab:1::2"}) {
        SCOPED_TRACE(addr);
        const QStringList ptr = dig({"-x", addr});
        ASSERT_EQ(ptr.size(), 1);
        const auto sin = TVarSin::fromLiteral(addr);
        ASSERT_TRUE(sin);
        QString name = "unset";
        SinToName(*sin, &ctx, [&](const QString& n) { name = n; });
        ASSERT_TRUE(RunUntil([&] { return name != "unset"; }, 10000));
        EXPECT_EQ(name, ptr.first());
        if (sin->isIPv4()) {
            QString byAddr = "unset";
            LookupAddressName(addr, nullptr, &ctx, [&](const QString& n) { byAddr = n; });
            ASSERT_TRUE(RunUntil([&] { return byAddr != "unset"; }, 10000));
            EXPECT_EQ(byAddr, ptr.first());
            TLookupThread t(addr);
            ASSERT_TRUE(RunUntil([&] { return t.done(); }, 10000));
            EXPECT_EQ(t.name(), ptr.first());
            EXPECT_EQ(t.error(), 0);
        }
    }
    // No PTR record: no name, and the error of the lookup.
    ASSERT_TRUE(dig({"-x", "10.201.4.40"}).isEmpty());
    TLookupThread none("10.201.4.40");
    ASSERT_TRUE(RunUntil([&] { return none.done(); }, 10000));
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.error(), 11001);
    QString name = "unset";
    SinToName(*TVarSin::fromLiteral("fdfa:7e57:1ab:3::99"), &ctx, [&](const QString& n) { name = n; });
    ASSERT_TRUE(RunUntil([&] { return name != "unset"; }, 10000));
    EXPECT_EQ(name, "");
    EXPECT_EQ(AddrToName(*ParseDottedAddr("10.201.3.99")), "10.201.3.99");
    EXPECT_EQ(AddrToName(*ParseDottedAddr("10.201.3.53")), "ns1.nvlab.test");

    // The local host: its name, and the first address that name has.
    const QString local = LocalHostName();
    EXPECT_FALSE(local.isEmpty());
    if (local != "127.0.0.1") {
        EXPECT_EQ(LocalAddress(), NameToAddr(local));
    }
}

TEST_F(Lab, UnknownHostsAreNotFound)
{
    QObject ctx;
    int error = -1;
    ResolveName("nosuchhost.nvlab.test", nullptr, &ctx, [&](bool ok, const THostEntry&, int err) {
        EXPECT_FALSE(ok);
        error = err;
    });
    ASSERT_TRUE(RunUntil([&] { return error >= 0; }, 10000));
    EXPECT_EQ(error, 11001);
    EXPECT_EQ(NameToAddr("nosuchhost"), INADDR_NONE);

    TVarSin sin;
    int err = 0;
    EXPECT_FALSE(NameToSinBlocking("nosuchhost.nvlab.test", sin, &err));
    EXPECT_EQ(err, 11001);

    MemoryPane pane;
    bool done = false;
    LookupIPVerbose("nosuchhost", pane, nullptr, &ctx, [&](bool ok, const QString& ip) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(ip, "");
        done = true;
    });
    ASSERT_TRUE(RunUntil([&] { return done; }, 10000));
    EXPECT_EQ(pane.lines(), (QStringList{"address (nosuchhost) is not a valid IP address",
                                         "Lookup in DNS ..  not resolved"}));
}

// Run with a resolver that gets no answers (see suites/sockets.cmake).
class SlowDns : public Lab {
protected:
    void SetUp() override
    {
        if (!std::getenv("NETVANE_SLOW_DNS")) GTEST_SKIP() << "needs the silent resolver of lab.sockets.slowdns";
        Lab::SetUp();
    }
};

TEST_F(SlowDns, LookupsReallyAreSlow)
{
    QObject ctx;
    QElapsedTimer t;
    t.start();
    int error = -1;
    ResolveName("srv", nullptr, &ctx, [&](bool, const THostEntry&, int err) { error = err; });
    RunFor(1000);
    EXPECT_EQ(error, -1) << "the resolver answered within a second: no slow lookup here";
    ASSERT_TRUE(RunUntil([&] { return error >= 0; }, 30000));
    EXPECT_EQ(error, 11002);
}

TEST_F(SlowDns, StopFlagEndsTheWaitAtOnce)
{
    QObject ctx;
    StopFlag stop;
    int calls = 0;
    bool result = true;
    int error = 0;
    ResolveName("srv", &stop, &ctx, [&](bool ok, const THostEntry&, int err) {
        ++calls;
        result = ok;
        error = err;
    });
    RunFor(300);
    ASSERT_EQ(calls, 0);
    stop.set();
    // Far less than the resolver's own time-out.
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }, 500));
    EXPECT_FALSE(result);
    EXPECT_EQ(error, 10004);

    // A connect waiting for its host name is closed without any event.
    TAsyncTCPClient client;
    Events ev;
    ev.attach(client);
    client.Host = "srv";
    client.Port = "37";
    ASSERT_TRUE(client.Connect());
    RunFor(200);
    EXPECT_EQ(client.State(), TCustomWSocket::StateConnecting);
    client.Close();
    EXPECT_EQ(client.State(), TCustomWSocket::StateClosed);
    RunFor(5000); // longer than the resolver's time-out: the late answer changes nothing
    EXPECT_TRUE(ev.list.isEmpty()) << ev.list.join(", ").toStdString();
    EXPECT_EQ(calls, 1);
}

// Objects closed while the silent resolver holds their lookups: the close returns
// long before those lookups end, and their late answers reach nothing.
TEST_F(SlowDns, ClosingDuringAHeldLookupDoesNotWaitForIt)
{
    QElapsedTimer held;
    held.start();
    QObject ctx;
    int error = -1; // a lookup of the same kind, left to end: how long the resolver holds one
    ResolveName("srv", nullptr, &ctx, [&](bool, const THostEntry&, int err) { error = err; });

    MemoryPane pane;
    int resolved = 0;
    auto names = std::make_unique<ConnNameResolver>(); // the Connections page's names
    QObject::connect(names.get(), &ConnNameResolver::resolved, [&] { ++resolved; });
    for (const char* a : {"10.201.3.10", "10.201.3.53", "10.201.3.80", "10.201.3.161", "10.201.3.162"})
        names->Name(QString::fromLatin1(a));
    auto ns = std::make_unique<NsLookupTool>(pane);
    NsLookupRequest request;
    request.targets = {{QStringLiteral("srv"), 0}, {QStringLiteral("web"), 0}};
    ASSERT_TRUE(ns->start(request));
    RunFor(500);
    ASSERT_EQ(error, -1) << "the resolver answered: no held lookup here";
    const int resolvedBefore = resolved;

    QElapsedTimer closing;
    closing.start();
    names.reset();
    ns.reset();
    const qint64 closeMs = closing.elapsed();
    const QStringList linesAtClose = pane.lines();

    ASSERT_TRUE(RunUntil([&] { return error >= 0; }, 60000));
    const qint64 holdMs = held.elapsed();
    RunFor(2000); // the closed objects' lookups end too
    EXPECT_LT(closeMs * 10, holdMs) << "closing took " << closeMs << " ms; the resolver held a lookup " << holdMs
                                    << " ms";
    EXPECT_EQ(resolved, resolvedBefore);
    EXPECT_EQ(pane.lines(), linesAtClose);
}

} // namespace
