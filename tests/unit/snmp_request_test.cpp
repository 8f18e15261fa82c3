// The SNMP request layer: value display rules and error texts, the exchange
// with retries and request-ID matching, walks and their end rules, targets.
#include "app/outputpane.h"
#include "eventloop_support.h"
#include "fake_snmp_agent.h"
#include "snmp/SnmpSend.h"
#include "snmp/snmpquery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <chrono>
#include <thread>

namespace tag = codec::ber::tag;
using codec::snmp::VarBind;

namespace {

TSNMPRec replyWith(const QString& oid, const QByteArray& value, int type, int status = 0)
{
    TSNMPRec r;
    r.PDUType = snmptag::Response;
    r.ErrorStatus = status;
    r.AddVarBind(oid, value, type);
    return r;
}

std::unique_ptr<TSNMPSend> sender(int port, int version, int sends = 2, int timeoutMs = 300)
{
    auto s = NewRequest(SetTarget(QStringLiteral("127.0.0.1"), port, timeoutMs, sends, version, "public", false));
    s->exactTimeout = true;
    return s;
}

FakeMib sampleMib(int rows)
{
    FakeMib mib;
    auto put = [&mib](const std::string& oid, std::uint8_t type, const std::string& value) {
        mib.emplace(oid, VarBind{oid, type, value});
    };
    put("1.3.6.1.2.1.1.1.0", tag::OctetString, "Test agent");
    put("1.3.6.1.2.1.1.3.0", tag::TimeTicks, "360000");
    for (int i = 1; i <= rows; ++i) put("1.3.6.1.2.1.2.2.1.1." + std::to_string(i), tag::Integer, std::to_string(i));
    put("1.3.6.1.2.1.4.1.0", tag::Integer, "2");
    return mib;
}

} // namespace

TEST(SnmpRequest, ReadVarBindDisplayRules)
{
    struct Case { const char* oid; QByteArray value; int type; QByteArray shown; int shownType; };
    const Case cases[] = {
        {"1.3.6.1.2.1.1.1.0", QByteArray("Linux box\0", 10), snmptag::OctetString, "Linux box", snmptag::OctetString},
        {"1.3.6.1.2.1.1.1.0", "a\tb", snmptag::OctetString, "%61%09%62", snmptag::OctetString},
        {"1.3.6.1.2.1.1.1.0", "line1\r\nline2", snmptag::OctetString, "line1%0D%0Aline2", snmptag::OctetString},
        {"1.3.6.1.2.1.2.2.1.6.2", QByteArray("\x02NV\x03\x00\xa1", 6), snmptag::OctetString, "%02%4E%56%03%00%A1", snmptag::OctetString},
        {"1.3.6.1.2.1.4.22.1.2.2.10.0.0.1", "ABCDEF", snmptag::OctetString, "%41%42%43%44%45%46", snmptag::OctetString},
        {"1.3.6.1.2.1.1.1.0", QByteArray("\0", 1), snmptag::OctetString, "%00", snmptag::OctetString},
        {"1.3.6.1.4.1.2021.10.1.6.1", QByteArray("\x9f\x78\x04\x3f\xc0\x00\x00", 7), snmptag::Opaque, "1.50", snmptag::Float},
        {"1.3.6.1.2.1.1.3.0", "123", snmptag::TimeTicks, "123", snmptag::TimeTicks},
    };
    for (const Case& c : cases) {
        const SnmpValue v = ReadVarBind(replyWith(QString::fromLatin1(c.oid), c.value, c.type), QString(), true);
        EXPECT_TRUE(v.ok) << c.oid;
        EXPECT_EQ(v.value, c.shown) << c.oid;
        EXPECT_EQ(v.type, c.shownType) << c.oid;
    }
    // Without the float flag an Opaque float stays raw bytes.
    const SnmpValue raw = ReadVarBind(replyWith("1.3.6.1.4.1.2021.10.1.6.1", QByteArray("\x9f\x78\x04\x3f\xc0\x00\x00", 7), snmptag::Opaque), QString(), false);
    EXPECT_EQ(raw.type, snmptag::Opaque);
    EXPECT_EQ(raw.value.size(), 7);
}

