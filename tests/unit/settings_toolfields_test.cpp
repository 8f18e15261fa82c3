#include "app/datafolder.h"
#include "app/history.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "app/toolfields.h"

#include "qtprint.h"
#include "settingsfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ToolFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPath = SettingsFilePath();
        savedOptions = Options();
        Options() = GlobalOptions();
        ClearHistoryGroups();
        SetSettingsFilePath(path());
    }
    void TearDown() override
    {
        ClearHistoryGroups();
        SetSettingsFilePath(savedPath);
        Options() = savedOptions;
    }
    QString path() const { return dir.path() + "/netvane.ini"; }
    QTemporaryDir dir;
    QString savedPath;
    GlobalOptions savedOptions;
};

TEST_F(ToolFieldsTest, WhenSaveToolFieldsWrites)
{
    struct Case { int group; bool autoSave; bool currPageSave; bool ready; bool writes; };
    const Case cases[] = {
        {2, true, false, true, true},
        {2, false, true, true, false},   // AutoSave off: a tool start writes nothing
        {2, true, false, false, false},  // window not ready (phase 0 or 2)
        {12, true, false, true, false},  // CurrPageSave off: the active page is not kept
        {12, false, true, true, true},
        {14, true, true, true, false},   // group 14 writes nothing
    };
    const ToolFieldMap fields = {{"Environ/PortsStartAddr", "127.0.0.1"}, {"Environ/ActivePage", "PortsPage"}};
    for (const Case& c : cases) {
        QFile::remove(path());
        Options().Environ.AutoSave = c.autoSave;
        Options().Environ.CurrPageSave = c.currPageSave;
        QString error;
        EXPECT_TRUE(SaveToolFields(c.group, fields, c.ready, &error)) << error.toStdString();
        EXPECT_EQ(QFile::exists(path()), c.writes) << "group " << c.group;
    }
}

TEST_F(ToolFieldsTest, EachGroupWritesItsOwnKeys)
{
    Options().Environ.CurrPageSave = true;
    Options().Environ.TabsVisible = false;
    const ToolFieldMap fields = {
        {"Environ/PortsStartAddr", "127.0.0.1"}, {"Environ/PortsEndAddr", "127.0.0.9"},
        {"Environ/PortScanFromList", "true"},    {"Environ/PingStartAddr", "127.0.0.2"},
        {"Telnet/Host", "localhost"},            {"Telnet/Echo", "0"},
        {"IP_Monitor/HProp", "33333"},           {"IP_Monitor/VProp", "66667"},
        {"Environ/ToolbarVisible", "1"},         {"Environ/StatusbarVisible", "0"},
        {"ColumnsWidths/ConnCol0", "120"},       {"ColumnsWidths_SNMPCustom/sysname", "90"},
    };
    struct Case { int group; QMap<QString, QString> written; };
    const Case cases[] = {
        {2, {{"Environ/PortsStartAddr", "127.0.0.1"}, {"Environ/PortsEndAddr", "127.0.0.9"}, {"Environ/PortScanFromList", "1"}}},
        {9, {{"Telnet/Host", "localhost"}, {"Telnet/Echo", "0"}}},
        {11, {{"IP_Monitor/HProp", "33333"}, {"IP_Monitor/VProp", "66667"}, {"Environ/ToolbarVisible", "1"},
              {"Environ/StatusbarVisible", "0"}, {"Environ/TabsVisible", "0"}}},
        {15, {{"ColumnsWidths/ConnCol0", "120"}, {"ColumnsWidths_SNMPCustom/sysname", "90"}}},
    };
    for (const Case& c : cases) {
        QFile::remove(path());
        ASSERT_TRUE(SaveToolFields(c.group, fields, true));
        const IniFile ini(path());
        QMap<QString, QString> written;
        for (const QString& section : {"Environ", "Telnet", "IP_Monitor", "ColumnsWidths", "ColumnsWidths_SNMPCustom"})
            for (const auto& [k, v] : ini.sectionEntries(section)) written.insert(section + "/" + k, v);
        EXPECT_EQ(written, c.written) << "group " << c.group;
    }
}

