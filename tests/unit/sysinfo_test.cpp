// System Info: the text rules (dates, OS names, statuses, sizes, load bars)
// and the queries against a small agent serving hand-built tables, including
// the fallbacks (HOST-RESOURCES memory, Cisco objects, smaller GetBulk).
#include "fake_snmp_agent.h"
#include "monitors/sysinfo.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace tag = codec::ber::tag;
using codec::snmp::VarBind;

namespace {

struct CLocale {
    CLocale() { QLocale::setDefault(QLocale::c()); }
    ~CLocale() { QLocale::setDefault(QLocale::system()); }
};

void put(FakeMib& mib, const std::string& oid, std::uint8_t type, const std::string& value)
{
    mib[oid] = VarBind{oid, type, value};
}

TSnmpToolRec target(int port, int version = 1)
{
    return SetTarget(QStringLiteral("127.0.0.1"), port, 300, 1, version, "public", false);
}

} // namespace

TEST(SysInfoText, DateAndTime)
{
    CLocale c;
    struct Case { const char* value; const char* text; };
    const Case cases[] = {
        {"%07%DD%05%14%0E%07%00%00", "2013-05-20 14:07"},
        {"%07%E4%0C%1F%17%3B%1E%00%2B%01%00", "2020-12-31 23:59"},  // 11 bytes with a zone
        {"%00%01%01%01%00%00%00%00", ""},                            // year 1
        {"%07%DD%05%14%0E%07%00", ""},                               // 7 bytes
        {"", ""},
        {"2013-05-20", ""},
    };
    for (const Case& k : cases) EXPECT_EQ(DateAndTimeText(QString::fromLatin1(k.value)), QLatin1String(k.text)) << k.value;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(DateAndTimeText(QStringLiteral("%07%DD%05%14%0E%07%00%00")), QLatin1String("2013.05.20 14:07"));
}

