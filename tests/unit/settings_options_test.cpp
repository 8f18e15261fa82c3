#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"

#include "qtprint.h"
#include "settingsfiles.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

GlobalOptions loadFrom(const QByteArray& text, GlobalOptions held = GlobalOptions())
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/netvane.ini";
    writeBytes(path, text);
    LoadGlobalSettings(held, IniFile(path));
    return held;
}

QString optionText(const GlobalOptions& o, const char* section, const char* key)
{
    QString text;
    EXPECT_TRUE(GlobalOptionText(o, section, key, &text)) << section << "/" << key;
    return text;
}

TEST(GlobalSettings, DefaultsOfAnEmptyFile)
{
    const GlobalOptions o = loadFrom("");
    struct Case { const char* section; const char* key; QString value; };
    const Case cases[] = {
        {"Environ", "Palette", "2"},         {"Environ", "FontName", "Courier New"},
        {"Environ", "Sounds", "000000000000000"}, {"Environ", "AutoSave", "1"},
        {"Environ", "DeepAddresses", "5"},   {"Environ", "ToolbarVisible", "0"},
        {"Environ", "SnmpHistorySize", "256"}, {"Language", "Help", "English"},
        {"Services", "PortsList", "21-25, 80, 110"}, {"Services", "PortsScanCnt", "64"},
        {"ScanPorts", "SendStrToService", "help^M^J"}, {"Ping_Trace", "TTL", "255"},
        {"Ping_Trace", "ParallelTargets", "256"}, {"Ping_Trace", "SendInterval", "250"},
        {"IP_Monitor", "Color_1", "4"},      {"IP_Monitor", "Color_15", "9"},
        {"ConnList", "ConnLogFile", "Connects.log"}, {"HostMonitor", "LogFile2", "%ddmmyyyy%log"},
        {"Lookup", "Port", "53"},            {"HTTP", "Agent", "Mozilla/4.0 (compatible; MSIE 6.0)"},
        {"HTTP", "ProxyPort", "1080"},       {"UDPTester", "Timeout", "1000"},
        {"TrapWatcher", "MarkColor", "16711935"}, {"SnmpScan", "Timeout", "2000"},
        {"HTML Colors", "Color0", "8388608"},
    };
    for (const Case& c : cases) EXPECT_EQ(optionText(o, c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(o.SnmpCommunityList, (QList<SnmpCommunity>{{"public", true}}));
    EXPECT_TRUE(o.SnmpUserFields.isEmpty());
}

TEST(GlobalSettings, HtmlColorsAsRgbText)
{
    const char* expected[15] = {"#000080", "#FFFFFF", "#C1E0FF", "#C1E0FF", "#F0FBFF", "#0040D5", "#FFFFFF", "#8080FF",
                                "#FFFFFF", "#FFFFFF", "#FFFFFF", "#75C5FF", "#C60063", "#FFFFFF", "#03B5D3"};
    const GlobalOptions defaults;
    for (int i = 0; i < 15; ++i) EXPECT_EQ(HtmlColorText(defaults.HtmlColors.Color[i]), expected[i]) << i;
    const GlobalOptions o = loadFrom("[HTML Colors]\nColor3=255\nColor4=16711680\n");
    EXPECT_EQ(HtmlColorText(o.HtmlColors.Color[3]), "#FF0000"); // red lives in the low byte
    EXPECT_EQ(HtmlColorText(o.HtmlColors.Color[4]), "#0000FF");
    EXPECT_EQ(HtmlColor(15), QString());
    EXPECT_EQ(HtmlColor(-1), QString());
}

TEST(GlobalSettings, ReadRules)
{
    const QString longName(100, 'f');
    const GlobalOptions o = loadFrom("[Environ]\nSounds=0001\nFontName=" + longName.toLatin1() + "\nSoundFile=" + longName.toLatin1()
                                     + "\nAutoSave=2\nTabsVisible=2\nDeepAddresses=x\n"
                                       "[SnmpScan]\nSnmpVer=7\n");
    EXPECT_EQ(o.Environ.Sounds, "0001000000000");
    EXPECT_EQ(o.SnmpScan.SnmpVer, 1);
    EXPECT_EQ(o.Environ.FontName, QString(60, 'f'));
    EXPECT_EQ(o.Environ.SoundFile, QString(90, 'f'));
    EXPECT_FALSE(o.Environ.AutoSave);   // a flag is on only for "1"
    EXPECT_TRUE(o.Environ.TabsVisible); // a bool is on for any number but 0
    EXPECT_EQ(o.Environ.DeepAddresses, 5);

    struct VerCase { QByteArray text; int ver; };
    for (const VerCase& c : {VerCase{"0", 0}, VerCase{"1", 1}, VerCase{"-1", 1}, VerCase{"2", 1}})
        EXPECT_EQ(loadFrom("[SnmpScan]\nSnmpVer=" + c.text + "\n").SnmpScan.SnmpVer, c.ver) << c.text.constData();
}

TEST(GlobalSettings, AbsentKeysKeepHeldValuesOnlyWhereSaid)
{
    GlobalOptions held;
    held.TrapWatcher.Port = 1162;
    held.TrapWatcher.AddToEnd = false;
    held.SnmpScan.Retries = 7;
    held.SnmpScan.SnmpVer = 0;
    held.PingTrace.TTL = 64;             // not a held key: back to the default
    held.TrapWatcher.Display = 0;        // neither
    const GlobalOptions o = loadFrom("[SnmpScan]\nTimeout=300\n", held);
    EXPECT_EQ(o.TrapWatcher.Port, 1162);
    EXPECT_FALSE(o.TrapWatcher.AddToEnd);
    EXPECT_EQ(o.SnmpScan.Retries, 7);
    EXPECT_EQ(o.SnmpScan.SnmpVer, 0);
    EXPECT_EQ(o.SnmpScan.Timeout, 300);
    EXPECT_EQ(o.PingTrace.TTL, 255);
    EXPECT_EQ(o.TrapWatcher.Display, 2);
}

TEST(GlobalSettings, CommunitiesAndCustomFields)
{
    const GlobalOptions o = loadFrom("[SnmpCommunityList]\nprivate=0\nPublic=1\npublic=5\nprivate=1\n"
                                     "[SnmpUserFields]\n1.3.6.1.2.1.1.5.0^sysName=1\n1.3.6.1.2.1.1.1.0=0\n1.3.6.1.4.1.9^a^b=x\n");
    EXPECT_EQ(o.SnmpCommunityList, (QList<SnmpCommunity>{{"private", false}, {"Public", true}, {"public", true}}));
    EXPECT_EQ(o.SnmpUserFields, (QList<SnmpUserField>{{"1.3.6.1.2.1.1.5.0", "sysName", true},
                                                      {"1.3.6.1.2.1.1.1.0", "custom2", false},
                                                      {"1.3.6.1.4.1.9", "a^b", false}}));
    EXPECT_EQ(loadFrom("[SnmpCommunityList]\n[Next]\n").SnmpCommunityList, (QList<SnmpCommunity>{{"public", true}}));
}

TEST(GlobalSettings, SaveRewritesListsAndRoundTrips)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/netvane.ini";
    writeBytes(path, "[SnmpCommunityList]\nstale=1\nother=0\n[Environ]\nSnmpHistorySize=100\nHelpViewer=viewer\n[Custom]\nkeep=me\n");
    GlobalOptions o;
    o.Environ.FontName = "Monospace";
    o.Environ.DeepAddresses = 8;
    o.Environ.ScanListMode = 3;
    o.Environ.SnmpHistorySize = 999; // read-only keys are never written
    o.HTTP.PostData = "a=1&b=2";
    o.HtmlColors.Color[2] = 0x123456;
    o.IPMonitor.Color[14] = 3;
    o.SnmpCommunityList = {{"zeta", true}, {"alpha", false}, {"Alpha", true}};
    o.SnmpUserFields = {{"1.3.6.1.2.1.1.1.0", "custom1", true}};
    {
        IniFile ini(path);
        SaveGlobalSettings(o, ini);
        QString error;
        ASSERT_TRUE(ini.save(&error)) << error.toStdString();
    }
    const IniFile ini(path);
    EXPECT_EQ(ini.sectionKeys("SnmpCommunityList"), (QStringList{"zeta", "alpha", "Alpha"}));
    EXPECT_EQ(ini.sectionKeys("SnmpUserFields"), QStringList{"1.3.6.1.2.1.1.1.0^custom1"});
    EXPECT_EQ(ini.readString("Environ", "SnmpHistorySize"), "100");
    EXPECT_EQ(ini.readString("Environ", "HelpViewer"), "viewer");
    EXPECT_FALSE(ini.valueExists("Services", "PortsScanCnt"));
    EXPECT_EQ(ini.readString("Custom", "keep"), "me");
    EXPECT_EQ(ini.sectionKeys("Environ").last(), "ScanListMode");

    GlobalOptions back;
    LoadGlobalSettings(back, ini);
    o.Environ.SnmpHistorySize = 100;
    o.Environ.HelpViewer = "viewer";
    EXPECT_EQ(back.Environ.FontName, o.Environ.FontName);
    EXPECT_EQ(back.Environ.DeepAddresses, 8);
    EXPECT_EQ(back.Environ.ScanListMode, 3);
    EXPECT_EQ(back.Environ.SnmpHistorySize, 100);
    EXPECT_EQ(back.HTTP.PostData, o.HTTP.PostData);
    EXPECT_EQ(back.HtmlColors.Color, o.HtmlColors.Color);
    EXPECT_EQ(back.IPMonitor.Color, o.IPMonitor.Color);
    EXPECT_EQ(back.SnmpCommunityList, o.SnmpCommunityList);
    EXPECT_EQ(back.SnmpUserFields, o.SnmpUserFields);
}

TEST(GlobalSettings, SaveNeverWritesOverrides)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/netvane.ini";
    const QByteArray text = "[Ping_Trace]\nTTL=64\n[SnmpCommunityList]\nprivate=0\npublic=1\n";
    writeBytes(path, text);
    IniFile::setOverrides({{"Ping_Trace/TTL", "7"}, {"SnmpCommunityList/private", "1"}, {"SnmpCommunityList/lab", "1"}});
    GlobalOptions o;
    LoadGlobalSettings(o, IniFile(path));
    EXPECT_EQ(o.PingTrace.TTL, 7);
    EXPECT_EQ(o.SnmpCommunityList, (QList<SnmpCommunity>{{"private", true}, {"public", true}, {"lab", true}}));
    IniFile ini(path);
    SaveGlobalSettings(o, ini);
    IniFile::setOverrides({});
    ASSERT_TRUE(ini.save());
    const IniFile back(path);
    EXPECT_EQ(back.readInteger("Ping_Trace", "TTL", 0), 64);
    EXPECT_EQ(back.sectionEntries("SnmpCommunityList"), (QList<QPair<QString, QString>>{{"private", "0"}, {"public", "1"}}));
}

class GlobalFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedPath = SettingsFilePath();
        savedProgram = ProgramFolder();
        savedData = DataFolder();
        savedOptions = Options();
        SetDataFolders(dir.path() + "/prog", dir.path() + "/data");
        QDir(dir.path()).mkdir("prog");
        QDir(dir.path()).mkdir("data");
    }
    void TearDown() override
    {
        SetTrapFilterHooks(nullptr, nullptr);
        SetSettingsFilePath(savedPath);
        SetDataFolders(savedProgram, savedData);
        Options() = savedOptions;
    }
    QTemporaryDir dir;
    QString savedPath, savedProgram, savedData;
    GlobalOptions savedOptions;
};

TEST_F(GlobalFileTest, TrapFilterHooksAndFailures)
{
    QStringList loadPaths, savePaths;
    SetTrapFilterHooks(
        [&](const QString& p) { loadPaths << p; return QStringLiteral("Cannot load trap filter"); },
        [&](const QString& p) { savePaths << p; return QStringLiteral("Cannot save trap filter"); });
    writeBytes(dir.path() + "/prog/trfilter.lst", "");
    SetSettingsFilePath(dir.path() + "/data/netvane.ini");
    writeBytes(SettingsFilePath(), "[Ping_Trace]\nHops=12\n");

    EXPECT_EQ(LoadGlobalSettings(), QStringList{"Cannot load trap filter"});
    EXPECT_EQ(Options().PingTrace.Hops, 12); // the rest loads anyway
    EXPECT_EQ(loadPaths, QStringList{dir.path() + "/prog/trfilter.lst"}); // found in the program folder

    Options().PingTrace.Hops = 20;
    QStringList errors;
    EXPECT_TRUE(SaveGlobalSettings(&errors));
    EXPECT_EQ(errors, QStringList{"Cannot save trap filter"});
    EXPECT_EQ(savePaths, QStringList{dir.path() + "/data/trfilter.lst"}); // always written to the data folder
    EXPECT_EQ(IniFile(SettingsFilePath()).readInteger("Ping_Trace", "Hops", 0), 20);

    // Passwords are plain text in the file: it becomes private to its owner.
    EXPECT_TRUE(QFileInfo(SettingsFilePath()).permissions() & QFileDevice::ReadOther);
    Options().HTTP.ProxyPswd = "secret";
    errors.clear();
    EXPECT_TRUE(SaveGlobalSettings(&errors));
    EXPECT_EQ(QFileInfo(SettingsFilePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    SetSettingsFilePath(dir.path() + "/missing/netvane.ini");
    errors.clear();
    EXPECT_FALSE(SaveGlobalSettings(&errors));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors.first().contains(dir.path() + "/missing/netvane.ini"));
}

} // namespace
