#include "shell/startup.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/profiles.h"
#include "app/settings.h"
#include "monitors/TrapFilter.h"
#include "shell/debugWin.h"
#include "shell/diagsWin.h"
#include "shell/mainwin.h"
#include "uikit/asker.h"
#include "uikit/icons.h"
#include "uikit/shellhooks.h"

#include <QApplication>
#include <QFileInfo>

namespace {

void letMessagesRun()
{
    QCoreApplication::processEvents();
}

void hookStep(ShellHook hook, const char* line, TMainForm& window)
{
    if (!hasShellHook(hook)) return;
    StartupStatus(QString::fromLatin1(line));
    runShellHook(hook, window);
}

} // namespace

TMainForm* StartNetvane(const QStringList& args, const StartupOptions& options)
{
    // 1. The status window.
    auto* status = new TDebugForm;
    status->show();
    letMessagesRun();
    status->addLine(QStringLiteral("Netvane status Window"));
    status->addLine(QString());
    StartupStatus(QStringLiteral("] Started"));
    letMessagesRun();

    // 2. Folders and settings.
    StartupStatus(QStringLiteral("] Application init .."));
    if (options.initFolders) {
        const DataFolderSetup folders = InitDataFolders();
        if (!folders.error.isEmpty()) asker().error(status, folders.error);
        const auto registry = NetvaneRegistry();
        SetSettingsFilePath(ResolveSettingsPath(ReadCurrentProfile(*registry), DataFolder()));
    }
    if (const QString bad = IniFile(SettingsFilePath()).loadError(); !bad.isEmpty()) asker().error(status, bad);
    InstallTrapFilterHooks(); // the trap filter is loaded and saved with the settings
    for (const QString& error : LoadGlobalSettings()) asker().error(status, error);

    // 3. Date format.
    StartupStatus(QStringLiteral("] Check date format.."));
    CheckDateFormat(status);

    // 4. What's This help.
    auto* window = new TMainForm;
    hookStep(ShellHook::HelpSystem, "] Init help system ..", *window);

    // 5. The main window and the dialogs of the tools.
    StartupStatus(QStringLiteral("] Create main form .."));
    runShellHook(ShellHook::CreateDialogs, *window);
    letMessagesRun();

    // 6-9. Dialogs and lists of the tools that have them.
    hookStep(ShellHook::LoadUdpChecks, "] Load UDP Checks  ..", *window);
    hookStep(ShellHook::InitOptions, "] Init options win ..", *window);
    hookStep(ShellHook::ScanLists, "]   Load configuration files ..", *window); // when no options dialog reads them
    letMessagesRun();
    hookStep(ShellHook::InitSaveDialog, "] Init save dialog ..", *window);
    hookStep(ShellHook::InitPortDialog, "] Init port dialog ..", *window);
    window->findDialog();

    // 10. The window's own initialisation.
    StartupStatus(QStringLiteral("] Initializing proc.."));
    window->setArguments(args);
    window->InitializeMainWindow();

    // 11. "/t" keeps the status window open until the user closes it.
    if (args.value(0) == QLatin1String("/t")) {
        status->addLine(QString());
        status->addLine(QStringLiteral("Press Alt+F4 to close this window .. "));
        status->hide();
        status->setModal(true);
        asker().exec(*status);
    }

    // 12. Done: the setup program learns where the program runs from.
    delete status;
    if (options.writeLastRunPath) {
        const auto registry = NetvaneRegistry();
        WriteLastRunPath(*registry, QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    }
    window->show();
    return window;
}

int RunNetvane(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvell"));
    QApplication::setApplicationName(QStringLiteral("Netvane"));
    QApplication::setApplicationVersion(QStringLiteral(NETVANE_VERSION));
    QApplication::setWindowIcon(appIcon());
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    TMainForm* window = StartNetvane(args);
    window->setAttribute(Qt::WA_DeleteOnClose);
    const int code = app.exec();
    return code != 0 ? code : NetvaneExitCode();
}