TEST(SysInfoText, OsNameFromDescription)
{
    struct Case { const char* description; const char* os; };
    const Case cases[] = {
        {"Linux web1 2.6.32-431.el6.x86_64 #1 SMP", "Linux 2.6.32-431.el6.x86_64"},
        {"Cisco IOS Software, C2800 Software (C2800NM-ADVIPSERVICESK9-M), Version 12.4(15)T7, RELEASE SOFTWARE",
         "Cisco 12.4(15)T7"},
        {"Hardware: Intel64 Family 6 - Software: Windows Version 6.1 (Build 7601 Multiprocessor Free)", "Windows 6.1"},
        {"HP-UX host1 B.11.31 U ia64", "HP-UX B.11.31"},
        {"IBM PowerPC CHRP Computer Machine Type: 0x0800004c Processor id: 00C5 Base Operating System Runtime AIX version: 05.03.0000.0050",
         "AIX 05.03.0000.0050"},
        {"VMware ESX 4.1.0 build-260247 VMware, Inc. x86_64", "VMware ESX4.1.0"},
        {"SunOS sun1 5.10 Generic_142900-13 sun4u", "SunOS 5.10"},
        {"Darwin mac1 10.8.0 Darwin Kernel Version 10.8.0", "MacOS 10.8.0"},
        {"FreeBSD bsd1 9.1-RELEASE FreeBSD 9.1-RELEASE #0", "FreeBSD 9.1-RELEASE"},
        {"Microsoft Windows 2000 Server", "Windows 2000"},
        {"Netvane lab agent 1 (net-snmp on Debian 12)", "Netvane lab agent 1 (net-snmp on Debian 12)"},
        {"Some printer;", "Some printer"},
        {"\"quoted name\"", "\"quoted name\""},
        {"name\"", "name"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(OsNameFromDescription(QString::fromLatin1(k.description)), QLatin1String(k.os)) << k.description;
}

TEST(SysInfoText, StatusSizesUptimeAndLoad)
{
    const char* const status[][2] = {{"1", "UP"},      {"2", "DOWN"},        {"3", "Testing"},
                                     {"4", "Unknown"}, {"5", "Dormant"},     {"6", "Not present"},
                                     {"7", "Lower layer down"}, {"8", "8"}, {"up", "up"}, {"01", "01"}};
    for (const auto& s : status) EXPECT_EQ(InterfaceStatusText(QLatin1String(s[0])), QLatin1String(s[1]));

    const struct { qint64 kb; const char* text; } sizes[] = {
        {9216, "9216 Kb"}, {9217, "9 Mb"}, {6291456, "6144 Mb"}, {10485760, "10 Gb"}, {9663676416LL + 1024LL * 1024 * 1024 * 3, "12 Tb"}};
    for (const auto& s : sizes) EXPECT_EQ(SizeText(s.kb), QLatin1String(s.text)) << s.kb;

    EXPECT_EQ(UptimeText(9006100 / 100), QLatin1String("1 day 01:01:01"));
    EXPECT_EQ(UptimeText(59), QLatin1String("00:00:59"));
    EXPECT_EQ(UptimeText(2 * 86400 + 3600), QLatin1String("2 days 01:00:00"));

    // 8 GiB total, 2 GiB free: 75 %; 12 and 2: 83 %; a size of 0 shows 0 %.
    EXPECT_EQ(UsedPercent(8LL << 30, 2LL << 30), 75);
    EXPECT_EQ(UsedPercent(12LL << 30, 2LL << 30), 83);
    EXPECT_EQ(UsedPercent(0, 0), 0);
    EXPECT_EQ(UsedPercent(0, -5), 0);

    // Two processors: 10 and 5 show 5 and 2; without a count, 250/240/230 scale to 325.
    EXPECT_EQ(LoadBarValue(10, 2), 5);
    EXPECT_EQ(LoadBarValue(5, 2), 2);
    EXPECT_EQ(LoadBarValue(37, 1), 37);
    EXPECT_EQ(LoadBarValue(37, 0), 37);
    EXPECT_EQ(LoadScale(15, 10, 5, 2), 100);
    EXPECT_EQ(LoadScale(250, 240, 230, 0), 325);
    EXPECT_EQ(LoadScale(150, 240, 199, 0), 312);
    EXPECT_EQ(LoadScale(199, 10, 5, 0), 200);

    EXPECT_EQ(TcpStateName(QStringLiteral("5")), QLatin1String("ESTABLISHED"));
    EXPECT_EQ(TcpStateName(QStringLiteral("2")), QLatin1String("LISTENING"));
    EXPECT_EQ(TcpStateName(QStringLiteral("x")), QLatin1String("INVALID"));
    EXPECT_EQ(ServerIndicator(3306), 3);
    EXPECT_EQ(ServerIndicator(8080), -1);
    EXPECT_EQ(ServerIndicator(22), 4);
    EXPECT_EQ(SysInfoAddressText(0x7F000005), QLatin1String("127.0.0.1"));
    EXPECT_EQ(SysInfoAddressText(0x0A000001), QLatin1String("10.0.0.1"));
}

TEST(SysInfoText, DisksFromStorage)
{
    const auto disks = DisksFromStorage({QStringLiteral("C:\\ Label:System  Serial Number 1\t1000\t250"),
                                         QStringLiteral("/\t0\t0")});
    ASSERT_EQ(disks.size(), 2);
    EXPECT_EQ(disks[0].name, QLatin1String("C:\\"));
    EXPECT_EQ(disks[0].label, QLatin1String("System"));
    EXPECT_EQ(disks[0].size, 1000);
    EXPECT_EQ(disks[0].free, 750);
    // One word: its size becomes the label; size 0 gives free 0 and 0 %.
    EXPECT_EQ(disks[1].label, QLatin1String("0"));
    EXPECT_EQ(disks[1].free, 0);
    EXPECT_EQ(UsedPercent(disks[1].size, disks[1].free), 0);
}

TEST(SysInfoQuery, TcpConnectionRows)
{
    FakeMib mib;
    put(mib, "1.3.6.1.2.1.6.13.1.1.0.0.0.0.80.0.0.0.0.0", tag::Integer, "2");
    put(mib, "1.3.6.1.2.1.6.13.1.1.10.0.0.5.3389.10.0.0.9.50123", tag::Integer, "5");
    put(mib, "1.3.6.1.2.1.6.13.1.1.10.0.0.5.3389.10.0.0.9", tag::Integer, "5");  // too short: dropped
    put(mib, "1.3.6.1.2.1.6.13.1.2.0.0.0.0.80.0.0.0.0.0", tag::IpAddress, "0.0.0.0");
    for (int version : {0, 1}) {
        FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
        const ListResult r = ReadTcpConnectionTable(target(agent.port(), version), 500, 20);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.lines, (QStringList{QStringLiteral("0.0.0.0/80/0.0.0.0/0/2"), QStringLiteral("10.0.0.5/3389/10.0.0.9/50123/5")}))
            << "version " << version;
    }
}

TEST(SysInfoQuery, ProcessCommandLinesAndColumnMerge)
{
    FakeMib mib;
    const std::string name = "1.3.6.1.2.1.25.4.2.1.2.", path = "1.3.6.1.2.1.25.4.2.1.4.",
                      params = "1.3.6.1.2.1.25.4.2.1.5.", mem = "1.3.6.1.2.1.25.5.1.1.2.";
    put(mib, name + "4", tag::OctetString, "svchost.exe");
    put(mib, name + "7", tag::OctetString, "init");
    put(mib, name + "9", tag::OctetString, "gone");       // no path: removed
    put(mib, path + "4", tag::OctetString, "C:\\Windows\\system32\\");
    put(mib, path + "5", tag::OctetString, "/stray");      // no process: skipped
    put(mib, path + "7", tag::OctetString, "/sbin/init");
    put(mib, params + "4", tag::OctetString, "-k netsvcs");
    put(mib, params + "7", tag::OctetString, "");
    put(mib, mem + "4", tag::Integer, "2048");
    put(mib, mem + "7", tag::Integer, "512");
    FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
    const ListResult r = ReadProcessTable(target(agent.port()), 300, 40);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("svchost.exe\t4\tC:\\Windows\\system32\\svchost.exe -k netsvcs\t2048"),
                                    QStringLiteral("init\t7\t/sbin/init \t512")}));

    // Without path and memory columns every process stays, with an empty command and 0 KB.
    FakeMib names;
    put(names, name + "4", tag::OctetString, "a");
    put(names, name + "5", tag::OctetString, "b");
    FakeSnmpAgent bare(FakeSnmpAgent::table(names, "public"));
    const ListResult b = ReadProcessTable(target(bare.port()), 300, 40);
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.lines, (QStringList{QStringLiteral("a\t4\t\t0"), QStringLiteral("b\t5\t\t0")}));
}

