// The Name, Ping and Port Scanner pages on the main window, against loopback:
// result lines through the frame, keep-found, continuous passes, the socket monitor.

#include "uitestenv.h"

#include "app/ui/mainwin.h"
#include "app/ui/textpane.h"
#include "net/icmp.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QTcpServer>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

using namespace uitest;

class ScannerPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    void nameScannerWritesResultsInOrderAndCompacts()
    {
        FakeAsker ask;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(NameScanPageIndex);
        QVERIFY(page->available());
        page->keepButton()->click();
        QCOMPARE(ask.texts("information"), QStringList{"Not enough data to compact."});

        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("127.0.0.4");
        page->start();
        QVERIFY(waitIdle(page));
        const QStringList lines = page->pane()->lines();
        QCOMPARE(lines.size(), 6);
        for (int i = 0; i < 4; ++i) QVERIFY2(lines.at(i).startsWith(QStringLiteral("127.0.0.%1 : ").arg(i + 1)), qPrintable(lines.at(i)));
        QCOMPARE(lines.mid(4), (QStringList{"Done", ""}));

        ask.answers = {true};
        page->keepButton()->click();
        QCOMPARE(ask.texts("confirm"), QStringList{"Are you sure?"});
        for (const QString& line : page->pane()->lines()) {
            QVERIFY(!line.contains("not resolve"));
            QVERIFY(!line.contains("Done"));
        }
    }

    void useListDisablesTheRangeFields()
    {
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(PingScanPageIndex);
        QVERIFY(page->useList());
        QCOMPARE(page->useList()->toolTip(), QStringLiteral("Use scan list (see Menu->Options->ScanList)"));
        page->useList()->setChecked(true);
        QVERIFY(!page->box1()->isEnabled() && !page->box2()->isEnabled());
        page->useList()->setChecked(false);
        QVERIFY(page->box1()->isEnabled() && page->box2()->isEnabled());
    }

    void emptyRangeIsReported()
    {
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(PortScanPageIndex);
        page->box1()->setEditText("");
        page->box2()->setEditText("");
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(page->pane()->lines(), (QStringList{"Address range not specified.", ""}));
    }

    void pingScannerRepeatsUntilStopped()
    {
        if (LoadEchoService() == PingModeNone) QSKIP("no ICMP socket may be opened here");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(PingScanPageIndex);
        auto* continuous = page->widget()->findChild<QCheckBox*>("pingContinuousChk");
        QVERIFY(continuous);
        continuous->setChecked(true);
        Options().PingTrace.Packets = 1;
        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("127.0.0.1");
        page->start();
        QVERIFY(QTest::qWaitFor([page] { return page->pane()->lines().count("Done") >= 2; }, 10000));
        QVERIFY(page->isRunning());
        page->stop();
        QVERIFY(waitIdle(page));
        const QStringList lines = page->pane()->lines();
        QCOMPARE(lines.first(), QStringLiteral("ping 127.0.0.1 ..."));
        QVERIFY(lines.at(1).startsWith("ping .. Received packet from 127.0.0.1  Time : "));
        QCOMPARE(lines.at(2), QStringLiteral("Done"));
        QCOMPARE(lines.at(3), QString());   // the empty line between passes
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("Canceled by user"));
    }

    void portScannerFindsTheListenerAndShowsTheMonitor()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        Options().ScanPorts.PingBeforeScan = false;
        Options().ScanPorts.LookUpBeforeScanPorts = false;
        Options().Services.UsePortsList = 1;
        const int port = server.serverPort();
        Options().Services.PortsList = QStringLiteral("%1-%2").arg(port - 2).arg(port + 2);
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(PortScanPageIndex);
        auto* monitorButton = page->widget()->findChild<QToolButton*>("SpeedButton2");
        auto* monitor = page->widget()->findChild<QTreeWidget*>("DebugList1");
        QVERIFY(monitorButton && monitor);
        monitorButton->setChecked(true);
        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("");
        page->start();
        QVERIFY(waitIdle(page));
        const QStringList lines = page->pane()->lines();
        QVERIFY2(lines.contains(QStringLiteral("Port %1 ... Ok !").arg(port)), qPrintable(lines.join('|')));
        QVERIFY(lines.contains("1 (of 5) open port(s) detected"));
        QCOMPARE(lines.mid(lines.size() - 2), (QStringList{"Done", ""}));
        QVERIFY(QTest::qWaitFor([monitor] { return monitor->topLevelItemCount() == 64; }, 3000));
        QCOMPARE(monitor->topLevelItem(0)->text(1), QStringLiteral("Closed    "));

        // The hint follows the line under the caret.
        TextPane* pane = page->pane();
        const int row = int(lines.indexOf(QStringLiteral("Port %1 ... Ok !").arg(port)));
        QTextCursor cursor(pane->document()->findBlockByNumber(row));
        pane->setTextCursor(cursor);
        QVERIFY(pane->toolTip().startsWith(QStringLiteral("Port %1").arg(port)));
    }
};

NETVANE_UI_TEST_MAIN(ScannerPagesTest)
#include "scanner_pages_test.moc"
