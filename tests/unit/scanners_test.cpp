#include "app/inifile.h"
#include "app/outputpane.h"
#include "scanners/RelayPane.h"
#include "scanners/ScanLists.h"
#include "scanners/namescan.h"

#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(NameScanLine, Forms)
{
    EXPECT_EQ(NameScanLine("web-01", false, "", "", true), "web-01 : invalid IP address !!");
    EXPECT_EQ(NameScanLine("10.0.0.1", true, "", "", true), "10.0.0.1 : not resolved");
    EXPECT_EQ(NameScanLine("10.0.0.1", true, "a.lab", "", true), "10.0.0.1 : a.lab");
    EXPECT_EQ(NameScanLine("10.0.0.1", true, "a.lab", "router", true), "10.0.0.1 : a.lab                      (router)");
    EXPECT_EQ(NameScanLine("10.0.0.1", true, "a.lab", "router", false), "10.0.0.1 : a.lab");
    const QString longName = "a-very-long-host-name.example.lab";   // padded, never cut
    EXPECT_EQ(NameScanLine("10.0.0.1", true, longName, "x", true), "10.0.0.1 : " + longName + "  (x)");
}

TEST(Compact, NameScanner)
{
    const QStringList lines{"10.0.0.1 : a.lab", "10.0.0.2 : not resolved", "Done", "", "", "10.0.0.3 : b.lab",
                            "Canceled by user", "", ""};
    EXPECT_EQ(CompactNameScan(lines), (QStringList{"10.0.0.1 : a.lab", "", "10.0.0.3 : b.lab", ""}));
}

TEST(Compact, PingScannerKeepsRepliesAndTheLastLine)
{
    const QStringList lines{"ping 10.0.0.1 ...", "ping .. Received packet from 10.0.0.1  Time : 1",
                            "ping .. Error: Request timed out", "Done"};
    EXPECT_EQ(CompactPingScan(lines), (QStringList{"ping .. Received packet from 10.0.0.1  Time : 1", "Done"}));
}

TEST(RelayPane, BlocksAppearWholeInOrder)
{
    MemoryPane pane;
    RelayPane first(pane), second(pane);
    first.goLive();
    AppendLine(first, "ping a ...");
    AppendLine(second, "ping b ...");          // kept back while a runs
    AppendLine(second, "ping ..");
    AppendToLastLine(second, " Error: Request timed out");
    AppendLine(first, "ping ..");
    AppendToLastLine(first, " Received packet from a  Time : 1");
    EXPECT_EQ(pane.lines(), (QStringList{"ping a ...", "ping .. Received packet from a  Time : 1"}));
    second.goLive();
    AppendLine(second, "ping ..");
    AppendToLastLine(second, " Error: Request timed out");
    EXPECT_EQ(pane.lines(), (QStringList{"ping a ...", "ping .. Received packet from a  Time : 1", "ping b ...",
                                         "ping .. Error: Request timed out", "ping .. Error: Request timed out"}));
}

TEST(ScanLists, SaveInPlaceAndLoadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("netvane.ini");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Environ]\nScanListMode=1\n[PingScanner List]\nold line\n[Lookup]\nPort=53\n");
    }
    for (int i = 0; i < ScanListCount; ++i) ScanList(i).clear();
    ScanList(ScanListPingScanner) = {"10.0.0.1 - 10.0.0.3 ; lab", "host-a"};
    ScanList(ScanListGlobal) = {"10.9.9.9"};
    QString error;
    ASSERT_TRUE(SaveScanLists(path, &error)) << error.toStdString();

    IniFile ini(path);
    EXPECT_EQ(ini.readInteger("Lookup", "Port", 0), 53);   // other sections untouched
    QStringList raw;
    ASSERT_TRUE(ini.readRawSection("PingScanner List", raw));
    EXPECT_EQ(raw, (QStringList{"10.0.0.1 - 10.0.0.3 ; lab", "host-a"}));

    for (int i = 0; i < ScanListCount; ++i) ScanList(i).clear();
    ASSERT_TRUE(LoadScanLists(path, &error));
    EXPECT_EQ(ScanList(ScanListGlobal), QStringList{"10.9.9.9"});

    TAddrList targets;
    TargetSource own{true, ScanListPingScanner, 1, {}, {}, {}};
    EXPECT_EQ(BeginTargets(targets, own), "10.0.0.1");
    TargetSource global{true, ScanListPingScanner, 0, {}, {}, {}};
    EXPECT_EQ(BeginTargets(targets, global), "10.9.9.9");
    TargetSource range{false, ScanListPingScanner, 1, "10.1.1.1", "10.1.1.2", {}};
    EXPECT_EQ(BeginTargets(targets, range), "10.1.1.1");
    EXPECT_EQ(targets.Count(), 2);

    // A settings file that is a folder cannot be written: the message names it.
    QTemporaryDir other;
    EXPECT_FALSE(SaveScanLists(other.path(), &error));
    EXPECT_TRUE(error.startsWith("Error: cannot save scan lists to file \"" + other.path() + "\"")) << error.toStdString();
}

} // namespace