TEST(SysInfoQuery, InstalledSoftwareLeavesHotFixesOutAndKeepsDates)
{
    FakeMib mib;
    const std::string name = "1.3.6.1.2.1.25.6.3.1.2.", date = "1.3.6.1.2.1.25.6.3.1.5.";
    put(mib, name + "1", tag::OctetString, "Editor");
    put(mib, name + "2", tag::OctetString, "Security Update for Windows (KB2564958)");
    put(mib, name + "3", tag::OctetString, "Player");
    put(mib, name + "4", tag::OctetString, "Viewer");
    put(mib, date + "1", tag::OctetString, std::string("\x07\xDD\x05\x14\x0E\x07\x00\x00", 8));
    put(mib, date + "2", tag::OctetString, std::string("\x07\xDC\x01\x01\x00\x00\x00\x00", 8));
    put(mib, date + "3", tag::OctetString, std::string("\x07\xDE\x02\x03\x04\x05\x00\x00", 8));
    put(mib, date + "4", tag::OctetString, std::string("\x07\xDF\x0C\x1F\x17\x3B\x00\x00", 8));
    CLocale c;
    FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
    const ListResult r = ReadInstalledSoftware(target(agent.port()), 800, 40);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("Editor\t2013-05-20 14:07"), QStringLiteral("Player\t2014-02-03 04:05"),
                                    QStringLiteral("Viewer\t2015-12-31 23:59")}));
}

