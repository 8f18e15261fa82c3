// The trap decoder, the filter's matching, the listener on loopback, the log
// and the external command of the Trap Watcher.
#include "codec/snmp.h"
#include "codec/trap.h"
#include "eventloop_support.h"
#include "monitors/TrapFilter.h"
#include "monitors/traplistener.h"
#include "monitors/trapwatch.h"
#include "platform/resolver.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace codec;
using trap::Verdict;
namespace tag = codec::ber::tag;

snmp::Message v1Trap(std::string enterprise, int generic, int specific, std::vector<snmp::VarBind> binds = {})
{
    snmp::Message m;
    m.version = snmp::kVersion1;
    m.pduType = tag::TrapV1;
    m.enterprise = std::move(enterprise);
    m.agentAddress = "10.0.0.1";
    m.genericTrap = generic;
    m.specificTrap = specific;
    m.timeStamp = 4321;
    m.varbinds = std::move(binds);
    return m;
}

snmp::Message v2Trap(std::string trapOid, std::vector<snmp::VarBind> more = {})
{
    snmp::Message m;
    m.version = snmp::kVersion2c;
    m.pduType = tag::TrapV2;
    m.requestId = 77;
    m.varbinds = {{"1.3.6.1.2.1.1.3.0", tag::TimeTicks, "9900"}, {"1.3.6.1.6.3.1.1.4.1.0", tag::Oid, trapOid}};
    m.varbinds.insert(m.varbinds.end(), more.begin(), more.end());
    return m;
}

Bytes bytesOf(const snmp::Message& m)
{
    auto e = snmp::encode(m);
    EXPECT_TRUE(e) << e.error;
    return e ? *e.value : Bytes();
}

