// The Name, Ping and Port Scanner pages on the main window, against loopback:
// result lines through the frame, keep-found, continuous passes, the socket monitor.

#include "uitestenv.h"

#include "net/icmp.h"
#include "scanners/pingscan.h"
#include "shell/mainwin.h"
#include "uikit/textpane.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QCheckBox>
#include <QComboBox>
#include <QTcpServer>
#include <QTextBlock>
#include <QToolButton>
#include <QTreeWidget>

using namespace uitest;

class ScannerPagesTest : public QObject {
    Q_OBJECT

private:
    FakeAsker ask; // the window's messages (the start-up's too, without ICMP) are recorded

private Q_SLOTS:
    void init()
    {
        freshSettings();
        ask.records.clear();
        ask.answers.clear();
    }

    void nameScannerWritesResultsInOrderAndCompacts()
    {
        auto w = initialisedWindow();
        ask.records.clear();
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

    // "Continuous testing": the page is idle between passes and each complete
    // pass plays the sound; unticking the box ends the run after its pass; Stop
    // during a pass ends it without a further pass and without the sound.
    void pingScannerContinuousPasses()
    {
        if (LoadEchoService() == PingModeNone) QSKIP("no ICMP socket may be opened here");
        Options().Environ.Sounds = QStringLiteral("001000000000000");   // the Ping Scanner's character
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(PingScanPageIndex);
        auto* continuous = page->widget()->findChild<QCheckBox*>("pingContinuousChk");
        QVERIFY(continuous);
        continuous->setChecked(true);
        Options().PingTrace.Packets = 1;
        QSignalSpy finished(page, &ToolPage::runFinished);
        QSignalSpy sounds(page, &ToolPage::completionSound);
        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("127.0.0.1");
        page->start();
        QVERIFY(QTest::qWaitFor([&] { return finished.size() >= 1; }, 10000));
        QVERIFY(!page->isRunning());               // idle between passes
        QVERIFY(!page->startButton()->isHidden());
        QVERIFY(QTest::qWaitFor([&] { return finished.size() >= 2; }, 10000));
        QCOMPARE(sounds.size(), finished.size());  // one sound per complete pass
        continuous->setChecked(false);
        QVERIFY(QTest::qWaitFor([&] { return !page->isRunning(); }, 10000));
        const int passes = int(finished.size());
        QTest::qWait(ContinuousPassDelayMs + 300);
        QVERIFY(!page->isRunning());
        QCOMPARE(int(finished.size()), passes);
        const QStringList lines = page->pane()->lines();
        QCOMPARE(lines.first(), QStringLiteral("ping 127.0.0.1 ..."));
        QVERIFY(lines.at(1).startsWith("ping .. Received packet from 127.0.0.1  Time : "));
        QCOMPARE(lines.at(2), QStringLiteral("Done"));
        QCOMPARE(lines.at(3), QString());   // the empty line between passes
        QCOMPARE(lines.at(4), QStringLiteral("ping 127.0.0.1 ..."));
        QCOMPARE(lines.count("Done"), passes);

        // Stop during a pass: "Canceled by user", no sound, no further pass.
        continuous->setChecked(true);
        Options().PingTrace.Packets = 50;
        page->start();
        QVERIFY(page->isRunning());
        const int soundsBefore = int(sounds.size());
        page->stop();
        QVERIFY(waitIdle(page));
        QTest::qWait(ContinuousPassDelayMs + 300);
        QVERIFY(!page->isRunning());
        QCOMPARE(int(sounds.size()), soundsBefore);
        QCOMPARE(page->pane()->lines().mid(page->pane()->lineCount() - 2), (QStringList{"Canceled by user", ""}));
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
        // The pane writes its collected lines into the document a moment later.
        QTRY_COMPARE(pane->document()->findBlockByNumber(row).text(), lines.at(row));
        QTextCursor cursor(pane->document()->findBlockByNumber(row));
        pane->setTextCursor(cursor);
        QVERIFY(pane->toolTip().startsWith(QStringLiteral("Port %1").arg(port)));
    }
};

NETVANE_UI_TEST_MAIN(ScannerPagesTest)
#include "scanner_pages_test.moc"
