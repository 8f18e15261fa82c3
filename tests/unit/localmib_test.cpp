// The local MIB-II provider: identifier text, the /proc parsers (Counter32
// modulo 2^32, kernel socket rows), value texts, and walks of this machine's
// own tables (order, GET of every walked object, the end of the MIB).
#include "monitors/ipmonitor.h"
#include "platform/localmib.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using namespace localmib;

namespace {
Oid mib(std::initializer_list<std::uint32_t> tail)
{
    Oid o = {1, 3, 6, 1, 2, 1};
    o.insert(o.end(), tail);
    return o;
}
} // namespace

TEST(LocalMib, ParseOid)
{
    const QString max32 = QStringLiteral("1").repeated(1) + QStringLiteral(".1").repeated(31);
    const QString over32 = max32 + QStringLiteral(".7");
    const struct {
        QString text;
        int size; // -1: rejected
        int max = MaxOidComponents;
    } cases[] = {
        {QStringLiteral("1.3.6.1.2.1.1.3.0"), 9},   // trailing zero kept
        {QString(), 0},
        {QStringLiteral("1.3.6.1.4294967295"), 5},  // the largest arc
        {QStringLiteral("1.3.6.1.4294967296"), -1}, // one more is an error, not 0
        {QStringLiteral("1.3.18446744073709551617"), -1}, // not wrapped modulo 2^64 either
        {QStringLiteral("1.3.x"), -1},
        {QStringLiteral("1..3"), -1},
        {QStringLiteral("1.-3"), -1},
        {QStringLiteral("1.+3"), -1},
        {QStringLiteral(".1.3"), -1},
        {max32, 32},
        {over32, -1},
        {over32, 33, MaxFilterOidComponents},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        if (c.size < 0) {
            try {
                ParseOid(c.text, c.max);
                ADD_FAILURE() << "accepted";
            } catch (const EConvertError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("incorrect OID value `") + c.text + QLatin1Char('`'));
            }
        } else {
            EXPECT_EQ(int(ParseOid(c.text, c.max).size()), c.size);
        }
    }
    EXPECT_EQ(ParseOid(QStringLiteral("1.3.6.1.4294967295")).back(), 4294967295u);
}

TEST(LocalMib, ScalarsFromProcSnmp)
{
    // Two lines per group (names, values), as the kernel writes them; 64-bit values.
    const QByteArray text =
        "Ip: Forwarding DefaultTTL InReceives InHdrErrors InAddrErrors ForwDatagrams InUnknownProtos InDiscards "
        "InDelivers OutRequests OutDiscards OutNoRoutes ReasmTimeout ReasmReqds ReasmOKs ReasmFails FragOKs "
        "FragFails FragCreates OutTransmits\n"
        "Ip: 2 64 4294967301 1 2 3 4 5 6 7 8 9 30 10 11 12 13 14 15 99\n"
        "Icmp: InMsgs InErrors InCsumErrors InDestUnreachs InTimeExcds InParmProbs InSrcQuenchs InRedirects InEchos "
        "InEchoReps InTimestamps InTimestampReps InAddrMasks InAddrMaskReps OutMsgs OutErrors OutRateLimitGlobal "
        "OutRateLimitHost OutDestUnreachs OutTimeExcds OutParmProbs OutSrcQuenchs OutRedirects OutEchos OutEchoReps "
        "OutTimestamps OutTimestampReps OutAddrMasks OutAddrMaskReps\n"
        "Icmp: 20 1 7 2 0 0 0 0 10 8 0 0 0 0 21 3 0 0 1 0 0 0 0 9 11 0 0 0 0\n"
        "IcmpMsg: InType0 OutType8\n"
        "IcmpMsg: 8 9\n"
        "Tcp: RtoAlgorithm RtoMin RtoMax MaxConn ActiveOpens PassiveOpens AttemptFails EstabResets CurrEstab InSegs "
        "OutSegs RetransSegs InErrs OutRsts InCsumErrors\n"
        "Tcp: 1 200 120000 -1 5 6 7 8 9 18446744073709551615 11 12 13 14 0\n"
        "Udp: InDatagrams NoPorts InErrors OutDatagrams RcvbufErrors SndbufErrors InCsumErrors IgnoredMulti MemErrors\n"
        "Udp: 100 2 3 101 0 0 0 0 0\n";
    const std::vector<VarBind> b = ScalarBindings(ParseProcSnmp(text));
    ASSERT_EQ(b.size(), 19u + 26u + 14u + 4u);
    for (std::size_t i = 1; i < b.size(); ++i) EXPECT_LT(b[i - 1].oid, b[i].oid);
    auto find = [&](Oid oid) -> Value {
        for (const VarBind& v : b)
            if (v.oid == oid) return v.value;
        ADD_FAILURE() << "missing " << OidText(oid).toStdString();
        return {};
    };
    const struct {
        Oid oid;
        ValueType type;
        std::int64_t number;
    } expect[] = {
        {mib({4, 1, 0}), ValueType::Integer, 2},
        {mib({4, 2, 0}), ValueType::Integer, 64},
        {mib({4, 3, 0}), ValueType::Counter32, 5}, // 2^32 + 5 modulo 2^32
        {mib({4, 13, 0}), ValueType::Integer, 30},
        {mib({4, 19, 0}), ValueType::Counter32, 15},
        {mib({5, 1, 0}), ValueType::Counter32, 20},
        {mib({5, 3, 0}), ValueType::Counter32, 2},   // InDestUnreachs, not InCsumErrors
        {mib({5, 9, 0}), ValueType::Counter32, 8},
        {mib({5, 14, 0}), ValueType::Counter32, 21},
        {mib({5, 15, 0}), ValueType::Counter32, 3},
        {mib({5, 16, 0}), ValueType::Counter32, 1},  // OutDestUnreachs, not the rate-limit counters
        {mib({5, 21, 0}), ValueType::Counter32, 9},
        {mib({5, 22, 0}), ValueType::Counter32, 11},
        {mib({6, 4, 0}), ValueType::Integer, -1},
        {mib({6, 9, 0}), ValueType::Gauge32, 9},
        {mib({6, 10, 0}), ValueType::Counter32, 0xFFFFFFFF},
        {mib({6, 15, 0}), ValueType::Counter32, 14},
        {mib({7, 2, 0}), ValueType::Counter32, 2},
        {mib({7, 4, 0}), ValueType::Counter32, 101},
    };
    for (const auto& e : expect) {
        SCOPED_TRACE(OidText(e.oid).toStdString());
        const Value v = find(e.oid);
        EXPECT_EQ(int(v.type), int(e.type));
        EXPECT_EQ(e.type == ValueType::Integer ? std::int64_t(std::int32_t(v.number)) : v.number, e.number);
    }
}

