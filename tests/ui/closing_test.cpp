// Windows and pages closed while their workers are busy: the close does not
// wait for calls that cannot be interrupted, and nothing is delivered after it
// (a late result would land on freed memory).

#include "uitestenv.h"

#include "app/settings.h"
#include "monitors/hostmon.h"
#include "monitors/trapwatch.h"
#include "monitors/traplistener.h"
#include "monitors/ui/SysInfoWin2.h"
#include "platform/workers.h"
#include "snmp/ui/SnmpTargetWin.h"
#include "uikit/textpane.h"

#include <QComboBox>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>
#include <QUdpSocket>

using namespace uitest;
using platform::WorkerPool;

namespace {

// Runs the event loop until no worker of the application's pool is busy, then a little more.
bool settle(int ms = 30000)
{
    const bool idle = QTest::qWaitFor([] { return WorkerPool::shared()->activeJobs() == 0; }, ms);
    QTest::qWait(200);
    return idle;
}

} // namespace

class ClosingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { freshSettings(); }

    void closingTheWindowWhileItsPagesWork()
    {
        FakeAsker ask;
        // Loopback peers that take requests and never answer.
        QUdpSocket silentUdp;
        QVERIFY(silentUdp.bind(QHostAddress::LocalHost, 0));
        QTcpServer silentTcp;
        QVERIFY(silentTcp.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket*> held;
        connect(&silentTcp, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket* s = silentTcp.nextPendingConnection()) held.append(s);
        });
        Options().Lookup.Mode = 1;
        Options().Lookup.Server = QStringLiteral("127.0.0.1");
        Options().Lookup.Port = silentUdp.localPort();
        Options().Lookup.Timeout = 2;
        Options().NBScanner.NBScanPing = false;
        Options().Environ.ShowScanListAfterChecked = false;

        auto w = initialisedWindow();
        ToolPage* lookup = w->toolPage(LookUpPageIndex);
        lookup->box1()->setEditText(QStringLiteral("web.example.lab"));
        lookup->start();
        ToolPage* http = w->toolPage(HttpPageIndex);
        http->box1()->setEditText(QStringLiteral("http://127.0.0.1:%1/").arg(silentTcp.serverPort()));
        http->start();
        ToolPage* nb = w->toolPage(NBScanPageIndex);
        nb->box1()->setEditText(QStringLiteral("127.0.0.1"));
        nb->box2()->setEditText(QStringLiteral("127.0.0.60"));
        nb->start();
        w->toolPage(ConnectionsPageIndex)->start();
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("LocalInfoTree"));
        QVERIFY(tree);
        tree->setCurrentItem(tree->topLevelItem(6)); // All information: after the host lookup

        QVERIFY(QTest::qWaitFor([&] { return silentUdp.hasPendingDatagrams() && !held.isEmpty(); }, 10000));
        QVERIFY(lookup->isRunning());
        QVERIFY(http->isRunning());
        const quint64 before = WorkerPool::delivered();
        w.reset();
        QVERIFY(settle());
        QCOMPARE(WorkerPool::delivered(), before);
        qDeleteAll(held);
    }

    // Both logs flooded as the window closes: every line is in its file, in order.
    void logFloodWhileTheWindowCloses()
    {
        FakeAsker ask;
        const QString folder = isolatedHome().path() + QStringLiteral("/flood/");
        QDir().mkpath(folder);
        auto w = initialisedWindow();
        w->toolPage(HostMonPageIndex);
        w->toolPage(TrapPageIndex);
        auto* monitor = w->findChild<THostMonitor*>();
        auto* watcher = w->findChild<TTrapWatcher*>();
        QVERIFY(monitor && watcher);
        monitor->log.settings.nameMethod = 0;
        monitor->log.settings.format = 0;
        monitor->log.settings.logFile = folder + QStringLiteral("hm.log");
        watcher->settings.logFile = folder + QStringLiteral("traps.log");
        constexpr int kLines = 10000;
        for (int i = 0; i < kLines; ++i) {
            monitor->log.WriteSystemMessage(QStringLiteral("flood %1").arg(i));
            Q_EMIT watcher->listener()->info(QStringLiteral("flood %1").arg(i), false);
        }
        w.reset();

        auto lines = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"))
                                               : QStringList();
        };
        const QStringList hm = lines(folder + QStringLiteral("hm.log")).filter(QStringLiteral("\tSys\tflood "));
        QCOMPARE(hm.size(), kLines);
        for (int i = 0; i < kLines; ++i)
            QVERIFY2(hm[i].endsWith(QStringLiteral("\tSys\tflood %1").arg(i)), qPrintable(hm[i]));
        const QStringList traps = lines(folder + QStringLiteral("traps.log")).filter(QStringLiteral(" flood "));
        QCOMPARE(traps.size(), kLines);
        for (int i = 0; i < kLines; ++i)
            QVERIFY2(traps[i].endsWith(QStringLiteral(" flood %1").arg(i)), qPrintable(traps[i]));
    }

    void closingSystemInfoWhileItWaitsForTheAgent()
    {
        QUdpSocket silent;
        QVERIFY(silent.bind(QHostAddress::LocalHost, 0));
        auto* form = new TSysInfoForm;
        SysInfoTarget t;
        t.address = 0x7F000001;
        t.port = silent.localPort();
        t.timeoutMs = 300;
        t.retries = 1;
        form->Open(t);
        form->RefreshBtnClick(); // a second run supersedes the first
        QVERIFY(QTest::qWaitFor([&] { return silent.hasPendingDatagrams(); }, 5000));
        const quint64 before = WorkerPool::delivered();
        form->reject();
        QCOMPARE(form->runningWorkers(), 0);
        QCOMPARE(SysInfoRunsAlive(), 0);
        delete form;
        QTest::qWait(1000); // past the agent's time-out
        QCOMPARE(WorkerPool::delivered(), before);
    }

    void snmpTargetNameIsLookedUpOffTheWindowThread()
    {
        FakeAsker ask;
        {
            TSnmpTargetForm form;
            form.hostCombo()->setEditText(QStringLiteral("localhost:1161"));
            QVERIFY(!form.OkBtnClick()); // not known yet: the dialog stays, its fields locked
            QVERIFY(form.resolving());
            QVERIFY(!form.hostCombo()->isEnabled());
            QVERIFY(!form.OkBtnClick()); // a second OK meanwhile does nothing
            QTRY_COMPARE(form.result(), int(QDialog::Accepted));
            QVERIFY(!form.resolving());
            QCOMPARE(form.target().address, 0x7F000001u);
            QCOMPARE(form.target().port, 1161);
            QCOMPARE(form.target().hostName, QStringLiteral("localhost"));
            QCOMPARE(form.target().community, QByteArray("public"));
        }
        {
            TSnmpTargetForm form;
            // A label longer than 63 characters: refused by the resolver without a query.
            form.hostCombo()->setEditText(QString(70, QLatin1Char('x')) + QStringLiteral(".lab"));
            QVERIFY(!form.OkBtnClick());
            QTRY_COMPARE(ask.texts("error"), QStringList{"Unknown host: cannot resolve hostname to IP address"});
            QVERIFY(!form.resolving());
            QVERIFY(form.hostCombo()->isEnabled());
            QCOMPARE(form.result(), int(QDialog::Rejected));
        }
        // Closed while its lookup runs: the answer goes nowhere.
        const quint64 before = WorkerPool::delivered();
        auto* form = new TSnmpTargetForm;
        form->hostCombo()->setEditText(QStringLiteral("localhost"));
        QVERIFY(!form->OkBtnClick());
        delete form;
        QVERIFY(settle());
        QCOMPARE(WorkerPool::delivered(), before);
        QCOMPARE(ask.texts("error").size(), 1);
    }
};

NETVANE_UI_TEST_MAIN(ClosingTest)
#include "closing_test.moc"