TEST(SysInfoQuery, MemoryFromUcdAndFromHostResources)
{
    FakeMib ucd;
    const std::string m = "1.3.6.1.4.1.2021.4.";
    put(ucd, m + "3.0", tag::Integer, "2000000");
    put(ucd, m + "4.0", tag::Integer, "500000");
    put(ucd, m + "5.0", tag::Integer, "8000000");
    put(ucd, m + "6.0", tag::Integer, "1000000");
    put(ucd, m + "11.0", tag::Integer, "3000000");
    put(ucd, m + "14.0", tag::Integer, "500000");
    put(ucd, m + "15.0", tag::Integer, "2000000");
    FakeSnmpAgent a(FakeSnmpAgent::table(ucd, "public"));
    const struct { int kind; qint64 total, free; } want[] = {
        {0, 8192000000LL, 3584000000LL}, {1, 2048000000LL, 512000000LL}, {2, 10240000000LL, 3072000000LL}};
    for (const auto& w : want) {
        const MemoryFigure f = ReadMemoryFigure(target(a.port()), w.kind);
        ASSERT_TRUE(f.ok) << w.kind << f.error.toStdString();
        EXPECT_EQ(f.total, w.total) << w.kind;
        EXPECT_EQ(f.free, w.free) << w.kind;
    }

    // No UCD objects: the storage entry described as physical memory (any case).
    FakeMib hr;
    const std::string s = "1.3.6.1.2.1.25.2.3.1.";
    put(hr, s + "3.1", tag::OctetString, "PHYSICAL Memory");
    put(hr, s + "3.3", tag::OctetString, "/");
    put(hr, s + "4.1", tag::Integer, "4096");
    put(hr, s + "5.1", tag::Integer, "1048576");
    put(hr, s + "6.1", tag::Integer, "786432");
    put(hr, s + "4.3", tag::Integer, "4096");
    FakeSnmpAgent b(FakeSnmpAgent::table(hr, "public"));
    const MemoryFigure f = ReadMemoryFigure(target(b.port()), 0);
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    EXPECT_EQ(f.total, 4294967296LL);
    EXPECT_EQ(f.free, 1073741824LL);
    const MemoryFigure swap = ReadMemoryFigure(target(b.port()), 1);
    EXPECT_FALSE(swap.ok);
    EXPECT_EQ(swap.error, QLatin1String("Memory counters not found"));

    // Used above size: invalid.
    put(hr, s + "6.1", tag::Integer, "2000000");
    FakeSnmpAgent bad(FakeSnmpAgent::table(hr, "public"));
    EXPECT_EQ(ReadMemoryFigure(target(bad.port()), 0).error, QLatin1String("Invalid data retrieved"));
}

TEST(SysInfoQuery, StorageTableFiltersMemoryAndSizeZero)
{
    FakeMib mib;
    const std::string s = "1.3.6.1.2.1.25.2.3.1.";
    const struct { int index; const char* descr; int units, size, used; } rows[] = {
        {1, "Physical memory", 1024, 16000, 8000}, {3, "Virtual memory", 1024, 20000, 9000},
        {6, "Memory buffers", 1024, 16000, 100},   {10, "Swap space", 1024, 4000, 0},
        {31, "/", 4096, 1000000, 250000},          {36, "/run/lock", 4096, 0, 0},
        {40, "/proc", 0, 0, 0},                    {41, "/home", 512, 2048, 1024}};
    for (const auto& r : rows) {
        const std::string i = std::to_string(r.index);
        put(mib, s + "3." + i, tag::OctetString, r.descr);
        put(mib, s + "4." + i, tag::Integer, std::to_string(r.units));
        put(mib, s + "5." + i, tag::Integer, std::to_string(r.size));
        put(mib, s + "6." + i, tag::Integer, std::to_string(r.used));
    }
    FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
    ListResult r = ReadStorageTable(target(agent.port()), 5, 10);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("/\t4000000\t1000000"), QStringLiteral("/run/lock\t0\t0"),
                                    QStringLiteral("/home\t1024\t512")}));
    r = ReadStorageTable(target(agent.port()), 2, 10);
    EXPECT_EQ(r.lines.size(), 2);

    // A used column missing an entry's row: that entry is dropped by alignment.
    mib.erase(s + "6.31");
    FakeSnmpAgent gap(FakeSnmpAgent::table(mib, "public"));
    r = ReadStorageTable(target(gap.port()), 5, 10);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.lines, (QStringList{QStringLiteral("/run/lock\t0\t0"), QStringLiteral("/home\t1024\t512")}));
}