TEST(SnmpRequest, ReadVarBindErrors)
{
    struct Case { TSNMPRec reply; QString oid; QString error; };
    const Case cases[] = {
        {replyWith("1.3.6.1.2.1.1.1.0", "x", snmptag::OctetString, 2), {}, QStringLiteral("SNMP error: No such name")},
        {replyWith("1.3.6.1.2.1.1.1.0", "x", snmptag::OctetString, 12), {}, QStringLiteral("SNMP error: Inconsistent calue")},
        {replyWith("1.3.6.1.2.1.1.1.0", "x", snmptag::OctetString, 18), {}, QStringLiteral("SNMP error: Inconsistent name")},
        {replyWith("1.3.6.1.2.1.1.1.0", "x", snmptag::OctetString, 19), {}, QStringLiteral("SNMP error: #19")},
        {replyWith("1.3.6.1.2.1.1.9.0", "", snmptag::NoSuchInstance), {}, QStringLiteral("SNMP error: No such instance")},
        {replyWith("1.3.6.1.2.1.1.9.0", "", snmptag::NoSuchObject), {}, QStringLiteral("SNMP error: No such object")},
        {replyWith("1.3.6.1.2.1.1.9.0", "", snmptag::EndOfMibView), {}, QStringLiteral("SNMP error: End of MIB view")},
        {replyWith("1.3.6.1.2.1.1.1.0", "x", snmptag::OctetString), QStringLiteral("1.3.6.1.2.1.1.5.0"),
         QStringLiteral("SNMP error: no value returned")},
        {TSNMPRec(), {}, QStringLiteral("SNMP error: no value returned")},
    };
    for (const Case& c : cases) {
        const SnmpValue v = ReadVarBind(c.reply, c.oid, false);
        EXPECT_FALSE(v.ok) << qPrintable(c.error);
        EXPECT_EQ(v.error, c.error);
        EXPECT_TRUE(v.value.isEmpty()) << qPrintable(c.error);
    }
}

TEST(SnmpRequest, SetTargetSplitsHostAndPort)
{
    struct Case { const char* text; const char* host; int port; };
    const Case cases[] = {
        {"10.0.0.1", "10.0.0.1", 161},
        {"10.0.0.1:1161", "10.0.0.1", 1161},
        {"agent:abc", "agent", 161},
        {"fdfa:7e57:1ab:3::161", "fdfa:7e57:1ab:3::161", 161},
        {"snmp1::ipv6", "snmp1::ipv6", 161},
        {"snmp1:1161::ipv4", "snmp1::ipv4", 1161},
    };
    for (const Case& c : cases) {
        const TSnmpToolRec t = SetTarget(QString::fromLatin1(c.text), 161, 5000, 1, 1, "public", false);
        EXPECT_EQ(t.Host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(t.Port, c.port) << c.text;
    }
    TSNMPSend s;
    s.Timeout = 2500;
    EXPECT_EQ(s.tryWaitMs(), 2000);
    s.Timeout = 400;
    EXPECT_EQ(s.tryWaitMs(), 1000);
}

TEST(SnmpRequest, RepliesCountOnlyWithTheirRequestId)
{
    // The agent first sends a reply with another ID, then the real one.
    FakeSnmpAgent agent([](const codec::snmp::Message& q) {
        codec::snmp::Message stale = q;
        stale.requestId = q.requestId ^ 0x5555;
        return std::vector<codec::Bytes>{FakeSnmpAgent::reply(stale, {{"1.3.6.1.2.1.1.1.0", tag::OctetString, "stale"}}),
                                         FakeSnmpAgent::reply(q, {{"1.3.6.1.2.1.1.1.0", tag::OctetString, "fresh"}})};
    });
    auto s = sender(agent.port(), 1);
    const SnmpValue v = GetValue(*s, QStringLiteral("1.3.6.1.2.1.1.1.0"));
    ASSERT_TRUE(v.ok) << qPrintable(v.error);
    EXPECT_EQ(v.value, "fresh");
    const qint32 first = s->Query.RequestID;
    ASSERT_TRUE(GetValue(*s, QStringLiteral("1.3.6.1.2.1.1.1.0")).ok);
    EXPECT_NE(s->Query.RequestID, first);
    const auto got = agent.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].version, 1);
    EXPECT_EQ(got[0].pduType, tag::GetRequest);
    EXPECT_EQ(got[0].varbinds.at(0).type, tag::Null);
}

