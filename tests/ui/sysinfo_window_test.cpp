// The System Info window offscreen against a loopback agent serving a recorded
// table: every area, the error display of a silent agent, a Refresh during a
// run (only the newest worker's data lands) and closing during a run (the
// workers are joined), and the remembered column widths.
#include "../unit/fake_snmp_agent.h"
#include "uitestenv.h"

#include "app/inifile.h"
#include "monitors/ui/SysInfoWin2.h"
#include "snmp/SnmpTarget.h"

#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tag = codec::ber::tag;
using codec::snmp::VarBind;

namespace {

void put(FakeMib& mib, const std::string& oid, std::uint8_t type, const std::string& value)
{
    mib[oid] = VarBind{oid, type, value};
}

// A Windows-like agent with UCD load and memory, as recorded from a walk.
FakeMib recordedAgent(const std::string& descr = "Hardware: x86 - Software: Windows Version 6.1 (Build 7601)",
                      const std::string& ifName = "eth0")
{
    FakeMib mib;
    put(mib, "1.3.6.1.2.1.1.1.0", tag::OctetString, descr);
    put(mib, "1.3.6.1.2.1.1.3.0", tag::TimeTicks, "9006100");
    put(mib, "1.3.6.1.2.1.2.1.0", tag::Integer, "2");
    const std::string t = "1.3.6.1.2.1.2.2.1.";
    const char* const names[2] = {"lo", nullptr};
    for (int i = 1; i <= 2; ++i) {
        const std::string n = std::to_string(i);
        put(mib, t + "1." + n, tag::Integer, n);
        put(mib, t + "2." + n, tag::OctetString, i == 1 ? names[0] : ifName);
        put(mib, t + "5." + n, tag::Gauge32, i == 1 ? "10000000" : "1000000000");
        put(mib, t + "7." + n, tag::Integer, "1");
        put(mib, t + "8." + n, tag::Integer, i == 1 ? "1" : "2");
    }
    put(mib, "1.3.6.1.2.1.6.13.1.1.0.0.0.0.3306.0.0.0.0.0", tag::Integer, "2");
    put(mib, "1.3.6.1.2.1.6.13.1.1.10.0.0.5.50000.10.0.0.9.8080", tag::Integer, "5");
    const std::string s = "1.3.6.1.2.1.25.2.3.1.";
    const struct { const char* i; const char* d; const char* units; const char* size; const char* used; } st[] = {
        {"31", "/", "4096", "1000000", "250000"}, {"36", "/run/lock", "4096", "0", "0"}};
    for (const auto& e : st) {
        put(mib, s + "3." + e.i, tag::OctetString, e.d);
        put(mib, s + "4." + e.i, tag::Integer, e.units);
        put(mib, s + "5." + e.i, tag::Integer, e.size);
        put(mib, s + "6." + e.i, tag::Integer, e.used);
    }
    put(mib, "1.3.6.1.2.1.25.3.3.1.1.196608", tag::Oid, "0.0");
    put(mib, "1.3.6.1.2.1.25.3.3.1.1.196609", tag::Oid, "0.0");
    const std::string r = "1.3.6.1.2.1.25.4.2.1.";
    put(mib, r + "2.1", tag::OctetString, "init");
    put(mib, r + "2.4", tag::OctetString, "svchost.exe");
    put(mib, r + "4.1", tag::OctetString, "/sbin/init");
    put(mib, r + "4.4", tag::OctetString, "C:\\Windows\\system32\\");
    put(mib, r + "5.1", tag::OctetString, "splash");
    put(mib, r + "5.4", tag::OctetString, "-k netsvcs");
    put(mib, "1.3.6.1.2.1.25.5.1.1.2.1", tag::Integer, "900");
    put(mib, "1.3.6.1.2.1.25.5.1.1.2.4", tag::Integer, "2048");
    const std::string sw = "1.3.6.1.2.1.25.6.3.1.";
    put(mib, sw + "2.1", tag::OctetString, "Zip tool");
    put(mib, sw + "2.2", tag::OctetString, "Security Update (KB1)");
    put(mib, sw + "2.3", tag::OctetString, "Editor");
    put(mib, sw + "5.1", tag::OctetString, std::string("\x07\xDD\x05\x14\x0E\x07\x00\x00", 8));
    put(mib, sw + "5.2", tag::OctetString, std::string("\x07\xDD\x05\x14\x0E\x08\x00\x00", 8));
    put(mib, sw + "5.3", tag::OctetString, std::string("\x07\xDE\x01\x02\x03\x04\x00\x00", 8));
    put(mib, "1.3.6.1.2.1.31.1.1.1.6.1", tag::Counter64, "12345");
    put(mib, "1.3.6.1.4.1.2021.4.5.0", tag::Integer, "8388608");
    put(mib, "1.3.6.1.4.1.2021.4.6.0", tag::Integer, "2097152");
    const std::string la = "1.3.6.1.4.1.2021.10.1.5.";
    put(mib, la + "1", tag::Integer, "15");
    put(mib, la + "2", tag::Integer, "10");
    put(mib, la + "3", tag::Integer, "5");
    return mib;
}

SysInfoTarget targetFor(int port)
{
    SysInfoTarget t;
    t.address = 0x7F000005;  // any 127.0.x.y is asked at 127.0.0.1
    t.port = port;
    t.version = 1;
    t.community = "public";
    t.timeoutMs = 300;
    t.retries = 1;
    return t;
}

// The step of a System Info run that asks for an OID: 0 system, 1 interfaces, 2 load,
// memory and storage, 3 connections, 4 processes, 5 software.
int stepOf(const std::string& oid)
{
    const std::pair<const char*, int> steps[] = {
        {"1.3.6.1.2.1.1.", 0},        {"1.3.6.1.2.1.2.", 1},        {"1.3.6.1.2.1.31.", 1},
        {"1.3.6.1.4.1.2021.", 2},     {"1.3.6.1.2.1.25.2.", 2},     {"1.3.6.1.2.1.25.3.", 2},
        {"1.3.6.1.2.1.6.13.", 3},     {"1.3.6.1.2.1.25.4.", 4},     {"1.3.6.1.2.1.25.5.", 4},
        {"1.3.6.1.2.1.25.6.", 5}};
    for (const auto& [prefix, step] : steps)
        if (oid.rfind(prefix, 0) == 0) return step;
    return -1;
}

template <class T> T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QLatin1String(name));
    if (!c) qFatal("no child %s", name);
    return c;
}

