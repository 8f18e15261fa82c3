// The echo engine: texts, the minimum wait, mode 5, and real echoes on loopback
// (skipped when this process may open no ICMP socket).

#include "net/icmp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "eventloop_support.h"

#include <gtest/gtest.h>

#include <map>

namespace {


TVarSin lit(const char* text)
{
    return *TVarSin::fromLiteral(QString::fromLatin1(text));
}

// Runs a test body with the process's ICMP mode replaced, then restores it.
class ModeOverride {
public:
    explicit ModeOverride(const platform::IcmpSupport& s) : saved_(platform::icmpSupport())
    {
        platform::setIcmpSupportForProcess(s);
    }
    ~ModeOverride() { platform::setIcmpSupportForProcess(saved_); }

private:
    platform::IcmpSupport saved_;
};

bool haveIcmp()
{
    return PingMode() != PingModeNone;
}

} // namespace

TEST(IcmpEngine, StatusTexts)
{
    const std::pair<quint32, const char*> cases[] = {
        {0, "Success"},
        {11002, "Destination network unreachable"},
        {11003, "Destination host unreachable"},
        {11005, "Destination port unreachable"},
        {11010, "Request timed out"},
        {11013, "TTL expired in transit"},
        {11018, "Bad destination"},
        {11020, "IP sepc MTU change"},
        {11050, "General failure"},
        {11255, "IP pending"},
        {11023, "Unknown Error"},
        {1, "Unknown Error"},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(StatusText(code), QString::fromLatin1(text)) << code;
}

TEST(IcmpEngine, ModeTextsAndStartupLine)
{
    EXPECT_EQ(PingModeText(PingModeDatagram), "use ICMP datagram sockets");
    EXPECT_EQ(PingModeText(PingModeRaw), "use raw ICMP sockets");
    EXPECT_EQ(PingModeText(PingModeNone), "no ICMP");
    EXPECT_EQ(IcmpStartupLine(), "ICMP status .. " + PingModeText(PingMode()));
    // The choice matches what this process may really open.
    const platform::IcmpSupport probed = platform::probeIcmpSupport();
    EXPECT_EQ(int(probed.mode), PingMode());
}

TEST(IcmpEngine, MinimumWait)
{
    const std::pair<int, int> cases[] = {{5, 1000}, {0, 1000}, {-3, 1000}, {999, 1000}, {1000, 1000}, {4000, 4000}};
    for (const auto& [stored, effective] : cases) EXPECT_EQ(EffectiveEchoWait(stored), effective) << stored;
}

TEST(IcmpEngine, NoIcmpMode)
{
    EnsureCoreApp();
    ModeOverride none(platform::IcmpSupport{});
    EXPECT_EQ(PingMode(), PingModeNone);
    EXPECT_EQ(IcmpStartupLine(), "ICMP status .. no ICMP");

    QElapsedTimer t;
    t.start();
    EXPECT_EQ(EchoOnce(lit("127.0.0.1").ipv4(), 64, 32, 0, 5000), 11050u);
    EXPECT_EQ(EchoOnceSin(lit("::1"), 64, 32, 0, 5000), 11050u);
    EXPECT_LT(t.elapsed(), 4000); // nothing was sent: the 5 s wait did not run

    TPing ping;
    ping.Hostname = QStringLiteral("127.0.0.1");
    try {
        ping.Ping();
        ADD_FAILURE() << "no exception";
    } catch (const EICMPError& e) {
        EXPECT_EQ(e.message(), "No ICMP available");
    }
    EXPECT_EQ(ping.Sent, 0);

    TTraceRoute6 trace;
    trace.Target = lit("127.0.0.1");
    try {
        trace.Trace();
        ADD_FAILURE() << "no exception";
    } catch (const EICMPError& e) {
        EXPECT_EQ(e.message(), "No ICMP socket found");
    }

    TPingHost host;
    std::optional<bool> answered;
    QObject::connect(&host, &TPingHost::finished, [&](bool a) { answered = a; });
    host.Ping(QStringLiteral("127.0.0.1"), 5000, 32, 64, 4);
    ASSERT_TRUE(RunUntil([&] { return answered.has_value(); }, 500));
    EXPECT_FALSE(*answered);
}

TEST(IcmpEngine, ManyEchoesInFlightOnOneSocket)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    EchoEngine engine;
    std::map<quint64, EchoResult> results;
    std::map<quint64, TVarSin> targets;
    int delivered = 0;
    QObject::connect(&engine, &EchoEngine::echoDone, [&](quint64 t, const EchoResult& r) {
        results[t] = r;
        ++delivered;
    });
    for (int i = 0; i < 40; ++i) {
        const TVarSin target = (i % 2 == 0 || !IPv6EchoAvailable()) ? lit("127.0.0.1") : lit("::1");
        targets[engine.echo(target, 64, 32, 3000)] = target;
    }
    EXPECT_EQ(engine.inFlight(), 40);
    ASSERT_TRUE(RunUntil([&] { return delivered >= 40; }));
    RunUntil([] { return false; }, 50); // nothing more arrives
    EXPECT_EQ(delivered, 40);
    ASSERT_EQ(results.size(), 40u);
    for (const auto& [ticket, r] : results) {
        EXPECT_EQ(r.status, 0u) << StatusText(r.status).toStdString();
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.from, targets[ticket]);
    }
    EXPECT_EQ(engine.inFlight(), 0);
}

