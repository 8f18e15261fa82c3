// Lookups that the hosts file answers: no query leaves the machine.
#include "net/lookupcalls.h"

#include "app/outputpane.h"
#include "scanners/ScanLookup.h"
#include "eventloop_support.h"
#include "qtprint.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

class NameLookups : public ::testing::Test {
protected:
    void SetUp() override { EnsureCoreApp(); }
    void TearDown() override { OverrideIPv6NameServices(std::nullopt); }
};

TEST_F(NameLookups, BlockingFamilyChoice)
{
    struct Case { const char* name; bool ok; const char* text; };
    const Case cases[] = {
        {"127.0.0.1", true, "127.0.0.1"},
        {"::1", true, "::1"},
        {"localhost", true, "127.0.0.1"},          // IPv4 first
        {"localhost::ipv4", true, "127.0.0.1"},
        {"::1::ipv6", true, "::1"},
        {"127.0.0.1::ipv6", false, ""},             // an IPv4 literal has no IPv6 address
        {"::1::ipv4", false, ""},
        {"", false, ""},
        {"::ipv4", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVarSin sin;
        int err = -1;
        EXPECT_EQ(NameToSinBlocking(c.name, sin, &err), c.ok);
        if (c.ok) {
            EXPECT_EQ(err, 0);
            EXPECT_EQ(sin.text(), QString::fromLatin1(c.text));
        } else {
            EXPECT_NE(err, 0);
        }
    }
}

TEST_F(NameLookups, Ipv6SuffixFailsAtOnceWithoutIpv6NameServices)
{
    OverrideIPv6NameServices(false);
    TVarSin sin;
    int err = 0;
    EXPECT_FALSE(NameToSinBlocking("::1::ipv6", sin, &err));
    EXPECT_EQ(err, 10047);
    EXPECT_TRUE(NameToSinBlocking("localhost", sin, &err));
    EXPECT_TRUE(sin.isIPv4());
}

TEST_F(NameLookups, PlainReverseAndForward)
{
    EXPECT_EQ(AddrToName(htonl(INADDR_LOOPBACK)), "localhost");
    EXPECT_EQ(NameToAddr("localhost"), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(SinToNameBlocking(*TVarSin::fromLiteral("127.0.0.1")), "localhost");
    EXPECT_EQ(SinToNameBlocking(TVarSin()), "");
}

TEST_F(NameLookups, ResolveNameAndAddressComplete)
{
    QObject context;
    std::optional<THostEntry> forward;
    ResolveName("localhost", nullptr, &context, [&](bool ok, const THostEntry& e, int err) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(err, 0);
        forward = e;
    });
    EXPECT_FALSE(forward) << "the callback never runs inside the call";
    ASSERT_TRUE(RunUntil([&] { return forward.has_value(); }));
    ASSERT_FALSE(forward->addresses.isEmpty());
    EXPECT_EQ(forward->addresses.first().text(), "127.0.0.1");
    EXPECT_EQ(forward->name, "localhost");

    QString name = "unset";
    LookupAddressName("127.0.0.1", nullptr, &context, [&](const QString& n) { name = n; });
    ASSERT_TRUE(RunUntil([&] { return name != "unset"; }));
    EXPECT_EQ(name, "localhost");
}

TEST_F(NameLookups, StopFlagAbandonsAtOnceAndOnlyOnce)
{
    QObject context;
    StopFlag stop;
    int calls = 0;
    int error = 0;
    bool result = true;
    ResolveName("localhost", &stop, &context, [&](bool ok, const THostEntry&, int err) {
        ++calls;
        result = ok;
        error = err;
    });
    stop.set();
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }, 1000));
    EXPECT_FALSE(result);
    EXPECT_EQ(error, 10004);
    RunFor(200); // the worker's late answer must not reach the caller
    EXPECT_EQ(calls, 1);

    // A flag that is already set fails without a lookup.
    calls = 0;
    ResolveAddress("127.0.0.1", &stop, &context, [&](bool ok, const THostEntry&, int) {
        ++calls;
        result = ok;
    });
    ASSERT_TRUE(RunUntil([&] { return calls > 0; }, 1000));
    EXPECT_FALSE(result);
}

