#pragma once
// The Trap Watcher's handling of received traps, shared by its page and the
// command line: the row texts, the text or HTML log whose name may carry
// macros, and the external command started for all or for filtered traps.

#include "monitors/traplistener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

namespace platform {
class DetachedPool;
class OrderedWriter;
}

struct TrapWatchSettings {
    int display = 2;            // 0 all, 1 filtered only, 2 all with filtered marked
    int logMode = 2;            // 0 all traps, 1 filtered traps, 2 no traps (messages still)
    QString logFile;            // macros allowed; empty: no log
    int extMode = 2;            // 0 for all traps, 1 for filtered traps, 2 never
    QString extCmd;             // macros allowed
    QString folder;             // relative log names are taken here
    QString commandFolder;      // working folder of external commands
    std::array<int, 15> colors{};
    // External commands (TrapWatcher/CommandsPerSecond, CommandsRunning,
    // CommandsWaiting): beyond these a command is dropped, logged and counted.
    int commandsPerSecond = 10; // started commands per second (a burst of as many)
    int commandsRunning = 8;    // alive at once
    int commandsQueued = 32;    // waiting for a free place
    // Accepted communities (TrapWatcher/Communities, comma-separated); empty: all.
    QStringList communities;
    static TrapWatchSettings fromOptions();
};

// The communities of a comma-separated text, trimmed, each once.
QStringList TrapCommunityList(const QString& text);

// A binding's value for the list, the log and text output: a value of printable
// ASCII, TAB and line breaks is its text with CR, LF, VT and FF written \r, \n,
// \v and \f (so a value never makes a line of its own); any other value is its
// bytes in hexadecimal ("00 01 FF").
QString TrapValueText(const std::string& value);
// A binding's value for CSV and JSON records: the exact text when it is
// printable as above (line breaks kept; the formats escape them), else the hex.
QString TrapValueRecord(const std::string& value);

// The list's and the log's six texts of a trap: date, source host, trap type,
// enterprise, first binding's OID and trimmed value (TrapValueText).
QStringList TrapRowTexts(const TrapEvent& e);
// The date-time text of rows and log entries.
QString TrapTimeText(const QDateTime& t);
// " %-25s %-21s %-15s %-30s %-30s %s" of six texts (the leading blank left off
// when `lead` is false).
QString TrapTextLine(const QStringList& six, bool lead = true);

// The page's text export: the six column captions in the export format, a line
// of 133 "-", then one line per row (caption and sub-items, each empty when
// missing). Appends (after an empty line) when asked and the file exists,
// otherwise creates it. False with the error text.
bool TrapListTextExport(const QString& path, const QList<QStringList>& rows, bool append, QString* error);
// The lines of that export (the save commands of the window write them).
QStringList TrapListTextLines(const QList<QStringList>& rows);

// Replaces every macro (%TRAPHOST%, %TRAPTYPE%, %TIMETICKS%, %ENTERPRISE%,
// %MIBOID%, %MIBTYPE%, %MIBVALUE%, %MIBRELATIVE%; any case) by its value; text
// that a replacement inserted is not searched again. `value` may rewrite each
// value before it is inserted.
QString ExpandTrapMacros(const QString& text, const TTrapCopy& copy,
                         const std::function<QString(const QString&)>& value = {});
// The log file of a name pattern: macro values lose every "/", "\", control
// character and ".." (so trap data never leaves the folder), and a relative
// name is taken in `folder`. Empty when the pattern is empty.
QString TrapLogPath(const QString& pattern, const TTrapCopy& copy, const QString& folder);
// The external command as a program and its arguments: the line is split
// first, then the macros are replaced inside each argument, so a value is
// never more than part of one argument.
QStringList TrapCommandArguments(const QString& commandLine, const TTrapCopy& copy, qint64 tickMs);

// The log, text or HTML by the file's extension. The file stays open while
// entries go to the same name; flush() hands the written entries to the system.
class TrapLog {
public:
    std::array<int, 15> colors{};
    // Writes one entry; false with lastError set (the file is closed).
    bool writeInfo(const QString& path, const QString& time, const QString& text);
    bool writeTrap(const QString& path, const QStringList& six);
    void flush();
    void close();
    QString lastError;

private:
    bool open(const QString& path);
    QByteArray header() const;
    QString c(int i) const;
    QFile file_;
    bool html_ = false;
};

class TTrapWatcher : public QObject {
    Q_OBJECT
public:
    explicit TTrapWatcher(TTrapRec& filter, QObject* parent = nullptr);
    ~TTrapWatcher() override;

    TrapWatchSettings settings;
    TTrapListener* listener() const { return listener_; }
    // Commands not started because of the rate or the pool's limits.
    quint64 commandsDropped() const { return dropped_; }
    quint64 commandsStarted() const { return started_; }
    // Waits until every entry given so far is in the log (tests).
    void drainLog();

signals:
    // A status row (already logged).
    void info(const QDateTime& time, const QString& text, bool isError);
    // Traps after their logging and commands.
    void traps(const QList<TrapEvent>& batch);
    // A log or command failure, for the hint panel.
    void hint(const QString& text);
    // A command handed to the pool.
    void commandQueued(const QStringList& args);
    // A command not started for the limits (already logged with its trap).
    void commandDropped(const QStringList& args);

private:
    void onInfo(const QString& text, bool isError);
    void onTraps(const QList<TrapEvent>& batch);
    void runCommand(const TrapEvent& e);
    // The entry goes to the log on the writer's thread.
    void logInfo(const QString& path, const QString& time, const QString& text, bool flush);

    TTrapRec& filter_;
    TTrapListener* listener_;
    platform::DetachedPool* pool_ = nullptr;
    TrapLog log_;                    // used on the writer's thread only
    platform::OrderedWriter* writer_;
    QElapsedTimer clock_;
    double tokens_ = -1; // -1: full
    qint64 tokensAt_ = 0;
    quint64 dropped_ = 0, started_ = 0;
    int poolRunning_ = 0, poolQueued_ = 0;   // the limits the pool was made with
    qint64 dropReportAt_ = -1;
};