TEST(LocalMib, SocketTablesFromProc)
{
    const QByteArray tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1E61 0100007F:9C47 01 00000000:00000000 00:00000000 00000000     0        0 1 1\n"
        "   1: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 2 1\n"
        "   2: A103C90A:0050 0203C90A:D431 06 00000000:00000000 00:00000000 00000000     0        0 3 1\n"
        "   3: garbage\n";
    const std::vector<VarBind> b = TcpConnBindings(tcp);
    ASSERT_EQ(b.size(), 15u);
    // Column-major, rows ordered by local address, port, remote address, port.
    EXPECT_EQ(b[0].oid, mib({6, 13, 1, 1, 0, 0, 0, 0, 22, 0, 0, 0, 0, 0}));
    EXPECT_EQ(b[0].value.number, 2); // listen
    EXPECT_EQ(b[1].oid, mib({6, 13, 1, 1, 10, 201, 3, 161, 80, 10, 201, 3, 2, 54321}));
    EXPECT_EQ(b[1].value.number, 11); // timeWait
    EXPECT_EQ(b[2].oid, mib({6, 13, 1, 1, 127, 0, 0, 1, 7777, 127, 0, 0, 1, 40007}));
    EXPECT_EQ(b[2].value.number, 5); // established
    EXPECT_EQ(SnmpValueText(b[4].value), QStringLiteral("IpAddress: 10.201.3.161"));
    EXPECT_EQ(SnmpValueText(b[14].value), QStringLiteral("INTEGER: 40007"));

    const QByteArray udp =
        "   sl  local_address rem_address   st\n"
        "  10: 00000000:00A1 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 5 2\n"
        "  11: 00000000:00A1 00000000:0000 07 00000000:00000000 00:00000000 00000000     0        0 6 2\n";
    const std::vector<VarBind> u = UdpBindings(udp);
    ASSERT_EQ(u.size(), 2u); // two sockets on one address and port are one row
    EXPECT_EQ(u[1].oid, mib({7, 5, 1, 2, 0, 0, 0, 0, 161}));
}

TEST(LocalMib, ValueTexts)
{
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {Value::integer(-1), "INTEGER: -1"},
        {Value::unsigned32(ValueType::Gauge32, 4294967295u), "Gauge32: 4294967295"},
        {Value::unsigned32(ValueType::Counter32, (1ull << 32) + 7), "Counter32: 7"},
        {Value::octets("eth0"), "STRING: \"eth0\""},
        {Value::octets(""), "\"\""},
        {Value::octets(QByteArray::fromHex("024e560300a1")), "Hex-STRING: 02 4E 56 03 00 A1 "},
        {Value::ipAddress(QByteArray::fromHex("0ac90301")), "IpAddress: 10.201.3.1"},
        {Value::objectId({0, 0}), "OID: .0.0"},
        {Value::unsigned32(ValueType::TimeTicks, 0), "Timeticks: (0) 0:00:00.00"},
        {Value::unsigned32(ValueType::TimeTicks, 8640000 + 372512), "Timeticks: (9012512) 1 day, 1:02:05.12"},
    };
    for (const auto& c : cases) EXPECT_EQ(SnmpValueText(c.value), QLatin1String(c.text));
}