TEST(SysInfoQuery, AlignmentByIndex)
{
    QStringList entries{QStringLiteral("x.1 = a"), QStringLiteral("x.2 = b"), QStringLiteral("x.3 = c")};
    QString error;
    EXPECT_TRUE(AlignToValues(entries, {QStringLiteral("y.1 = 1"), QStringLiteral("y.3 = 3")}, &error));
    EXPECT_EQ(entries, (QStringList{QStringLiteral("x.1 = a"), QStringLiteral("x.3 = c")}));
    QStringList none{QStringLiteral("x.1 = a")};
    EXPECT_FALSE(AlignToValues(none, {QStringLiteral("y.2 = 2")}, &error));
    EXPECT_EQ(error, QLatin1String("no consistent items"));
    QStringList more{QStringLiteral("x.5 = a")};
    EXPECT_FALSE(AlignToValues(more, {QStringLiteral("y.4 = 1"), QStringLiteral("y.5 = 2")}, &error));
    EXPECT_EQ(error, QLatin1String("inconsistent data"));
}

TEST(SysInfoQuery, InterfaceTableAndWrongIfNumber)
{
    CLocale c;
    FakeMib mib;
    put(mib, "1.3.6.1.2.1.1.1.0", tag::OctetString, "Test box");
    put(mib, "1.3.6.1.2.1.2.1.0", tag::Integer, "5");
    const std::string t = "1.3.6.1.2.1.2.2.1.";
    for (int i : {1, 2, 3, 7}) {
        const std::string n = std::to_string(i);
        put(mib, t + "1." + n, tag::Integer, n);
        put(mib, t + "2." + n, tag::OctetString, "if" + n);
        put(mib, t + "5." + n, tag::Gauge32, i == 7 ? "1000000000" : "100000000");
        put(mib, t + "7." + n, tag::Integer, "1");
        put(mib, t + "8." + n, tag::Integer, i == 3 ? "2" : "1");
    }
    for (int version : {1, 0}) {
        FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
        const InterfaceTable r = ReadInterfaceTable(target(agent.port(), version));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_TRUE(r.wrongCount);
        EXPECT_EQ(r.rows.size(), 4);
        EXPECT_EQ(r.line0, QLatin1String("Warning: wrong IfNumber 5 (system Test box)"));
        EXPECT_FALSE(r.counters64);
        EXPECT_EQ(r.rows[3].index, QLatin1String("7"));
        EXPECT_EQ(r.rows[3].speed, 1000000000);
        EXPECT_EQ(r.rows[2].operStatus, QLatin1String("DOWN"));
        EXPECT_EQ(r.rows[0].description, QLatin1String("if1"));
    }
    // A short speed column fails the v2c table.
    mib.erase(t + "5.2");
    put(mib, "1.3.6.1.2.1.31.1.1.1.6.1", tag::Counter64, "5");
    put(mib, "1.3.6.1.2.1.2.1.0", tag::Integer, "4");
    FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
    const InterfaceTable r = ReadInterfaceTable(target(agent.port()));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QLatin1String("Speed list mismatch"));
    const InterfaceTable v1 = ReadInterfaceTable(target(agent.port(), 0));
    EXPECT_FALSE(v1.ok);
    // SNMPv1: the whole Get of interface 2 answers noSuchName.
    EXPECT_EQ(v1.error, QLatin1String("Description missed 2 (SNMP error: No such name)"));
}

TEST(SysInfoQuery, LoadAveragesAndProcessorCount)
{
    FakeMib mib;
    const std::string la = "1.3.6.1.4.1.2021.10.1.5.";
    put(mib, la + "1", tag::Integer, "15");
    put(mib, la + "2", tag::Integer, "10");
    put(mib, la + "3", tag::Integer, "5");
    put(mib, "1.3.6.1.2.1.25.3.3.1.1.196608", tag::Oid, "0.0");
    put(mib, "1.3.6.1.2.1.25.3.3.1.1.196609", tag::Oid, "0.0");
    FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
    const LoadAverages l = ReadLoadAverages(target(agent.port()));
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    EXPECT_EQ(l.load1, 15);
    EXPECT_EQ(l.load5, 10);
    EXPECT_EQ(l.load15, 5);
    EXPECT_EQ(l.processors, 2);

    mib.erase(la + "3");
    FakeSnmpAgent two(FakeSnmpAgent::table(mib, "public"));
    EXPECT_FALSE(ReadLoadAverages(target(two.port())).ok);
}

