// The main window: pages, navigation, the tool-page frame, Enter, progress,
// histories, the /SETTIME command line, the close sequence and help.

#include "uitestenv.h"

#include "app/inifile.h"
#include "clients/ui/timebinding.h"
#include "shell/mainwin.h"
#include "uikit/busyindicator.h"
#include "uikit/helpLib2.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QRegularExpression>
#include <QTreeView>
#include <QUrl>

using namespace uitest;

class MainWinTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TMainForm> makeWindow(bool bound = true)
    {
        if (bound)
            bindAllPages();
        else
            unbindAllPages();
        bindingLog().clear();
        auto w = std::make_unique<TMainForm>();
        w->InitializeMainWindow();
        return w;
    }

private Q_SLOTS:
    void init() { freshSettings(); }

    void pagesInTableOrder_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("icon");
        // clang-format off
        QTest::newRow("0")  << 0  << "InfoPage"      << "Local Info"   << "&Local Info"    << "Ctrl+1" << "";
        QTest::newRow("1")  << 1  << "Info2Page"     << "Connections"  << "&Connections"   << "Ctrl+2" << "simgConnmonPanel";
        QTest::newRow("2")  << 2  << "NetBIOSPage"   << "NetBIOS"      << "&NetBIOS"       << "Ctrl+3" << "simgNetBIOSPanel";
        QTest::newRow("3")  << 3  << "NBScanPage"    << "NB Scanner"   << "N&B Scanner"    << "Ctrl+4" << "simgNBScanPanel";
        QTest::newRow("4")  << 4  << "SnmpScanPage"  << "SNMP Scanner" << "SNMP Scanner"   << "Ctrl+M" << "simgSnmpPanel";
        QTest::newRow("5")  << 5  << "Scan1Page"     << "Name Scanner" << "Name &Scanner"  << "Ctrl+5" << "simgHostScanPanel";
        QTest::newRow("6")  << 6  << "ScanPortsPage" << "Port Scanner" << "&Port Scanner"  << "Ctrl+6" << "simgPortsPanel";
        QTest::newRow("7")  << 7  << "UDPPage"       << "UDP Scanner"  << "UDP Scanner"    << "Ctrl+7" << "simgUdpPanel";
        QTest::newRow("8")  << 8  << "PingPage"      << "Ping Scanner" << "P&ing Scanner"  << "Ctrl+8" << "simgPingPanel";
        QTest::newRow("9")  << 9  << "TracePage"     << "Trace"        << "&Trace"         << "Ctrl+9" << "simgTracePanel";
        QTest::newRow("10") << 10 << "WhoIsPage"     << "WhoIs"        << "&Who Is"        << "Ctrl+Q" << "simgWhoisPanel";
        QTest::newRow("11") << 11 << "FingerPage"    << "Finger"       << "&Finger"        << "Ctrl+W" << "simgFingerPanel";
        QTest::newRow("12") << 12 << "LookUpPage"    << "NS Lookup"    << "&LookUp"        << "Ctrl+E" << "simgLookupPanel";
        QTest::newRow("13") << 13 << "TimePage"      << "Get Time"     << "&Get Time"      << "Ctrl+R" << "simgGettimePanel";
        QTest::newRow("14") << 14 << "TelnetPage"    << "Telnet"       << "T&elnet"        << "Ctrl+T" << "simgTelnetPanel";
        QTest::newRow("15") << 15 << "HttpPage"      << "HTTP"         << "HTTP"           << "Ctrl+Y" << "simgHttpPanel";
        QTest::newRow("16") << 16 << "MonitorPage"   << "IP Monitor"   << "IP &Monitor"    << "Ctrl+U" << "simgIPMonPanel";
        QTest::newRow("17") << 17 << "HostMonPage"   << "Host Monitor" << "&Host Monitor"  << "Ctrl+I" << "simgHostMonPanel";
        QTest::newRow("18") << 18 << "TrapPage"      << "Trap Watcher" << "Trap Watcher"   << "Ctrl+O" << "simgTrapPanel";
        // clang-format on
    }

    void pagesInTableOrder()
    {
        QFETCH(int, index);
        QFETCH(QString, page);
        QFETCH(QString, caption);
        QFETCH(QString, menu);
        QFETCH(QString, shortcut);
        QFETCH(QString, icon);
        auto w = makeWindow();
        QCOMPARE(w->pageControl()->count(), 19);
        QCOMPARE(w->pageControl()->widget(index)->objectName(), page);
        QCOMPARE(w->pageControl()->tabText(index), caption);
        // The Tools menu item with this text carries the shortcut and selects the page.
        QAction* item = nullptr;
        for (QAction* a : w->toolsMenu()->actions())
            if (a->text() == menu) item = a;
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(shortcut));
        w->SelectToolPage(index == 0 ? 1 : 0);
        item->trigger();
        QCOMPARE(w->ActivePageIndex(), index);
        QCOMPARE(w->windowTitle(), QStringLiteral("Netvane [") + caption + QLatin1Char(']'));
        if (!icon.isEmpty()) QVERIFY(w->findChild<QLabel*>(icon));
    }

    // Every Tools shortcut selects its page while the caret is in an input box
    // of any page, and leaves the box's text alone (a line edit's own Ctrl+U
    // and Ctrl+E must not win). Under the X11 key scheme a line edit claims
    // Ctrl+U and Ctrl+E; the offscreen platform's scheme does not, so each box
    // here claims every Ctrl key as that line edit does.
    void pageShortcutsWinOverInputBoxes()
    {
        struct ClaimsCtrlKeys : QObject {
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::ShortcutOverride
                    && static_cast<QKeyEvent*>(e)->modifiers() == Qt::ControlModifier)
                    e->accept();
                return false;
            }
        } claim;
        auto w = makeWindow();
        FakeAsker ask;
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QList<QPair<QKeySequence, int>> keys;
        for (QAction* a : w->toolsMenu()->actions())
            if (a->data().isValid() && !a->shortcut().isEmpty()) keys.append({a->shortcut(), a->data().toInt()});
        QCOMPARE(keys.size(), 19);
        int walked = 0;
        for (int from = 0; from < 19; ++from) {
            w->SelectToolPage(from);
            QLineEdit* box = nullptr;
            for (QLineEdit* e : w->pageControl()->widget(from)->findChildren<QLineEdit*>())
                if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
                    box = e;
                    break;
                }
            if (!box) continue;
            box->installEventFilter(&claim);
            ++walked;
            for (const auto& [key, page] : keys) {
                w->SelectToolPage(from);
                box->setFocus();
                box->setText(QStringLiteral("abc"));
                box->setCursorPosition(1);
                QTest::keySequence(box, key);
                QVERIFY2(w->ActivePageIndex() == page,
                         qPrintable(key.toString() + QStringLiteral(" from page ") + QString::number(from)));
                QCOMPARE(box->text(), QStringLiteral("abc"));
                QCOMPARE(box->cursorPosition(), 1);
            }
        }
        QVERIFY(walked >= 12);
        for (QLineEdit* e : w->findChildren<QLineEdit*>()) e->removeEventFilter(&claim);
    }

    void menuToolbarAndStatusLayout()
    {
        auto w = makeWindow();
        // Tools menu: separators after NetBIOS, Ping Scanner, LookUp, HTTP, Trap Watcher; System info last.
        QStringList tools;
        for (QAction* a : w->toolsMenu()->actions()) tools << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(tools.mid(0, 4), (QStringList{"&Local Info", "&Connections", "&NetBIOS", "-"}));
        QCOMPARE(tools.indexOf("-", 4), tools.indexOf("P&ing Scanner") + 1);
        QCOMPARE(tools.value(tools.indexOf("&LookUp") + 1), QStringLiteral("-"));
        QCOMPARE(tools.value(tools.indexOf("HTTP") + 1), QStringLiteral("-"));
        QCOMPARE(tools.value(tools.indexOf("Trap Watcher") + 1), QStringLiteral("-"));
        QCOMPARE(tools.last(), QStringLiteral("System info..."));
        QCOMPARE(w->toolsMenu()->actions().last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));

        // Tool bar: hints in page order, separators after Connections, Ping Scanner, Get Time, HTTP,
        // then Previous, Next, Back.
        QStringList bar;
        for (QAction* a : w->toolBar()->actions()) bar << (a->isSeparator() ? QStringLiteral("-") : a->toolTip());
        const QStringList expected = {"Local Info", "Connections", "-", "NetBIOS", "NB Scanner", "SNMP Scanner",
                                      "Name Scanner", "Port Scanner", "UDP Scanner", "Ping Scanner", "-", "Trace",
                                      "WhoIs", "Finger", "NS Lookup", "Get Time", "-", "Telnet", "HTTP", "-",
                                      "IP Monitor", "Host Monitor", "SNMP Trap Watcher", "Previous utility",
                                      "Next utility", "Recall"};
        QCOMPARE(bar, expected);

        // Status icons left to right, hidden while idle.
        QStringList icons;
        for (QLabel* l : w->statusIcons()) {
            icons << l->objectName();
            QVERIFY(l->isHidden());
        }
        QCOMPARE(icons, (QStringList{"simgConnmonPanel", "simgHttpPanel", "simgUdpPanel", "simgNetBIOSPanel",
                                     "simgNBScanPanel", "simgHostScanPanel", "simgPortsPanel", "simgPingPanel",
                                     "simgTracePanel", "simgWhoisPanel", "simgFingerPanel", "simgLookupPanel",
                                     "simgGettimePanel", "simgTelnetPanel", "simgIPMonPanel", "simgHostMonPanel",
                                     "simgSnmpPanel", "simgTrapPanel"}));
        QCOMPARE(w->findChild<QLabel*>("simgTracePanel")->toolTip(), QStringLiteral("Trace utility  now is working"));
        QCOMPARE(w->size(), QSize(800, 500));
        QCOMPARE(w->minimumWidth(), 450);
    }

    void navigation()
    {
        auto w = makeWindow();
        QCOMPARE(w->ActivePageIndex(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Netvane [Local Info]"));
        // Back right after start-up leaves the page alone; Previous on the first page does nothing.
        w->BackBtnClick();
        QCOMPARE(w->ActivePageIndex(), 0);
        w->PrevPageClick();
        QCOMPARE(w->ActivePageIndex(), 0);
        w->NextPageClick();
        QCOMPARE(w->ActivePageIndex(), 1);
        w->SelectToolPage(TrapPageIndex);
        w->NextPageClick();
        QCOMPARE(w->ActivePageIndex(), int(TrapPageIndex));
        w->PrevPageClick();
        QCOMPARE(w->ActivePageIndex(), int(HostMonPageIndex));
        // Back toggles between the last two pages.
        w->BackBtnClick();
        QCOMPARE(w->ActivePageIndex(), int(TrapPageIndex));
        w->BackBtnClick();
        QCOMPARE(w->ActivePageIndex(), int(HostMonPageIndex));
        // A tab click counts as a page change too.
        w->pageControl()->setCurrentIndex(TracePageIndex);
        QCOMPARE(w->windowTitle(), QStringLiteral("Netvane [Trace]"));
        w->BackBtnClick();
        QCOMPARE(w->ActivePageIndex(), int(HostMonPageIndex));
        // Exactly the active page's tool-bar button is down.
        QStringList down;
        for (QAction* a : w->toolbarPageActions())
            if (a->isChecked()) down << a->toolTip();
        QCOMPARE(down, QStringList{"Host Monitor"});
        // A status icon selects its page.
        QLabel* icon = w->findChild<QLabel*>("simgWhoisPanel");
        QTest::mouseClick(icon, Qt::LeftButton);
        QCOMPARE(w->ActivePageIndex(), int(WhoIsPageIndex));
    }

    // Selecting the first page, or the one restored from the settings file, is
    // not a page change: Back stays disabled until the user changes page.
    void backWaitsForAPageChange_data()
    {
        QTest::addColumn<bool>("restorePage");
        QTest::addColumn<int>("first");
        QTest::newRow("first page") << false << int(InfoPageIndex);
        QTest::newRow("restored page") << true << int(TracePageIndex);
    }

    void backWaitsForAPageChange()
    {
        QFETCH(bool, restorePage);
        QFETCH(int, first);
        Options().Environ.CurrPageSave = restorePage;
        {
            IniFile ini(SettingsFilePath());
            ini.writeString("Environ", "ActivePage", "TracePage");
            QVERIFY(ini.save());
        }
        auto w = makeWindow();
        QCOMPARE(w->ActivePageIndex(), first);
        QVERIFY(!w->backEnabled());
        QVERIFY(!w->backAction()->isEnabled());
        w->BackBtnClick();
        QCOMPARE(w->ActivePageIndex(), first);
        w->SelectToolPage(FingerPageIndex);
        QVERIFY(w->backEnabled());
        w->BackBtnClick();
        QCOMPARE(w->ActivePageIndex(), first);
    }

    void viewTogglesStoreVisibility()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QMenu* view = nullptr;
        for (QAction* a : w->menuBar()->actions())
            if (a->text() == QLatin1String("&View")) view = a->menu();
        QVERIFY(view);
        auto item = [view](const char* text) {
            for (QAction* a : view->actions())
                if (a->text() == QLatin1String(text)) return a;
            return static_cast<QAction*>(nullptr);
        };
        QVERIFY(w->toolBar()->isHidden()); // ToolbarVisible defaults to off
        item("&Toolbar")->trigger();
        QVERIFY(w->toolBar()->isVisible());
        QVERIFY(Options().Environ.ToolbarVisible);
        w->SelectToolPage(FingerPageIndex);
        item("T&abs")->trigger();
        QVERIFY(!Options().Environ.TabsVisible);
        QVERIFY(w->pageControl()->tabBar()->isHidden());
        QCOMPARE(w->ActivePageIndex(), int(FingerPageIndex));
        item("&Status bar")->trigger();
        QVERIFY(w->statusBar()->isHidden());
        QVERIFY(!Options().Environ.StatusbarVisible);
        const ToolFieldMap fields = w->collectToolFields();
        QCOMPARE(fields.value("Environ/ToolbarVisible"), QStringLiteral("1"));
        QCOMPARE(fields.value("Environ/TabsVisible"), QStringLiteral("0"));
        QCOMPARE(fields.value("Environ/StatusbarVisible"), QStringLiteral("0"));
        QCOMPARE(fields.value("Environ/ActivePage"), QStringLiteral("FingerPage"));
        // Activation applies the options again: they now agree with the toggles.
        w->ApplyPreferences();
        QVERIFY(w->toolBar()->isVisible());
        QVERIFY(w->pageControl()->tabBar()->isHidden());
    }

    void palettesAndListColours_data()
    {
        QTest::addColumn<int>("palette");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        QTest::newRow("Black/Green") << 1 << QColor(Qt::black) << QColor(0, 255, 0);
        QTest::newRow("Blue/LightBlue") << 2 << QColor(0, 0, 128) << QColor(0, 255, 255);
        QTest::newRow("Blue/Yellow") << 3 << QColor(0, 0, 128) << QColor(255, 255, 0);
    }

    void palettesAndListColours()
    {
        QFETCH(int, palette);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        Options().Environ.Palette = palette;
        auto w = makeWindow();
        buildAllPages(*w);
        w->ApplyPreferences();
        for (const char* name : {"LocalInfoMemo", "TraceMemo", "TelnetMemo", "HostList1", "snmpScanList"}) {
            auto* widget = w->findChild<QWidget*>(name);
            QVERIFY2(widget, name);
            QCOMPARE(widget->palette().color(QPalette::Base), background);
            QCOMPARE(widget->palette().color(QPalette::Text), text);
        }
        // A list whose colours drifted adopts the Local Info colours when its page is shown.
        QWidget* list = w->findChild<QWidget*>("NBScanList");
        QPalette odd = list->palette();
        odd.setColor(QPalette::Text, Qt::red);
        list->setPalette(odd);
        w->SelectToolPage(NBScanPageIndex);
        QCOMPARE(list->palette().color(QPalette::Text), text);
        QCOMPARE(list->palette().color(QPalette::Base), background);
    }

    void placementComesBackOnFirstActivation()
    {
        {
            auto w = makeWindow();
            w->resize(640, 420);
            QVERIFY(w->close());
        }
        const IniFile ini(SettingsFilePath());
        QCOMPARE(ini.readString("TMainForm", "NormPos").section(QLatin1Char(','), 2), QStringLiteral("640,420"));
        auto w = makeWindow();
        QCOMPARE(w->size(), QSize(800, 500));
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(w->size(), QSize(640, 420));
    }

    void unavailableToolKeepsStartDisabled()
    {
        auto w = makeWindow(false);
        ToolPage* trace = w->toolPage(TracePageIndex);
        QVERIFY(!trace->startButton()->isEnabled());
        QCOMPARE(trace->startButton()->toolTip(), QStringLiteral("The Trace tool is not available yet"));
        trace->start();
        QVERIFY(!trace->isRunning());
        QVERIFY(!trace->startButton()->isHidden());
    }

    void frameStartFinishStop()
    {
        FakeAsker ask;
        Options().Environ.Sounds = QStringLiteral("0100000000000"); // Port Scanner's sound on
        Options().Environ.SoundFile = QString();                     // nothing to play: not an error
        auto w = makeWindow();
        w->SelectToolPage(PortScanPageIndex);
        ToolPage* ports = w->toolPage(PortScanPageIndex);
        TestBinding* tool = testBinding(ports);
        QVERIFY(tool);
        QCOMPARE(ports->startButton()->objectName(), QStringLiteral("PortsScanStart"));
        QCOMPARE(ports->stopButton()->objectName(), QStringLiteral("PortsScanStop"));
        QCOMPARE(ports->pane()->objectName(), QStringLiteral("PortsMEmo"));

        ports->box1()->setEditText(QStringLiteral("  127.0.0.1 "));
        QTest::mouseClick(ports->startButton(), Qt::LeftButton);
        QCOMPARE(tool->starts, 1);
        QVERIFY(ports->isRunning());
        QVERIFY(ports->startButton()->isHidden());
        QVERIFY(!ports->stopButton()->isHidden());
        QVERIFY(!ports->busyIndicator()->isHidden());
        QVERIFY(!ports->statusIcon()->isHidden());
        QCOMPARE(ports->box1()->currentText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(ports->box1()->itemText(0), QStringLiteral("127.0.0.1"));
        // Progress 0 shows the gauge without an estimate.
        QVERIFY(!w->progressPanel()->isHidden());
        QCOMPARE(w->gauge()->value(), 0);
        QCOMPARE(w->remainingTimeText(), QString());

        QTest::qWait(20);
        tool->report(40.0);
        QCOMPARE(w->gauge()->value(), 40);
        QVERIFY2(QRegularExpression(QStringLiteral("^ Estimated remaining time: \\d\\d:\\d\\d:\\d\\d$"))
                     .match(w->remainingTimeText())
                     .hasMatch(),
                 qPrintable(w->remainingTimeText()));
        QCOMPARE(w->hintPanel()->text(), w->remainingTimeText());
        tool->report(0.004);
        QCOMPARE(w->gauge()->value(), 0);
        QVERIFY(!w->progressPanel()->isHidden());
        QCOMPARE(w->remainingTimeText(), QString());

        // Stop: the tool is asked, Stop hides; finishing restores the idle strip.
        tool->finishOnStop = false;
        QTest::mouseClick(ports->stopButton(), Qt::LeftButton);
        QCOMPARE(tool->stops, 1);
        QVERIFY(ports->stopButton()->isHidden());
        QVERIFY(ports->isRunning());
        AppendLine(*ports->pane(), QStringLiteral("Canceled by user"));
        QSignalSpy sounds(ports, &ToolPage::completionSound);
        tool->done(ToolOutcome::Stopped);
        QCOMPARE(sounds.size(), 0);   // a stopped run plays no completion sound
        QVERIFY(!ports->isRunning());
        QVERIFY(!ports->startButton()->isHidden());
        QVERIFY(ports->busyIndicator()->isHidden());
        QVERIFY(ports->statusIcon()->isHidden());
        QVERIFY(w->progressPanel()->isHidden());
        QCOMPARE(w->hintPanel()->text(), QStringLiteral("TCP port scanner"));
        QCOMPARE(ports->pane()->lines(), (QStringList{"Canceled by user", ""}));
        QCOMPARE(w->pageProgress(PortScanPageIndex), -1.0);
        QVERIFY(ask.records.isEmpty());

        // A completed run plays it; a failed one and a start that is refused do not.
        for (ToolOutcome outcome : {ToolOutcome::Completed, ToolOutcome::Failed}) {
            ports->start();
            tool->done(outcome);
        }
        QCOMPARE(sounds.size(), 1);
        tool->startResult = false;
        ports->start();
        QVERIFY(!ports->isRunning());
        QCOMPARE(sounds.size(), 1);
    }

    void failedStartFinishesAtOnce()
    {
        auto w = makeWindow();
        ToolPage* trace = w->toolPage(TracePageIndex);
        testBinding(trace)->startResult = false;
        trace->start();
        QVERIFY(!trace->isRunning());
        QVERIFY(!trace->startButton()->isHidden());
        QCOMPARE(trace->pane()->lines(), QStringList{QString()});
    }

    void progressFollowsThePage()
    {
        auto w = makeWindow();
        ToolPage* ping = w->toolPage(PingScanPageIndex);
        ToolPage* name = w->toolPage(NameScanPageIndex);
        ping->start();
        name->start();
        testBinding(ping)->report(25);
        testBinding(name)->report(75);
        w->SelectToolPage(PingScanPageIndex);
        QCOMPARE(w->gauge()->value(), 25);
        QVERIFY(!w->progressPanel()->isHidden());
        w->SelectToolPage(NameScanPageIndex);
        QCOMPARE(w->gauge()->value(), 75);
        w->SelectToolPage(TracePageIndex);
        QVERIFY(w->progressPanel()->isHidden());
        QCOMPARE(w->hintPanel()->text(), QStringLiteral("Trace network route"));
    }

    void enterStartsOnlyAnIdleTool()
    {
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->SelectToolPage(TracePageIndex);
        ToolPage* trace = w->toolPage(TracePageIndex);
        TestBinding* tool = testBinding(trace);
        tool->finishOnStop = false;
        trace->box1()->setEditText(QStringLiteral("localhost"));
        QTest::keyClick(trace->box1()->lineEdit(), Qt::Key_Return);
        QCOMPARE(tool->starts, 1);
        QVERIFY(trace->isRunning());
        QTest::keyClick(trace->box1()->lineEdit(), Qt::Key_Enter);
        QCOMPARE(tool->starts, 1);
        // The typed text did not become an extra drop-down entry.
        QCOMPARE(trace->box1()->count(), 1);
        tool->done();
        QTest::keyClick(trace->box1()->lineEdit(), Qt::Key_Enter);
        QCOMPARE(tool->starts, 2);
        // Enter in the NetBIOS adapter box starts NetBIOS.
        ToolPage* netbios = w->toolPage(NetBIOSPageIndex);
        w->SelectToolPage(NetBIOSPageIndex);
        auto* adapter = w->findChild<QLineEdit*>("NetBIOSAdpNum");
        QTest::keyClick(adapter, Qt::Key_Return);
        QCOMPARE(testBinding(netbios)->starts, 1);
    }

    void startSavesFieldsAndHistory()
    {
        Options().Environ.AutoSave = true;
        auto w = makeWindow();
        ToolPage* trace = w->toolPage(TracePageIndex);
        trace->box1()->setEditText(QStringLiteral("router.lab"));
        w->findChild<QAbstractButton*>("UseDNSChk")->setChecked(true);
        trace->start();
        testBinding(trace)->done();
        const IniFile ini(SettingsFilePath());
        QCOMPARE(ini.readString("Environ", "TraceHost"), QStringLiteral("router.lab"));
        QCOMPARE(ini.readString("Environ", "TraceUseDNS"), QStringLiteral("1"));
        QVERIFY(HistoryGroupSet(6));
        QVERIFY(w->SaveAddressHistory());
        const IniFile after(SettingsFilePath());
        QCOMPARE(after.readString("TraceAddr", "Address1"), QStringLiteral("router.lab"));
    }

    void autoSaveOffWritesNothing()
    {
        Options().Environ.AutoSave = false;
        auto w = makeWindow();
        ToolPage* finger = w->toolPage(FingerPageIndex);
        finger->box1()->setEditText(QStringLiteral("user@host.lab"));
        finger->start();
        QVERIFY(!QFile::exists(SettingsFilePath()));
    }

    void historyDepthAndDuplicates()
    {
        {
            IniFile ini(SettingsFilePath());
            for (int i = 1; i <= 8; ++i)
                ini.writeString("LookUpAddr", QStringLiteral("Address%1").arg(i), QStringLiteral("h%1.lab").arg(i));
            QVERIFY(ini.save());
        }
        Options().Environ.DeepAddresses = 5;
        auto w = makeWindow();
        w->LoadAddressHistory();
        QComboBox* box = w->toolPage(LookUpPageIndex)->box1();
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        QCOMPARE(items, (QStringList{"h1.lab", "h2.lab", "h3.lab", "h4.lab", "h5.lab"}));
        // Starting with an entry already in the list moves it to the top, once.
        box->setEditText(QStringLiteral("  h3.lab  "));
        w->toolPage(LookUpPageIndex)->start();
        items.clear();
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        QCOMPARE(items, (QStringList{"h3.lab", "h1.lab", "h2.lab", "h4.lab", "h5.lab"}));
        QCOMPARE(box->currentText(), QStringLiteral("h3.lab"));
    }

    void historyClientsOutsideThePages()
    {
        auto w = makeWindow();
        QStringList loaded;
        w->addHistoryClient([&loaded](const TMainForm::HistoryMap& h) { loaded = h.value("PortsListHistory"); },
                            [](TMainForm::HistoryMap& h) { h.insert("PortsListHistory", {"1-1024", "80, 443"}); });
        SetHistoryGroup(0);
        QVERIFY(w->SaveAddressHistory());
        const IniFile ini(SettingsFilePath());
        QCOMPARE(ini.readString("PortsListHistory", "Item2"), QStringLiteral("80, 443"));
        QVERIFY(!AnyHistoryGroupSet());
        w->LoadAddressHistory();
        QCOMPARE(loaded, (QStringList{"1-1024", "80, 443"}));
    }

    void setTimeCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("started");
        QTest::newRow("valid") << QStringList{"/settime", "3", "ntp1.lab", "ntp2.lab"}
                               << QStringList{"Auto syncronize time mode", "TryCount  : 3", "HostCount : 2", ""}
                               << true;
        QTest::newRow("letters") << QStringList{"/SETTIME", "x", "ntp1.lab"}
                                 << QStringList{"Auto syncronize time mode",
                                                "Invalid parameter: TryCount=x (must be in the range 0..255)"}
                                 << false;
        QTest::newRow("too big") << QStringList{"/SETTIME", "300", "ntp1.lab"}
                                 << QStringList{"Auto syncronize time mode",
                                                "Invalid parameter: TryCount=300 (must be in the range 0..255)"}
                                 << false;
        QTest::newRow("no host") << QStringList{"/SETTIME", "3"} << QStringList{} << false;
    }

    void setTimeCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, lines);
        QFETCH(bool, started);
        auto w = makeWindow();
        ToolPage* time = w->toolPage(TimePageIndex);
        testBinding(time)->finishOnStop = false;
        w->setArguments(args);
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QCOMPARE(time->pane()->lines(), lines);
        QCOMPARE(testBinding(time)->starts, started ? 1 : 0);
        QCOMPARE(w->ActivePageIndex(), lines.isEmpty() ? 0 : int(TimePageIndex));
        if (started) QCOMPARE(autoSyncOf(time).hosts, (QStringList{"ntp1.lab", "ntp2.lab"}));
    }

    void closeStopsToolsInOrder()
    {
        FakeAsker ask;
        auto w = makeWindow();
        for (int i = 0; i < PageCount; ++i)
            if (w->toolPage(i)->startButton()) w->toolPage(i)->start();
        bindingLog().clear();
        QVERIFY(w->close());
        const QStringList expected = {"stop NetBIOS",  "stop WhoIs",       "stop NB Scanner",   "stop Finger",
                                      "stop Name Scanner", "stop NS Lookup", "stop Port Scanner", "stop Get Time",
                                      "stop Ping Scanner", "stop Telnet",    "stop Trace",        "stop Host Monitor",
                                      "stop Trap Watcher"};
        QCOMPARE(bindingLog(), expected);
        const QStringList& log = w->closeLog();
        QCOMPARE(log.mid(0, 8), (QStringList{"placement", "fields 11", "fields 12", "snmp list", "fields 15", "fields 18",
                                             "snmp targets", "phase 2"}));
        QCOMPARE(log.last(), QStringLiteral("history"));
        QCOMPARE(w->phase(), 2);
        QVERIFY(!w->findChild<QPushButton*>("TrapStartBtn")->isChecked());
        QVERIFY(ask.records.isEmpty());
        for (BusyIndicator* b : w->findChildren<BusyIndicator*>()) QVERIFY(!b->animating());
        // Section TMainForm holds the placement now.
        QVERIFY(IniFile(SettingsFilePath()).sectionExists("TMainForm"));
    }

    void closeFailureAsksAndNoKeepsWindow()
    {
        FakeAsker ask;
        auto w = makeWindow();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The settings file's folder does not exist: every save fails.
        SetSettingsFilePath(isolatedHome().path() + QStringLiteral("/no-such-folder/netvane.ini"));
        ask.answers = {false};
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(ask.texts("confirm").size(), 1);
        const QString question = ask.texts("confirm").first();
        QVERIFY2(question.startsWith(QStringLiteral("Error: ")), qPrintable(question));
        QVERIFY(question.endsWith(QStringLiteral("\r\n\r\nClose Netvane anyway?")));
        ask.answers = {true};
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
    }

    void helpOpensTopicOrSaysNotFound()
    {
        FakeAsker ask;
        auto w = makeWindow();
        QList<QUrl> opened;
        setUrlOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        w->SelectToolPage(TracePageIndex);
        w->HelpClick();
        QCOMPARE(ask.texts("error"),
                 QStringList{QStringLiteral("Help file \"") + DataFolder() + QStringLiteral("DOC/English/mframe.htm\" not found")});
        QVERIFY(opened.isEmpty());
        QDir().mkpath(DataFolder() + QStringLiteral("DOC/English"));
        QFile start(DataFolder() + QStringLiteral("DOC/English/mframe.htm"));
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.close();
        w->HelpClick();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toLocalFile(), start.fileName());
        QCOMPARE(opened.first().fragment(), QStringLiteral("info.htm#page7"));
        // A configured viewer gets the URL instead of the browser.
        QStringList started;
        setProgramStarter([&started](const QString& program, const QStringList& args, QString*) {
            started << program << args;
            return true;
        });
        Options().Environ.HelpViewer = QStringLiteral("helpview");
        w->SelectToolPage(HttpPageIndex);
        w->HelpClick();
        QCOMPARE(started.value(0), QStringLiteral("helpview"));
        QVERIFY(started.value(1).endsWith(QStringLiteral("mframe.htm#info.htm%23http")));
        setUrlOpener(nullptr);
        setProgramStarter(nullptr);
        QCOMPARE(FileUrl(QStringLiteral("/opt/netvane/DOC/English/mframe.htm")),
                 QStringLiteral("\"file:///opt/netvane/DOC/English/mframe.htm\""));
    }

    void popupItemsFollowThePage()
    {
        auto w = makeWindow();
        TextPane* pane = w->toolPage(HttpPageIndex)->pane();
        PopupState http = popupStateFor(HttpPageIndex, pane);
        QVERIFY(http.saveHtmlVisible && http.browserVisible && http.optionsVisible && http.clearEnabled);
        QCOMPARE(http.saveText, QStringLiteral("Save as &Text..."));
        QVERIFY(http.copyEnabled && http.selectAllEnabled && !http.copyIPVisible);
        PopupState info = popupStateFor(InfoPageIndex, w->toolPage(InfoPageIndex)->pane());
        QVERIFY(!info.clearEnabled && !info.optionsVisible && info.saveHtmlVisible);
        PopupState finger = popupStateFor(FingerPageIndex, nullptr);
        QCOMPARE(finger.saveText, QStringLiteral("&Save as ..."));
        QVERIFY(!finger.optionsVisible && !finger.copyEnabled && !finger.selectAllEnabled);
        PopupState snmp = popupStateFor(SnmpScanPageIndex, w->toolPage(SnmpScanPageIndex)->list());
        QVERIFY(snmp.systemInfoVisible && snmp.copyIPVisible && snmp.copyEnabled && snmp.selectAllEnabled);
    }

    // A box restored ticked from the settings file disables what it governs,
    // exactly as a tick by hand does; restoring never opens the options dialog.
    void restoredBoxesGovernTheInputs_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("governed");
        QTest::newRow("Ping Scanner") << "PingScanFromList" << "PingFromList"
                                      << QStringList{"PingStartAddr", "PingEndAddr"};
        QTest::newRow("UDP Scanner") << "UdpTesterUseList" << "UdpListChk" << QStringList{"UdpStartAddr", "UDPEndAddr"};
        QTest::newRow("NetBIOS") << "NetBIOSFromList" << "NetBIOSFromListChk" << QStringList{"NetBIOSStartAddr"};
        QTest::newRow("NS Lookup") << "LookupFromList" << "CheckBox6" << QStringList{"LookUpHost"};
        QTest::newRow("WhoIs") << "WhoIsAutoServ" << "AutoWhoIs" << QStringList{"WhoIsServer"};
    }

    void restoredBoxesGovernTheInputs()
    {
        QFETCH(QString, key);
        QFETCH(QString, box);
        QFETCH(QStringList, governed);
        int dialogs = 0;
        RegisterShellHook(ShellHook::ScanListDialog, [&dialogs](Workbench&) {
            ++dialogs;
            return QString();
        });
        struct Unhook {
            ~Unhook() { clearShellHook(ShellHook::ScanListDialog); }
        } unhook;
        Options().Environ.ShowScanListAfterChecked = true;
        {
            IniFile ini(SettingsFilePath());
            ini.writeString("Environ", key, "1");
            QVERIFY(ini.save());
        }
        auto w = makeWindow();
        buildAllPages(*w);
        auto* check = w->findChild<QCheckBox*>(box);
        QVERIFY(check);
        QVERIFY(check->isChecked());
        for (const QString& name : governed) QVERIFY2(!w->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
        QCOMPARE(dialogs, 0);
        check->click(); // untick by hand
        for (const QString& name : governed) QVERIFY2(w->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
        check->click(); // tick by hand: a "Use List" box opens the scan lists
        for (const QString& name : governed) QVERIFY(!w->findChild<QWidget*>(name)->isEnabled());
        QCOMPARE(dialogs, box == QLatin1String("AutoWhoIs") ? 0 : 1);
    }

    // A control that holds a tool field sits on the page that saves the
    // field's group, and what the controls hold comes back in a new window.
    void toolFieldControlsRoundTrip()
    {
        auto w = makeWindow();
        buildAllPages(*w);
        ToolFieldMap written;
        for (const ToolFieldControl& fc : ToolFieldControls()) {
            QWidget* control = w->findChild<QWidget*>(fc.control);
            if (!control) continue; // held by a tool that is not built yet
            int page = -1;
            for (int i = 0; i < PageCount; ++i)
                if (w->toolPage(i)->widget()->isAncestorOf(control)) page = i;
            QVERIFY2(page >= 0, qPrintable(fc.control));
            QVERIFY2(ToolFieldKeys(pageDef(page).saveGroup).contains(fc.key), qPrintable(fc.key));
            if (auto* combo = qobject_cast<QComboBox*>(control)) {
                combo->setEditText(QStringLiteral("127.0.0.%1").arg(page));
                written.insert(fc.key, combo->currentText());
            } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->setText(QString::number(page));
                written.insert(fc.key, edit->text());
            } else if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isEnabled()) {
                button->setChecked(!button->isChecked());
                written.insert(fc.key, button->isChecked() ? "1" : "0");
            }
        }
        QVERIFY(written.size() >= 30);
        const ToolFieldMap collected = w->collectToolFields();
        for (auto it = written.cbegin(); it != written.cend(); ++it) QCOMPARE(collected.value(it.key()), it.value());
        written.remove("TrapWatcher/Started"); // pressed only by LoadToolFields (see trapWatcherResumes)
        auto other = makeWindow();
        buildAllPages(*other);
        other->applyToolFields(collected);
        const ToolFieldMap again = other->collectToolFields();
        for (auto it = written.cbegin(); it != written.cend(); ++it) QCOMPARE(again.value(it.key()), it.value());
    }

    // "TrapWatcher"/Started: the Trap Watcher starts again, after asking unless
    // its page is the one shown.
    void trapWatcherResumes_data()
    {
        QTest::addColumn<bool>("trapPageActive");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("running");
        QTest::newRow("yes") << false << true << true << true;
        QTest::newRow("no") << false << false << true << false;
        QTest::newRow("page active") << true << false << false << true;
    }

    void trapWatcherResumes()
    {
        QFETCH(bool, trapPageActive);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, running);
        FakeAsker ask;
        ask.answers = {answer};
        Options().Environ.CurrPageSave = trapPageActive;
        {
            IniFile ini(SettingsFilePath());
            ini.writeString("TrapWatcher", "Started", "1");
            ini.writeString("Environ", "ActivePage", "TrapPage");
            QVERIFY(ini.save());
        }
        auto w = makeWindow();
        QCOMPARE(ask.texts("confirm"), asked ? QStringList{"TrapWatcher was active last time. Do you want to activate it now?"}
                                             : QStringList{});
        ToolPage* trap = w->toolPage(TrapPageIndex);
        QCOMPARE(trap->isRunning(), running);
        QCOMPARE(trap->startButton()->isChecked(), running);
        QCOMPARE(w->collectToolFields().value("TrapWatcher/Started"), QString(running ? "1" : "0"));
    }

    void clearAndSearchMenuPerPage()
    {
        auto w = makeWindow(false);
        TextPane* info = w->toolPage(InfoPageIndex)->pane();
        const int infoLines = info->lineCount();
        QVERIFY(infoLines > 0);
        w->Clear1Click();
        QCOMPARE(info->lineCount(), infoLines);
        w->SelectToolPage(WhoIsPageIndex);
        AppendLine(*w->toolPage(WhoIsPageIndex)->pane(), QStringLiteral("Domain Name: example.lab"));
        w->Clear1Click();
        QCOMPARE(w->toolPage(WhoIsPageIndex)->pane()->lineCount(), 0);
        w->SelectToolPage(TelnetPageIndex);
        QVERIFY(!w->searchTarget(TelnetPageIndex));
        QVERIFY(!w->searchTarget(IPMonitorPageIndex));
        QCOMPARE(w->searchTarget(HostMonPageIndex)->objectName(), QStringLiteral("HostList1"));
    }
};

NETVANE_UI_TEST_MAIN(MainWinTest)
#include "mainwin_test.moc"
