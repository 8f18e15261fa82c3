#include "scanners/PortList.h"

#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QList<int> walk(const QString& text)
{
    TPortText cursor(text);
    QList<int> ports;
    for (int p = cursor.NextPort(); p >= 0 && ports.size() < 70000; p = cursor.NextPort()) ports << p;
    return ports;
}

TEST(PortText, NumbersAndRanges)
{
    const struct { const char* text; QList<int> ports; } cases[] = {
        {"21-25, 80, 110", {21, 22, 23, 24, 25, 80, 110}},
        {"30-20", {30}},                 // a range ending below its start yields nothing more
        {"  7 ;9,,13 ", {7, 9, 13}},
        {"-5", {1, 2, 3, 4, 5}},         // a range from the current port (0)
        {"80-", {80}},
        {"", {}},
        {"none", {}},
        {"65534-99999", {65534, 65535}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walk(c.text), c.ports) << c.text;
        TPortText cursor(c.text);
        cursor.NextPort();
        EXPECT_EQ(cursor.CountPorts(), c.ports.size()) << c.text;
        EXPECT_EQ(cursor.NextPort(), c.ports.value(1, -1)) << "count must not move the cursor: " << c.text;
    }
    EXPECT_EQ(walk("1-65535").size(), 65535);
}

TEST(PortList, LookupsUseTheFirstLineOfAPort)
{
    TPortList list;
    list.SetLines({"   53/udp     domain              first one", "   53/tcp     dns-tcp             second",
                   "  443/tcp     https               http protocol over TLS/SSL", "malformed line"});
    EXPECT_EQ(list.PortName(53), "domain");
    EXPECT_EQ(list.PortDescription(53), "first one");
    EXPECT_EQ(list.PortName(443), "https");
    EXPECT_EQ(list.PortDescription(443), "http protocol over TLS/SSL");
    EXPECT_EQ(list.PortName(80), QString());
}

TEST(PortList, BuiltInAndBuildLine)
{
    TPortList list;
    EXPECT_EQ(list.Lines().size(), 19);
    EXPECT_EQ(list.PortName(9), "discard");
    EXPECT_EQ(list.PortDescription(11), QString());   // the first systat line has none
    EXPECT_EQ(TPortList::BuildLine(9, "tcp", "discard", "sink null"), "    9/tcp     discard             sink null");
    EXPECT_EQ(TPortList::BuildLine(8080, "tcp", "a-name-longer-than-nineteen", "d").mid(14, 20),
              "a-name-longer-than- ");
}

TEST(PortList, LoadSaveAndTicks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("services.lst");
    TPortList list;
    QString warning;
    EXPECT_FALSE(list.Load(path, &warning));
    EXPECT_EQ(warning, "Warning: Cannot load file \"services.lst\"");
    EXPECT_EQ(list.Lines().size(), 19);   // built-in entries kept

    list.SetChecked("0100001");
    EXPECT_EQ(list.CheckedPortText(), ", 7, 13");   // lines 1 and 6
    EXPECT_EQ(list.SelectedPorts(), "7, 13");
    QString error;
    ASSERT_TRUE(list.Save(path, &error)) << error.toStdString();
    TPortList again;
    again.SetLines({});
    ASSERT_TRUE(again.Load(path, &warning));
    EXPECT_EQ(again.Lines(), list.Lines());

    // A failed save (the target is a folder) reports and keeps what was there.
    QDir(dir.path()).mkdir("taken");
    EXPECT_FALSE(list.Save(dir.filePath("taken"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PortList, ShippedFileReads)
{
    TPortList list;
    QString warning;
    ASSERT_TRUE(list.Load(QStringLiteral(NETVANE_SOURCE_DIR "/data/services.lst"), &warning));
    EXPECT_GT(list.Lines().size(), 200);
    EXPECT_EQ(list.PortName(22), "ssh");
    EXPECT_EQ(list.PortName(25), "smtp");
    EXPECT_EQ(list.PortDescription(25), "mail");
}

} // namespace
