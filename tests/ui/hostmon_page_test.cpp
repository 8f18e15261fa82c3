// The Host Monitor page on the main window: adding hosts through the properties
// dialog (one, a range, a refused one), the host list file, Start/Stop with its
// log messages and status icon, a loopback host tested, the pop-up's Telnet and
// Trace hand-overs, and the HTML report.

#include "uitestenv.h"

#include "app/inifile.h"
#include "clients/trace.h"
#include "monitors/ui/host1dlg.h"
#include "net/icmp.h"
#include "uikit/shellhooks.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTreeView>

using namespace uitest;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString cell(QAbstractItemModel* m, int row, int column)
{
    return m->data(m->index(row, column)).toString();
}

} // namespace

class HostMonPageTest : public QObject {
    Q_OBJECT

private:
    QString folder_;
    FakeAsker asker_;

    // Fills the properties dialog when it opens.
    void answerDialog(const QString& host, const QString& comment, int ipVersion = 0)
    {
        asker_.onExec = [=](QDialog& d) {
            auto* dlg = qobject_cast<THostMonDlg*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            dlg->HostEdit->setText(host);
            dlg->HostEditExit();
            if (dlg->IPVersionCombo->isEnabled()) dlg->IPVersionCombo->setCurrentIndex(ipVersion);
            dlg->CommentEdit->setText(comment);
            dlg->IntervalEdit->setValue(10);
            dlg->TimeoutEdit->setValue(1);
            dlg->RetriesEdit->setValue(1);
            return int(QDialog::Accepted);
        };
    }
    static QPushButton* button(TMainForm* w, const char* name)
    {
        return w->findChild<QPushButton*>(QLatin1String(name));
    }
    static QAction* action(TMainForm* w, const char* name)
    {
        auto* menu = w->findChild<QMenu*>(QStringLiteral("HostMonPopup"));
        return menu ? menu->findChild<QAction*>(QLatin1String(name)) : nullptr;
    }

private Q_SLOTS:
    void init()
    {
        folder_ = freshSettings();
        asker_.records.clear();
        asker_.answers.clear();
        Options().HostMonitor.LogFile = folder_ + "hm.log";
    }