// This machine's own MIB: a full walk is strictly ascending, every walked
// object reads back by GET, and the walk fails past the end.
TEST(LocalMib, WalkOfThisMachine)
{
    ASSERT_NO_THROW(LoadAgent());
    EXPECT_TRUE(AgentAvailable());
    VarBind b{{1, 3, 6, 1, 2, 1}, {}};
    std::vector<VarBind> walked;
    int status = 0;
    while (Query(RequestType::GetNext, b, &status) && status == NoError) {
        ASSERT_TRUE(walked.empty() || walked.back().oid < b.oid) << OidText(b.oid).toStdString();
        walked.push_back(b);
        ASSERT_LT(walked.size(), 1000000u);
    }
    EXPECT_EQ(status, NoSuchName);
    EXPECT_FALSE(GetNext(b));
    ASSERT_FALSE(walked.empty());
    EXPECT_EQ(walked.front().oid, mib({2, 1, 0})); // ifNumber first
    bool sawIfTable = false, sawTcp = false, sawUdp = false;
    for (const VarBind& w : walked) {
        sawIfTable |= w.oid.size() == 11 && w.oid[6] == 2 && w.oid[9] == 2;
        sawTcp |= w.oid == mib({6, 10, 0});
        sawUdp |= w.oid == mib({7, 4, 0});
        VarBind g{w.oid, {}};
        ASSERT_TRUE(Query(RequestType::Get, g, &status));
        EXPECT_EQ(status, NoError) << OidText(w.oid).toStdString();
        EXPECT_EQ(int(g.value.type), int(w.value.type));
    }
    EXPECT_TRUE(sawIfTable && sawTcp && sawUdp);

    // Between groups and inside a table index.
    VarBind gap{mib({4, 19, 0}), {}};
    ASSERT_TRUE(GetNext(gap));
    EXPECT_LT(mib({4, 19, 0}), gap.oid);
    VarBind partial{mib({2, 2, 1, 2}), {}};
    ASSERT_TRUE(GetNext(partial));
    EXPECT_EQ(partial.oid.size(), 11u);
    EXPECT_EQ(partial.oid[9], 2u);
    EXPECT_EQ(int(partial.value.type), int(ValueType::OctetString));

    // A GET of something not served, and of a column without its instance.
    VarBind sys;
    EXPECT_FALSE(Get(QStringLiteral("1.3.6.1.2.1.1.3.0"), sys));
    EXPECT_EQ(sys.oid.size(), 9u);
    EXPECT_FALSE(Get(QStringLiteral("1.3.6.1.2.1.6.10"), sys));
    EXPECT_TRUE(Get(QStringLiteral("1.3.6.1.2.1.6.10.0"), sys));
}

TEST(LocalMib, ReadInteger)
{
    LoadAgent();
    VarBind b;
    ASSERT_TRUE(Get(QStringLiteral("1.3.6.1.2.1.2.1.0"), b));
    // Without its instance, and with the instance's trailing zero (dropped): the first instance.
    EXPECT_EQ(ReadInteger(mib({2, 1})), std::int32_t(b.value.number));
    EXPECT_EQ(ReadInteger(mib({2, 1, 0})), std::int32_t(b.value.number));
    EXPECT_NO_THROW(ReadInteger(mib({6, 10})));
    try {
        ReadInteger(mib({2, 2, 1, 2})); // ifDescr: an OCTET STRING
        ADD_FAILURE() << "no exception";
    } catch (const ENetstatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unexpected result type"));
    }
    try {
        ReadInteger(mib({99}));
        ADD_FAILURE() << "no exception";
    } catch (const ENetstatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("SNMP query failed."));
    }
}

TEST(IpMonitor, CounterDeltasAndInterval)
{
    const struct {
        std::uint32_t previous, current, delta;
    } cases[] = {
        {10, 15, 5},
        {15, 15, 0},
        {15, 10, 0},                  // reset: no negative point
        {0xFFFFFFF0u, 0x10, 0},       // wrap past 2^32: the interval counts 0 too
        {0, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) EXPECT_EQ(CounterDelta(c.previous, c.current), c.delta);
    IpCounters a, b;
    a.icmpErr = 7;
    b.icmpErr = 3;
    b.tcpIn = 4;
    const IpCounters d = CounterDeltas(a, b);
    EXPECT_EQ(d.icmpErr, 0u);
    EXPECT_EQ(d.tcpIn, 4u);
    EXPECT_EQ(EffectiveMonTime(0), 10);
    EXPECT_EQ(EffectiveMonTime(-5), 10);
    EXPECT_EQ(EffectiveMonTime(500), 500);
    EXPECT_EQ(EffectiveMonTime(86400000), 86400000); // a day: beyond 16 bits
}
