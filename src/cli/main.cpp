// netvane-cli: runs one engine tool and prints what its pane would hold, or its
// result records as CSV or JSON. The frame here is every tool's: settings, data
// files, --format, the closing empty line, exit codes and Ctrl+C.

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/profiles.h"
#include "app/recordformat.h"
#include "app/settings.h"
#include "cli/clitool.h"
#include "cli/optioncheck.h"
#include "cli/progressline.h"
#include "cli/stdoutpane.h"
#include "net/icmp.h"
#include "net/names.h"
#include "scanners/portscan.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

QList<CliToolInfo>& cliTools()
{
    static QList<CliToolInfo> tools;
    return tools;
}

namespace {

int signalPipe[2] = {-1, -1};

volatile std::sig_atomic_t stopSignals = 0;
volatile std::sig_atomic_t loopListens = 0;

// Ctrl+C and SIGTERM reach the event loop through the pipe, as their number. A
// second one before the loop listens ends the program at once.
void onStopSignal(int signal)
{
    stopSignals = stopSignals + 1;
    if (stopSignals > 1 && !loopListens) ::_exit(128 + signal);
    const char c = char(signal);
    [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

void printHelp(std::FILE* out)
{
    std::fprintf(out,
                 "Usage: netvane-cli [--ini FILE] [--set Section/Key=Value]... TOOL [ARGS]\n"
                 "       netvane-cli --help | --version\n\n"
                 "Options (also accepted after the tool name):\n"
                 "  --ini FILE                 use this settings file instead of the default one\n"
                 "  --set Section/Key=Value    override one setting for this run (never written)\n"
                 "  --format text|csv|json     the pane's lines (default), or the result records\n"
                 "  --quiet                    no progress line on standard error (drawn only on a terminal)\n\n"
                 "Tools:\n");
    auto tools = cliTools();
    std::sort(tools.begin(), tools.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (tools.isEmpty()) std::fprintf(out, "  (none yet)\n");
    for (const CliToolInfo& t : tools) {
        const QString head = t.name + QLatin1Char(' ') + t.usage;
        std::fprintf(out, "  %-48s %s\n", qPrintable(head), qPrintable(t.summary));
    }
    std::fprintf(out, "\nEach tool prints the lines its page would show; Ctrl+C stops it (exit 130), and so\n"
                      "does SIGTERM (exit 143).\n"
                      "Exit status: 0 completed, 1 usage, start or run error, 130 stopped by Ctrl+C,\n"
                      "143 stopped by SIGTERM.\n");
}

int usageError(const QString& message)
{
    std::fprintf(stderr, "netvane-cli: %s\nTry 'netvane-cli --help'.\n", qPrintable(message));
    return 1;
}

// Writes the records of a run as CSV rows or one JSON array, as they come.
class RecordPrinter {
public:
    RecordPrinter(RecordFormat format, std::FILE* out) : format_(format), out_(out) {}
    void begin(const QStringList& fields, bool oneObject = false)
    {
        fields_ = fields;
        oneObject_ = oneObject;
        if (format_ == RecordFormat::Csv) print(CsvRow(fields));
        if (format_ == RecordFormat::Json && !oneObject_) std::fputs("[", out_);
        std::fflush(out_);
    }
    void write(const ResultRecord& record)
    {
        BeforeOutput();
        if (format_ == RecordFormat::Csv) print(CsvRecord(record, fields_));
        if (format_ == RecordFormat::Json) {
            const QByteArray text = JsonRecord(record).toUtf8();
            if (!oneObject_) std::fputs(count_ ? ",\n" : "\n", out_);
            std::fwrite(text.constData(), 1, size_t(text.size()), out_);
            FlushSoon(out_);
        }
        ++count_;
    }
    void end()
    {
        if (format_ == RecordFormat::Json && oneObject_) std::fputs(count_ ? "\n" : "null\n", out_);
        else if (format_ == RecordFormat::Json) std::fputs(count_ ? "\n]\n" : "]\n", out_);
        std::fflush(out_);
    }

private:
    void print(const QString& line)
    {
        const QByteArray text = line.toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), out_);
        std::fputs("\r\n", out_); // RFC 4180 line ends
        FlushSoon(out_);
    }
    RecordFormat format_;
    std::FILE* out_;
    QStringList fields_;
    bool oneObject_ = false;
    int count_ = 0;
};

// A stopped run exits with 128 + the signal that stopped it (130 Ctrl+C, 143 SIGTERM).
int exitCodeOf(ToolOutcome outcome, int stopSignal)
{
    switch (outcome) {
    case ToolOutcome::Completed: return 0;
    case ToolOutcome::Stopped: return 128 + stopSignal;
    case ToolOutcome::Failed: return 1;
    }
    return 1;
}

// The last non-empty line of a pane: what a failed run said last.
QString lastWords(const OutputPane& pane)
{
    for (int i = pane.lineCount() - 1; i >= 0; --i)
        if (!pane.line(i).trimmed().isEmpty()) return pane.line(i).trimmed();
    return QString();
}

// What the progress line counts as found: a record of these tools with this field set.
bool recordFound(const QString& tool, const ResultRecord& r)
{
    if (tool == QLatin1String("pingscan")) return r.value(QStringLiteral("alive")).toBool();
    if (tool == QLatin1String("portscan") || tool == QLatin1String("udpscan"))
        return r.value(QStringLiteral("state")).toString() == QLatin1String("open");
    if (tool == QLatin1String("namescan")) return !r.value(QStringLiteral("name")).toString().isEmpty();
    if (tool == QLatin1String("snmpscan")) return !r.value(QStringLiteral("system_id")).toString().isEmpty();
    return false;
}

ProgressLine* progressLine = nullptr;

// The data files the window loads at start-up, so that the lines are the same.
void loadDataFiles()
{
    LoadHostDescriptions(FindDataFile(QStringLiteral("HostName.lst")));
    QString warning;
    if (!ProgramPortList().Load(FindDataFile(QStringLiteral("services.lst")), &warning))
        std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(warning));
}

} // namespace

