// The options dialog: every page's controls against their settings keys, the
// validation refusals, profiles, the Port List and Scan List pages, and the
// Port Scanner scanning exactly the ticked ports.

#include "uitestenv.h"

#include "app/inifile.h"
#include "app/profiles.h"
#include "clients/whoislist.h"
#include "monitors/TrapFilter.h"
#include "monitors/ui/trapoptions.h"
#include "scanners/PortList.h"
#include "scanners/portscan.h"
#include "scanners/ScanLists.h"
#include "scanners/UdpCheck.h"
#include "scanners/ui/PortEdit.h"
#include "scanners/ui/UdpSrvWin.h"
#include "shell/OptDlg.h"
#include "snmp/ui/SnmpFieldWin.h"
#include "uikit/helpLib2.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QPainter>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace uitest;

namespace {

QButtonGroup* radios(QWidget* root, const QString& name)
{
    auto* box = root->findChild<QGroupBox*>(name);
    return box ? box->findChild<QButtonGroup*>() : nullptr;
}

// A value for a control other than the one it holds, as the settings file
// stores it; the control is set to it.
QString changeControl(QWidget* w)
{
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        c->setChecked(!c->isChecked());
        return c->isChecked() ? "1" : "0";
    }
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(s->value() == s->maximum() ? s->minimum() : s->maximum());
        return QString::number(s->value());
    }
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) {
        s->setValue(2.5);
        return "2500";
    }
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (c->isEditable()) {
            c->setEditText("value-" + c->objectName());
            return c->currentText();
        }
        return QString();   // drop-downs: the caller knows the offset
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText("v" + QString::number(qHash(e->objectName()) % 1000));
        return e->text();
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        QButtonGroup* group = g->findChild<QButtonGroup*>();
        const int last = int(group->buttons().size()) - 1;
        const int pick = group->checkedId() == last ? 0 : last;
        group->button(pick)->setChecked(true);
        return QString::number(pick);
    }
    return QString();
}

// What the control shows, in the settings file's form.
QString controlText(QWidget* w)
{
    if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? "1" : "0";
    if (auto* s = qobject_cast<QSpinBox*>(w)) return QString::number(s->value());
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) return QString::number(qRound(s->value() * 1000));
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->isEditable() ? c->currentText() : QString::number(c->currentIndex());
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return QString::number(g->findChild<QButtonGroup*>()->checkedId());
    return QString();
}

} // namespace

class OptionsDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        freshSettings();
        ProgramPortList().SetLines(TPortList::BuiltIn());
        for (int i = 0; i < ScanListCount; ++i) ScanList(i).clear();
        // The shipped UDP checks (freshSettings copies them), as start-up loads them.
        QString error;
        QVERIFY2(UdpChecks().Load(DataFolder() + "udpcheck.lst", &error), qPrintable(error));
    }

    // Every control named after a catalogue key shows the key's value and OK
    // writes what it holds back to that key in the settings file.
    void everyBoundControlLoadsAndSaves()
    {
        FakeAsker ask;
        TOptionsDlg dialog;
        QStringList bound;
        // Load: values written into the file appear in the controls.
        {
            TOptionsDlg probe;
            IniFile ini(SettingsFilePath());
            for (const QString& name : GlobalOptionKeys()) {
                const QString control = QString(name).replace('/', '_');
                QWidget* w = probe.findChild<QWidget*>(control);
                if (!w) continue;
                bound.append(name);
                const QString value = changeControl(w);
                const QString section = name.section('/', 0, 0), key = name.section('/', 1);
                if (!value.isEmpty()) ini.writeString(section, key, value);
            }
            QVERIFY(ini.save());
        }
        QVERIFY2(bound.size() >= 110, qPrintable(QString::number(bound.size())));
        QVERIFY(LoadGlobalSettings().isEmpty());
        dialog.LoadControls();
        const IniFile written(SettingsFilePath());
        for (const QString& name : bound) {
            QWidget* w = dialog.findChild<QWidget*>(QString(name).replace('/', '_'));
            auto* combo = qobject_cast<QComboBox*>(w);
            if (combo && !combo->isEditable()) continue;
            QCOMPARE(controlText(w), written.readString(name.section('/', 0, 0), name.section('/', 1)));
        }

        // Save: a changed control reaches its key.
        QHash<QString, QString> expected;
        for (const QString& name : bound) {
            QWidget* w = dialog.findChild<QWidget*>(QString(name).replace('/', '_'));
            if (name == QLatin1String("Language/Help")) { // a list of the installed help languages
                auto* combo = qobject_cast<QComboBox*>(w);
                QCOMPARE(combo->currentText(), QStringLiteral("English")); // none installed: the stored one
                expected.insert(name, combo->currentText());
            } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
                combo->setCurrentIndex(combo->count() - 1);
                const int offset = name == QLatin1String("HostMonitor/SortedBy") ? -1 : 0;
                expected.insert(name, QString::number(combo->count() - 1 + offset));
            } else {
                expected.insert(name, changeControl(w));
            }
        }
        QVERIFY(dialog.OkClick());
        QCOMPARE(ask.texts("error"), QStringList());
        QCOMPARE(ask.texts("warning"), QStringList());
        GlobalOptions reread;
        LoadGlobalSettings(reread, IniFile(SettingsFilePath()));
        for (const QString& name : bound) {
            QString value;
            QVERIFY(GlobalOptionText(reread, name.section('/', 0, 0), name.section('/', 1), &value));
            if (name == QLatin1String("TrapWatcher/LogFile")) continue; // trimmed and unquoted
            QCOMPARE(name + '=' + value, name + '=' + expected.value(name));
        }
    }

    // The page each main-window page opens on.
    void pageForTheActiveTool_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("node");
        QTest::newRow("Trace") << int(TracePageIndex) << 0 << int(TOptionsDlg::PingNode);
        QTest::newRow("Ping Scanner") << int(PingScanPageIndex) << 0 << int(TOptionsDlg::PingNode);
        QTest::newRow("Port Scanner") << int(PortScanPageIndex) << 0 << int(TOptionsDlg::PortScanNode);
        QTest::newRow("Port Scanner on its list") << int(PortScanPageIndex) << int(TOptionsDlg::PortsNode)
                                                  << int(TOptionsDlg::PortsNode);
        QTest::newRow("Host Monitor on Logging") << int(HostMonPageIndex) << int(TOptionsDlg::HMonitorLogNode)
                                                 << int(TOptionsDlg::HMonitorLogNode);
        QTest::newRow("NS Lookup") << int(LookUpPageIndex) << 0 << int(TOptionsDlg::LookupNode);
        QTest::newRow("Local Info keeps the last") << int(InfoPageIndex) << 0 << -1;
    }

    void pageForTheActiveTool()
    {
        QFETCH(int, page);
        QFETCH(int, shown);
        QFETCH(int, node);
        QCOMPARE(TOptionsDlg::nodeForPage(page, shown), node);
    }

    // Through the window: the Options menu on the Trace page shows Ping/Trace,
    // on Local Info the page shown last.
    void optionsMenuOpensOnTheToolsPage()
    {
        FakeAsker ask;
        auto w = initialisedWindow();
        QVERIFY(hasShellHook(ShellHook::OptionsDialog));
        int shownNode = -1;
        ask.onExec = [&](QDialog& d) {
            shownNode = static_cast<TOptionsDlg&>(d).currentNode();
            return int(QDialog::Rejected);
        };
        w->SelectToolPage(TracePageIndex);
        runShellHook(ShellHook::OptionsDialog, *w);
        QCOMPARE(shownNode, int(TOptionsDlg::PingNode));
        OptionsDlg()->selectNode(TOptionsDlg::HttpNode);
        w->SelectToolPage(InfoPageIndex);
        runShellHook(ShellHook::OptionsDialog, *w);
        QCOMPARE(shownNode, int(TOptionsDlg::HttpNode));
    }

    // "Hide" clears ToolbarVisible and keeps the position; reopening shows
    // "Hide"; "Bottom" puts the bar at the bottom.
    void toolbarHideAndBottom()
    {
        FakeAsker ask;
        auto w = initialisedWindow();
        w->show();
        Options().Environ.ToolbarVisible = true;
        Options().Environ.ToolbarPosition = 0;
        auto* bar = w->findChild<QToolBar*>();
        QVERIFY(bar);
        QString seen;
        int pick = 2;
        ask.onExec = [&](QDialog& d) {
            QButtonGroup* group = radios(&d, "ToolbarRadio");
            seen = QString::number(group->checkedId());
            group->button(pick)->setChecked(true);
            return static_cast<TOptionsDlg&>(d).OkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        runShellHook(ShellHook::OptionsDialog, *w);
        QCOMPARE(seen, QStringLiteral("0"));
        QVERIFY(!Options().Environ.ToolbarVisible);
        QCOMPARE(Options().Environ.ToolbarPosition, 0);
        QVERIFY(bar->isHidden());
        QCOMPARE(IniFile(SettingsFilePath()).readString("Environ", "ToolbarVisible"), QStringLiteral("0"));
        pick = 1;
        runShellHook(ShellHook::OptionsDialog, *w);
        QCOMPARE(seen, QStringLiteral("2"));
        QVERIFY(Options().Environ.ToolbarVisible);
        QCOMPARE(Options().Environ.ToolbarPosition, 1);
        QVERIFY(!bar->isHidden());
        QCOMPARE(w->toolBarArea(bar), Qt::BottomToolBarArea);
    }

    void validationRefusals()
    {
        FakeAsker ask;
        TOptionsDlg dialog;
        dialog.LoadControls();
        // Advanced lookup without a server.
        radios(&dialog, "Lookup_Mode")->button(1)->setChecked(true);
        dialog.findChild<QComboBox*>("Lookup_Server")->setEditText("   ");
        dialog.selectNode(TOptionsDlg::OtherNode);
        QVERIFY(!dialog.OkClick());
        QCOMPARE(ask.texts("warning"),
                 QStringList{"Settings validation...\r\n\r\nWarning: DNS server address is not specified!"});
        QCOMPARE(dialog.currentNode(), int(TOptionsDlg::LookupNode));
        QCOMPARE(Options().Lookup.Mode, 0);
        QVERIFY(!QFile::exists(SettingsFilePath()));
        dialog.findChild<QComboBox*>("Lookup_Server")->setEditText("127.0.0.1");

        // No community ticked.
        auto* communities = dialog.findChild<QListWidget*>("CommunityList");
        QCOMPARE(communities->count(), 1);
        communities->item(0)->setCheckState(Qt::Unchecked);
        dialog.selectNode(TOptionsDlg::OtherNode);
        QVERIFY(!dialog.OkClick());
        QCOMPARE(ask.texts("error"),
                 QStringList{"Settings validation...\r\n\r\nError: At least one community string should be selected"});
        QCOMPARE(dialog.currentNode(), int(TOptionsDlg::SnmpScanNode));

        // Removing the last community puts "public" back, ticked.
        communities->item(0)->setText("private");
        communities->setCurrentRow(0);
        dialog.findChild<QPushButton*>("RemoveCommunityBtn")->click();
        QCOMPARE(ask.texts("warning").last(), QStringLiteral("At least one community string should be specified"));
        QCOMPARE(communities->count(), 1);
        QCOMPARE(communities->item(0)->text(), QStringLiteral("public"));
        QCOMPARE(communities->item(0)->checkState(), Qt::Checked);
        QVERIFY(dialog.OkClick());
        QCOMPARE(Options().Lookup.Mode, 1);
        QCOMPARE(Options().Lookup.Server, QStringLiteral("127.0.0.1"));
    }

    void profileSwitchThenCancelRestores()
    {
        FakeAsker ask;
        Options().Environ.Palette = 1;
        QVERIFY(SaveGlobalSettings());
        const QString first = SettingsFilePath();
        {
            IniFile other(DataFolder() + "other.ini");
            other.writeString("Environ", "Palette", "3");
            QVERIFY(other.save());
        }
        auto w = initialisedWindow();
        runShellHook(ShellHook::InitOptions, *w);
        TOptionsDlg* dialog = OptionsDlg();
        QVERIFY(dialog);
        ask.onExec = [&](QDialog&) {
            QComboBox* profiles = dialog->profilesCombo();
            const int other = profiles->findText("other.ini");
            if (other < 0) return int(QDialog::Accepted);
            ask.answers = {false}; // "Save all changes to the current profile?" No
            profiles->setCurrentIndex(other);
            dialog->ProfileChosen(other);
            [&] { QCOMPARE(Options().Environ.Palette, 3); }();
            [&] { QCOMPARE(radios(dialog, "Environ_Palette")->checkedId(), 3); }();
            return int(QDialog::Rejected);
        };
        QVERIFY(!dialog->ShowModal(w.get()));
        QVERIFY(ask.texts("confirm").contains("Save all changes to the current profile?"));
        QCOMPARE(SettingsFilePath(), first);
        QCOMPARE(Options().Environ.Palette, 1);
        QCOMPARE(radios(dialog, "Environ_Palette")->checkedId(), 1);

        // Cancel to the question keeps the profile and its unsaved changes.
        dialog->LoadControls();
        radios(dialog, "Environ_Palette")->button(2)->setChecked(true);
        ask.choices = {Asker::Cancel};
        const int other = dialog->profilesCombo()->findText("other.ini");
        dialog->profilesCombo()->setCurrentIndex(other);
        dialog->ProfileChosen(other);
        QCOMPARE(SettingsFilePath(), first);
        QCOMPARE(dialog->profilesCombo()->currentText(), QStringLiteral("netvane.ini"));
        QCOMPARE(radios(dialog, "Environ_Palette")->checkedId(), 2);

        // Yes saves into the current profile first.
        ask.choices = {Asker::Yes};
        dialog->profilesCombo()->setCurrentIndex(other);
        dialog->ProfileChosen(other);
        QCOMPARE(SettingsFilePath(), DataFolder() + "other.ini");
        QCOMPARE(IniFile(first).readInteger("Environ", "Palette", -1), 2);
        QCOMPARE(Options().Environ.Palette, 3);
        SetSettingsFilePath(first);
    }

    void lastProfileCannotBeDeleted()
    {
        FakeAsker ask;
        QVERIFY(SaveGlobalSettings());
        TOptionsDlg dialog;
        dialog.ShowModal(nullptr);
        QCOMPARE(dialog.profilesCombo()->count(), 1);
        dialog.DeleteProfile();
        QCOMPARE(ask.texts("warning"), QStringList{"This is the last profile. It cannot be deleted."});
        QVERIFY(QFile::exists(SettingsFilePath()));
    }

    // The installer's setup.ini beside the settings file is no profile: it is
    // not offered, Delete never falls back to it nor deletes it, Save as refuses it.
    void setupIniIsNoProfile()
    {
        FakeAsker ask;
        QVERIFY(SaveGlobalSettings());
        const QString setup = DataFolder() + QStringLiteral("setup.ini");
        QFile file(setup);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Files]\nnetvane=1\n");
        file.close();
        {
            TOptionsDlg dialog;
            dialog.ShowModal(nullptr);
            QCOMPARE(dialog.profilesCombo()->count(), 1);
            QCOMPARE(dialog.profilesCombo()->findText(QStringLiteral("setup.ini")), -1);
            dialog.DeleteProfile();
            QCOMPARE(ask.texts("warning"), QStringList{"This is the last profile. It cannot be deleted."});
            QVERIFY(ask.texts("confirm").isEmpty());
            dialog.SaveProfileAs(setup);
            QCOMPARE(ask.texts("warning").last(),
                     QStringLiteral("\"setup.ini\" is the installer's file, not a profile. Choose another name."));
        }
        QCOMPARE(SettingsFilePath(), DataFolder() + QStringLiteral("netvane.ini"));
        // Chosen anyhow (CurrentProfile names it): Delete refuses.
        const QString before = SettingsFilePath();
        SetSettingsFilePath(setup);
        {
            TOptionsDlg dialog;
            dialog.ShowModal(nullptr);
            dialog.DeleteProfile();
            QCOMPARE(ask.texts("warning").last(),
                     QStringLiteral("\"setup.ini\" is the installer's file, not a profile. It cannot be deleted."));
            QVERIFY(ask.texts("confirm").isEmpty());
        }
        SetSettingsFilePath(before);
        QFile check(setup);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("[Files]\nnetvane=1\n"));
    }

    void logFormatAsksToChangeTheExtension()
    {
        FakeAsker ask;
        TOptionsDlg dialog;
        dialog.LoadControls();
        dialog.show();
        dialog.findChild<QLineEdit*>("HostMonitor_LogFile")->setText("/var/log/hmonitor.log");
        dialog.findChild<QLineEdit*>("HostMonitor_LogFile2")->setText("/var/log/%ddmmyyyy%.log");
        ask.answers = {true};
        radios(&dialog, "HostMonitor_LogFormat")->button(1)->setChecked(true);
        QCOMPARE(ask.texts("confirm"), QStringList{"Change file extension to .htm?"});
        QCOMPARE(dialog.findChild<QLineEdit*>("HostMonitor_LogFile")->text(), QStringLiteral("/var/log/hmonitor.htm"));
        QCOMPARE(dialog.findChild<QLineEdit*>("HostMonitor_LogFile2")->text(), QStringLiteral("/var/log/%ddmmyyyy%.htm"));
        // No keeps the names.
        ask.answers = {false};
        radios(&dialog, "HostMonitor_LogFormat")->button(0)->setChecked(true);
        QCOMPARE(ask.texts("confirm").last(), QStringLiteral("Change file extension to .txt?"));
        QCOMPARE(dialog.findChild<QLineEdit*>("HostMonitor_LogFile")->text(), QStringLiteral("/var/log/hmonitor.htm"));
    }

    void udpDescriptionsExcludeNamesAndReplies()
    {
        TOptionsDlg dialog;
        dialog.LoadControls();
        auto* names = dialog.findChild<QCheckBox*>("UDPTester_ShowNames");
        auto* reply = dialog.findChild<QCheckBox*>("UDPTester_ShowReply");
        auto* descr = dialog.findChild<QCheckBox*>("UDPTester_ShowDescr");
        names->setChecked(true);
        reply->setChecked(true);
        descr->click();
        QVERIFY(descr->isChecked() && !names->isChecked() && !reply->isChecked());
        reply->click();
        QVERIFY(reply->isChecked() && !descr->isChecked());
    }

    // Enabling rules: a box enables its dependants, an item index its controls.
    void enablingRules_data()
    {
        QTest::addColumn<QString>("governor");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("governed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("depth off") << "Environ_KeptAddresses" << 0 << "Environ_DeepAddresses" << false;
        QTest::newRow("depth on") << "Environ_KeptAddresses" << 1 << "Environ_DeepAddresses" << true;
        QTest::newRow("standard lookup") << "Lookup_Mode" << 0 << "Lookup_Server" << false;
        QTest::newRow("advanced lookup") << "Lookup_Mode" << 1 << "Lookup_Timeout" << true;
        QTest::newRow("GET") << "HTTP_Request" << 1 << "HTTP_PostData" << false;
        QTest::newRow("POST") << "HTTP_Request" << 2 << "HTTP_PostData" << true;
        QTest::newRow("logging off") << "HostMonitor_LogNameMethod" << 3 << "HostMonitor_LogSaveMode" << false;
        QTest::newRow("daily template") << "HostMonitor_LogNameMethod" << 2 << "HostMonitor_LogFile2" << true;
        QTest::newRow("daily file") << "HostMonitor_LogNameMethod" << 2 << "HostMonitor_LogFile" << false;
        QTest::newRow("no filter") << "ConnList_ConnFilterMode" << 0 << "ConnFilterMemo" << false;
        QTest::newRow("exclude") << "ConnList_ConnFilterMode" << 2 << "ConnList_ConnFilterMode2" << true;
    }

    void enablingRules()
    {
        QFETCH(QString, governor);
        QFETCH(int, value);
        QFETCH(QString, governed);
        QFETCH(bool, enabled);
        TOptionsDlg dialog;
        dialog.LoadControls();
        QWidget* g = dialog.findChild<QWidget*>(governor);
        QVERIFY(g);
        if (auto* c = qobject_cast<QCheckBox*>(g)) c->setChecked(value != 0);
        else if (auto* c = qobject_cast<QComboBox*>(g)) c->setCurrentIndex(value);
        else radios(&dialog, governor)->button(value)->setChecked(true);
        QCOMPARE(dialog.findChild<QWidget*>(governed)->isEnabled(), enabled);
    }

    // Insert adds a port through the port dialog, Delete asks first; Edit and
    // Remove need a line; the ticks give "Selected for scanning:".
    void portListEditing()
    {
        FakeAsker ask;
        TOptionsDlg dialog;
        dialog.LoadControls();
        auto* list = dialog.findChild<QListWidget*>("PortListBox");
        auto* selected = dialog.findChild<QLineEdit*>("SelectedPortsEdit");
        const int before = list->count();
        QCOMPARE(before, TPortList::BuiltIn().size());

        dialog.findChild<QPushButton*>("EditPortBtn")->click();
        dialog.findChild<QPushButton*>("DelPortBtn")->click();
        QCOMPARE(ask.texts("warning"), (QStringList{"Select a port, please", "Select a port, please"}));

        ask.onExec = [](QDialog& d) {
            auto& port = static_cast<TPortDlg&>(d);
            port.portBox()->setValue(8080);
            port.nameBox()->setText("http-alt");
            port.descriptionBox()->setText("web proxy");
            return int(QDialog::Accepted);
        };
        QTest::keyClick(list, Qt::Key_Insert);
        QCOMPARE(list->count(), before + 1);
        QCOMPARE(list->item(before)->text(), TPortList::BuildLine(8080, "tcp", "http-alt", "web proxy"));
        QCOMPARE(ask.records.last().text, QStringLiteral("PortDlg"));

        // Edit keeps the line's protocol and splits name and description.
        list->setCurrentRow(1); // "    7/udp     echo"
        QString shownName;
        ask.onExec = [&](QDialog& d) {
            auto& port = static_cast<TPortDlg&>(d);
            shownName = port.nameBox()->text();
            port.descriptionBox()->setText("ping");
            return int(QDialog::Accepted);
        };
        dialog.findChild<QPushButton*>("EditPortBtn")->click();
        QCOMPARE(shownName, QStringLiteral("echo"));
        QCOMPARE(list->item(1)->text(), TPortList::BuildLine(7, "udp", "echo", "ping"));

        list->item(0)->setCheckState(Qt::Checked);
        list->item(before)->setCheckState(Qt::Checked);
        QCOMPARE(selected->text(), QStringLiteral("7, 8080"));
        dialog.findChild<QPushButton*>("InvertPortsBtn")->click();
        QVERIFY(!selected->text().contains("8080"));
        QCOMPARE(selected->text().count(','), before - 2);
        dialog.findChild<QPushButton*>("ClearAllBtn")->click();
        QCOMPARE(selected->text(), QString());

        list->setCurrentRow(before);
        ask.answers = {false};
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(ask.texts("confirm"), QStringList{"Are you sure you want to remove port?"});
        QCOMPARE(list->count(), before + 1);
        ask.answers = {true};
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(list->count(), before);

        // OK writes the file and the ticks.
        dialog.findChild<QPushButton*>("MarkAllBtn")->click();
        QVERIFY(dialog.OkClick());
        QCOMPARE(Options().Services.Checked, QString(before, '1'));
        TPortList reread;
        QString warning;
        QVERIFY(reread.Load(DataFolder() + "services.lst", &warning));
        QCOMPARE(reread.Lines().at(1), TPortList::BuildLine(7, "udp", "echo", "ping"));
    }

    // Ticked on the Port List page with the list chosen on the Port Scanner
    // page: the scanner probes exactly those ports.
    void portScannerScansTheTickedPorts()
    {
        FakeAsker ask;
        QTcpServer open;
        QVERIFY(open.listen(QHostAddress::LocalHost));
        QTcpServer other; // listening but not ticked: must not be probed
        QVERIFY(other.listen(QHostAddress::LocalHost));
        Options().ScanPorts.PingBeforeScan = false;
        Options().ScanPorts.LookUpBeforeScanPorts = false;
        auto w = initialisedWindow();
        ask.onExec = [&](QDialog& d) {
            auto& dialog = static_cast<TOptionsDlg&>(d);
            [&] { QCOMPARE(dialog.currentNode(), int(TOptionsDlg::PortScanNode)); }();
            dialog.findChild<QPushButton*>("SelectPortsBtn")->click();
            auto* list = dialog.findChild<QListWidget*>("PortListBox");
            dialog.findChild<QPushButton*>("ClearAllBtn")->click();
            ask.onExec = [&](QDialog& port) {
                static_cast<TPortDlg&>(port).portBox()->setValue(open.serverPort());
                static_cast<TPortDlg&>(port).nameBox()->setText("test");
                return int(QDialog::Accepted);
            };
            list->setCurrentRow(-1);
            dialog.findChild<QPushButton*>("AddPortBtn")->click();
            list->item(list->count() - 1)->setCheckState(Qt::Checked);
            list->item(0)->setCheckState(Qt::Checked); // echo, 7: closed on loopback
            return dialog.OkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        w->SelectToolPage(PortScanPageIndex);
        runShellHook(ShellHook::OptionsDialog, *w);
        QCOMPARE(Options().Services.UsePortsList, 0);
        QCOMPARE(ConfiguredPortText(), QStringLiteral(", 7, %1").arg(open.serverPort()));

        ToolPage* page = w->toolPage(PortScanPageIndex);
        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("");
        page->start();
        QVERIFY(waitIdle(page));
        const QStringList lines = page->pane()->lines();
        QVERIFY2(lines.contains(QStringLiteral("1 (of 2) open port(s) detected")), qPrintable(lines.join('|')));
        QVERIFY(lines.join('\n').contains(QString::number(open.serverPort())));
        QVERIFY(!lines.join('\n').contains(QString::number(other.serverPort())));
    }

    // Ticking "Use List" opens the Scan List page on the tool's list (separate
    // mode), or the global list; nothing with ShowScanListAfterChecked off.
    void useListOpensTheToolsScanList_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("list");
        QTest::newRow("Port Scanner, separate") << int(PortScanPageIndex) << "ScanPortFromList" << 1 << 3;
        QTest::newRow("Ping Scanner, separate") << int(PingScanPageIndex) << "PingFromList" << 1 << 4;
        QTest::newRow("NS Lookup, separate") << int(LookUpPageIndex) << "CheckBox6" << 1 << 5;
        QTest::newRow("Name Scanner, global") << int(NameScanPageIndex) << "Scan1FromList" << 0 << 8;
    }

    void useListOpensTheToolsScanList()
    {
        QFETCH(int, page);
        QFETCH(QString, box);
        QFETCH(int, mode);
        QFETCH(int, list);
        FakeAsker ask;
        Options().Environ.ScanListMode = mode;
        for (int i = 0; i < ScanListCount; ++i) ScanList(i) = QStringList{QStringLiteral("10.0.0.%1").arg(i)};
        auto w = initialisedWindow();
        w->SelectToolPage(page);
        QString shown;
        int node = -1, selector = -1;
        ask.onExec = [&](QDialog& d) {
            node = static_cast<TOptionsDlg&>(d).currentNode();
            selector = d.findChild<QComboBox*>("ScanListCombo")->currentIndex();
            auto* memo = d.findChild<QPlainTextEdit*>("ScanListMemo");
            shown = memo->toPlainText();
            memo->setPlainText("127.0.0.1 - 127.0.0.3 ; edited\n");
            memo->document()->setModified(true);
            return static_cast<TOptionsDlg&>(d).OkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        auto* check = w->findChild<QCheckBox*>(box);
        QVERIFY(check);
        check->click();
        QCOMPARE(node, int(TOptionsDlg::ScanListNode));
        QCOMPARE(shown, QStringLiteral("10.0.0.%1\n").arg(list));
        if (mode == 1) QCOMPARE(selector, list);
        QCOMPARE(ScanList(list), QStringList{"127.0.0.1 - 127.0.0.3 ; edited"});
        QStringList stored;
        QVERIFY(IniFile(SettingsFilePath()).readRawSection(ScanListSection(list), stored));
        QCOMPARE(stored, QStringList{"127.0.0.1 - 127.0.0.3 ; edited"});

        // Off: ticking opens nothing.
        const int execs = int(ask.texts("exec").size());
        Options().Environ.ShowScanListAfterChecked = false;
        check->click();
        check->click();
        QCOMPARE(int(ask.texts("exec").size()), execs);
    }

    // Switching lists keeps an edited text; choosing a tool's list in global
    // mode switches to separate lists; Cancel drops the edits.
    void scanListSelectorKeepsEdits()
    {
        FakeAsker ask;
        ScanList(ScanListGlobal) = QStringList{"10.9.9.9"};
        TOptionsDlg dialog;
        dialog.LoadControls();
        auto* memo = dialog.findChild<QPlainTextEdit*>("ScanListMemo");
        auto* combo = dialog.findChild<QComboBox*>("ScanListCombo");
        QCOMPARE(memo->toPlainText(), QStringLiteral("10.9.9.9\n"));
        memo->setPlainText("host-a\nhost-b");
        memo->document()->setModified(true);
        combo->setCurrentIndex(2);
        QCOMPARE(radios(&dialog, "ScanListModeRadio")->checkedId(), 1);
        QCOMPARE(memo->toPlainText(), QString());
        memo->setPlainText("10.1.1.1 - 10.1.1.3");
        memo->document()->setModified(true);
        radios(&dialog, "ScanListModeRadio")->button(0)->setChecked(true);
        QCOMPARE(memo->toPlainText(), QStringLiteral("host-a\nhost-b\n"));
        dialog.CancelClick();
        QCOMPARE(ScanList(ScanListGlobal), QStringList{"10.9.9.9"});
        QCOMPARE(ScanList(2), QStringList());
    }

    // The limits of the Host Monitor's tests and of the Trap Watcher's commands:
    // offered in their ranges, saved to the settings.
    void limitSpins()
    {
        const struct {
            const char* section;
            const char* key;
            int min, max, value;
        } cases[] = {
            {"HostMonitor", "TestsPerTick", 1, 1000, 200},
            {"TrapWatcher", "CommandsPerSecond", 1, 1000, 25},
            {"TrapWatcher", "CommandsRunning", 1, 256, 3},
            {"TrapWatcher", "CommandsWaiting", 0, 10000, 0},
        };
        FakeAsker ask;
        TOptionsDlg dialog;
        dialog.LoadControls();
        for (const auto& c : cases) {
            const QString name = QStringLiteral("%1_%2").arg(QLatin1String(c.section), QLatin1String(c.key));
            auto* spin = dialog.findChild<QSpinBox*>(name);
            QVERIFY2(spin, qPrintable(name));
            QCOMPARE(spin->minimum(), c.min);
            QCOMPARE(spin->maximum(), c.max);
            QString held;
            QVERIFY(GlobalOptionText(Options(), QLatin1String(c.section), QLatin1String(c.key), &held));
            QCOMPARE(spin->value(), held.toInt());
            spin->setValue(c.value);
        }
        QVERIFY(dialog.OkClick());
        QCOMPARE(ask.texts("error"), QStringList());
        const IniFile ini(SettingsFilePath());
        for (const auto& c : cases)
            QCOMPARE(ini.readInteger(QLatin1String(c.section), QLatin1String(c.key), -1), c.value);
    }

    // Every control a user can reach says what it does; parts of a control
    // (radio items, track bars) share its text.
    void whatsThisOnEveryControl()
    {
        TOptionsDlg dialog;
        dialog.LoadControls();
        dialog.show();
        QStringList missing;
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
                                 || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w)
                                 || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QPlainTextEdit*>(w)
                                 || qobject_cast<QAbstractSlider*>(w);
            if (control && w->whatsThis().isEmpty()) missing.append(w->objectName());
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
        // A control without a menu of its own offers "What's This?" on right-click.
        auto* box = dialog.findChild<QCheckBox*>("Environ_MinToTray");
        QCOMPARE(box->contextMenuPolicy(), Qt::CustomContextMenu);
        emit box->customContextMenuRequested(QPoint(2, 2));
        QVERIFY(dialog.whatsThisMenu()->isVisible());
        QCOMPARE(dialog.whatsThisMenu()->actions().value(0)->text(), QStringLiteral("What's This?"));
        QCOMPARE(dialog.whatsThisTarget(), box);
        dialog.whatsThisMenu()->hide();
        QCOMPARE(dialog.findChild<QLineEdit*>("HTTP_Username")->contextMenuPolicy(), Qt::DefaultContextMenu);
        QCOMPARE(dialog.findChild<QWidget*>("OkBtn")->whatsThis(),
                 QStringLiteral("Closes the dialog box and saves any changes you have made."));
    }

    // Each page holds a control that Tab reaches; Enter is OK, Esc is Cancel.
    // With NETVANE_CONTACT_SHEET set, the pages are also drawn into one picture.
    void keyboardAndContactSheet()
    {
        FakeAsker ask;
        LoadUserWhoisList(); // the shipped servers, as start-up reads them
        TOptionsDlg dialog;
        dialog.LoadControls();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog) || qgetenv("QT_QPA_PLATFORM") == "offscreen");
        QList<QImage> shots;
        for (int node = 0; node < TOptionsDlg::NodeCount; ++node) {
            dialog.selectNode(node);
            QWidget* page = dialog.findChild<QStackedWidget*>("PageControl1")->currentWidget();
            bool reachable = false;
            for (QWidget* w : page->findChildren<QWidget*>())
                reachable = reachable || ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(page));
            QVERIFY2(reachable, qPrintable(page->objectName()));
            QTest::qWait(node == 0 ? 50 : 0); // the font lists fill on the next turn
            shots.append(dialog.grab().toImage());
        }
        if (const QString sheet = qEnvironmentVariable("NETVANE_CONTACT_SHEET"); !sheet.isEmpty())
            QVERIFY(writeContactSheet(shots, 4, sheet));

        dialog.selectNode(TOptionsDlg::OtherNode);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.show();
        dialog.findChild<QWidget*>("NavigationTree")->setFocus();
        QTest::keyClick(dialog.findChild<QWidget*>("NavigationTree"), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFile::exists(SettingsFilePath()));
    }

    // Clicks on the preview edit the colour of the part clicked; OK stores them.
    void htmlColorsPreview_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("index");
        QTest::newRow("page") << "HtmlPreview" << false << 0;
        QTest::newRow("title text") << "HtmlTitle" << false << 1;
        QTest::newRow("visited link") << "HtmlVisitedLink" << false << 3;
        QTest::newRow("heading background") << "HtmlHeaderRow" << true << 5;
        QTest::newRow("alive text") << "HtmlGoodRow" << false << 9;
        QTest::newRow("dead background") << "HtmlBadRow" << true << 12;
        QTest::newRow("system text") << "HtmlSystemRow" << false << 13;
        QTest::newRow("plain background") << "HtmlPlainRow" << true << 7;
    }

    void htmlColorsPreview()
    {
        QFETCH(QString, part);
        QFETCH(bool, right);
        QFETCH(int, index);
        FakeAsker ask;
        TOptionsDlg dialog;
        dialog.LoadControls();
        dialog.selectNode(TOptionsDlg::HtmlNode);
        dialog.show();
        ask.onExec = [](QDialog& d) {
            static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x12, 0x34, 0x56));
            return int(QDialog::Accepted);
        };
        QWidget* w = dialog.findChild<QWidget*>(part);
        QVERIFY(w);
        QTest::mouseClick(w, right ? Qt::RightButton : Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(ask.texts("exec"), QStringList{"HtmlColorDialog"});
        const std::array<int, 15> before = Options().HtmlColors.Color;
        QVERIFY(dialog.OkClick());
        for (int i = 0; i < 15; ++i)
            QCOMPARE(Options().HtmlColors.Color[i], i == index ? 0x563412 : before[i]);
        QCOMPARE(HtmlColor(index), QStringLiteral("#123456"));
        QCOMPARE(IniFile(SettingsFilePath()).readInteger("HTML Colors", QStringLiteral("Color%1").arg(index), 0), 0x563412);
    }

    // A colour item shows its index in the grid; a click stores a new one in
    // its "Color_" key (TCP i -> i, UDP i -> 5 + i, ICMP i -> 10 + i).
    void monitorColourGrid()
    {
        TOptionsDlg dialog;
        dialog.LoadControls();
        dialog.selectNode(TOptionsDlg::MonitorNode);
        dialog.show();
        auto* tree = dialog.findChild<QTreeWidget*>("MonitorColorTree");
        auto* grid = dialog.findChild<QWidget*>("ColorGrid");
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Background"));
        QVERIFY(grid->isVisible());
        QVERIFY(dialog.findChild<QAbstractButton*>("ColorGrid_4")->isChecked()); // TCP background default
        tree->setCurrentItem(tree->topLevelItem(1));                              // a group: no grid
        QVERIFY(!grid->isVisible());
        tree->setCurrentItem(tree->topLevelItem(1)->child(4));                    // UDP Error
        QVERIFY(dialog.findChild<QAbstractButton*>("ColorGrid_9")->isChecked());
        dialog.findChild<QAbstractButton*>("ColorGrid_3")->click();
        tree->setCurrentItem(tree->topLevelItem(2)->child(2));                    // ICMP In
        dialog.findChild<QAbstractButton*>("ColorGrid_15")->click();
        QVERIFY(dialog.OkClick());
        const IniFile ini(SettingsFilePath());
        QCOMPARE(ini.readInteger("IP_Monitor", "Color_10", -1), 3);
        QCOMPARE(ini.readInteger("IP_Monitor", "Color_13", -1), 15);
        QCOMPARE(ini.readInteger("IP_Monitor", "Color_1", -1), 4);
    }

    // OK puts the port list text into its history always, the DNS server only
    // when it changed; the window saves them with its own histories.
    void histories()
    {
        FakeAsker ask;
        Options().Environ.KeptAddresses = true;
        {
            IniFile ini(SettingsFilePath());
            ini.writeString("DNSServersHistory", "Item1", "10.0.0.1");
            QVERIFY(ini.save());
        }
        auto w = initialisedWindow();
        runShellHook(ShellHook::InitOptions, *w);
        w->LoadAddressHistory();
        TOptionsDlg* dialog = OptionsDlg();
        auto* server = dialog->findChild<QComboBox*>("Lookup_Server");
        QCOMPARE(server->itemText(0), QStringLiteral("10.0.0.1"));
        ClearHistoryGroups();
        ask.onExec = [&](QDialog&) {
            server->setEditText("10.0.0.53");
            dialog->findChild<QComboBox*>("PortListCombo")->setEditText("22, 80");
            return dialog->OkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QVERIFY(dialog->ShowModal(w.get()));
        QVERIFY(HistoryGroupSet(0) && HistoryGroupSet(11));
        QVERIFY(!HistoryGroupSet(14) && !HistoryGroupSet(16));
        QVERIFY(w->SaveAddressHistory());
        const IniFile ini(SettingsFilePath());
        QCOMPARE(ini.readString("DNSServersHistory", "Item1"), QStringLiteral("10.0.0.53"));
        QCOMPARE(ini.readString("DNSServersHistory", "Item2"), QStringLiteral("10.0.0.1"));
        QCOMPARE(ini.readString("PortsListHistory", "Item1"), QStringLiteral("22, 80"));
        QCOMPARE(Options().Services.PortsList, QStringLiteral("22, 80"));
    }

    // The completion-sound ticks are the Sounds mask; a file that cannot be
    // played is named in a message.
    void soundsPage()
    {
        FakeAsker ask;
        Options().Environ.Sounds = QStringLiteral("0100000000001");
        TOptionsDlg dialog;
        dialog.LoadControls();
        auto* list = dialog.findChild<QListWidget*>("SoundsList");
        QCOMPARE(list->count(), 13);
        QCOMPARE(list->item(1)->text(), QStringLiteral("Port Scanner"));
        QCOMPARE(list->item(1)->checkState(), Qt::Checked);
        QCOMPARE(list->item(12)->checkState(), Qt::Checked);
        list->item(3)->setCheckState(Qt::Checked);
        list->item(12)->setCheckState(Qt::Unchecked);
        dialog.findChild<QLineEdit*>("SoundFileEdit")->setText("no-such-sound.wav");
        dialog.findChild<QPushButton*>("SoundFileEditPlay")->click();
        QCOMPARE(ask.texts("warning"), QStringList{"Cannot play the sound file \"no-such-sound.wav\""});
        QVERIFY(dialog.OkClick());
        QCOMPARE(Options().Environ.Sounds, QStringLiteral("0101000000000"));
        QCOMPARE(IniFile(SettingsFilePath()).readString("Environ", "SoundFile"), QStringLiteral("no-such-sound.wav"));
    }

    // Only complete help folders are offered; an unknown stored language gives way to the first.
    void helpLanguages()
    {
        const QString doc = ProgramFolder() + "DOC/";
        for (const char* lang : {"Francais", "English", "Deutsch"}) {
            QDir().mkpath(doc + lang);
            for (const char* file : {"mframe.htm", "info.htm", "zaz_opt.htm"}) {
                if (QLatin1String(lang) == QLatin1String("Deutsch") && QLatin1String(file) == QLatin1String("zaz_opt.htm")) continue;
                QFile f(doc + lang + '/' + file);
                QVERIFY(f.open(QIODevice::WriteOnly));
            }
        }
        Options().Language.Help = QStringLiteral("Klingon");
        TOptionsDlg dialog;
        dialog.LoadControls();
        auto* combo = dialog.findChild<QComboBox*>("Language_Help");
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i) shown.append(combo->itemText(i));
        QCOMPARE(shown, (QStringList{"English", "Francais"}));
        QCOMPARE(combo->currentText(), QStringLiteral("English"));
        Options().Language.Help = QStringLiteral("Francais");
        dialog.LoadControls();
        QCOMPARE(combo->currentText(), QStringLiteral("Francais"));
    }

    // The UDP page edits the program's check list at once; OK saves it sorted
    // by port, Cancel reads the file again.
    void udpChecksPage()
    {
        FakeAsker ask;
        TOptionsDlg dialog;
        dialog.LoadControls();
        auto* list = dialog.findChild<QListWidget*>("UdpListBox");
        const int shipped = UdpChecks().Count();
        QCOMPARE(list->count(), shipped);
        QCOMPARE(list->item(0)->text(), QStringLiteral("     7     echo           "));
        dialog.findChild<QPushButton*>("udpEditBtn")->click();
        dialog.findChild<QPushButton*>("udpDelBtn")->click();
        QCOMPARE(ask.texts("warning"), (QStringList{"Please, select a service", "Please, select a service"}));

        TUdpCheck shownDefaults;
        ask.onExec = [&](QDialog& d) {
            auto& form = static_cast<TUdpSrvForm&>(d);
            shownDefaults = form.check();
            form.findChild<QSpinBox*>("PortEdit")->setValue(5000);
            form.findChild<QLineEdit*>("NameEdit")->setText(" custom ");
            form.findChild<QLineEdit*>("DescrEdit")->setText("");
            return form.OkBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QTest::keyClick(list, Qt::Key_Insert);
        QCOMPARE(shownDefaults.Port, 69);
        QCOMPARE(shownDefaults.Packet, QStringLiteral("%00%01filename%00%00netascii%00 "));
        QCOMPARE(UdpChecks().Count(), shipped + 1);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("  5000     custom         "));
        const TUdpCheck& added = UdpChecks().At(UdpChecks().Count() - 1);
        QCOMPARE(added.Description, QStringLiteral("custom"));
        QCOMPARE(added.Id, UdpChecks().MaxId());

        // Unticking changes the check at once.
        list->item(0)->setCheckState(Qt::Unchecked);
        QVERIFY(!UdpChecks().FindById(list->item(0)->data(Qt::UserRole).toInt())->Enabled);

        QVERIFY(dialog.OkClick());
        TUdpCheckList saved;
        QString error;
        QVERIFY(saved.Load(DataFolder() + "udpcheck.lst", &error));
        QCOMPARE(saved.Count(), shipped + 1);
        QCOMPARE(saved.At(saved.Count() - 1).Port, 5000);   // sorted by port
        QVERIFY(!saved.At(0).Enabled);

        // Cancel drops edits made since.
        dialog.findChild<QPushButton*>("udpInvertBtn")->click();
        QVERIFY(UdpChecks().At(0).Enabled);
        dialog.CancelClick();
        QVERIFY(!UdpChecks().At(0).Enabled);
        QCOMPARE(UdpChecks().Count(), shipped + 1);
    }

    void udpServiceCheckDialog_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("packet");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("till");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << "  " << "%00" << 1 << 2 << "Please, specify service name";
        QTest::newRow("no packet") << "x" << "   " << 1 << 2 << "Please, provide a packet to send";
        QTest::newRow("from after till") << "x" << "%00" << 9 << 2 << "Field \"From\" cannot be greater than \"Till\" field";
        QTest::newRow("good") << "x" << "%00" << 2 << 9 << "";
    }

    void udpServiceCheckDialog()
    {
        QFETCH(QString, name);
        QFETCH(QString, packet);
        QFETCH(int, from);
        QFETCH(int, till);
        QFETCH(QString, message);
        FakeAsker ask;
        TUdpSrvForm form;
        auto* display = form.findChild<QComboBox*>("DisplayCombo");
        display->setCurrentIndex(0);
        QVERIFY(!form.findChild<QSpinBox*>("FromEdit")->isEnabled());
        display->setCurrentIndex(1);
        QVERIFY(form.findChild<QSpinBox*>("FromEdit")->isEnabled() && form.findChild<QSpinBox*>("TillEdit")->isEnabled());
        form.findChild<QLineEdit*>("NameEdit")->setText(name);
        form.findChild<QLineEdit*>("SendEdit")->setText(packet);
        form.findChild<QSpinBox*>("FromEdit")->setValue(from);
        form.findChild<QSpinBox*>("TillEdit")->setValue(till);
        QCOMPARE(form.OkBtnClick(), message.isEmpty());
        QCOMPARE(ask.texts("warning"), message.isEmpty() ? QStringList() : QStringList{message});
        if (message.isEmpty()) {
            QCOMPARE(form.check().From, from - 1);
            QCOMPARE(form.check().Till, till - 1);
        }
    }

    // Custom SNMP fields: Insert adds one (ticked) through the field dialog,
    // which refuses empty boxes; OK writes OID^name keys in the page's order.
    void snmpCustomFields()
    {
        FakeAsker ask;
        Options().SnmpUserFields = {{"1.3.6.1.2.1.1.5.0", "Name", false}};
        TOptionsDlg dialog;
        dialog.LoadControls();
        auto* fields = dialog.findChild<QTreeWidget*>("UserFieldsList");
        QCOMPARE(fields->topLevelItemCount(), 1);
        QCOMPARE(fields->topLevelItem(0)->text(1), QStringLiteral("Name"));
        dialog.findChild<QPushButton*>("EditFieldBtn")->click();
        QCOMPARE(ask.texts("warning"), QStringList{"Please, select a counter"});

        QStringList refusals;
        ask.onExec = [&](QDialog& d) {
            auto& form = static_cast<TSnmpFieldDlg&>(d);
            [&] { QCOMPARE(d.findChild<QComboBox*>("OIDCombo")->itemText(0), QStringLiteral("1.3.6.1.2.1.1.5.0")); }();
            const bool emptyOid = form.OkBtnClick();
            form.setField(" 1.3.6.1.2.1.1.3.0 ", "");
            const bool emptyName = form.OkBtnClick();
            refusals = ask.texts("warning").mid(1);
            if (emptyOid || emptyName) refusals.append("accepted an empty box");
            form.setField("1.3.6.1.2.1.1.3.0", " Uptime ");
            return form.OkBtnClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QTest::keyClick(fields, Qt::Key_Insert);
        QCOMPARE(refusals, (QStringList{"Please, provide object identifier", "Please, provide name of the field"}));
        QCOMPARE(fields->topLevelItemCount(), 2);
        QCOMPARE(fields->topLevelItem(1)->text(0), QStringLiteral("1.3.6.1.2.1.1.3.0"));
        QCOMPARE(fields->topLevelItem(1)->text(1), QStringLiteral("Uptime"));
        QCOMPARE(fields->topLevelItem(1)->checkState(0), Qt::Checked);
        QVERIFY(dialog.OkClick());
        const auto entries = IniFile(SettingsFilePath()).sectionEntries("SnmpUserFields");
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0), (QPair<QString, QString>{"1.3.6.1.2.1.1.5.0^Name", "0"}));
        QCOMPARE(entries.at(1), (QPair<QString, QString>{"1.3.6.1.2.1.1.3.0^Uptime", "1"}));
    }

    void trapMarkColour()
    {
        FakeAsker ask;
        TOptionsDlg dialog;
        dialog.LoadControls();
        QColor shown;
        ask.onExec = [&](QDialog& d) {
            shown = static_cast<QColorDialog&>(d).currentColor();
            static_cast<QColorDialog&>(d).setCurrentColor(QColor(0x10, 0x20, 0x30));
            return int(QDialog::Accepted);
        };
        dialog.findChild<QAbstractButton*>("MarkColorBtn")->click();
        QCOMPARE(shown, QColor(Qt::magenta)); // the default 16711935
        QVERIFY(dialog.OkClick());
        QCOMPARE(IniFile(SettingsFilePath()).readInteger("TrapWatcher", "MarkColor", 0), 0x302010);
    }

    // The dialog edits a copy of the trap filter: Cancel leaves the live one,
    // OK replaces it and saves it with the settings.
    void trapFilterWorkingCopy()
    {
        FakeAsker ask;
        InstallTrapFilterHooks();
        struct Unhook {
            ~Unhook() { SetTrapFilterHooks({}, {}); }
        } unhook;
        LiveTrapFilter() = TTrapRec();
        LiveTrapFilter().Filter.DeviceMode = 1;
        LiveTrapFilter().Filter.DeviceList = TrapListText({"10.0.0.1"});
        TOptionsDlg dialog;
        ask.onExec = [&](QDialog&) {
            TrapFilterWorkingCopy(&dialog).Filter.DeviceList = TrapListText({"10.0.0.2"});
            return int(QDialog::Rejected);
        };
        dialog.ShowModal(nullptr);
        QCOMPARE(TrapListLines(LiveTrapFilter().Filter.DeviceList), QStringList{"10.0.0.1"});
        ask.onExec = [&](QDialog&) {
            [&] { QCOMPARE(TrapListLines(TrapFilterWorkingCopy(&dialog).Filter.DeviceList), QStringList{"10.0.0.1"}); }();
            TrapFilterWorkingCopy(&dialog).Filter.DeviceList = TrapListText({"10.0.0.2"});
            return dialog.OkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QVERIFY(dialog.ShowModal(nullptr));
        QCOMPARE(TrapListLines(LiveTrapFilter().Filter.DeviceList), QStringList{"10.0.0.2"});
        TTrapRec saved;
        QString error;
        QVERIFY2(LoadTrapFilter(DataFolder() + "trfilter.lst", saved, &error), qPrintable(error));
        QCOMPARE(saved.Filter.DeviceList, LiveTrapFilter().Filter.DeviceList);
    }

    // Help opens the start file at the options topic of the page shown.
    void helpButtonOpensThePageTopic()
    {
        FakeAsker ask;
        QDir().mkpath(ProgramFolder() + "DOC/English");
        QFile start(ProgramFolder() + "DOC/English/mframe.htm");
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.close();
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) {
            opened.append(url);
            return true;
        });
        TOptionsDlg dialog;
        for (int node : {int(TOptionsDlg::PortsNode), int(TOptionsDlg::TrapNode)}) {
            dialog.selectNode(node);
            dialog.findChild<QPushButton*>("HelpBtn")->click();
        }
        setUrlOpener(nullptr);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0).fragment(), QStringLiteral("zaz_opt.htm#Ports"));
        QCOMPARE(opened.at(1).fragment(), QStringLiteral("zaz_opt.htm#traps"));
        QVERIFY(opened.at(0).toLocalFile().endsWith("DOC/English/mframe.htm"));
        // The shipped help page holds every anchor.
        QFile page(QStringLiteral(NETVANE_SOURCE_DIR "/data/DOC/English/zaz_opt.htm"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        for (int n = 0; n < TOptionsDlg::NodeCount; ++n)
            QVERIFY2(html.contains("id=\"" + TOptionsDlg::pageAnchor(n).mid(1).toLatin1() + '"'), qPrintable(TOptionsDlg::pageAnchor(n)));
    }

    void passwordsAreMasked()
    {
        TOptionsDlg dialog;
        for (const char* name : {"HTTP_Password", "HTTP_ProxyPswd"}) {
            auto* edit = dialog.findChild<QLineEdit*>(name);
            QVERIFY(edit);
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->maxLength(), 40);
        }
    }
};

NETVANE_UI_TEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"
