// netvane-cli: runs one engine tool and prints what its pane would hold.

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/profiles.h"
#include "app/settings.h"
#include "cli/clitool.h"
#include "cli/stdoutpane.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <unistd.h>

QList<CliToolInfo>& cliTools()
{
    static QList<CliToolInfo> tools;
    return tools;
}

namespace {

int sigintPipe[2] = {-1, -1};

void onSigint(int)
{
    const char c = 1;
    [[maybe_unused]] auto n = ::write(sigintPipe[1], &c, 1);
}

void printHelp(std::FILE* out)
{
    std::fprintf(out,
                 "Usage: netvane-cli [--ini FILE] [--set Section/Key=Value]... TOOL [ARGS]\n"
                 "       netvane-cli --help | --version\n\n"
                 "Options:\n"
                 "  --ini FILE                 use this settings file instead of the default one\n"
                 "  --set Section/Key=Value    override one setting for this run (never written)\n\n"
                 "Tools:\n");
    auto tools = cliTools();
    std::sort(tools.begin(), tools.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (tools.isEmpty()) std::fprintf(out, "  (none yet)\n");
    for (const CliToolInfo& t : tools) {
        const QString head = t.name + QLatin1Char(' ') + t.usage;
        std::fprintf(out, "  %-48s %s\n", qPrintable(head), qPrintable(t.summary));
    }
    std::fprintf(out, "\nEach tool prints the lines its page would show; Ctrl+C stops it (exit 130).\n");
}

int usageError(const QString& message)
{
    std::fprintf(stderr, "netvane-cli: %s\nTry 'netvane-cli --help'.\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvell"));
    QCoreApplication::setApplicationName(QStringLiteral("Netvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NETVANE_VERSION));

    QStringList args = app.arguments().mid(1);
    CliContext context;
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--help")) {
            printHelp(stdout);
            return 0;
        }
        if (opt == QLatin1String("--version")) {
            std::printf("netvane-cli %s\n", NETVANE_VERSION);
            return 0;
        }
        if (opt == QLatin1String("--ini")) {
            if (args.isEmpty()) return usageError(QStringLiteral("--ini needs a file name"));
            context.iniPath = args.takeFirst();
            continue;
        }
        if (opt == QLatin1String("--set")) {
            if (args.isEmpty()) return usageError(QStringLiteral("--set needs Section/Key=Value"));
            const QString spec = args.takeFirst();
            const int slash = spec.indexOf(QLatin1Char('/'));
            const int eq = spec.indexOf(QLatin1Char('='), slash + 1);
            if (slash <= 0 || eq <= slash + 1)
                return usageError(QStringLiteral("--set takes Section/Key=Value, not \"%1\"").arg(spec));
            context.overrides.append({spec.left(eq), spec.mid(eq + 1)});
            continue;
        }
        return usageError(QStringLiteral("unknown option %1").arg(opt));
    }
    if (args.isEmpty()) return usageError(QStringLiteral("no tool named"));

    const QString name = args.takeFirst();
    const CliToolInfo* info = nullptr;
    for (const CliToolInfo& t : cliTools())
        if (t.name == name) info = &t;
    if (!info) return usageError(QStringLiteral("unknown tool \"%1\"").arg(name));

    // Settings: --ini or the GUI's file, with the --set overrides on top (never written).
    const DataFolderSetup folders = InitDataFolders();
    if (!folders.error.isEmpty()) std::fprintf(stderr, "netvane-cli: warning: %s\n", qPrintable(folders.error));
    if (!context.iniPath.isEmpty()) {
        SetSettingsFilePath(QFileInfo(context.iniPath).absoluteFilePath());
    } else {
        const auto registry = NetvaneRegistry();
        SetSettingsFilePath(ResolveSettingsPath(ReadCurrentProfile(*registry), DataFolder()));
    }
    if (const QString bad = IniFile(SettingsFilePath()).loadError(); !bad.isEmpty()) return usageError(bad);
    IniFile::setOverrides(context.overrides);
    for (const QString& e : LoadGlobalSettings()) std::fprintf(stderr, "netvane-cli: warning: %s\n", qPrintable(e));

    StdoutPane pane;
    context.pane = &pane;
    std::unique_ptr<CliTool> tool = info->make();

    int interrupts = 0;
    if (::pipe(sigintPipe) == 0) {
        std::signal(SIGINT, onSigint);
        auto* notifier = new QSocketNotifier(sigintPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            char c;
            [[maybe_unused]] auto n = ::read(sigintPipe[0], &c, 1);
            // The first Ctrl+C stops the tool as its Stop button would; a second one
            // ends the program at once.
            if (++interrupts > 1) {
                pane.finish();
                std::_Exit(130);
            }
            tool->stop();
        });
    }

    int exitCode = 0;
    QObject::connect(tool.get(), &CliTool::finished, &app, [&](bool canceled) {
        exitCode = canceled ? 130 : 0;
        QCoreApplication::exit(exitCode);
    }, Qt::QueuedConnection);

    QString error;
    if (!tool->start(args, context, &error)) {
        pane.finish();
        return usageError(error.isEmpty() ? QStringLiteral("%1 could not start").arg(name) : error);
    }
    app.exec();
    pane.finish();
    return exitCode;
}
