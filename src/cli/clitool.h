#pragma once
// A command-line binding of one engine tool: it reads its arguments into the
// tool's typed request and starts the tool on the context's pane. Everything
// else is the frame's (main.cpp): settings, data files, --format, the closing
// empty line, exit codes and Ctrl+C. Each binding registers itself with
// NETVANE_CLI_TOOL; the dispatcher picks it by name.

#include "app/tool.h"

#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class OutputPane;

struct CliContext {
    QString iniPath;                                  // --ini, empty for the default settings file
    QList<QPair<QString, QString>> overrides;         // --set Section/Key=Value, in order
    OutputPane* pane = nullptr;                       // the tool's pane (standard output for --format text)
};

class CliTool {
public:
    virtual ~CliTool() = default;
    // Parses the arguments and starts the run. Returns the running tool, or
    // null with a message for a usage or start error.
    virtual Tool* start(const QStringList& args, CliContext& context, QString* error) = 0;
    // After a completed run: milliseconds until the same run starts again, or -1.
    virtual int repeatDelay() const { return -1; }
    // With these arguments the tool rewrites earlier lines of its pane: print
    // them once the run is over.
    virtual bool holdsLines(const QStringList& args) const { return false; }
    // The run ends with an empty line, as on its page (not for the small
    // command-line-only tools).
    virtual bool closingLine() const { return true; }
    // The run gives one record: --format json writes it as one object, not an array.
    virtual bool oneObject() const { return false; }
    // Why the last run failed, when the last line of its pane does not say it all
    // (a list whose first failure is further up); empty otherwise.
    virtual QString failureText() const { return {}; }
    // The tool writes its own progress and errors on standard error, so a failure
    // has been said there already.
    virtual bool failureShown() const { return false; }
    // The tool reads the program's data files (host descriptions, services table),
    // loaded before it starts; tools without them start sooner.
    virtual bool usesDataFiles() const { return true; }
};

// A tool that answers at once without an engine run (icmp-status, settings).
// Its start() writes its lines and returns the tool itself, which finishes
// Completed on the next turn of the event loop.
class InstantTool : public Tool {
public:
    InstantTool() { finishLater(ToolOutcome::Completed); }
    void stop() override {}
    bool isRunning() const override { return false; }
    QStringList recordFields() const override { return {}; }
};

// Makes the tool on the pane (once) and starts it: the running tool, or null
// with the tool's reason in *error.
template <class T>
Tool* StartTool(std::unique_ptr<T>& tool, OutputPane& pane, const typename T::RequestType& request, QString* error)
{
    if (!tool) tool = std::make_unique<T>(pane);
    if (tool->start(request)) return tool.get();
    *error = tool->errorText();
    return nullptr;
}

// *error = text + " (usage: " + usage + ")"; returns null.
inline Tool* UsageError(QString* error, const QString& text, const QString& usage)
{
    *error = text + QStringLiteral(" (usage: ") + usage + QLatin1Char(')');
    return nullptr;
}

struct CliToolInfo {
    QString name;
    QString usage;   // arguments, for example "HOST"
    QString summary; // one line for --help
    std::function<std::unique_ptr<CliTool>()> make;
};

QList<CliToolInfo>& cliTools();

struct CliToolRegistration {
    explicit CliToolRegistration(CliToolInfo info) { cliTools().append(std::move(info)); }
};

#define NETVANE_CLI_TOOL(Class, Name, Usage, Summary)                                          \
    static const CliToolRegistration registration_##Class{                                     \
        CliToolInfo{QStringLiteral(Name), QString::fromUtf8(Usage), QString::fromUtf8(Summary), \
                    [] { return std::unique_ptr<CliTool>(new Class); }}};
