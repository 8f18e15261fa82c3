// The remembered SNMP agents: capacity and update rules, and "snmpfres.lst".
#include "snmp/SnmpTarget.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TSnmpTargetRec agent(quint32 address, const char* community, int port = 161)
{
    TSnmpTargetRec t;
    t.address = address;
    t.community = community;
    t.port = port;
    return t;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(SnmpTargets, CapacityAndUpdateInPlace)
{
    TSnmpTargetList list(3);
    for (quint32 a = 1; a <= 4; ++a) list.AddTarget(agent(a, "public"), false);
    QList<quint32> order;
    for (const auto& t : list.Snapshot()) order.append(t.address);
    EXPECT_EQ(order, (QList<quint32>{2, 3, 4}));

    TSnmpTargetRec changed = agent(3, "private", 1161);
    changed.version = 0;
    changed.hostName = QStringLiteral("agent3");
    changed.reserved32 = 77;  // reserved bytes are not taken over by an update
    list.AddTarget(changed, false);
    EXPECT_EQ(list.Count(), 3);
    const TSnmpTargetRec got = list.GetTarget(1);
    EXPECT_EQ(got.address, 3u);
    EXPECT_EQ(got.community, "private");
    EXPECT_EQ(got.port, 1161);
    EXPECT_EQ(got.version, 0);
    EXPECT_EQ(got.hostName, QStringLiteral("agent3"));
    EXPECT_EQ(got.reserved32, 0u);

    list.AddTarget(agent(3, "again"), true);  // the append flag adds a second record and evicts the oldest
    EXPECT_EQ(list.Snapshot().first().address, 3u);
    EXPECT_EQ(list.Snapshot().last().community, "again");
    TSnmpTargetRec found;
    EXPECT_TRUE(list.FindTarget(3, &found));
    EXPECT_EQ(found.community, "private");
    EXPECT_FALSE(list.FindTarget(9, &found));

    EXPECT_EQ(SnmpTargetText(agent(0x0A000001, "c")), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(SnmpTargetText(agent(0x0AC903A1, "c", 1161)), QStringLiteral("10.201.3.161:1161"));
}

TEST(SnmpTargets, FileRoundTripsAndIsPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snmpfres.lst"));
    TSnmpTargetList list(10);
    TSnmpTargetRec a = agent(0x0AC903A1, "public");
    a.hostName = QStringLiteral("snmp1.nvlab.test");
    a.reserved32 = 0x01020304;
    a.reserved16 = 0x0506;
    a.reserved8 = 7;
    list.AddTarget(a, false);
    list.AddTarget(agent(0x0AC903A2, "lab2ro", 1161), false);
    QString error;
    ASSERT_TRUE(list.SaveToFile(path, 45000.25, &error)) << qPrintable(error);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    const QByteArray bytes = readAll(path);
    // The magic is stored scrambled, its length in clear.
    EXPECT_EQ(bytes.left(4), QByteArray("\x0a\0\0\0", 4));
    EXPECT_FALSE(bytes.contains("QxSnmpBase"));
    EXPECT_FALSE(bytes.contains("snmp1.nvlab.test"));
    EXPECT_EQ(bytes.mid(14, 2), QByteArray("\x07\0", 2));  // file version 7
    EXPECT_EQ(bytes.mid(16, 4), QByteArray("\x02\0\0\0", 4));

    TSnmpTargetList back(10);
    ASSERT_TRUE(back.LoadFromFile(path, &error)) << qPrintable(error);
    EXPECT_EQ(back.Snapshot(), list.Snapshot());
    EXPECT_DOUBLE_EQ(back.savedTime(), 45000.25);
}

TEST(SnmpTargets, DamagedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snmpfres.lst"));
    TSnmpTargetList list(10);
    list.AddTarget(agent(1, "one"), false);
    list.AddTarget(agent(2, "two"), false);
    QString error;
    ASSERT_TRUE(list.SaveToFile(path, 0, &error));
    const QByteArray good = readAll(path);

    // The count says 10 but two records follow: both load, then the error.
    QByteArray more = good;
    more[16] = 10;
    writeAll(path, more);
    TSnmpTargetList a(10);
    EXPECT_FALSE(a.LoadFromFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("Unexpected end of file"));
    EXPECT_EQ(a.Count(), 2);

    // Cut inside the second record: the first is kept.
    writeAll(path, good.left(good.size() - 5));
    TSnmpTargetList b(10);
    EXPECT_FALSE(b.LoadFromFile(path, &error));
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b.GetTarget(0).community, "one");

    // A broken magic, a huge string length, a file cut in its header.
    QByteArray magic = good;
    magic[5] = char(magic[5] ^ 1);
    writeAll(path, magic);
    EXPECT_FALSE(TSnmpTargetList(10).LoadFromFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("File is corrupt"));
    QByteArray huge = good;
    huge[2] = 1;  // magic length 65546
    writeAll(path, huge);
    EXPECT_FALSE(TSnmpTargetList(10).LoadFromFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("String is too long. File may be corrupt."));
    writeAll(path, good.left(3));
    EXPECT_FALSE(TSnmpTargetList(10).LoadFromFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("Unexpected end of file/stream."));
    writeAll(path, good.left(20));
    EXPECT_FALSE(TSnmpTargetList(10).LoadFromFile(path, &error));
    EXPECT_EQ(error, QStringLiteral("Unexpected end of file"));

    // A count near 2^32 with nothing behind it loads nothing and allocates nothing.
    QByteArray claim = good.left(40);
    claim[16] = claim[17] = claim[18] = claim[19] = char(0xFF);
    writeAll(path, claim);
    TSnmpTargetList c(10);
    EXPECT_FALSE(c.LoadFromFile(path, &error));
    EXPECT_EQ(c.Count(), 0);
}