TEST(SysInfoQuery, CiscoCpuAndMemory)
{
    const std::string cpm = "1.3.6.1.4.1.9.9.109.1.1.1.1.", old = "1.3.6.1.4.1.9.2.1.", pool = "1.3.6.1.4.1.9.9.48.1.1.1.";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> values;
        bool revSilent;   // the agent does not answer the request for the *Rev objects
        bool ok;
        int sec5, min1, min5;
    };
    const Case cases[] = {
        {"Rev objects", {{cpm + "6.1", "7"}, {cpm + "7.1", "8"}, {cpm + "8.1", "9"}}, false, true, 7, 8, 9},
        {"Rev without 5 min", {{cpm + "6.1", "7"}, {cpm + "7.1", "8"}}, false, false, 7, 8, 0},
        {"cpmCPUTotal after silence", {{cpm + "3.1", "11"}, {cpm + "4.1", "12"}, {cpm + "5.1", "13"}, {old + "58.0", "99"}},
         true, true, 11, 12, 13},
        {"avgBusy after silence", {{old + "56.0", "21"}, {old + "57.0", "22"}, {old + "58.0", "23"}}, true, true, 21, 22, 23},
        {"avgBusy without busyPer", {{old + "57.0", "22"}, {old + "58.0", "23"}}, true, true, 0, 22, 23},
    };
    for (const Case& k : cases) {
        FakeMib mib;
        for (const auto& [oid, v] : k.values) put(mib, oid, tag::Gauge32, v);
        auto table = FakeSnmpAgent::table(mib, "public");
        const bool silent = k.revSilent;
        FakeSnmpAgent agent([table, silent, cpm](const codec::snmp::Message& q) -> std::vector<codec::Bytes> {
            if (silent && !q.varbinds.empty() && q.varbinds[0].oid == cpm + "6.1") return {};
            return table(q);
        });
        auto request = NewRequest(target(agent.port()));
        request->exactTimeout = true;
        const CiscoCpuLoad c = ReadCiscoCpuLoad(*request);
        EXPECT_EQ(c.ok, k.ok) << k.what;
        EXPECT_EQ(c.sec5, k.sec5) << k.what;
        EXPECT_EQ(c.min1, k.min1) << k.what;
        EXPECT_EQ(c.min5, k.min5) << k.what;
    }

    FakeMib mem;
    put(mem, pool + "5.1", tag::Gauge32, "3000");
    put(mem, pool + "6.1", tag::Gauge32, "1000");
    put(mem, pool + "5.2", tag::Gauge32, "300");
    FakeSnmpAgent agent(FakeSnmpAgent::table(mem, "public"));
    auto request = NewRequest(target(agent.port()));
    CiscoMemory m = ReadCiscoMemory(*request);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.total1, 4000);
    EXPECT_EQ(m.free1, 1000);
    EXPECT_EQ(m.total2, -1);
    EXPECT_EQ(m.free2, -1);
    FakeSnmpAgent empty(FakeSnmpAgent::table({}, "public"));
    auto r2 = NewRequest(target(empty.port()));
    m = ReadCiscoMemory(*r2);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(m.error, QLatin1String("Memory counters not found"));
}