TEST(TrapDecode, VersionsAndTrapOids)
{
    struct Case {
        const char* what;
        snmp::Message message;
        int generic, specific;
        std::string enterprise;
        std::uint32_t stamp;
        std::size_t bindings;
        const char* typeText;
    };
    const Case cases[] = {
        {"v1 enterprise-specific", v1Trap("1.3.6.1.4.1.8072.2.3", 6, 17, {{"1.3.6.1.2.1.1.5.0", tag::OctetString, "lab"}}),
         6, 17, "1.3.6.1.4.1.8072.2.3", 4321, 1, "Specific (6.17)"},
        {"v1 linkDown", v1Trap("1.3.6.1.4.1.8072", 2, 0), 2, 0, "1.3.6.1.4.1.8072", 4321, 0, "Link Down (2.0)"},
        {"v2c linkDown", v2Trap("1.3.6.1.6.3.1.1.5.3", {{"1.3.6.1.2.1.2.2.1.1.3", tag::Integer, "3"}}), 2, 0, "",
         9900, 1, "Link Down (2.0)"},
        {"v2c coldStart with .0", v2Trap("1.3.6.1.6.3.1.1.5.1.0"), 0, 0, "", 9900, 0, "Cold Start (0.0)"},
        {"v2c authenticationFailure", v2Trap("1.3.6.1.6.3.1.1.5.5"), 4, 0, "", 9900, 0, "Auth Failure (4.0)"},
        {"v2c enterprise split", v2Trap("1.3.6.1.4.1.9.0.5"), 6, 5, "1.3.6.1.4.1.9", 9900, 0, "Specific (6.5)"},
        {"v2c enterprise without .0", v2Trap("1.3.6.1.4.1.8072.2.3.0.1"), 6, 1, "1.3.6.1.4.1.8072.2.3", 9900, 0,
         "Specific (6.1)"},
        {"v2c standard prefix, other number", v2Trap("1.3.6.1.6.3.1.1.5.7"), 6, 7, "1.3.6.1.6.3.1.1.5", 9900, 0,
         "Specific (6.7)"},
        {"v2c snmpTrapEnterprise wins", v2Trap("1.3.6.1.4.1.9.0.5", {{"1.3.6.1.6.3.1.1.4.3.0", tag::Oid, "1.3.6.1.4.1.2021"}}),
         6, 5, "1.3.6.1.4.1.2021", 9900, 0, "Specific (6.5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const trap::Result r = trap::decode(bytesOf(c.message));
        ASSERT_EQ(r.verdict, Verdict::Trap) << r.error;
        EXPECT_EQ(r.pdu.generic, c.generic);
        EXPECT_EQ(r.pdu.specific, c.specific);
        EXPECT_EQ(r.pdu.enterprise, c.enterprise);
        EXPECT_EQ(r.pdu.timeStamp, c.stamp);
        EXPECT_EQ(r.pdu.bindings.size(), c.bindings);
        EXPECT_EQ(trap::trapTypeText(r.pdu.generic, r.pdu.specific), c.typeText);
        EXPECT_EQ(r.pdu.version, c.message.version);
        EXPECT_EQ(r.pdu.agentAddress, c.message.pduType == tag::TrapV1 ? "10.0.0.1" : "");
    }
    EXPECT_EQ(trap::trapTypeText(9, 3), "Specific (9.3)");
}

TEST(TrapDecode, OtherMessagesAndDamage)
{
    snmp::Message get;
    get.pduType = tag::GetRequest;
    get.varbinds = {{"1.3.6.1.2.1.1.1.0", tag::Null, ""}};
    EXPECT_EQ(trap::decode(bytesOf(get)).verdict, Verdict::NotTrap);
    const Bytes one{0x30};
    EXPECT_EQ(trap::decode(one).verdict, Verdict::NotTrap);
    const Bytes primitive{0x04, 0x01, 0x41};
    EXPECT_EQ(trap::decode(primitive).verdict, Verdict::NotTrap);

    // No strict prefix of a trap decodes as a trap.
    const Bytes whole = bytesOf(v1Trap("1.3.6.1.4.1.8072", 6, 1, {{"1.3.6.1.2.1.1.5.0", tag::OctetString, "abc"}}));
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_NE(trap::decode(std::span(whole).first(n)).verdict, Verdict::Trap) << n;

    // A trap whose binding value does not decode is reported, not dropped silently.
    snmp::Message bad = v1Trap("1.3.6.1.4.1.8072", 6, 1, {{"1.3.6.1.2.1.2.2.1.10.1", tag::OctetString, "xxxxx"}});
    Bytes b = bytesOf(bad);
    const auto at = std::search(b.begin(), b.end(), std::begin("xxxxx"), std::end("xxxxx") - 1);
    ASSERT_NE(at, b.end());
    *(at - 2) = tag::Counter32; // a five-byte Counter32 without a leading zero
    const trap::Result r = trap::decode(b);
    EXPECT_EQ(r.verdict, Verdict::Malformed);
    EXPECT_FALSE(r.error.empty());
}

// ---- Filter ----

trap::TrapPdu pdu(int generic, int specific, std::string enterprise, std::vector<trap::MibRec> binds = {},
                  std::uint32_t stamp = 0)
{
    trap::TrapPdu p;
    p.generic = generic;
    p.specific = specific;
    p.enterprise = std::move(enterprise);
    p.bindings = std::move(binds);
    p.timeStamp = stamp;
    return p;
}

// An InformRequest is read as a v2 trap and answered with a Response that
// echoes its request-id and bindings with error-status and error-index 0.
TEST(TrapDecode, InformIsReadAndAcknowledged)
{
    snmp::Message inform = v2Trap("1.3.6.1.6.3.1.1.5.4", {{"1.3.6.1.2.1.2.2.1.1.2", tag::Integer, "2"}});
    inform.pduType = tag::InformRequest;
    inform.community = "lab";
    inform.requestId = 0x12345678;
    inform.errorStatus = 3; // a sender's stray value is not echoed
    const Bytes wire = bytesOf(inform);
    const trap::Result r = trap::decode(wire);
    ASSERT_EQ(r.verdict, Verdict::Trap);
    EXPECT_EQ(r.pdu.pduType, tag::InformRequest);
    EXPECT_EQ(r.pdu.generic, 3);
    EXPECT_EQ(r.pdu.timeStamp, 9900u);
    ASSERT_EQ(r.pdu.bindings.size(), 1u);

    const auto response = trap::informResponse(wire);
    ASSERT_TRUE(response);
    const auto m = snmp::decode(*response);
    ASSERT_TRUE(m) << m.error;
    EXPECT_EQ(m.value->pduType, tag::Response);
    EXPECT_EQ(m.value->version, snmp::kVersion2c);
    EXPECT_EQ(m.value->community, "lab");
    EXPECT_EQ(m.value->requestId, 0x12345678);
    EXPECT_EQ(m.value->errorStatus, 0);
    EXPECT_EQ(m.value->errorIndex, 0);
    ASSERT_EQ(m.value->varbinds.size(), inform.varbinds.size());
    for (std::size_t i = 0; i < inform.varbinds.size(); ++i) EXPECT_EQ(m.value->varbinds[i].oid, inform.varbinds[i].oid);
    // Only an inform is answered; a damaged one is not.
    EXPECT_FALSE(trap::informResponse(bytesOf(v2Trap("1.3.6.1.6.3.1.1.5.4"))));
    Bytes cut = wire;
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(trap::informResponse(cut));
}

TEST(TrapFilterMatch, ListsAndTypes)
{
    struct Case {
        const char* what;
        std::function<void(TTrapFilter&)> set;
        const char* agent;
        trap::TrapPdu trap;
        bool passes;
    };
    auto devices = [](quint8 mode) {
        return [mode](TTrapFilter& f) {
            f.DeviceMode = mode;
            f.DeviceList = TrapListText({"10.0.0.1", "10.0.0.12"});
        };
    };
    auto generic = [](TTrapFilter& f) {
        f.GenericMode = 1;
        f.GenericSet = (1 << 2) | (1 << 6);
    };
    auto specific = [](quint8 mode) {
        return [mode](TTrapFilter& f) {
            f.SpecificMode = mode;
            f.SpecificList = TrapListText({"5", "17"});
        };
    };
    auto enterprise = [](quint8 mode) {
        return [mode](TTrapFilter& f) {
            f.EnterpriseMode = mode;
            f.EnterpriseList = TrapListText({"1.3.6.1.4.1.9"});
        };
    };
    const auto any = pdu(6, 5, "1.3.6.1.4.1.9");
    const Case cases[] = {
        {"empty filter", [](TTrapFilter&) {}, "1.2.3.4", any, true},
        {"device on list", devices(1), "10.0.0.1", any, true},
        {"device 10.0.0.11 is not 10.0.0.1", devices(1), "10.0.0.11", any, false},
        {"device 10.0.0.2 is not on the list", devices(1), "10.0.0.2", any, false},
        {"device except, listed", devices(2), "10.0.0.12", any, false},
        {"device except, 10.0.0.11", devices(2), "10.0.0.11", any, true},
        {"generic link down in set", generic, "1.1.1.1", pdu(2, 0, ""), true},
        {"generic link up not in set", generic, "1.1.1.1", pdu(3, 0, ""), false},
        {"generic specific in set", generic, "1.1.1.1", pdu(6, 1, ""), true},
        {"generic 9 is never in the set", [](TTrapFilter& f) { f.GenericMode = 1; f.GenericSet = 0x7F; }, "1.1.1.1",
         pdu(9, 0, ""), false},
        {"specific listed", specific(1), "1.1.1.1", pdu(6, 17, ""), true},
        {"specific 1 is not 17", specific(1), "1.1.1.1", pdu(6, 1, ""), false},
        {"specific tested for generic traps too", specific(1), "1.1.1.1", pdu(2, 0, ""), false},
        {"specific except", specific(2), "1.1.1.1", pdu(6, 5, ""), false},
        {"enterprise listed", enterprise(1), "1.1.1.1", any, true},
        {"enterprise is whole, not a prefix", enterprise(1), "1.1.1.1", pdu(6, 5, "1.3.6.1.4.1.9.1"), false},
        {"enterprise except", enterprise(2), "1.1.1.1", pdu(6, 5, "1.3.6.1.4.1.8072"), true},
        {"OID missing from the trap", [](TTrapFilter& f) { f.OidCheck = true; f.Oid = "1.3.6.1.2.1.1.5.0"; f.Condition = 4; },
         "1.1.1.1", any, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTrapFilter f;
        c.set(f);
        EXPECT_EQ(MatchTrap(c.trap, QString::fromLatin1(c.agent), f).passed, c.passes);
    }
}

constexpr const char* kOid = "1.3.6.1.4.1.2021.99.1";

// Two traps with the OID: first (value, stamp), then (value, stamp); whether
// each passed, and the state after them.
TEST(TrapFilterMatch, ValueConditions)
{
    struct Step {
        const char* value;
        std::uint32_t stamp;
        bool passes;
    };
    struct Case {
        const char* what;
        int condition;
        const char* threshold;
        std::uint8_t type;
        Step first, second;
    };
    const std::uint8_t I = tag::Integer, C32 = tag::Counter32, C64 = tag::Counter64, G = tag::Gauge32,
                       S = tag::OctetString;
    const Case cases[] = {
        {"0 < numeric", 0, "10", I, {"9", 0, true}, {"10", 100, false}},
        {"0 < numbers, not text (9 < 10)", 0, "10", G, {"9", 0, true}, {"100", 100, false}},
        {"0 < text order", 0, "b", S, {"a", 0, true}, {"c", 100, false}},
        {"1 > numeric", 1, "-5", I, {"-4", 0, true}, {"-6", 100, false}},
        {"2 = rounds the threshold", 2, "6.6", I, {"7", 0, true}, {"6", 100, false}},
        {"2 = text is case-sensitive", 2, "Up", S, {"Up", 0, true}, {"up", 100, false}},
        {"3 <> numeric", 3, "7", I, {"7", 0, false}, {"8", 100, true}},
        {"4 contains on an INTEGER", 4, "23", I, {"1234", 0, true}, {"1324", 100, false}},
        {"5 doesn't contain", 5, "err", S, {"all fine", 0, true}, {"an error", 100, false}},
        {"6 increases by 5 over 10 s", 6, "5", I, {"10", 1000, false}, {"16", 2000, true}},
        {"6 increase of 4 is not 5", 6, "5", I, {"10", 1000, false}, {"14", 2000, false}},
        {"6 within the same second", 6, "5", I, {"10", 1000, false}, {"20", 1050, false}},
        {"6 text values always pass", 6, "5", S, {"x", 0, true}, {"y", 100, true}},
        {"7 decreases by", 7, "3", I, {"10", 0, false}, {"7", 100, true}},
        // The difference is the signed C - P for every integer type: a counter that
        // went down decreased (no wrap-around is assumed).
        {"7 Counter32 100 -> 50 decreases by 10", 7, "10", C32, {"100", 0, false}, {"50", 100, true}},
        {"6 Counter32 100 -> 50 is no increase of 5", 6, "5", C32, {"100", 0, false}, {"50", 100, false}},
        {"6 Counter32 200 -> 190 is no increase of 5", 6, "5", C32, {"200", 0, false}, {"190", 100, false}},
        {"7 Counter32 near 2^32 -> 4 decreases", 7, "3", C32, {"4294967290", 0, false}, {"4", 100, true}},
        {"6 Counter32 near 2^32 -> 4 is no increase", 6, "10", C32, {"4294967290", 0, false}, {"4", 100, false}},
        {"8 Counter32 changes by (down)", 8, "40", C32, {"100", 0, false}, {"50", 100, true}},
        {"10 Counter32 decreases by 50 %", 10, "50", C32, {"100", 0, false}, {"50", 100, true}},
        {"9 Counter32 100 -> 50 is no increase in %", 9, "1", C32, {"100", 0, false}, {"50", 100, false}},
        {"13 Counter32 decreases /sec", 13, "5", C32, {"100", 0, false}, {"50", 1000, true}},
        {"12 Counter32 100 -> 50 is no increase /sec", 12, "1", C32, {"100", 0, false}, {"50", 1000, false}},
        {"6 Counter64 down is no increase", 6, "5", C64, {"100", 0, false}, {"50", 100, false}},
        {"7 Counter64 decreases by", 7, "10", C64, {"100", 0, false}, {"50", 100, true}},
        {"7 TimeTicks decreases by", 7, "10", tag::TimeTicks, {"100", 0, false}, {"50", 100, true}},
        {"6 TimeTicks down is no increase", 6, "5", tag::TimeTicks, {"100", 0, false}, {"50", 100, false}},
        {"7 UInteger32 decreases by", 7, "10", std::uint8_t(0x47), {"100", 0, false}, {"50", 100, true}},
        {"6 Gauge32 down is no increase", 6, "5", G, {"200", 0, false}, {"190", 100, false}},
        {"8 changes by (down)", 8, "3", I, {"10", 0, false}, {"6", 100, true}},
        {"6 Counter64 above 2^63", 6, "1000", C64, {"18446744073709550000", 0, false}, {"18446744073709551615", 100, true}},
        {"1 > Counter64 above 2^63", 1, "9223372036854775000", C64, {"9223372036854775808", 0, true},
         {"1", 100, false}},
        {"9 increases by 50 %", 9, "50", I, {"10", 0, false}, {"15", 100, true}},
        {"9 previous value 0", 9, "50", I, {"0", 0, false}, {"15", 100, false}},
        {"10 decreases by 50 %", 10, "50", G, {"10", 0, false}, {"4", 100, true}},
        {"11 changes by 50 % (up 40 %)", 11, "50", I, {"10", 0, false}, {"14", 100, false}},
        {"12 increases /sec", 12, "2", C32, {"100", 1000, false}, {"120", 2000, true}},
        {"12 after an agent restart", 12, "2", C32, {"100", 5000, false}, {"500", 100, false}},
        {"13 decreases /sec", 13, "1", I, {"100", 0, false}, {"90", 1000, true}},
        {"14 changes /sec", 14, "5", I, {"100", 0, false}, {"51", 100, true}},
        {"14 changes /sec, too slow", 14, "5", I, {"100", 0, false}, {"96", 100, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TTrapFilter f;
        f.OidCheck = true;
        f.Oid = QString::fromLatin1(kOid);
        f.Condition = c.condition;
        f.Value = QString::fromLatin1(c.threshold);
        for (const Step& s : {c.first, c.second}) {
            const auto t = pdu(6, 1, "1.3.6.1.4.1.2021",
                               {{"1.3.6.1.2.1.1.5.0", tag::OctetString, "other"}, {kOid, c.type, s.value}}, s.stamp);
            const TrapMatch m = MatchTrap(t, QStringLiteral("10.0.0.1"), f);
            EXPECT_EQ(m.passed, s.passes) << s.value;
            EXPECT_EQ(m.binding, 1);
            EXPECT_EQ(f.PrevValue, QString::fromLatin1(s.value));
            EXPECT_EQ(quint32(f.PrevTime), s.stamp);
            EXPECT_EQ(f.PrevType, c.type);
        }
    }
}

TEST(TrapFilterMatch, UnevaluableValueLeavesTheStateAlone)
{
    TTrapFilter f;
    f.OidCheck = true;
    f.Oid = QString::fromLatin1(kOid);
    f.Condition = 6;
    f.Value = QStringLiteral("5");
    f.PrevValue = QStringLiteral("10");
    f.PrevTime = 100;
    f.PrevType = tag::Integer;
    // An INTEGER that is no number, a threshold that is none, a condition out of range.
    const trap::TrapPdu bad = pdu(6, 1, "", {{kOid, tag::Integer, "x"}}, 5000);
    EXPECT_FALSE(MatchTrap(bad, QStringLiteral("1.1.1.1"), f).passed);
    TTrapFilter g = f;
    g.Value = QStringLiteral("five");
    const trap::TrapPdu good = pdu(6, 1, "", {{kOid, tag::Integer, "20"}}, 5000);
    EXPECT_FALSE(MatchTrap(good, QStringLiteral("1.1.1.1"), g).passed);
    TTrapFilter h = f;
    h.Condition = 15;
    EXPECT_FALSE(MatchTrap(good, QStringLiteral("1.1.1.1"), h).passed);
    for (const TTrapFilter* x : {&f, &g, &h}) {
        EXPECT_EQ(x->PrevValue, QStringLiteral("10"));
        EXPECT_EQ(x->PrevTime, 100);
    }
    // The same filter then evaluates: 20 - 10 over 49 s passes.
    EXPECT_TRUE(MatchTrap(good, QStringLiteral("1.1.1.1"), f).passed);
}

TEST(TrapFilterMatch, MacroValuesComeFromTheConditionsBinding)
{
    TTrapFilter f;
    f.OidCheck = true;
    f.Oid = QString::fromLatin1(kOid);
    f.Condition = 4;
    f.Value = QStringLiteral("up");
    const auto t = pdu(6, 3, "1.3.6.1.4.1.2021", {{"1.3.6.1.2.1.1.5.0", tag::OctetString, "first"}, {kOid, tag::OctetString, "up"}});
    const TrapMatch m = MatchTrap(t, QStringLiteral("10.0.0.1"), f);
    ASSERT_TRUE(m.passed);
    const TTrapCopy c = MakeTrapCopy(t, QStringLiteral("10.0.0.1"), f, m);
    EXPECT_EQ(c.Oid, QString::fromLatin1(kOid));
    EXPECT_EQ(c.Value, QStringLiteral("up"));
    EXPECT_EQ(c.Type, tag::OctetString);
    f.Value = QStringLiteral("down");
    const TrapMatch failed = MatchTrap(t, QStringLiteral("10.0.0.1"), f);
    const TTrapCopy d = MakeTrapCopy(t, QStringLiteral("10.0.0.1"), f, failed);
    EXPECT_EQ(d.Oid, QStringLiteral("1.3.6.1.2.1.1.5.0"));
    const TTrapCopy none = MakeTrapCopy(pdu(0, 0, ""), QStringLiteral("10.0.0.1"), TTrapFilter(), TrapMatch{true, -1});
    EXPECT_EQ(none.Type, -1);
    EXPECT_TRUE(none.Oid.isEmpty());
}

TEST(TrapFilterFile, ACorruptFileLeavesTheFilterAsItWas)
{
    QTemporaryDir dir;
    TTrapRec good;
    good.Filter.DeviceMode = 1;
    good.Filter.DeviceList = TrapListText({"10.0.0.1"});
    good.Filter.OidCheck = true;
    good.Filter.Oid = QStringLiteral("1.3.6.1.2.1.1.3.0");
    good.Filter.Value = QStringLiteral("5");
    const QString path = dir.filePath("trfilter.lst");
    QString error;
    ASSERT_TRUE(SaveTrapFilter(path, good, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    QByteArray version8 = bytes;
    version8[20] = 8;
    QByteArray badMagic = bytes;
    badMagic[5] = 'X';
    const QByteArray damaged[] = {bytes.left(bytes.size() - 1), bytes.left(40), bytes.left(3), version8, badMagic};
    for (const QByteArray& d : damaged) {
        SCOPED_TRACE(d.size());
        TTrapRec live = good;
        live.Filter.PrevValue = QStringLiteral("41");
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(d);
        w.close();
        EXPECT_FALSE(ReloadTrapFilter(path, live, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(live.Filter.DeviceList, good.Filter.DeviceList);
        EXPECT_TRUE(live.Filter.OidCheck);
        EXPECT_EQ(live.Filter.PrevValue, QStringLiteral("41"));
    }
}

// ---- Macros, file names, commands ----

TTrapCopy hostileCopy(const QString& value)
{
    TTrapCopy c;
    c.AgentAddress = QStringLiteral("10.0.0.7");
    c.Generic = 6;
    c.Specific = 2;
    c.Enterprise = QStringLiteral("1.3.6.1.4.1.8072");
    c.TimeStamp = 1234;
    c.Oid = QStringLiteral("1.3.6.1.4.1.8072.9");
    c.Value = value;
    c.Type = tag::OctetString;
    return c;
}

TEST(TrapMacros, ExpansionFileNamesAndArguments)
{
    const TTrapCopy c = hostileCopy(QStringLiteral("%TRAPHOST%"));
    EXPECT_EQ(ExpandTrapMacros(QStringLiteral("[%traphost%] %TrapType% %TIMETICKS% %ENTERPRISE% %MIBOID% %MIBTYPE% "
                                              "%MIBVALUE%|%MIBRELATIVE%|%OTHER%"),
                               c),
              QStringLiteral("[10.0.0.7] Specific (6.2) 1234 1.3.6.1.4.1.8072 1.3.6.1.4.1.8072.9 4 %TRAPHOST%||%OTHER%"));
    TTrapCopy noOid = c;
    noOid.Oid.clear();
    EXPECT_EQ(ExpandTrapMacros(QStringLiteral("<%MIBTYPE%>"), noOid), QStringLiteral("<>"));

    struct NameCase {
        const char* pattern;
        const char* value;
        const char* expected; // relative to the folder
    };
    const NameCase names[] = {
        {"%TRAPHOST%.log", "x", "10.0.0.7.log"},
        {"%MIBVALUE%.log", "../../etc/passwd", "____etc_passwd.log"},
        {"%MIBVALUE%.htm", "....//x", "____x.htm"},
        {"logs-%MIBVALUE%", "a\\b\nc", "logs-a_b_c"},
    };
    QTemporaryDir dir;
    for (const NameCase& n : names) {
        SCOPED_TRACE(n.pattern);
        const QString path = TrapLogPath(QString::fromLatin1(n.pattern), hostileCopy(QString::fromLatin1(n.value)), dir.path());
        EXPECT_EQ(path, QDir(dir.path()).filePath(QString::fromLatin1(n.expected)));
    }
    EXPECT_TRUE(TrapLogPath(QStringLiteral("  "), c, dir.path()).isEmpty());

    const QString hostile = QStringLiteral("$(touch pwned); rm -rf ~ \"quoted\" 'single' `id`");
    const QStringList args =
        TrapCommandArguments(QStringLiteral("notify \"[%TrapHost%] %MibValue%\" %MIBVALUE% --type=%MIBTYPE%"),
                             hostileCopy(hostile), 5);
    EXPECT_EQ(args, (QStringList{"notify", "[10.0.0.7] " + hostile, hostile, "--type=4"}));
    const QStringList mail = TrapCommandArguments(QStringLiteral("SendMail \"Subject=%TrapHost%\" StartAfterLoad"),
                                                  hostileCopy(QString()), 42);
    EXPECT_EQ(mail.last(), QStringLiteral("/Tick=42"));
}

// Values that would make lines of their own are escaped, values that are not
// printable text are hex; records keep printable text as it is.
TEST(TrapValues, EscapedOrHex)
{
    using namespace std::string_literals;
    const struct {
        std::string value;
        const char* text;
        const char* record;
    } cases[] = {
        {"plain text", "plain text", "plain text"},
        {"up\r\nInjected: line", "up\\r\\nInjected: line", "up\r\nInjected: line"},
        {"a\vb\fc\td", "a\\vb\\fc\td", "a\vb\fc\td"},
        {"back\\slash", "back\\slash", "back\\slash"},
        {"\x00\x01\xff\x0a\x41"s, "00 01 FF 0A 41", "00 01 FF 0A 41"},
        {"esc \x1b[2J", "65 73 63 20 1B 5B 32 4A", "65 73 63 20 1B 5B 32 4A"},
        {"caf\xc3\xa9", "63 61 66 C3 A9", "63 61 66 C3 A9"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TrapValueText(c.value), QString::fromLatin1(c.text));
        EXPECT_EQ(TrapValueRecord(c.value), QString::fromLatin1(c.record));
    }
    // The row's value is trimmed first, then escaped.
    TrapEvent e;
    e.pdu.bindings.push_back({"1.3.6.1.2.1.1.5.0", tag::OctetString, " a\nb \r\n"});
    EXPECT_EQ(TrapRowTexts(e).value(5), QStringLiteral("a\\nb"));
}

TEST(TrapMacros, TextExportCreatesOrAppends)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const QList<QStringList> rows = {{"13 Dec 2026 07:00:00", "10.0.0.1", "Link Down (2.0)", "1.3.6.1.4.1.9", "1.3.6.1.2.1.2.2.1.1.2", "2"},
                                     {"13 Dec 2026 07:00:01", "Watcher stopped"}};
    QString error;
    ASSERT_TRUE(TrapListTextExport(path, rows, true, &error)) << error.toStdString(); // no file yet: created
    ASSERT_TRUE(TrapListTextExport(path, rows.mid(1), true, &error));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4 + 1 + 3 + 1);
    EXPECT_EQ(lines[0], QStringLiteral("%1 %2 %3 %4 %5 Value")
                            .arg(QStringLiteral("Date"), -25)
                            .arg(QStringLiteral("Source host"), -21)
                            .arg(QStringLiteral("Trap type"), -15)
                            .arg(QStringLiteral("Enterprise"), -30)
                            .arg(QStringLiteral("OID"), -30));
    EXPECT_EQ(lines[1], QString(133, QLatin1Char('-')));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("13 Dec 2026 07:00:00      10.0.0.1              Link Down (2.0) ")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" 2")));
    EXPECT_EQ(lines[3].trimmed(), QStringLiteral("13 Dec 2026 07:00:01      Watcher stopped"));
    EXPECT_EQ(lines[4], QString());   // the appended export begins with an empty line
    EXPECT_EQ(lines[5], lines[0]);
    ASSERT_TRUE(TrapListTextExport(path, rows, false, &error)); // not appending: the file starts again
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count("\r\n"), 4);
}

// ---- Listener on loopback ----

class TrapSender {
public:
    explicit TrapSender(quint16 port) : fd_(::socket(AF_INET, SOCK_DGRAM, 0))
    {
        to_.sin_family = AF_INET;
        to_.sin_port = htons(port);
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~TrapSender() { ::close(fd_); }
    void send(const Bytes& b) { ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_); }

private:
    int fd_;
    sockaddr_in to_{};
};

TEST(TrapListener, CountsDecodesAndIgnores)
{
    EnsureCoreApp();
    TTrapRec filter;
    filter.Filter.GenericMode = 1;
    filter.Filter.GenericSet = 1 << 2;
    TTrapListener l(filter);
    QList<TrapEvent> got;
    QStringList infos;
    QObject::connect(&l, &TTrapListener::traps, [&](const QList<TrapEvent>& b) { got += b; });
    QObject::connect(&l, &TTrapListener::info, [&](const QString& t, bool) { infos.append(t); });
    ASSERT_TRUE(l.start(0, QStringLiteral("127.0.0.1")));
    EXPECT_EQ(infos.value(0), QStringLiteral("Started (port #%1)").arg(l.port()));
    TrapSender s(l.port());
    snmp::Message get;
    get.pduType = tag::GetRequest;
    s.send(bytesOf(get));
    s.send(bytesOf(v1Trap("1.3.6.1.4.1.8072", 2, 0, {{"1.3.6.1.2.1.2.2.1.1.2", tag::Integer, "2"}})));
    Bytes broken = bytesOf(v1Trap("1.3.6.1.4.1.8072", 6, 1));
    broken.back() = 0x05; // the empty binding list's length now runs past the end
    s.send(broken);
    s.send(bytesOf(v2Trap("1.3.6.1.4.1.9.0.5", {{"1.3.6.1.2.1.1.5.0", tag::OctetString, "  padded  "}})));
    ASSERT_TRUE(RunUntil([&] { return got.size() >= 2; }));
    RunFor(50);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(l.received(), 2u);
    EXPECT_EQ(l.filtered(), 1u);
    EXPECT_EQ(got[0].source, QStringLiteral("10.0.0.1"));
    EXPECT_TRUE(got[0].passed);
    EXPECT_EQ(got[1].source, QStringLiteral("127.0.0.1")); // v2: the sender
    EXPECT_FALSE(got[1].passed);
    EXPECT_EQ(TrapRowTexts(got[1]).mid(1),
              (QStringList{"127.0.0.1", "Specific (6.5)", "1.3.6.1.4.1.9", "1.3.6.1.2.1.1.5.0", "padded"}));
    EXPECT_EQ(filter.Last.AgentAddress, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(infos.size(), 2);
    EXPECT_TRUE(infos[1].startsWith(QStringLiteral("Error: "))) << infos[1].toStdString();
    l.stop();
    EXPECT_EQ(infos.last(), QStringLiteral("Watcher stopped"));
    EXPECT_EQ(l.state(), TTrapListener::Stopped);
}

// The default listens on IPv4 and IPv6 at once (an IPv4 sender shown as IPv4);
// a community list drops the others and counts them.
TEST(TrapListener, DualStackAndCommunityList)
{
    EnsureCoreApp();
    if (!platform::IPv6SocketsAvailable()) GTEST_SKIP() << "no IPv6 on this system";
    TTrapRec filter;
    TTrapListener l(filter);
    l.communities = {QStringLiteral("lab")};
    QList<TrapEvent> got;
    QObject::connect(&l, &TTrapListener::traps, [&](const QList<TrapEvent>& b) { got += b; });
    ASSERT_TRUE(l.start(0));
    snmp::Message good = v2Trap("1.3.6.1.6.3.1.1.5.4");
    good.community = "lab";
    TrapSender four(l.port());
    four.send(bytesOf(v2Trap("1.3.6.1.6.3.1.1.5.4"))); // "public": refused
    four.send(bytesOf(good));
    const int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(l.port());
    to.sin6_addr = in6addr_loopback;
    const Bytes g = bytesOf(good);
    ASSERT_EQ(::sendto(fd, g.data(), g.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), ssize_t(g.size()));
    ::close(fd);
    ASSERT_TRUE(RunUntil([&] { return got.size() >= 2; }));
    RunFor(50);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(l.refused(), 1u);
    EXPECT_EQ(got[0].source, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(got[1].source, QStringLiteral("::1"));
    l.stop();
    // One address of either family; anything else is refused with the reason.
    TTrapListener six(filter);
    EXPECT_TRUE(six.start(0, QStringLiteral("::1")));
    TTrapListener bad(filter);
    EXPECT_FALSE(bad.start(0, QStringLiteral("localhost")));
    EXPECT_EQ(bad.lastError(), QStringLiteral("Listen error: invalid address localhost (an IPv4 or IPv6 address)"));
    EXPECT_EQ(TrapCommunityList(QStringLiteral(" public, lab ,,public")), (QStringList{"public", "lab"}));
}

TEST(TrapListener, AFullQueueCountsWhatItDrops)
{
    EnsureCoreApp();
    TTrapRec filter;
    TTrapListener l(filter);
    l.queueLimit = 5;
    int got = 0;
    QObject::connect(&l, &TTrapListener::traps, [&](const QList<TrapEvent>& b) { got += int(b.size()); });
    ASSERT_TRUE(l.start(0, QStringLiteral("127.0.0.1")));
    TrapSender s(l.port());
    const Bytes t = bytesOf(v2Trap("1.3.6.1.6.3.1.1.5.4"));
    for (int i = 0; i < 20; ++i) s.send(t); // all wait in the socket before one drain reads them
    ASSERT_TRUE(RunUntil([&] { return got + l.lost() >= 20; }));
    EXPECT_EQ(got, 5);
    EXPECT_EQ(l.queueDropped(), 15u);
    EXPECT_EQ(l.received(), 5u);
}

TEST(TrapListener, ListenErrorsSayWhatToDo)
{
    EnsureCoreApp();
    TTrapRec filter;
    TTrapListener a(filter), b(filter);
    ASSERT_TRUE(a.start(0, QStringLiteral("127.0.0.1")));
    QString info;
    QObject::connect(&b, &TTrapListener::info, [&](const QString& t, bool isError) {
        if (isError) info = t;
    });
    // SO_REUSEADDR does not let two UDP sockets share a port unless both ask for
    // SO_REUSEPORT: the second bind fails as in use.
    const bool ok = b.start(a.port(), QStringLiteral("127.0.0.1"));
    if (!ok) {
        EXPECT_EQ(b.state(), TTrapListener::Error);
        EXPECT_TRUE(info.startsWith(QStringLiteral("Listen error: "))) << info.toStdString();
    }
    EXPECT_EQ(TrapListenErrorText(EACCES, 162),
              QStringLiteral("Listen error: Permission denied (port 162 needs the cap_net_bind_service capability: run "
                             "the install step that grants it, or listen on a port above 1023)"));
}

// ---- Watcher: log and command ----

TEST(TrapWatcher, HtmlLogIsEscapedAndWellFormed)
{
    EnsureCoreApp();
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    QTemporaryDir dir;
    TTrapRec filter;
    TTrapWatcher w(filter);
    w.settings.logMode = 0;
    w.settings.logFile = QStringLiteral("traps-%TRAPHOST%.htm");
    w.settings.folder = dir.path();
    int got = 0;
    QObject::connect(&w, &TTrapWatcher::traps, [&](const QList<TrapEvent>& b) { got += int(b.size()); });
    ASSERT_TRUE(w.listener()->start(0, QStringLiteral("127.0.0.1")));
    TrapSender s(w.listener()->port());
    const std::string evil = "<b>x</b> & \"q\" </td></tr></table>";
    for (int i = 0; i < 3; ++i)
        s.send(bytesOf(v2Trap("1.3.6.1.4.1.9.0.5", {{"1.3.6.1.2.1.1.5.0", tag::OctetString, evil}})));
    ASSERT_TRUE(RunUntil([&] { return got == 3; }));
    w.listener()->stop();
    w.drainLog();
    // "Started" came before any trap: its file has an empty host.
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{"traps-.htm", "traps-127.0.0.1.htm"}));
    const QString path = QDir(dir.path()).filePath("traps-127.0.0.1.htm");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray html = f.readAll();
    EXPECT_EQ(html.count("<title>TrapWatcher Log</title>"), 1);
    EXPECT_EQ(html.count("\r\n <tr>\r\n"), 3 + 1); // three traps and "Watcher stopped"
    EXPECT_EQ(html.count("&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot; &lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;"), 3);
    EXPECT_FALSE(html.contains("<b>x</b>"));
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    QProcess p;
    p.start(xmllint, {QStringLiteral("--html"), QStringLiteral("--noout"), path});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), QByteArray());
}