TEST(IcmpEngine, TwoEnginesAreNotFooledByEachOther)
{
    // With raw sockets both see every reply; each must take only its own.
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    EchoEngine a, b;
    std::map<quint64, int> gotA, gotB;
    QObject::connect(&a, &EchoEngine::echoDone, [&](quint64 t, const EchoResult& r) { gotA[t] += r.status == 0; });
    QObject::connect(&b, &EchoEngine::echoDone, [&](quint64 t, const EchoResult& r) { gotB[t] += r.status == 0; });
    std::vector<quint64> ticketsA, ticketsB;
    for (int i = 0; i < 10; ++i) {
        ticketsA.push_back(a.echo(lit("127.0.0.1"), 64, 16, 3000));
        ticketsB.push_back(b.echo(lit("127.0.0.1"), 64, 16, 3000));
    }
    ASSERT_TRUE(RunUntil([&] { return gotA.size() == 10 && gotB.size() == 10; }));
    for (quint64 t : ticketsA) EXPECT_EQ(gotA[t], 1);
    for (quint64 t : ticketsB) EXPECT_EQ(gotB[t], 1);
}

TEST(IcmpEngine, CancelledEchoesAreNotReported)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    EchoEngine engine;
    std::vector<quint64> got;
    QObject::connect(&engine, &EchoEngine::echoDone, [&](quint64 t, const EchoResult&) { got.push_back(t); });
    const quint64 kept = engine.echo(lit("127.0.0.1"), 64, 16, 3000);
    const quint64 dropped = engine.echo(lit("127.0.0.1"), 64, 16, 3000);
    const quint64 badTarget = engine.echo(TVarSin(), 64, 16, 3000); // outcome queued at once
    engine.cancel(dropped);
    engine.cancel(badTarget);
    ASSERT_TRUE(RunUntil([&] { return !got.empty(); }));
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(got, std::vector<quint64>{kept});
}

TEST(IcmpEngine, BlockingEchoAndPingComponents)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    EXPECT_EQ(EchoOnce(lit("127.0.0.1").ipv4(), 64, 32, 0, 5), 0u);
    if (IPv6EchoAvailable()) EXPECT_EQ(EchoOnceSin(lit("::1"), 64, 32, 0, 5), 0u);
    EXPECT_EQ(EchoOnceSin(TVarSin(), 64, 32, 0, 5), 11018u);

    TPing ping;
    ping.Hostname = QStringLiteral("127.0.0.1");
    ping.Timeout = 5;
    std::vector<quint32> statuses;
    ping.OnPing = [&](TPing*, quint32 status, quint32 ip, int) {
        statuses.push_back(status);
        EXPECT_EQ(ip, lit("127.0.0.1").ipv4());
    };
    ping.Ping();
    ping.Ping();
    EXPECT_EQ(statuses, (std::vector<quint32>{0, 0}));
    EXPECT_EQ(ping.Sent, 2);
    EXPECT_EQ(ping.Received, 2);
    ping.Stop();
    ping.Ping(); // Ping clears the stop flag first: a new request is sent
    EXPECT_EQ(ping.Sent, 3);

    TPingHost host;
    std::optional<bool> answered;
    QObject::connect(&host, &TPingHost::finished, [&](bool a) { answered = a; });
    host.Ping(QStringLiteral("127.0.0.1"), 5, 32, 64, 1);
    ASSERT_TRUE(RunUntil([&] { return answered.has_value(); }));
    EXPECT_TRUE(*answered);
    EXPECT_EQ(host.state(), TPingHost::Answered);
}