int main(int argc, char** argv)
{
    // Ctrl+C and SIGTERM are caught from the first moment: one that comes while
    // the program starts waits in the pipe and stops the tool once it runs, so
    // the run still ends with its last lines.
    if (::pipe2(signalPipe, O_CLOEXEC) == 0) {
        std::signal(SIGINT, onStopSignal);
        std::signal(SIGTERM, onStopSignal);
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvell"));
    QCoreApplication::setApplicationName(QStringLiteral("Netvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(NETVANE_VERSION));

    // Options come before the tool name; --ini, --set and --format also after it.
    QStringList args = app.arguments().mid(1);
    CliContext context;
    RecordFormat format = RecordFormat::Text;
    bool quiet = false;
    QString toolName;
    QStringList toolArgs;
    bool afterTool = false;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        QString opt = arg, inlineValue;
        bool hasInline = false;
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            const int eq = arg.indexOf(QLatin1Char('='));
            opt = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
            hasInline = true;
        }
        auto value = [&](const char* what, QString* out) {
            if (hasInline) {
                *out = inlineValue;
                return true;
            }
            if (args.isEmpty()) return false;
            *out = args.takeFirst();
            (void)what;
            return true;
        };
        if (opt == QLatin1String("--ini")) {
            if (!value("--ini", &context.iniPath)) return usageError(QStringLiteral("--ini needs a file name"));
            continue;
        }
        if (opt == QLatin1String("--format")) {
            QString word;
            if (!value("--format", &word)) return usageError(QStringLiteral("--format needs text, csv or json"));
            const auto parsed = ParseRecordFormat(word);
            if (!parsed) return usageError(QStringLiteral("--format takes text, csv or json, not \"%1\"").arg(word));
            format = *parsed;
            continue;
        }
        if (arg == QLatin1String("--quiet")) {
            quiet = true;
            continue;
        }
        if (opt == QLatin1String("--set") && !hasInline) {
            // After the tool name, a --set without Section/Key=Value is the tool's own (gettime --set).
            if (afterTool && (args.isEmpty() || args.first().indexOf(QLatin1Char('/')) <= 0
                              || !args.first().contains(QLatin1Char('=')))) {
                toolArgs.append(arg);
                continue;
            }
            if (args.isEmpty()) return usageError(QStringLiteral("--set needs Section/Key=Value"));
            const QString spec = args.takeFirst();
            const int slash = spec.indexOf(QLatin1Char('/'));
            const int eq = spec.indexOf(QLatin1Char('='), slash + 1);
            if (slash <= 0 || eq <= slash + 1)
                return usageError(QStringLiteral("--set takes Section/Key=Value, not \"%1\"").arg(spec));
            // The checks of `settings set`, with its message.
            QString name, checked, why;
            bool known = false;
            if (!CheckOptionAssignment(spec.left(slash), spec.mid(slash + 1, eq - slash - 1), spec.mid(eq + 1), &name,
                                       &checked, &known, &why))
                return usageError(why);
            context.overrides.append({spec.left(eq), spec.mid(eq + 1)});
            continue;
        }
        if (afterTool) {
            toolArgs.append(arg);
            continue;
        }
        if (arg == QLatin1String("--help")) {
            printHelp(stdout);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::printf("netvane-cli %s\n", NETVANE_VERSION);
            return 0;
        }
        if (arg.startsWith(QLatin1String("--"))) return usageError(QStringLiteral("unknown option %1").arg(arg));
        toolName = arg;
        afterTool = true;
    }
    if (toolName.isEmpty()) return usageError(QStringLiteral("no tool named"));

    const CliToolInfo* info = nullptr;
    for (const CliToolInfo& t : cliTools())
        if (t.name == toolName) info = &t;
    if (!info) return usageError(QStringLiteral("unknown tool \"%1\"").arg(toolName));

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
    std::unique_ptr<CliTool> cli = info->make();
    if (cli->usesDataFiles()) loadDataFiles();
    // Text: the pane is standard output (held to the end when the tool rewrites
    // earlier lines). Records: the pane is kept in memory for the tool to read back.
    StdoutPane stdoutPane;
    MemoryPane memoryPane;
    const bool text = format == RecordFormat::Text;
    OutputPane& pane = text && !cli->holdsLines(toolArgs) ? static_cast<OutputPane&>(stdoutPane) : memoryPane;
    context.pane = &pane;
    RecordPrinter printer(format, stdout);
    if (LoadEchoService() == PingModeNone && info->name != QLatin1String("icmp-status")
        && info->name != QLatin1String("settings"))
        std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(IcmpStartupLine()));

    // The closing empty line of a run, and held lines printed.
    auto closeRun = [&] {
        if (!text) return;
        if (cli->closingLine()) AppendLine(pane, QString());
        if (&pane == &memoryPane) {
            for (const QString& line : memoryPane.lines()) AppendLine(stdoutPane, line);
            memoryPane.clear();
        }
        stdoutPane.finish();
    };
    bool printerEnded = false;
    auto endProgram = [&](int code) {
        if (!text && !printerEnded) printer.end();
        QCoreApplication::exit(code);
    };

    Tool* tool = nullptr;
    QTimer repeat;
    repeat.setSingleShot(true);
    // The progress line of a long run: redrawn four times a second, erased before output.
    ProgressLine progress(STDERR_FILENO, !quiet);
    progressLine = &progress;
    SetBeforeOutput([] { progressLine->clear(); });
    struct HookReset {
        ~HookReset() { SetBeforeOutput(nullptr); }
    } hookReset;
    qint64 found = 0;
    QTimer progressTimer;
    progressTimer.setInterval(250);
    QObject::connect(&progressTimer, &QTimer::timeout, &app, [&] {
        if (!tool || !tool->isRunning()) return;
        const Tool::Count c = tool->progressCount();
        if (c.total > 1) progress.update(c.done, c.total, found);
    });
    int exitCode = 0;
    int stopSignal = SIGINT;
    bool printerBegun = false;
    std::function<bool(QString*)> startRun = [&](QString* error) {
        tool = cli->start(toolArgs, context, error);
        if (!tool) return false;
        if (!text && !printerBegun) {
            printer.begin(tool->recordFields(), cli->oneObject());
            printerBegun = true;
        }
        QObject::disconnect(tool, nullptr, &app, nullptr);
        found = 0;
        if (progress.active()) {
            progress.start();
            progressTimer.start();
        }
        QObject::connect(tool, &Tool::record, &app, [&](const ResultRecord& r) {
            if (recordFound(toolName, r)) ++found;
            if (!text) printer.write(r);
        });
        QObject::connect(tool, &Tool::finished, &app, [&](ToolOutcome outcome) {
            progressTimer.stop();
            progress.clear();
            const QString lastLine = text ? QString() : lastWords(memoryPane);
            closeRun();
            exitCode = exitCodeOf(outcome, stopSignal);
            const int delay = outcome == ToolOutcome::Completed ? cli->repeatDelay() : -1;
            // The records are complete before the reason goes to standard error, so the
            // two streams read in order when they share a file.
            if (!text && delay < 0) {
                printer.end();
                printerEnded = true;
            }
            if (outcome == ToolOutcome::Failed && !cli->failureShown()) {
                // Why, on standard error: the tool's own summary, else what its pane said last.
                QString why = cli->failureText();
                if (why.isEmpty()) why = text ? stdoutPane.lastWords() : lastLine;
                if (why.isEmpty()) why = QStringLiteral("%1 failed").arg(toolName);
                std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(why));
            }
            if (!text) memoryPane.clear();
            if (delay >= 0) {
                repeat.start(delay);
                return;
            }
            endProgram(exitCode);
        });
        return true;
    };
    QObject::connect(&repeat, &QTimer::timeout, &app, [&] {
        QString error;
        if (!startRun(&error)) {
            closeRun();
            std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(error));
            endProgram(1);
        }
    });

    int interrupts = 0;
    if (signalPipe[0] >= 0) {
        loopListens = 1;
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            // Signals that came together count as one (a wrapper such as timeout sends
            // its signal to the program and to the program's group).
            char got[16] = {SIGINT};
            [[maybe_unused]] auto n = ::read(signalPipe[0], got, sizeof got);
            const char c = got[0];
            // The first Ctrl+C or SIGTERM stops the tool as its Stop button would
            // (its last lines and records are written, its log closed); a second
            // one ends the program at once, with what was written so far.
            if (++interrupts > 1) {
                progress.clear();
                if (text) stdoutPane.finish();
                std::fflush(nullptr);
                std::_Exit(128 + c);
            }
            stopSignal = c;
            if (repeat.isActive()) {   // between two passes: nothing runs
                repeat.stop();
                endProgram(128 + stopSignal);
                return;
            }
            if (tool) tool->stop();
        });
    }

    QString error;
    if (!startRun(&error)) {
        if (text) {
            if (&pane == &memoryPane)
                for (const QString& line : memoryPane.lines()) AppendLine(stdoutPane, line);
            stdoutPane.finish();
        }
        return usageError(error.isEmpty() ? QStringLiteral("%1 could not start").arg(toolName) : error);
    }
    const int code = app.exec();
    if (text) stdoutPane.finish();
    return code;
}