TEST_F(ToolFieldsTest, LoadGivesDefaultsAndFileValues)
{
    Options().HTTP.URL = "http://127.0.0.1:8080/";
    writeBytes(path(), "[Environ]\nTraceUseDNS=1\nNetBIOSDetail=2\nPingStartAddr=127.0.0.5\n"
                       "[Telnet]\nPort=2323\n"
                       "[ColumnsWidths]\nHostmonCol0=2\nHostmonCol1=40\nConnCol2=abc\nNBScanCol1=3\n"
                       "[ColumnsWidths_SNMPCustom]\nsysname=150\n");
    const ToolFieldMap f = LoadToolFields();
    const QMap<QString, QString> expected = {
        {"Environ/NetBIOSStartAddr", "*"}, {"Environ/snmpScanEndAddr", "127.0.0.1"},
        {"Environ/WhoIsAutoServ", "1"},    {"Environ/TraceUseDNS", "1"},
        {"Environ/NetBIOSDetail", "0"},    {"Environ/PingStartAddr", "127.0.0.5"},
        {"Environ/HttpURL", "http://127.0.0.1:8080/"}, {"Telnet/Port", "2323"},
        {"Telnet/Windows", "2"},           {"IP_Monitor/HProp", "50000"},
        {"TrapWatcher/Started", "0"},      {"ColumnsWidths/HostmonCol0", "10"},
        {"ColumnsWidths/HostmonCol1", "40"}, {"ColumnsWidths/NBScanCol1", "3"},
        {"ColumnsWidths_SNMPCustom/sysname", "150"},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) EXPECT_EQ(f.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_FALSE(f.contains("Environ/ActivePage"));
    EXPECT_FALSE(f.contains("ColumnsWidths/ConnCol2")); // keeps the column's width
}

TEST_F(ToolFieldsTest, HistoryDepthAndKinds)
{
    QByteArray text = "[PortScanAddr1]\n";
    for (int i = 8; i >= 1; --i) text += "Address" + QByteArray::number(i) + "=127.0.0." + QByteArray::number(i) + "\n";
    text += "[UdpAdd1]\nAddress1=\nAddress2=127.0.1.1\n[HttpAgentHistory]\nItem1=agent\nAddress1=wrong kind\n";
    writeBytes(path(), text);
    Options().Environ.DeepAddresses = 5;
    const auto h = LoadAddressHistory();
    EXPECT_EQ(h.value("PortScanAddr1"), (QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}));
    EXPECT_EQ(h.value("UdpAdd1"), QStringList{"127.0.1.1"}); // empty values are skipped
    EXPECT_EQ(h.value("HttpAgentHistory"), QStringList{"agent"});
    EXPECT_TRUE(h.value("TraceAddr").isEmpty());

    Options().Environ.DeepAddresses = 2000000000; // a damaged value costs no time
    EXPECT_EQ(LoadAddressHistory().value("PortScanAddr1").size(), 8);
    Options().Environ.DeepAddresses = 0;
    EXPECT_TRUE(LoadAddressHistory().value("PortScanAddr1").isEmpty());

    Options().Environ.KeptAddresses = false;
    EXPECT_TRUE(LoadAddressHistory().isEmpty());
}

TEST_F(ToolFieldsTest, SaveAddressHistoryWritesSetGroupsOnly)
{
    writeBytes(path(), "[PortScanAddr1]\nAddress1=old1\nAddress2=old2\nAddress3=old3\n");
    const QMap<QString, QStringList> histories = {
        {"PortScanAddr1", {"new1", "new2"}},
        {"PortScanAddr2", {"end1"}},
        {"TraceAddr", {"trace1"}},           // group 6, not set
        {"HttpProxyHistory", {"127.0.0.1:3128"}},
    };
    EXPECT_TRUE(SaveAddressHistory(histories)); // no group set: nothing at all
    EXPECT_EQ(readBytes(path()), "[PortScanAddr1]\nAddress1=old1\nAddress2=old2\nAddress3=old3\n");

    SetHistoryGroup(4);
    SetHistoryGroup(14);
    QString error;
    ASSERT_TRUE(SaveAddressHistory(histories, &error)) << error.toStdString();
    EXPECT_FALSE(AnyHistoryGroupSet());
    EXPECT_EQ(readBytes(path()), "[PortScanAddr1]\nAddress1=new1\nAddress2=new2\nAddress3=old3\n"
                                 "[PortScanAddr2]\nAddress1=end1\n[HttpProxyHistory]\nItem1=127.0.0.1:3128\n");

    // A failed write reports it and keeps the groups for the next try.
    SetHistoryGroup(6);
    SetSettingsFilePath(dir.path() + "/missing/netvane.ini");
    EXPECT_FALSE(SaveAddressHistory(histories, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(HistoryGroupSet(6));
}

} // namespace