TEST(TrapWatcher, HostileValueIsOneArgumentAndRunsNothing)
{
    EnsureCoreApp();
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    QTemporaryDir dir;
    TTrapRec filter;
    TTrapWatcher w(filter);
    w.settings.extMode = 0;
    w.settings.commandFolder = dir.path();
    w.settings.logFile = QStringLiteral("%MIBVALUE%.log");
    w.settings.logMode = 0;
    w.settings.folder = dir.path();
    // The program writes its arguments, one per line, to args.txt.
    w.settings.extCmd = python + QStringLiteral(
                                     " -c \"import sys; open('args.txt','w').write(chr(10).join(sys.argv[1:]))\" "
                                     "%MIBVALUE% [%TRAPHOST%]");
    int got = 0;
    QObject::connect(&w, &TTrapWatcher::traps, [&](const QList<TrapEvent>& b) { got += int(b.size()); });
    ASSERT_TRUE(w.listener()->start(0, QStringLiteral("127.0.0.1")));
    TrapSender s(w.listener()->port());
    const std::string hostile = "$(touch pwned1); touch pwned2 | touch pwned3 `touch pwned4` ../../x";
    s.send(bytesOf(v1Trap("1.3.6.1.4.1.8072", 6, 1, {{"1.3.6.1.2.1.1.5.0", tag::OctetString, hostile}})));
    ASSERT_TRUE(RunUntil([&] { return got == 1; }));
    const QString out = QDir(dir.path()).filePath("args.txt");
    ASSERT_TRUE(RunUntil([&] { return QFile::exists(out) && QFileInfo(out).size() > 0; }, 10000));
    RunFor(100);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')),
              (QStringList{QString::fromStdString(hostile), QStringLiteral("[10.0.0.1]")}));
    w.drainLog();
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    // args.txt and the log, whose name lost its "/" and ".."; nothing was touched.
    EXPECT_EQ(files, (QStringList{"$(touch pwned1); touch pwned2 | touch pwned3 `touch pwned4` ____x.log", "args.txt"}));
    EXPECT_EQ(w.commandsStarted(), 1u);
}

