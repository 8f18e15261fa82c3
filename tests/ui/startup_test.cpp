// Start-up: the status window and "/t", its steps, the date-format check and
// its never-again box, LastRunPath, the scan lists.

#include "uitestenv.h"

#include "app/dateformat.h"
#include "app/inifile.h"
#include "app/profiles.h"
#include "net/names.h"
#include "scanners/ScanLists.h"
#include "shell/debugWin.h"
#include "shell/diagsWin.h"
#include "shell/mainwin.h"
#include "shell/startup.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/toolpage.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>

using namespace uitest;

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        freshSettings();
        unbindAllPages();
    }

    void slashTKeepsStatusWindowOpenModally()
    {
        FakeAsker ask;
        QStringList lines;
        bool modal = false;
        bool mainShownBefore = true;
        ask.onExec = [&](QDialog& d) {
            if (auto* status = qobject_cast<TDebugForm*>(&d)) {
                lines = status->lines();
                modal = status->isModal();
                mainShownBefore = false;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (qobject_cast<TMainForm*>(top) && top->isVisible()) mainShownBefore = true;
            }
            return int(QDialog::Accepted);
        };
        std::unique_ptr<TMainForm> w(StartNetvane({QStringLiteral("/t")}, StartupOptions{false, false}));
        QCOMPARE(ask.texts("exec"), QStringList{"DebugForm"});
        QVERIFY(modal);
        QVERIFY(!mainShownBefore);
        QCOMPARE(lines.value(0), QStringLiteral("Netvane status Window"));
        QCOMPARE(lines.value(1), QString());
        QCOMPARE(lines.last(), QStringLiteral("Press Alt+F4 to close this window .. "));
        QCOMPARE(lines.value(lines.size() - 2), QString());
        // Every step line is "[" + time + step text, in order.
        const QStringList steps = {"] Started", "] Application init ..", "] Check date format..",
                                   "] Create main form ..", "] Init options win ..",
                                   "]   Load configuration files ..", "]   Setup interface ..",
                                   "]   Setup options ..", "]   Load WhoIs settings ..",
                                   "] Initializing proc..", "]   Get Local Info ..", "]   Init sockets ..",
                                   "]   ICMP status ..", "]   Create objects .."};
        int at = 2;
        for (const QString& step : steps) {
            while (at < lines.size() && !lines.at(at).contains(step)) ++at;
            QVERIFY2(at < lines.size(), qPrintable(step));
            QVERIFY(QRegularExpression(QStringLiteral("^\\[\\d{1,2}:\\d\\d:\\d\\d")).match(lines.at(at)).hasMatch());
        }
        // Afterwards the main window is shown on Local Info, and the status window is gone.
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Netvane [Local Info]"));
        QCOMPARE(w->pageControl()->count(), 19);
        QVERIFY(!TDebugForm::current());
        QCOMPARE(w->phase(), 1);
    }

    void withoutSlashTNothingWaits()
    {
        FakeAsker ask;
        std::unique_ptr<TMainForm> w(StartNetvane({QStringLiteral("/T")}, StartupOptions{false, false}));
        QVERIFY(!ask.texts("exec").contains(QStringLiteral("DebugForm")));
        QVERIFY(w->isVisible());
    }

    void lastRunPathIsWritten()
    {
        FakeAsker ask;
        std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, true}));
        const auto registry = NetvaneRegistry();
        // The test's own settings live under the private HOME.
        QVERIFY(registry->fileName().startsWith(isolatedHome().path()));
        QCOMPARE(registry->value(QStringLiteral("LastRunPath")).toString(), QCoreApplication::applicationFilePath());
    }

    void dateFormats_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("fine") << "dd/MM/yyyy" << "dd/MM/yyyy" << "";
        QTest::newRow("long weekday") << "dddd dd/MM/yyyy" << "dd dd/MM/yyyy"
                                      << "Warning: Netvane cannot use your current date format because \"dddd dd/MM/yyyy\"";
        QTest::newRow("short weekday") << "ddd, d MMM yyyy" << "dd, d MMM yyyy" << "Warning: ";
        QTest::newRow("no year") << "dd.MM." << "MM/dd/yyyy"
                                 << "Sorry, Netvane doesn`t support your current date format \"dd.MM.\".\r\n"
                                    "The program will use default date format: MM/DD/YYYY";
    }

    void dateFormats()
    {
        QFETCH(QString, user);
        QFETCH(QString, format);
        QFETCH(QString, messageStart);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const DateFormatCheck check = CheckDateFormat(user, english, QDate(2026, 12, 12));
        QCOMPARE(check.format, format);
        if (!messageStart.isEmpty()) QVERIFY2(check.message.startsWith(messageStart), qPrintable(check.message));
        if (user == QLatin1String("dd.MM.")) QCOMPARE(check.message, messageStart); // the format as users write it
        QCOMPARE(check.message.isEmpty(), messageStart.isEmpty());
        if (user.startsWith(QLatin1String("dddd")))
            QCOMPARE(check.message,
                     QStringLiteral("Warning: Netvane cannot use your current date format because \"dddd dd/MM/yyyy\" "
                                    "cannot uniquely represent date (\"Saturday\" is not correct date).\r\n\r\n"
                                    "The program will use nearest appropriate format: dd dd/MM/yyyy"));
    }

    void dateWarningNeverAgain()
    {
        FakeAsker ask;
        int shown = 0;
        ask.onExec = [&](QDialog& d) {
            auto* form = qobject_cast<TDiagsForm*>(&d);
            if (!form) return int(QDialog::Rejected);
            ++shown;
            [&] {
                QCOMPARE(form->windowTitle(), QStringLiteral("Warning"));
                QVERIFY(form->dontShowBox()->isVisibleTo(form));
                QCOMPARE(form->dontShowBox()->text(), QStringLiteral("doesn't show this message again"));
                QVERIFY(form->textBox()->toPlainText().contains(QStringLiteral("\"dddd dd/MM/yyyy\"")));
            }();
            form->dontShowBox()->setChecked(shown == 2);
            return int(QDialog::Accepted);
        };
        CheckDateFormat(nullptr, QStringLiteral("dddd dd/MM/yyyy"));
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd dd/MM/yyyy"));
        QCOMPARE(shown, 1);
        QCOMPARE(IniFile(SettingsFilePath()).readString("Environ", "ShowDateWarnMsg"), QStringLiteral("1"));
        CheckDateFormat(nullptr, QStringLiteral("dddd dd/MM/yyyy"));
        QCOMPARE(shown, 2);
        QCOMPARE(IniFile(SettingsFilePath()).readString("Environ", "ShowDateWarnMsg"), QStringLiteral("0"));
        QVERIFY(!Options().Environ.ShowDateWarnMsg);
        CheckDateFormat(nullptr, QStringLiteral("dddd dd/MM/yyyy"));
        QCOMPARE(shown, 2);
        QCOMPARE(ShortDateFormat(), QStringLiteral("dd dd/MM/yyyy"));
    }

    void messageWithoutOfferStoresNothing()
    {
        FakeAsker ask;
        ask.onExec = [](QDialog& d) {
            if (auto* form = qobject_cast<TDiagsForm*>(&d)) form->dontShowBox()->setChecked(true);
            return int(QDialog::Accepted);
        };
        ShowSuppressibleMessage(nullptr, QStringLiteral("text"), false, false, QStringLiteral("SomeKey"));
        QCOMPARE(ask.texts("exec").size(), 1);
        QVERIFY(!IniFile(SettingsFilePath()).valueExists("Environ", "SomeKey"));
    }

    // The tool objects (the pages' bindings and their engines) come with the
    // "Create objects" step, before the tool fields are restored.
    void toolObjectsAreCreatedAtStartUp()
    {
        bindAllPages();
        TMainForm w;
        QVERIFY(!w.toolPage(TracePageIndex)->available());
        QVERIFY(!w.toolPage(TracePageIndex)->startButton()->isEnabled());
        w.InitializeMainWindow();
        QVERIFY(w.toolPage(TracePageIndex)->available());
        QVERIFY(w.toolPage(TracePageIndex)->startButton()->isEnabled());
    }

    // The scan lists are in memory once start-up is over, before any sweep; a
    // settings file that cannot be read is reported and start-up goes on.
    void scanListsLoadAtStartUp()
    {
        FakeAsker ask;
        for (int i = 0; i < ScanListCount; ++i) ScanList(i).clear();
        {
            IniFile ini(SettingsFilePath());
            ini.writeRawSection(ScanListSection(ScanListPingScanner), {"127.0.0.1 - 127.0.0.3", "; lab"});
            ini.writeRawSection(ScanListSection(ScanListGlobal), {"127.0.0.9"});
            QVERIFY(ini.save());
        }
        std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, false}));
        QCOMPARE(ScanList(ScanListPingScanner), (QStringList{"127.0.0.1 - 127.0.0.3", "; lab"}));
        QCOMPARE(ScanList(ScanListGlobal), QStringList{"127.0.0.9"});
        QVERIFY(ask.texts("error").isEmpty());
        w.reset();

        const QString folder = freshSettings() + QStringLiteral("taken");
        QVERIFY(QDir().mkpath(folder));
        SetSettingsFilePath(folder);   // a folder where the settings file should be
        w.reset(StartNetvane({}, StartupOptions{false, false}));
        QVERIFY2(ask.texts("error").contains(QStringLiteral("Error: cannot load scan lists from file \"") + folder
                                             + QLatin1Char('"')),
                 qPrintable(ask.texts("error").join('|')));
        QCOMPARE(ScanList(ScanListPingScanner), (QStringList{"127.0.0.1 - 127.0.0.3", "; lab"})); // kept
        QCOMPARE(w->phase(), 1);
    }

    // The start-up Local Info text: the OS line, CPU, the sockets block, memory.
    void localInfoTextHasEveryBlock()
    {
        FakeAsker ask;
        std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, false}));
        const QStringList lines = w->toolPage(InfoPageIndex)->pane()->lines();
        const int os = int(lines.indexOf(QRegularExpression(QStringLiteral("^OS Version : .+"))));
        const int cpu = int(lines.indexOf(QStringLiteral("-------------  CPU Info  -------------")));
        const int sockets = int(lines.indexOf(QStringLiteral("----------  Sockets Status  ----------")));
        const int memory = int(lines.indexOf(QStringLiteral("-----------  Memory Status -----------")));
        QVERIFY2(os == 0 && os < cpu && cpu < sockets && sockets < memory, qPrintable(lines.join('\n')));
        QVERIFY(lines.at(sockets + 1).startsWith(QStringLiteral("Local Host Name   : ")));
    }

    // Each shipped list that start-up reads says so when it is missing; WhoIs.Lst
    // with its own exact text.
    void missingDataFilesAreReported()
    {
        {
            const QString folder = freshSettings();
            QVERIFY(QFile::remove(folder + QStringLiteral("WhoIs.Lst")));
            FakeAsker ask;
            std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, false}));
            QCOMPARE(ask.texts("error"), QStringList{"Error: Cannot open file \"WhoIs.Lst\""});
            QCOMPARE(w->phase(), 1);
        }
        {
            freshSettings();
            FakeAsker ask;
            std::unique_ptr<TMainForm> w(StartNetvane({}, StartupOptions{false, false}));
            QVERIFY2(ask.texts("error").isEmpty(), qPrintable(ask.texts("error").join('|')));
        }
    }

    void startupLoadsHostDescriptions()
    {
        const QString folder = freshSettings();
        SetHostDescriptions({});
        auto w = initialisedWindow();
        QCOMPARE(HostDescription(QStringLiteral("ns1.example.com")),
                 QStringLiteral(".example.com         Example domain reserved for documentation"));
        // An unreadable list leaves the descriptions empty and says so.
        QVERIFY(QFile::remove(folder + QStringLiteral("HostName.lst")));
        FakeAsker fake;
        runShellHook(ShellHook::HostNames, *w);
        QCOMPARE(fake.texts("warning"), QStringList{"Warning: Cannot load file \"HostName.lst\""});
        QCOMPARE(HostDescription(QStringLiteral("ns1.example.com")), QString());
    }
};

NETVANE_UI_TEST_MAIN(StartupTest)
#include "startup_test.moc"