    void addHostsAndSaveTheList()
    {
        auto w = initialisedWindow();
        asker_.records.clear(); // the start-up's own messages (no ICMP here, say) are not this test's
        ToolPage* page = w->toolPage(HostMonPageIndex);
        QVERIFY(page->available());
        QAbstractItemModel* model = page->list()->model();
        QCOMPARE(model->rowCount(), 0);

        answerDialog("127.0.0.1", "web; rm -rf x", 2); // a literal fixes the IP version
        button(w.get(), "AddHostBtn")->click();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(cell(model, 0, 0), QStringLiteral("127.0.0.1"));
        QCOMPARE(cell(model, 0, 1), QStringLiteral("unknown"));
        QCOMPARE(cell(model, 0, 6), QStringLiteral("web; rm -rf x"));
        QCOMPARE(cell(model, 0, 7), QStringLiteral("10"));
        const QByteArray file = readAll(folder_ + "hmonitor.lst");
        QCOMPARE(file, QByteArray("         127.0.0.1       10        1        1 web; rm -rf x >RUN<0 >RUN<0\r\n"));

        // A block gives one test per address after the question.
        asker_.answers = {true};
        answerDialog("127.0.0.8/30", "");
        button(w.get(), "AddHostBtn")->click();
        QVERIFY(asker_.texts("confirm").last().startsWith("Consider 127.0.0.8/30 as IP address range?"));
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(readAll(folder_ + "hmonitor.lst").count("\r\n"), 5);

        // The list's marker in a comment is refused by OK; nothing is added.
        asker_.onExec = [](QDialog& d) {
            auto* dlg = qobject_cast<THostMonDlg*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            dlg->HostEdit->setText("h2");
            dlg->CommentEdit->setText("a >RUN<1 b");
            dlg->findChild<QPushButton*>("OkBtn")->click();
            return dlg->result();
        };
        button(w.get(), "AddHostBtn")->click();
        QCOMPARE(asker_.texts("error").size(), 1);
        QVERIFY(asker_.texts("error").last().contains(">RUN<"));
        QCOMPARE(model->rowCount(), 5);

        // Remove two selected rows.
        page->list()->selectionModel()->select(model->index(1, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        page->list()->selectionModel()->select(model->index(2, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
        asker_.answers = {true};
        button(w.get(), "DelHostBtn")->click();
        QCOMPARE(asker_.texts("confirm").last(), QStringLiteral("2 test(s) will be deleted. Are you sure?"));
        QCOMPARE(model->rowCount(), 3);
        QCOMPARE(readAll(folder_ + "hmonitor.lst").count("\r\n"), 3);
    }

    void startStopLogsAndTestsALoopbackHost()
    {
        if (PingMode() == PingModeNone) QSKIP("no ICMP socket may be opened here");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(HostMonPageIndex);
        answerDialog("127.0.0.1", "loop");
        button(w.get(), "AddHostBtn")->click();
        QAbstractItemModel* model = page->list()->model();
        page->startButton()->click();
        QVERIFY(page->isRunning());
        QCOMPARE(page->startButton()->text(), QStringLiteral("Stop"));
        QVERIFY(!page->statusIcon()->isHidden());
        QVERIFY(QTest::qWaitFor([&] { return cell(model, 0, 1) == "Host is alive"; }, 5000));
        QVERIFY(cell(model, 0, 2).endsWith(" ms"));
        QCOMPARE(cell(model, 0, 4), QStringLiteral("100.00 (1/0)"));
        QVERIFY(!cell(model, 0, 3).isEmpty());
        QCOMPARE(IniFile(SettingsFilePath()).readInteger("HostMonitor", "Start", -1), 1);
        page->startButton()->click();
        QVERIFY(waitIdle(page, 2000));
        QCOMPARE(page->startButton()->text(), QStringLiteral("Start"));
        QVERIFY(page->statusIcon()->isHidden());
        QCOMPARE(IniFile(SettingsFilePath()).readInteger("HostMonitor", "Start", -1), 0);
        // Written off the UI thread: there soon.
        QTRY_VERIFY(readAll(folder_ + "hm.log").endsWith("\tSys\tMonitor stop\r\n"));
        const QByteArray log = readAll(folder_ + "hm.log");
        QVERIFY2(log.contains("\tSys\tMonitor start\r\n"), log.constData());
        QVERIFY(log.contains("Host: 127.0.0.1"));
        QVERIFY(log.endsWith("\tSys\tMonitor stop\r\n"));
    }

    void restoredAsRunningAtStartUp()
    {
        QFile list(folder_ + "hmonitor.lst");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("127.0.0.1 10 1 1 a\r\n127.0.0.2 20 2 2\r\n");
        list.close();
        IniFile ini(SettingsFilePath());
        ini.writeInteger("HostMonitor", "Start", 1);
        QVERIFY(ini.save());
        Options().HostMonitor.StartStopMode = 2;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(HostMonPageIndex);
        QCOMPARE(page->list()->model()->rowCount(), 2);
        QVERIFY(page->isRunning());
        page->stop();
        QVERIFY(waitIdle(page, 2000));
    }

    // Pages are built when first shown or asked for. The monitor set to start
    // with the program runs after start-up with its page never shown; set to
    // wait, its page is not built either. A page shown later has what start-up
    // read for it: its tool field, its history, the time servers, the host list.
    void pagesAreBuiltWhenFirstShown_data()
    {
        QTest::addColumn<int>("startMode");
        QTest::addColumn<bool>("running");
        QTest::newRow("starts with the program") << 0 << true;
        QTest::newRow("started by hand") << 1 << false;
    }

    void pagesAreBuiltWhenFirstShown()
    {
        QFETCH(int, startMode);
        QFETCH(bool, running);
        QFile list(folder_ + "hmonitor.lst");
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("127.0.0.1 10 1 1 a\r\n");
        list.close();
        {
            IniFile ini(SettingsFilePath());
            ini.writeString("Environ", "TraceHost", "router.lab");
            ini.writeString("TraceAddr", "Address1", "old.lab");
            ini.writeString("Environ", "PortsStartAddr", "10.1.1.1");
            QVERIFY(ini.save());
        }
        Options().HostMonitor.StartStopMode = startMode;
        auto w = initialisedWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get())); // the histories load now
        QCOMPARE(w->ActivePageIndex(), int(InfoPageIndex));
        QVERIFY(w->isPageBuilt(InfoPageIndex));
        QCOMPARE(w->isPageBuilt(HostMonPageIndex), running);
        for (int i = ConnectionsPageIndex; i < PageCount; ++i) {
            if (i == HostMonPageIndex) continue;
            QVERIFY2(!w->isPageBuilt(i), pageDef(i).caption);
            QVERIFY2(w->pageControl()->widget(i)->findChildren<QObject*>().isEmpty(), pageDef(i).caption);
        }
        QVERIFY(!w->findChild<QComboBox*>("TraceHost"));
        if (running) {
            ToolPage* hm = w->toolPage(HostMonPageIndex);
            QVERIFY(hm->isRunning());
            QVERIFY(!hm->statusIcon()->isHidden());
        }

        // A tab click builds the page, whole and on screen.
        w->pageControl()->setCurrentIndex(TracePageIndex);
        QVERIFY(w->isPageBuilt(TracePageIndex));
        ToolPage* trace = w->toolPage(TracePageIndex);
        QVERIFY(trace->available());
        QVERIFY(trace->box1()->isVisible());
        QCOMPARE(trace->box1()->currentText(), QStringLiteral("router.lab"));
        QCOMPARE(trace->box1()->itemText(0), QStringLiteral("old.lab"));
        // Its shortcut builds a page too.
        QTest::keySequence(w.get(), QKeySequence(QStringLiteral("Ctrl+R")));
        QCOMPARE(w->ActivePageIndex(), int(TimePageIndex));
        QVERIFY(w->toolPage(TimePageIndex)->box1()->findText(QStringLiteral("pool.ntp.org")) >= 0);

        ToolPage* hm = w->toolPage(HostMonPageIndex);
        QCOMPARE(hm->list()->model()->rowCount(), 1);
        QCOMPARE(hm->isRunning(), running);
        if (running) {
            hm->stop();
            QVERIFY(waitIdle(hm, 2000));
        }
        // A page never built hands on the fields it was given.
        QCOMPARE(w->collectToolFields().value("Environ/PortsStartAddr"), QStringLiteral("10.1.1.1"));
        QVERIFY(!w->isPageBuilt(PortScanPageIndex));
    }

    void popupHandsTheHostToTraceAndTelnet()
    {
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(HostMonPageIndex);
        answerDialog("127.0.0.1::ipv4", "x");
        button(w.get(), "AddHostBtn")->click();
        // Without a selection: the message, nothing else.
        action(w.get(), "TraceHost")->trigger();
        QCOMPARE(asker_.texts("information").last(), QStringLiteral("Select a host, please"));
        page->list()->setCurrentIndex(page->list()->model()->index(0, 0));

        QSignalSpy traced(&TraceRequests::instance(), &TraceRequests::traceRequested);
        action(w.get(), "TraceHost")->trigger();
        QCOMPARE(traced.size(), 1);
        QCOMPARE(traced[0][0].toString(), QStringLiteral("127.0.0.1"));

        // The Telnet page gets the host and opens a session to it.
        ToolPage* telnet = w->toolPage(TelnetPageIndex);
        QVERIFY(telnet->available());
        action(w.get(), "TelnetHost")->trigger();
        QCOMPARE(w->ActivePageIndex(), int(TelnetPageIndex));
        QCOMPARE(telnet->box1()->currentText(), QStringLiteral("127.0.0.1"));
        if (telnet->isRunning()) telnet->stop();
    }

    void htmlReportAndDisabledLog()
    {
        auto w = initialisedWindow();
        w->toolPage(HostMonPageIndex);
        answerDialog("127.0.0.1", "<b>&\"");
        button(w.get(), "AddHostBtn")->click();
        Options().HostMonitor.LogNameMethod = 3;
        action(w.get(), "ViewLog")->trigger();
        QCOMPARE(asker_.texts("information").last(), QStringLiteral("Logging is disabled"));

        const QString report = folder_ + "report.htm";
        asker_.onExec = [&](QDialog& d) {
            auto* files = qobject_cast<QFileDialog*>(&d);
            if (!files) return int(QDialog::Rejected);
            files->selectFile(report);
            return int(QDialog::Accepted);
        };
        action(w.get(), "HtmlReport")->trigger();
        QCOMPARE(asker_.texts("exec").last(), QStringLiteral("HostMonReportDlg"));
        const QByteArray html = readAll(report);
        QVERIFY(html.contains("<title>Host Monitor Report</title>"));
        QVERIFY(html.contains("&lt;b&gt;&amp;&quot;"));
        QVERIFY(html.contains(">Average Reply<"));
        QProcess p;
        p.start(QStandardPaths::findExecutable("xmllint"), {"--html", "--noout", report});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
    }
};

NETVANE_UI_TEST_MAIN(HostMonPageTest)
#include "hostmon_page_test.moc"