QStringList column(QTreeWidget* view, int c)
{
    QStringList out;
    for (int i = 0; i < view->topLevelItemCount(); ++i) out.append(view->topLevelItem(i)->text(c));
    return out;
}

} // namespace

class SysInfoWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        uitest::freshSettings();
        QLocale::setDefault(QLocale::c());
    }

    void windowFillsEveryAreaFromRecordedAgent()
    {
        FakeSnmpAgent agent(FakeSnmpAgent::table(recordedAgent(), "public"));
        ProgramSnmpTargets().Clear();
        TSysInfoForm form;
        QCOMPARE(TSysInfoForm::current(), &form);
        form.Open(targetFor(agent.port()));
        QCOMPARE(form.windowTitle(), QStringLiteral("[SysInfo]  IP 127.0.0.1  "));
        QCOMPARE(child<QLabel>(form, "LabelConn")->text(), QStringLiteral("Connections: ..."));
        QVERIFY(child<QLabel>(form, "LblDot2")->isVisibleTo(&form));
        QTRY_COMPARE_WITH_TIMEOUT(form.runningWorkers(), 0, 15000);

        QCOMPARE(child<QLineEdit>(form, "SpecsEdit")->text(),
                 QStringLiteral("Windows: Hardware: x86 - Software: Windows Version 6.1 (Build 7601)"));
        QCOMPARE(child<QLabel>(form, "LabelUptime")->text(), QStringLiteral("Uptime: 1 day 01:01:01"));
        QCOMPARE(child<QLabel>(form, "LabelInterf")->text(), QStringLiteral("Interfaces: 2 (64bit)"));
        auto* ifs = child<QTreeWidget>(form, "InterfacesView");
        QCOMPARE(column(ifs, 1), (QStringList{"lo", "eth0"}));
        QCOMPARE(column(ifs, 2), (QStringList{"10000000", "1 Gb"}));
        QCOMPARE(column(ifs, 3), (QStringList{"UP", "DOWN"}));

        // Load 15/10/5 on two processors: bars 7, 5, 2 of 100; the label in units.
        QCOMPARE(child<QLabel>(form, "LabelWin")->text(), QStringLiteral("System load: 0.15 - 0.10 - 0.05"));
        auto* load5 = child<QProgressBar>(form, "ProgressLoad5");
        QVERIFY(load5->isVisibleTo(&form));
        QCOMPARE(load5->value(), 5);
        QCOMPARE(load5->maximum(), 100);
        QCOMPARE(load5->text(), QStringLiteral("5 %"));
        QCOMPARE(child<QProgressBar>(form, "ProgressLoad15")->value(), 2);
        QVERIFY(!child<QProgressBar>(form, "ProgressLoad1")->isVisibleTo(&form));

        // 8 GiB of physical memory, 2 GiB free.
        auto* mem1 = child<QProgressBar>(form, "ProgressMem1");
        QCOMPARE(mem1->value(), 75);
        QCOMPARE(mem1->text(), QStringLiteral("75% (6144 Mb)"));
        QCOMPARE(child<QProgressBar>(form, "ProgressMem2")->value(), 0);

        // Disks: "/" a quarter used; a storage of size 0 shows 0 %.
        QCOMPARE(child<QLabel>(form, "LabelDisk1")->text(), QStringLiteral("/ (4000000)"));
        QCOMPARE(child<QProgressBar>(form, "ProgressSpace1")->value(), 25);
        QCOMPARE(child<QProgressBar>(form, "ProgressSpace1")->text(), QStringLiteral("25% (976 Mb)"));
        auto* zero = child<QProgressBar>(form, "ProgressSpace2");
        QVERIFY(zero->isVisibleTo(&form));
        QCOMPARE(zero->value(), 0);
        QCOMPARE(zero->text(), QStringLiteral("0% (0 Kb)"));
        QVERIFY(!child<QProgressBar>(form, "ProgressSpace3")->isVisibleTo(&form));

        auto* conns = child<QTreeWidget>(form, "ConnectionsView");
        QCOMPARE(child<QLabel>(form, "LabelConn")->text(), QStringLiteral("Connections: 2"));
        QCOMPARE(column(conns, 2), (QStringList{"3306", "50000"}));
        QCOMPARE(column(conns, 4), (QStringList{"0", "8080"}));
        QCOMPARE(column(conns, 5), (QStringList{"LISTENING", "ESTABLISHED"}));
        // Local 3306 lights the SQL indicator; remote 8080 lights nothing.
        QVERIFY(child<QPushButton>(form, "btnSQL")->isEnabled());
        QCOMPARE(child<QPushButton>(form, "btnSQL")->toolTip(), QStringLiteral("SQL server"));
        QVERIFY(!child<QPushButton>(form, "btnURL")->isEnabled());

        auto* procs = child<QTreeWidget>(form, "ProcessView");
        QCOMPARE(column(procs, 0), (QStringList{"init (1)", "svchost.exe (4)"}));
        QCOMPARE(column(procs, 2), (QStringList{"/sbin/init splash", "C:\\Windows\\system32\\svchost.exe -k netsvcs"}));
        QCOMPARE(column(procs, 1), (QStringList{"900", "2048"}));

        auto* soft = child<QTreeWidget>(form, "SoftwareView");
        QCOMPARE(child<QLabel>(form, "LabelSoft")->text(), QStringLiteral("Software: 2"));
        QCOMPARE(column(soft, 0), (QStringList{"Editor", "Zip tool"}));  // sorted by name
        QCOMPARE(column(soft, 1), (QStringList{"2014-01-02 03:04", "2013-05-20 14:07"}));

        for (const char* d : {"LblDot1", "LblDot2", "LblDot3", "LblDot4", "LblDot7"})
            QVERIFY2(!child<QLabel>(form, d)->isVisibleTo(&form), d);
        QVERIFY(form.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());

        // The agent is remembered under 127.0.0.1 with its port and version.
        TSnmpTargetRec rec;
        QVERIFY(ProgramSnmpTargets().FindTarget(0x7F000005, &rec));
        QCOMPARE(rec.hostName, QStringLiteral("127.0.0.1"));
        QCOMPARE(rec.port, agent.port());

        // Column widths are written on close and read by the next window.
        ifs->setColumnWidth(1, 333);
        form.reject();
        QCOMPARE(IniFile(SettingsFilePath()).readInteger(QStringLiteral("SysinfoForm"), QStringLiteral("IntColumn1Width"), 0), 333);
        TSysInfoForm second;
        QCOMPARE(child<QTreeWidget>(second, "InterfacesView")->columnWidth(1), 333);
    }

    // The SNMP Scanner list's command refuses a row whose caption is no IPv4 address.
    void scannerRowWithoutAddressIsRefused()
    {
        uitest::FakeAsker ask;
        for (const char* caption : {"", "host1 (host1)", "255.255.255.255", "10.0.0 (x)", "fe80::1"})
            SystemInfo1Click(nullptr, QLatin1String(caption), QStringLiteral("public"));
        QCOMPARE(ask.texts("error"), QStringList(5, QStringLiteral("Invalid IP")));
        QCOMPARE(TSysInfoForm::current(), nullptr);
    }

    void silentAgentShowsTheErrorInEveryLabel()
    {
        FakeSnmpAgent agent(FakeSnmpAgent::table(recordedAgent(), "other"));
        TSysInfoForm form;
        form.Open(targetFor(agent.port()));
        QTRY_COMPARE_WITH_TIMEOUT(form.runningWorkers(), 0, 15000);
        const QStringList want{"Uptime: Timeout", "Interfaces: Timeout", "Connections: Timeout", "Processes: Timeout",
                               "Software: Timeout", "System load: Timeout"};
        QStringList got;
        for (const char* l : {"LabelUptime", "LabelInterf", "LabelConn", "LabelProc", "LabelSoft", "LabelWin"}) {
            got.append(child<QLabel>(form, l)->text());
            QCOMPARE(child<QLabel>(form, l)->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
        }
        QCOMPARE(got, want);
        QCOMPARE(child<QTreeWidget>(form, "InterfacesView")->topLevelItemCount(), 0);
        QVERIFY(!form.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    }

    void refreshDuringRunShowsOnlyTheSecondRun()
    {
        // A slow agent whose answers change when the second run starts.
        auto first = FakeSnmpAgent::table(recordedAgent("Linux one 6.1.0 x86_64", "first-if"), "public");
        auto second = FakeSnmpAgent::table(recordedAgent("Linux two 6.1.0 x86_64", "second-if"), "public");
        std::atomic_bool phase2{false};
        std::atomic_int firstRunStep{-1}; // the furthest step the first run has asked for
        FakeSnmpAgent agent([&](const codec::snmp::Message& q) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            if (!phase2 && !q.varbinds.empty()) firstRunStep = std::max(firstRunStep.load(), stepOf(q.varbinds[0].oid));
            return phase2 ? second(q) : first(q);
        });
        TSysInfoForm form;
        form.Open(targetFor(agent.port()));
        QTRY_VERIFY_WITH_TIMEOUT(child<QLineEdit>(form, "SpecsEdit")->text().contains(QLatin1String("one")), 10000);
        const int firstGeneration = form.takenGenerations().first();
        // Without turning the event loop, let the first worker queue its next results:
        // once it asks for a step two past the one it asked for last while the loop
        // turned, the step in between has been handed over since, and is pending when
        // Refresh is pressed; it must not land.
        const int askedWhileTurning = firstRunStep;
        QVERIFY(askedWhileTurning + 2 <= 5);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (firstRunStep < askedWhileTurning + 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QVERIFY2(firstRunStep >= askedWhileTurning + 2, "the first run did not go on");
        phase2 = true;
        const qsizetype before = form.takenGenerations().size();
        child<QPushButton>(form, "RefreshBtn")->click();
        QCOMPARE(child<QLabel>(form, "LabelUptime")->text(), QStringLiteral("Uptime: ..."));
        QTRY_COMPARE_WITH_TIMEOUT(form.runningWorkers(), 0, 20000);
        const QList<int> after = form.takenGenerations().mid(before);
        QVERIFY(!after.isEmpty());
        for (int g : after) QCOMPARE(g, firstGeneration + 1);
        QCOMPARE(child<QLineEdit>(form, "SpecsEdit")->text(), QStringLiteral("Linux two 6.1.0 x86_64"));
        QCOMPARE(column(child<QTreeWidget>(form, "InterfacesView"), 1), (QStringList{"lo", "second-if"}));
        QCOMPARE(child<QLabel>(form, "LabelSoft")->text(), QStringLiteral("Software: 2"));
        QCOMPARE(SysInfoRunsAlive(), 0);
    }

    void closingDuringRunJoinsTheWorker()
    {
        std::atomic_int answered{0}; // requests the agent received
        auto table = FakeSnmpAgent::table(recordedAgent(), "public");
        FakeSnmpAgent agent([&](const codec::snmp::Message& q) {
            ++answered;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            return table(q);
        });
        auto* form = new TSysInfoForm;
        form->Open(targetFor(agent.port()));
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>(*form, "LabelUptime")->text() != QLatin1String("Uptime: ..."), 10000);
        QCOMPARE(SysInfoRunsAlive(), 1);
        form->reject();
        // Closing cancelled and joined the worker: none is left, and the agent hears no more.
        QCOMPARE(form->runningWorkers(), 0);
        QCOMPARE(SysInfoRunsAlive(), 0);
        QVERIFY(child<QLabel>(*form, "LabelSoft")->text() == QLatin1String("Software: ..."));
        delete form;
        QCOMPARE(TSysInfoForm::current(), nullptr);
        // The request in flight at the close may still reach the agent; nothing after it.
        QTest::qWait(100);
        const int heard = answered;
        QTest::qWait(300);
        QCOMPARE(int(answered), heard);
    }
};