TEST(IcmpEngine, TraceToLoopbackIsOneHop)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    TTraceRoute6 trace;
    trace.Target = lit("127.0.0.1");
    trace.Timeout = 5;
    std::vector<int> hops;
    std::vector<QString> addrs;
    int errors = 0;
    bool done = false;
    QObject::connect(&trace, &TTraceRoute6::OnRoute, [&](int hop, const TVarSin& a, int) {
        hops.push_back(hop);
        addrs.push_back(a.text());
    });
    QObject::connect(&trace, &TTraceRoute6::OnError, [&](int, const QString&) { ++errors; });
    QObject::connect(&trace, &TTraceRoute6::finished, [&] { done = true; });
    trace.Trace();
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(hops, std::vector<int>{1});
    EXPECT_EQ(addrs, std::vector<QString>{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(trace.hopList(), QStringList{QStringLiteral("127.0.0.1")});

    // A target that is not set is a bad destination.
    done = false;
    std::vector<std::pair<int, QString>> errs;
    QObject::connect(&trace, &TTraceRoute6::OnError, [&](int e, const QString& m) { errs.emplace_back(e, m); });
    trace.Target = TVarSin();
    trace.Trace();
    ASSERT_TRUE(RunUntil([&] { return done; }));
    ASSERT_EQ(errs.size(), 1u);
    EXPECT_EQ(errs[0].first, 11018);
    EXPECT_EQ(errs[0].second, "Bad destination");
}

TEST(IcmpEngine, PacedRequestsLeaveInOrderAndCanBeCancelledWhileWaiting)
{
    if (!haveIcmp()) GTEST_SKIP() << "no ICMP socket may be opened here";
    EnsureCoreApp();
    EchoEngine engine;
    engine.setSendInterval(30000);
    std::vector<quint64> order;
    std::map<quint64, EchoResult> results;
    QObject::connect(&engine, &EchoEngine::echoDone, [&](quint64 t, const EchoResult& r) {
        order.push_back(t);
        results[t] = r;
    });
    std::vector<quint64> tickets;
    for (int i = 0; i < 8; ++i) tickets.push_back(engine.echo(lit("127.0.0.1"), 64, 16, 3000));
    // Only the first goes at once; the rest wait for their turns.
    EXPECT_EQ(engine.inFlight(), 8);
    EXPECT_GE(engine.waiting(), 6);
    engine.cancel(tickets[5]);
    EXPECT_EQ(engine.inFlight(), 7);
    ASSERT_TRUE(RunUntil([&] { return order.size() >= 7; }));
    RunFor(100);
    std::vector<quint64> expected = tickets;
    expected.erase(expected.begin() + 5);
    EXPECT_EQ(order, expected); // one after another, in the order asked
    for (const auto& [t, r] : results) EXPECT_EQ(r.status, 0u) << t;
    EXPECT_EQ(engine.inFlight(), 0);

    // Cancelling everything that waits stops the sending.
    for (int i = 0; i < 5; ++i) tickets[i] = engine.echo(lit("127.0.0.1"), 64, 16, 3000);
    order.clear();
    for (int i = 1; i < 5; ++i) engine.cancel(tickets[i]);
    EXPECT_EQ(engine.waiting(), 0);
    RunFor(200);
    EXPECT_EQ(order, std::vector<quint64>{tickets[0]});
}
