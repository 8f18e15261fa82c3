// The Trace page on the main window: start from the host box, names decorating
// earlier lines, Stop, and the Host Monitor's hand-over. Traces go to loopback.

#include "uitestenv.h"

#include "clients/trace.h"
#include "net/icmp.h"
#include "shell/mainwin.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

using namespace uitest;

class TracePageTest : public QObject {
    Q_OBJECT

private:
    // Pane lines with the round-trip times blanked out (they vary with load).
    static QStringList paneLines(ToolPage* page)
    {
        QStringList out;
        for (int i = 0; i < page->pane()->lineCount(); ++i) out << withoutTime(page->pane()->line(i));
        return out;
    }
    static QString withoutTime(QString line)
    {
        static const QRegularExpression time(QStringLiteral("Time : [0-9]+ *"));
        return line.replace(time, QStringLiteral("Time : T"));
    }

private Q_SLOTS:
    void init() { freshSettings(); }

    void startFromTheHostBox()
    {
        if (PingMode() == PingModeNone) QSKIP("no ICMP socket may be opened here");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TracePageIndex);
        QVERIFY(page->available());
        page->box1()->setEditText(QStringLiteral(" HTTP://127.0.0.1/ "));
        page->start();
        QVERIFY(page->isRunning());
        QVERIFY(waitIdle(page, 5000));
        QCOMPARE(page->box1()->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(page->box1()->itemText(0), QStringLiteral("127.0.0.1"));
        // Only the host as traced goes into the history, not the text as typed.
        for (int i = 0; i < page->box1()->count(); ++i)
            QVERIFY2(!page->box1()->itemText(i).contains(QStringLiteral("HTTP")), qPrintable(page->box1()->itemText(i)));
        QCOMPARE(paneLines(page), (QStringList{"Tracing route to 127.0.0.1 [127.0.0.1]",
                                               withoutTime(TraceHopLine(1, "127.0.0.1", false, 0)), "Done", ""}));
        QVERIFY(!page->startButton()->isHidden());
        QVERIFY(page->stopButton()->isHidden());
    }

    void namesDecorateTheHeading()
    {
        if (PingMode() == PingModeNone) QSKIP("no ICMP socket may be opened here");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TracePageIndex);
        auto* dns = page->widget()->findChild<QCheckBox*>(QStringLiteral("UseDNSChk"));
        QVERIFY(dns);
        dns->setChecked(true);
        page->box1()->setEditText(QStringLiteral("localhost"));
        page->start();
        QVERIFY(waitIdle(page, 5000));
        const QStringList lines = paneLines(page);
        QCOMPARE(lines.size(), 4);
        // The heading is no longer the last line when the target's name arrives; the
        // name carries its line of the shipped HostName.lst.
        const QString name = QStringLiteral("   (localhost  |  localhost            This computer (loopback interface))");
        QCOMPARE(lines[0], QStringLiteral("Tracing route to localhost [127.0.0.1]") + name);
        QCOMPARE(lines[1], withoutTime(TraceHopLine(1, "127.0.0.1", false, 0) + name));
        QCOMPARE(lines[2], QStringLiteral("Done"));
    }

    // A stopped trace writes no "Done" but still plays its sound (its finish step
    // runs however the trace ended).
    void stopWritesNoDone()
    {
        if (PingMode() == PingModeNone) QSKIP("no ICMP socket may be opened here");
        Options().Environ.Sounds = QStringLiteral("000100000000000");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TracePageIndex);
        QSignalSpy sounds(page, &ToolPage::completionSound);
        page->box1()->setEditText(QStringLiteral("127.0.0.1"));
        page->start();
        page->stop();
        QVERIFY(waitIdle(page, 1000));
        QCOMPARE(sounds.size(), 1);
        QVERIFY(!paneLines(page).contains("Done"));
        QVERIFY(page->stopButton()->isHidden());
    }

    void hostMonitorHandOver()
    {
        if (PingMode() == PingModeNone) QSKIP("no ICMP socket may be opened here");
        auto w = initialisedWindow();
        w->SelectToolPage(0);
        ToolPage* page = w->toolPage(TracePageIndex);
        RequestTrace(QStringLiteral("127.0.0.1"));
        QCOMPARE(w->findChild<QTabWidget*>()->currentIndex(), int(TracePageIndex));
        QCOMPARE(page->box1()->currentText(), QStringLiteral("127.0.0.1"));
        QVERIFY(page->isRunning());
        QVERIFY(waitIdle(page, 5000));
        QVERIFY(paneLines(page).contains("Done"));
    }

    void startupNamesTheIcmpMode()
    {
        FakeAsker fake; // before the window: without ICMP its start-up says so
        auto w = initialisedWindow();
        fake.records.clear();
        QCOMPARE(runShellHook(ShellHook::IcmpStatus, *w), " " + PingModeText());
        if (PingMode() == PingModeNone)
            QCOMPARE(fake.texts("error"),
                     QStringList{"Error: cannot open ICMP sockets !\r\nMany functions of program will not work !"});
        else
            QVERIFY(fake.records.isEmpty());
        fake.records.clear();
        const platform::IcmpSupport saved = platform::icmpSupport();
        platform::setIcmpSupportForProcess(platform::IcmpSupport{});
        const QString text = runShellHook(ShellHook::IcmpStatus, *w);
        platform::setIcmpSupportForProcess(saved);
        QCOMPARE(text, QStringLiteral(" no ICMP"));
        QCOMPARE(fake.texts("error"),
                 QStringList{"Error: cannot open ICMP sockets !\r\nMany functions of program will not work !"});
    }
};

NETVANE_UI_TEST_MAIN(TracePageTest)
#include "trace_page_test.moc"