TEST(SnmpRequest, SilentAgentGetsRetriesSendsThenTimeout)
{
    FakeSnmpAgent agent([](const codec::snmp::Message&) { return std::vector<codec::Bytes>{}; });
    auto s = sender(agent.port(), 1, 3, 150);
    const SnmpValue v = GetValue(*s, QStringLiteral("1.3.6.1.2.1.1.1.0"));
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.error, QStringLiteral("Timeout"));
    EXPECT_EQ(agent.requests(), 3);
}

// A cancel flag raised from another thread ends the request in flight, and no further send follows.
TEST(SnmpRequest, CancelEndsTheWaitingRequest)
{
    FakeSnmpAgent agent([](const codec::snmp::Message&) { return std::vector<codec::Bytes>{}; });
    auto s = sender(agent.port(), 1, 3, 60000);
    std::atomic_bool cancel{false};
    SetExchangeCancel(&cancel);
    std::thread raiser([&] {
        while (agent.requests() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cancel = true;
    });
    const SnmpValue v = GetValue(*s, QStringLiteral("1.3.6.1.2.1.1.1.0"));
    raiser.join();
    SetExchangeCancel(nullptr);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.error, QStringLiteral("Canceled"));
    EXPECT_EQ(agent.requests(), 1);
}

TEST(SnmpRequest, GarbageReplyIsInvalid)
{
    FakeSnmpAgent agent([](const codec::snmp::Message&) { return std::vector<codec::Bytes>{{0x30, 0x05, 0x02}}; });
    auto s = sender(agent.port(), 1);
    const SnmpValue v = GetValue(*s, QStringLiteral("1.3.6.1.2.1.1.1.0"));
    EXPECT_EQ(v.error, QStringLiteral("Invalid response from SNMP agent"));
}

TEST(SnmpRequest, ClosedPortAndBadNames)
{
    // Nothing listens: the kernel's port-unreachable ends each try at once.
    FakeSnmpAgent* none = new FakeSnmpAgent([](const codec::snmp::Message&) { return std::vector<codec::Bytes>{}; });
    const int port = none->port();
    delete none;
    auto s = sender(port, 1, 2, 2000);
    const SnmpValue v = GetValue(*s, QStringLiteral("1.3.6.1.2.1.1.1.0"));
    EXPECT_EQ(v.error, QStringLiteral("Connection refused"));
    auto bad = NewRequest(SetTarget(QString(), 161, 1000, 3, 1, "public", false));
    EXPECT_EQ(GetValue(*bad, QStringLiteral("1.3.6.1.2.1.1.1.0")).error,
              QStringLiteral("Cannot resolve server name to IP address"));
}

TEST(SnmpRequest, WalksEndAtTheSubtreeAndCapRepetitions)
{
    FakeSnmpAgent agent(FakeSnmpAgent::table(sampleMib(120), "public"));
    for (int version : {0, 1}) {
        auto s = sender(agent.port(), version);
        QList<TSNMPMib> got;
        const WalkResult w = WalkBindings(*s, QStringLiteral(".1.3.6.1.2.1.2"), 100000, version == 1, [&](const TSNMPMib& b) {
            got.append(b);
            return true;
        });
        EXPECT_TRUE(w.error.isEmpty()) << qPrintable(w.error);
        ASSERT_EQ(w.count, 120) << version;
        EXPECT_EQ(got.first().OID, QStringLiteral("1.3.6.1.2.1.2.2.1.1.1"));
        EXPECT_EQ(got.last().Value, "120");
    }
    for (const auto& m : agent.received())
        if (m.pduType == tag::GetBulkRequest) {
            EXPECT_LE(m.errorIndex, kMaxRepetitions);
            EXPECT_EQ(m.errorStatus, 0);
        }
    // A walk to the end of the agent's tree ends at endOfMibView (v2c) or noSuchName (v1).
    for (int version : {0, 1}) {
        auto s = sender(agent.port(), version);
        QStringList texts;
        const WalkResult w = Walk(*s, QStringLiteral("1.3.6.1.2.1.4"), 1000, false, &texts);
        EXPECT_TRUE(w.error.isEmpty()) << qPrintable(w.error);
        EXPECT_EQ(texts, QStringList{QStringLiteral("2")});
    }
    // The maximum count limits the walk and the last request's repetitions.
    auto s = sender(agent.port(), 1);
    QStringList texts;
    EXPECT_EQ(Walk(*s, QStringLiteral("1.3.6.1.2.1.2"), 7, false, &texts).count, 7);
    EXPECT_EQ(agent.received().back().errorIndex, 7);
}

