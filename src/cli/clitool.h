#pragma once
// A command-line binding of one engine tool. Each binding registers itself with
// NETVANE_CLI_TOOL; the dispatcher in main.cpp picks it by name.

#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class OutputPane;

struct CliContext {
    QString iniPath;                                  // --ini, empty for the default settings file
    QList<QPair<QString, QString>> overrides;         // --set Section/Key=Value, in order
    OutputPane* pane = nullptr;                       // standard output, as the tool's pane
};

class CliTool : public QObject {
    Q_OBJECT
public:
    // Starts the run. Returns false with a message for a usage or start error.
    virtual bool start(const QStringList& args, CliContext& context, QString* error) = 0;
    // Ctrl+C: the tool stops as its Stop button would and then emits finished(true).
    virtual void stop() = 0;

signals:
    void finished(bool canceled);
};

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
        CliToolInfo{QStringLiteral(Name), QStringLiteral(Usage), QStringLiteral(Summary),       \
                    [] { return std::unique_ptr<CliTool>(new Class); }}};