TEST(TrapWatcher, CommandsAreRateLimitedAndDropsCounted)
{
    EnsureCoreApp();
    QTemporaryDir dir;
    TTrapRec filter;
    filter.Filter.GenericMode = 1;
    filter.Filter.GenericSet = 1 << 3;
    TTrapWatcher w(filter);
    w.settings.extMode = 1; // filtered traps only
    w.settings.extCmd = QStringLiteral("true %MIBVALUE%");
    w.settings.commandsPerSecond = 3;
    w.settings.commandFolder = dir.path();
    QStringList infos;
    int queued = 0, got = 0;
    QObject::connect(&w, &TTrapWatcher::info, [&](const QDateTime&, const QString& t, bool) { infos.append(t); });
    QObject::connect(&w, &TTrapWatcher::commandQueued, [&](const QStringList&) { ++queued; });
    QObject::connect(&w, &TTrapWatcher::traps, [&](const QList<TrapEvent>& b) { got += int(b.size()); });
    ASSERT_TRUE(w.listener()->start(0, QStringLiteral("127.0.0.1")));
    TrapSender s(w.listener()->port());
    for (int i = 0; i < 10; ++i) s.send(bytesOf(v2Trap("1.3.6.1.6.3.1.1.5.4")));  // linkUp: passes
    for (int i = 0; i < 4; ++i) s.send(bytesOf(v2Trap("1.3.6.1.6.3.1.1.5.3")));   // linkDown: does not
    ASSERT_TRUE(RunUntil([&] { return got == 14; }));
    EXPECT_EQ(queued, 3);
    EXPECT_EQ(w.commandsDropped(), 7u);
    ASSERT_FALSE(infos.filter(QStringLiteral("dropped so far")).isEmpty()) << infos.join('|').toStdString();
}

} // namespace
