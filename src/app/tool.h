#pragma once
// The shape every tool engine has. A tool is started from one typed request
// (`start(const Request&)` of TypedTool), asked to end with stop(), reports
// progress(double) and ends with exactly one finished(outcome) per started run.
// Beside the lines it writes to its pane it emits typed result records; list
// models, reports and the command line's csv/json output are fed from those,
// never by reading pane text.
//
// start() returns false when the run could not begin (nothing to do, bad
// input): the tool has written why to its pane, errorText() holds the same
// text, and no finished() follows. Otherwise finished() comes later, always
// queued (never inside start() or stop()).

#include "app/record.h"

#include <QObject>
#include <QString>
#include <QStringList>

enum class ToolOutcome {
    Completed, // the run went to its end
    Stopped,   // stop() ended it ("Canceled by user")
    Failed,    // it could not go on (an error line says why)
};
const char* OutcomeName(ToolOutcome outcome);

class Tool : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ends the run as the Stop button does; finished(Stopped) follows.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Field names of the records this tool emits, in order (csv header).
    virtual QStringList recordFields() const = 0;
    // Why the last start() returned false.
    QString errorText() const { return errorText_; }
    // Items of the running run: done of total (targets, ports); total 0 when
    // the tool does not count them.
    struct Count {
        qint64 done = 0;
        qint64 total = 0;
    };
    virtual Count progressCount() const { return {}; }

Q_SIGNALS:
    void progress(double percent); // 0..100; -1 hides the progress display
    void record(const ResultRecord& record);
    // The run's course beside the results, for reports that show the whole
    // run (EventRecord); the command line does not print these.
    void runEvent(const ResultRecord& event);
    void finished(ToolOutcome outcome);

protected:
    // For start(): remembers the reason and returns false.
    bool refuse(const QString& why)
    {
        errorText_ = why;
        return false;
    }
    // Emits finished(outcome) on the next turn of the event loop.
    void finishLater(ToolOutcome outcome);

private:
    QString errorText_;
};

template <class Request>
class TypedTool : public Tool {
public:
    using Tool::Tool;
    using RequestType = Request;
    virtual bool start(const Request& request) = 0;
};