TEST(SysInfoQuery, ColumnWalkEnds)
{
    const std::string col = "1.3.6.1.2.1.25.4.2.1.2";
    auto rep = [](const codec::snmp::Message& q, std::vector<VarBind> b) { return std::vector<codec::Bytes>{FakeSnmpAgent::reply(q, b)}; };
    struct Case {
        const char* what;
        std::function<std::vector<codec::Bytes>(const codec::snmp::Message&)> answer;
        bool ok;
        int lines;
        const char* error;
    };
    const Case cases[] = {
        {"an OID that does not increase ends the walk",
         [&](const codec::snmp::Message& q) { return rep(q, {{col + ".5", tag::OctetString, "a"}, {col + ".5", tag::OctetString, "a"}}); },
         true, 1, ""},
        {"an empty reply ends the walk", [&](const codec::snmp::Message& q) { return rep(q, {}); }, true, 0, ""},
        {"an exception value after values ends the walk",
         [&](const codec::snmp::Message& q) {
             if (q.varbinds[0].oid != col) return rep(q, {{q.varbinds[0].oid, tag::NoSuchInstance, ""}});
             return rep(q, {{col + ".1", tag::OctetString, "a"}, {col + ".2", tag::OctetString, "b"}});
         },
         true, 2, ""},
        {"noSuchObject first fails",
         [&](const codec::snmp::Message& q) { return rep(q, {{col + ".1", tag::NoSuchObject, ""}}); }, false, 0,
         "SNMP error: No such object"},
        {"the base OID itself", [&](const codec::snmp::Message& q) { return rep(q, {{col, tag::OctetString, "x"}}); }, false,
         0, "No data(XP)"},
        {"an error status first fails", [&](const codec::snmp::Message& q) { return std::vector<codec::Bytes>{FakeSnmpAgent::reply(q, q.varbinds, 5)}; },
         false, 0, "SNMP error: General error"},
    };
    for (const Case& k : cases) {
        FakeSnmpAgent agent(k.answer);
        const ColumnWalkResult w = ColumnWalk(target(agent.port()), QString::fromStdString(col), 100, 10);
        EXPECT_EQ(w.ok, k.ok) << k.what;
        EXPECT_EQ(w.lines.size(), k.lines) << k.what;
        EXPECT_EQ(w.error, QLatin1String(k.error)) << k.what;
        EXPECT_LE(agent.requests(), 3) << k.what;
    }
}

TEST(SysInfoQuery, ColumnWalkFallsBackToTwentyRepetitions)
{
    FakeMib mib;
    const std::string col = "1.3.6.1.2.1.25.6.3.1.2.";
    for (int i = 1; i <= 45; ++i) put(mib, col + std::to_string(i), tag::OctetString, "pkg" + std::to_string(i));
    auto table = FakeSnmpAgent::table(mib, "public");
    // Large GetBulk requests go unanswered, as on a slow agent.
    FakeSnmpAgent agent([table](const codec::snmp::Message& q) -> std::vector<codec::Bytes> {
        if (q.pduType == tag::GetBulkRequest && q.errorIndex > 20) return {};
        return table(q);
    });
    TSnmpToolRec t = target(agent.port());
    t.Retries = 3;
    const ColumnWalkResult w = ColumnWalk(t, QStringLiteral("1.3.6.1.2.1.25.6.3.1.2"), 800, 40);
    ASSERT_TRUE(w.ok) << w.error.toStdString();
    EXPECT_EQ(w.lines.size(), 45);
    EXPECT_EQ(w.lines.last(), QLatin1String("1.3.6.1.2.1.25.6.3.1.2.45 = pkg45"));
    // Three sends of 40 repetitions, then only requests of 20.
    const auto got = agent.received();
    ASSERT_GE(got.size(), 4u);
    EXPECT_EQ(got[0].errorIndex, 40);
    EXPECT_EQ(got[2].errorIndex, 40);
    for (size_t i = 3; i < got.size(); ++i) EXPECT_EQ(got[i].errorIndex, 20);

    // The rejection text: walked, flagged "0", not accepted.
    FakeMib sw;
    put(sw, col + "1", tag::OctetString, "Editor");
    put(sw, col + "2", tag::OctetString, "Update (KB123)");
    FakeSnmpAgent b(FakeSnmpAgent::table(sw, "public"));
    const ColumnWalkResult r = ColumnWalk(target(b.port()), QStringLiteral("1.3.6.1.2.1.25.6.3.1.2"), 800, 40,
                                          QStringLiteral(" (KB"));
    EXPECT_EQ(r.accepted, 1);
    EXPECT_EQ(r.all.size(), 2);
    EXPECT_EQ(r.flags, QLatin1String("10"));
    // The maximum count: walked lines beyond it are not taken.
    EXPECT_EQ(ColumnWalk(target(agent.port()), QStringLiteral("1.3.6.1.2.1.25.6.3.1.2"), 7, 5).lines.size(), 7);
}