TEST(SnmpRequest, WalkEndsOnBrokenAgents)
{
    // An agent that answers every GetBulk with the same binding (no progress),
    // and one that answers with no binding at all: both walks end.
    FakeSnmpAgent loop([](const codec::snmp::Message& q) {
        return std::vector<codec::Bytes>{FakeSnmpAgent::reply(q, {{"1.3.6.1.2.1.2.2.1.1.1", tag::Integer, "1"}})};
    });
    auto s = sender(loop.port(), 1);
    QStringList texts;
    WalkResult w = Walk(*s, QStringLiteral("1.3.6.1.2.1.2"), 1000, false, &texts);
    EXPECT_EQ(w.count, 1);
    EXPECT_EQ(loop.requests(), 2);

    FakeSnmpAgent empty([](const codec::snmp::Message& q) { return std::vector<codec::Bytes>{FakeSnmpAgent::reply(q, {})}; });
    auto e = sender(empty.port(), 1);
    w = Walk(*e, QStringLiteral("1.3.6.1.2.1.2"), 1000, false, &texts);
    EXPECT_EQ(w.count, 0);
    EXPECT_EQ(empty.requests(), 1);

    // An error status before anything was collected is the walk's error.
    FakeSnmpAgent denied([](const codec::snmp::Message& q) { return std::vector<codec::Bytes>{FakeSnmpAgent::reply(q, q.varbinds, 5)}; });
    auto d = sender(denied.port(), 1);
    EXPECT_EQ(Walk(*d, QStringLiteral("1.3.6.1.2.1.2"), 1000, false, &texts).error, QStringLiteral("SNMP error: General error"));
}

// The query tool on agents that answer wrongly: each run says why and fails,
// after the bindings that were good.
TEST(SnmpQueryTool, BrokenAnswersFailWithTheirReason)
{
    const auto noBindings = [](const codec::snmp::Message& q) { return std::vector<codec::Bytes>{FakeSnmpAgent::reply(q, {})}; };
    // Walks: the second answer goes back to an OID already seen.
    const auto goesBack = [](const codec::snmp::Message& q) {
        const std::string next = q.varbinds.at(0).oid == "1.3.6.1.2.1.2" ? "1.3.6.1.2.1.2.2.1.1.2" : "1.3.6.1.2.1.2.2.1.1.1";
        return std::vector<codec::Bytes>{FakeSnmpAgent::reply(q, {{next, tag::Integer, "7"}})};
    };
    const struct {
        const char* what;
        FakeSnmpAgent::Answer agent;
        SnmpQueryRequest::Action action;
        QStringList lines;
    } cases[] = {
        {"get, no bindings", noBindings, SnmpQueryRequest::Get,
         {QStringLiteral("Error: The reply holds no variable bindings")}},
        {"next, no bindings", noBindings, SnmpQueryRequest::Next,
         {QStringLiteral("Error: The reply holds no variable bindings")}},
        {"walk, no bindings", noBindings, SnmpQueryRequest::Walk,
         {QStringLiteral("Error: The reply holds no variable bindings")}},
        {"walk, OID not increasing", goesBack, SnmpQueryRequest::Walk,
         {QStringLiteral(".1.3.6.1.2.1.2.2.1.1.2 = INTEGER: 7"),
          QStringLiteral("Error: OID not increasing: .1.3.6.1.2.1.2.2.1.1.2 >= .1.3.6.1.2.1.2.2.1.1.1")}},
    };
    EnsureCoreApp();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSnmpAgent agent(c.agent);
        MemoryPane pane;
        TSnmpQueryTool tool(pane);
        std::optional<ToolOutcome> outcome;
        QObject::connect(&tool, &Tool::finished, [&](ToolOutcome o) { outcome = o; });
        SnmpQueryRequest r;
        r.action = c.action;
        r.target = SetTarget(QStringLiteral("127.0.0.1"), agent.port(), 300, 2, 1, "public", false);
        r.oids = {QStringLiteral("1.3.6.1.2.1.2")};
        ASSERT_TRUE(tool.start(r));
        ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }));
        EXPECT_EQ(*outcome, ToolOutcome::Failed);
        EXPECT_EQ(pane.lines(), c.lines);
    }
}