// Not part of the suite: run with NETVANE_SCREENSHOTS set, it only takes the picture.
class SysInfoScreenshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With NETVANE_SCREENSHOTS=FOLDER and NETVANE_SYSINFO_AGENT=ADDRESS (a lab agent,
    // community public), the window on that agent is saved as FOLDER/sysinfo.png.
    void screenshotOfLabAgent()
    {
        const QString folder = qEnvironmentVariable("NETVANE_SCREENSHOTS");
        const QString agent = qEnvironmentVariable("NETVANE_SYSINFO_AGENT");
        QVERIFY2(!folder.isEmpty() && !agent.isEmpty(), "NETVANE_SCREENSHOTS and NETVANE_SYSINFO_AGENT must be set");
        SysInfoTarget t;
        t.address = QHostAddress(agent).toIPv4Address();
        t.timeoutMs = 2000;
        t.retries = 2;
        TSysInfoForm form;
        form.show();
        form.Open(t);
        QTRY_COMPARE_WITH_TIMEOUT(form.runningWorkers(), 0, 60000);
        QVERIFY(child<QTreeWidget>(form, "InterfacesView")->topLevelItemCount() > 0);
        // Mount points of the machine the lab runs on are not shown in the picture.
        for (int i = 1; i <= 5; ++i) {
            auto* label = child<QLabel>(form, qPrintable(QStringLiteral("LabelDisk%1").arg(i)));
            if (label->text().startsWith(QLatin1String("/mnt/"))) label->setText(QStringLiteral("(mount)"));
        }
        QVERIFY(form.grab().save(folder + QStringLiteral("/sysinfo.png")));
    }
};

int main(int argc, char** argv)
{
    uitest::isolateEnvironment();
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Orvell");
    QApplication::setApplicationName("Netvane");
    if (qEnvironmentVariableIsSet("NETVANE_SCREENSHOTS")) {
        SysInfoScreenshot shot;
        return QTest::qExec(&shot, argc, argv);
    }
    SysInfoWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "sysinfo_window_test.moc"