TEST_F(NameLookups, DestroyedContextGetsNoCallback)
{
    auto context = std::make_unique<QObject>();
    bool called = false;
    ResolveName("localhost", nullptr, context.get(), [&](bool, const THostEntry&, int) { called = true; });
    NameToSin("localhost", context.get(), [&](bool, const TVarSin&) { called = true; });
    context.reset();
    RunFor(300);
    EXPECT_FALSE(called);
}

TEST_F(NameLookups, LookupIPForms)
{
    QObject context;
    QString ip = "unset";
    LookupIP("  10.201.3.53 ", nullptr, &context, [&](const QString& r) { ip = r; });
    ASSERT_TRUE(RunUntil([&] { return ip != "unset"; }));
    EXPECT_EQ(ip, "10.201.3.53");

    MemoryPane pane;
    bool done = false;
    LookupIPVerbose("localhost", pane, nullptr, &context, [&](bool ok, const QString& r) {
        EXPECT_TRUE(ok);
        ip = r;
        done = true;
    });
    EXPECT_EQ(pane.lines(), (QStringList{"address (localhost) is not a valid IP address", "Lookup in DNS .. "}));
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(pane.lines(), (QStringList{"address (localhost) is not a valid IP address", "Lookup in DNS .. 127.0.0.1"}));

    // A dotted address writes nothing.
    MemoryPane quiet;
    done = false;
    LookupIPVerbose("127.0.0.1", quiet, nullptr, &context, [&](bool ok, const QString&) { done = ok; });
    ASSERT_TRUE(RunUntil([&] { return done; }));
    EXPECT_EQ(quiet.lineCount(), 0);
}

TEST_F(NameLookups, DnsLookupObjectErrorsAndCancel)
{
    TDNSLookUp lookup;
    QStringList errors;
    std::vector<int> codes;
    lookup.OnError = [&](TDNSLookUp*, const QString& text) { errors << text; };
    lookup.OnDone = [&](TDNSLookUp*, const THostEntry* e, int err) {
        codes.push_back(err);
        EXPECT_EQ(e == nullptr, err != 0);
    };
    lookup.LookupName("  ");
    EXPECT_EQ(errors, QStringList{"DNS lookup: invalid host name."});
    EXPECT_EQ(codes, std::vector<int>{10022});

    lookup.LookupAddress("not-an-address");
    EXPECT_EQ(errors.last(), "not-an-address: can't start DNS lookup, error #10022");

    codes.clear();
    lookup.LookupName("localhost");
    EXPECT_TRUE(lookup.pending());
    lookup.Cancel();
    EXPECT_FALSE(lookup.pending());
    EXPECT_EQ(codes, std::vector<int>{10004});
    RunFor(200);
    EXPECT_EQ(codes.size(), 1u);

    // A new request replaces a pending one, which then completes as cancelled.
    codes.clear();
    lookup.LookupName("localhost");
    lookup.LookupAddress("127.0.0.1");
    ASSERT_TRUE(RunUntil([&] { return codes.size() == 2; }));
    EXPECT_EQ(codes, (std::vector<int>{10004, 0}));
    EXPECT_EQ(lookup.result().name, "localhost");
    RunFor(100);
    EXPECT_EQ(codes.size(), 2u);
}

TEST_F(NameLookups, LookupThreadWorkers)
{
    TLookupThread bad("not an address");
    EXPECT_TRUE(bad.done());
    EXPECT_EQ(bad.addr(), INADDR_NONE);

    auto t = std::make_unique<TLookupThread>("127.0.0.1");
    EXPECT_EQ(t->addr(), htonl(INADDR_LOOPBACK));
    int finished = 0;
    QObject::connect(t.get(), &TLookupThread::finished, [&](TLookupThread*) { ++finished; });
    ASSERT_TRUE(RunUntil([&] { return t->done(); }));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(t->name(), "localhost");
    EXPECT_EQ(t->error(), 0);

    // Freed while its worker still runs: the late result is dropped safely.
    for (int i = 0; i < 20; ++i) delete new TLookupThread("127.0.0.1");
    RunFor(200);
}

