#pragma once
// The Trap Watcher without a window (netvane-cli traps): listens on a port and
// writes a line and a record per received trap, for a number of traps or of
// seconds, or until stopped.

#include "app/tool.h"
#include "monitors/trapwatch.h"

class OutputPane;
class QTimer;

struct TrapRequest {
    int port = 162;
    QString address;           // empty: every IPv4 and IPv6 address
    int count = 0;             // > 0: end after this many traps
    int forSeconds = 0;        // > 0: end after this many seconds
    bool paneLines = true;     // a line per trap on the pane
    QString filterFile;        // a trap filter file; empty: no filter (every trap passes)
    TrapWatchSettings settings;
};

// Records "trap": time (ISO 8601, local, milliseconds), source, version (1 or
// 2c), community, type (the trap type text), enterprise, generic, specific,
// filtered (passed the filter), oid and value (first binding), bindings (every
// binding as "OID = value", joined by "; ").
// Record of a received trap; `texts` are its six list texts (TrapRowTexts).
struct TrapRecord {
    TrapEvent event;
    QStringList texts;
    static const RecordSchema<TrapRecord>& Schema();
};

class TTrapTool : public TypedTool<TrapRequest> {
    Q_OBJECT
public:
    explicit TTrapTool(OutputPane& pane, QObject* parent = nullptr);
    // With a filter kept elsewhere (the page's live filter): the request's
    // filter file is not read.
    TTrapTool(OutputPane& pane, TTrapRec& filter, QObject* parent = nullptr);
    ~TTrapTool() override;

    bool start(const TrapRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<TrapRecord>(); }
    TTrapWatcher* watcher() const { return watcher_; }

private:
    void onTraps(const QList<TrapEvent>& batch);
    void end(ToolOutcome outcome);

    OutputPane& pane_;
    TTrapRec ownFilter_;
    TTrapRec* filter_;
    TTrapWatcher* watcher_;
    QTimer* deadline_;
    int count_ = 0;
    quint64 seen_ = 0;
    bool paneLines_ = true;
    bool running_ = false;
};
