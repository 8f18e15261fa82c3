#include "scanners/UdpCheck.h"

#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TUdpCheck check(int port, const char* name)
{
    TUdpCheck c;
    c.Port = port;
    c.Name = QString::fromLatin1(name);
    c.Description = c.Name + QStringLiteral(" service");
    c.Packet = QStringLiteral("%00%01abc");
    c.FilterMode = 1;
    c.FilterText = QStringLiteral("%02");
    c.DisplayMode = 2;
    c.From = 3;
    c.Till = 40;
    return c;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TEST(UdpCheckList, IdsSortingAndRoundTrip)
{
    QTemporaryDir dir;
    TUdpCheckList list;
    EXPECT_EQ(list.AddNew(check(161, "SNMP")), 1);
    EXPECT_EQ(list.AddNew(check(53, "DNS")), 2);
    TUdpCheck disabled = check(69, "TFTP");
    disabled.Enabled = false;
    EXPECT_EQ(list.AddNew(disabled), 3);
    EXPECT_TRUE(list.AddLoaded(check(7, "dup"))); // Id 0 is not there yet
    list.Delete(list.IndexOfId(0));
    TUdpCheck loaded = check(7, "echo");
    loaded.Id = 2;
    EXPECT_FALSE(list.AddLoaded(loaded)); // duplicate Id ignored
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.EnabledCount(), 2);
    list.SortByPort();
    EXPECT_EQ(list.At(0).Name, QStringLiteral("DNS"));
    EXPECT_EQ(list.At(2).Name, QStringLiteral("SNMP"));

    const QString path = dir.filePath("udpcheck.lst");
    QString error;
    ASSERT_TRUE(list.Save(path, &error)) << error.toStdString();
    const QByteArray bytes = fileBytes(path);
    // Signature, version 5, three records; names are not stored in clear.
    EXPECT_EQ(bytes.left(13), QByteArray("\x09\0\0\0QxNvaUDPs", 13));
    EXPECT_EQ(bytes.mid(13, 6), QByteArray("\x05\0\x03\0\0\0", 6));
    EXPECT_FALSE(bytes.contains("SNMP"));
    EXPECT_FALSE(bytes.contains("%00%01abc"));

    TUdpCheckList back;
    ASSERT_TRUE(back.Load(path, &error)) << error.toStdString();
    EXPECT_EQ(back.Items(), list.Items());
    EXPECT_EQ(back.MaxId(), 3);
    EXPECT_EQ(back.AddNew(check(1, "next")), 4);
}

// Damaged files: each gives its message.
TEST(UdpCheckList, ReadingErrors)
{
    QTemporaryDir dir;
    TUdpCheckList list;
    list.AddNew(check(53, "DNS"));
    list.AddNew(check(69, "TFTP"));
    const QString good = dir.filePath("good.lst");
    QString error;
    ASSERT_TRUE(list.Save(good, &error));
    const QByteArray bytes = fileBytes(good);
    const int firstName = 13 + 6 + 9; // header, then Id, Port, Enabled of record 1

    QByteArray longString = bytes;
    longString.replace(firstName, 4, QByteArray("\0\0\1\0", 4)); // 65536 bytes
    QByteArray moreRecords = bytes;
    moreRecords[15] = 3;
    QByteArray version4 = bytes;
    version4[13] = 4;
    const struct { const char* name; QByteArray bytes; const char* message; } cases[] = {
        {"not a list", QByteArray("\x09\0\0\0QxNvaUDPx", 13) + bytes.mid(13), "File is corrupt, or is not a UDPCheckList file"},
        {"version 4", version4, "Unsupported file version, please download the latest version of Netvane"},
        {"long string", longString, "String is too long. File may be corrupt."},
        {"cut in a record", bytes.left(bytes.size() - 10), "Unexpected end of file."},
        {"fewer records", moreRecords, "Cannot read list of UDP Checks. File may be corrupt"},
        {"empty", QByteArray(), "File is corrupt, or is not a UDPCheckList file"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        writeBytes(path, c.bytes);
        TUdpCheckList read;
        QString message;
        EXPECT_FALSE(read.Load(path, &message)) << c.name;
        EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.name;
    }
    // A refused version leaves the list empty.
    writeBytes(dir.filePath("v4"), version4);
    TUdpCheckList read;
    read.AddNew(check(1, "old"));
    EXPECT_FALSE(read.Load(dir.filePath("v4"), &error));
    EXPECT_EQ(read.Count(), 1) << "the list is not touched before the header is accepted";
}

// Every cut of a good file is refused with a message; what was read before the
// cut is a prefix of the full list.
TEST(UdpCheckList, TruncatedFile)
{
    QTemporaryDir dir;
    TUdpCheckList list;
    for (int port : {53, 69, 161}) list.AddNew(check(port, "svc"));
    const QString good = dir.filePath("good.lst");
    QString error;
    ASSERT_TRUE(list.Save(good, &error));
    const QByteArray bytes = fileBytes(good);
    const QString cut = dir.filePath("cut.lst");
    for (int n = 0; n < bytes.size(); ++n) {
        writeBytes(cut, bytes.left(n));
        TUdpCheckList read;
        QString message;
        ASSERT_FALSE(read.Load(cut, &message)) << n;
        ASSERT_FALSE(message.isEmpty()) << n;
        ASSERT_LT(read.Count(), list.Count()) << n;
        for (int i = 0; i < read.Count(); ++i) ASSERT_EQ(read.At(i), list.At(i)) << n;
    }
    // A count far beyond the bytes: no reservation from it, just the message.
    QByteArray huge = bytes;
    huge.replace(15, 4, QByteArray("\xff\xff\xff\x7f", 4));
    writeBytes(cut, huge);
    TUdpCheckList read;
    EXPECT_FALSE(read.Load(cut, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot read list of UDP Checks. File may be corrupt"));
    EXPECT_EQ(read.Count(), 3);
}

// The shipped list loads and holds the classic services.
TEST(UdpCheckList, ShippedList)
{
    TUdpCheckList list;
    QString error;
    ASSERT_TRUE(list.Load(QStringLiteral(NETVANE_SOURCE_DIR "/data/udpcheck.lst"), &error)) << error.toStdString();
    QList<int> ports;
    for (const TUdpCheck& c : list.Items()) ports << c.Port;
    for (int port : {7, 13, 53, 69, 123, 137, 161}) EXPECT_TRUE(ports.contains(port)) << port;
}

} // namespace