TEST_F(NameLookups, StartLookupFailsQueuedWithoutAWorker)
{
    QObject context;
    StopFlag raised;
    raised.set();
    struct Case { const char* what; LookupQuery query; StopFlag* stop; int error; };
    const Case cases[] = {
        {"empty name", LookupQuery::forward("  "), nullptr, 10022},
        {"reverse without an address", LookupQuery::reverseOf(TVarSin()), nullptr, 10022},
        {"stop already raised", LookupQuery::forward("localhost"), &raised, 10004},
        {"stop first, then the argument", LookupQuery::forward(""), &raised, 10004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<LookupResult> result;
        int calls = 0;
        const LookupHandle h = StartLookup(c.query, c.stop, &context, [&](const LookupResult& r) {
            ++calls;
            result = r;
        });
        EXPECT_FALSE(result) << "the completion never runs inside the call";
        EXPECT_TRUE(h.started());
        EXPECT_TRUE(h.pending());
        ASSERT_TRUE(RunUntil([&] { return result.has_value(); }, 1000));
        EXPECT_EQ(result->error, c.error);
        EXPECT_TRUE(result->entry.name.isEmpty());
        EXPECT_TRUE(result->entry.addresses.isEmpty());
        EXPECT_FALSE(h.pending());
        RunFor(50);
        EXPECT_EQ(calls, 1);
    }
}

TEST_F(NameLookups, StartLookupAnswersBothDirections)
{
    QObject context;
    std::optional<LookupResult> forward, reverse;
    StartLookup(LookupQuery::forward("localhost::ipv4", LookupFamily::Choose), nullptr, &context,
                [&](const LookupResult& r) { forward = r; });
    StartLookup(LookupQuery::reverseOf(TVarSin::fromIPv4(htonl(INADDR_LOOPBACK))), nullptr, &context,
                [&](const LookupResult& r) { reverse = r; });
    ASSERT_TRUE(RunUntil([&] { return forward && reverse; }));
    ASSERT_TRUE(forward->ok());
    EXPECT_EQ(forward->entry.family, AF_INET);
    ASSERT_FALSE(forward->entry.addresses.isEmpty());
    EXPECT_EQ(forward->entry.addresses.first().text(), "127.0.0.1");
    ASSERT_TRUE(reverse->ok());
    EXPECT_EQ(reverse->entry.name, "localhost");
    ASSERT_EQ(reverse->entry.addresses.size(), 1);
    EXPECT_EQ(reverse->entry.addresses.first().text(), "127.0.0.1");
}

TEST_F(NameLookups, CancelledLookupNeverCompletes)
{
    QObject context;
    int calls = 0;
    LookupHandle running = StartLookup(LookupQuery::forward("localhost"), nullptr, &context,
                                       [&](const LookupResult&) { ++calls; });
    LookupHandle refused = StartLookup(LookupQuery::forward(""), nullptr, &context,
                                       [&](const LookupResult&) { ++calls; });
    running.cancel();
    refused.cancel();
    EXPECT_FALSE(running.pending());
    EXPECT_FALSE(refused.pending());
    RunFor(300);
    EXPECT_EQ(calls, 0);
}

TEST_F(NameLookups, StopOvertakesAnAnswerAlreadyQueued)
{
    QObject context;
    StopFlag stop;
    std::vector<int> errors;
    const int queuedBefore = LookupAnswersQueued();
    StartLookup(LookupQuery::forward("localhost"), &stop, &context,
                [&](const LookupResult& r) { errors.push_back(r.error); });
    // The hosts file answers at once: wait, without turning the event loop, until
    // the worker has queued its answer, so that the stop comes after it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (LookupAnswersQueued() == queuedBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(LookupAnswersQueued(), queuedBefore);
    stop.set();
    ASSERT_TRUE(RunUntil([&] { return !errors.empty(); }, 1000));
    RunFor(100);
    EXPECT_EQ(errors, std::vector<int>{10004});
}

} // namespace
