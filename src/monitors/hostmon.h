#pragma once
// The Host Monitor engine: the scheduler that starts tests on its one-second
// tick, the ping tests (all on one echo engine, so a thousand hosts are a
// thousand requests on one socket, not a thousand threads), the result
// handling with its sounds, actions and log entries, and the headless tool the
// command line runs.

#include "app/tool.h"
#include "monitors/hmonitor.h"
#include "monitors/hostmonlog.h"
#include "net/lookup.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>

class EchoEngine;
struct EchoResult;
class OutputPane;
class QTimer;
namespace platform {
class DetachedPool;
}

struct HostMonSettings {
    int ttl = 255;              // Ping_Trace/TTL
    int packetSize = 32;        // Ping_Trace/PacketSize
    int sendIntervalUs = 250;   // Ping_Trace/SendInterval: pacing of the echo requests
    int logSaveMode = 1;        // 0 every result, 1 changes only
    bool aliveSoundOn = false;  // Environ/Sound2
    bool deadSoundOn = false;   // Environ/Sound3
    QString aliveSound = QStringLiteral("alive.wav");
    QString deadSound = QStringLiteral("dead.wav");
    int testsPerTick = 8;       // HostMonitor/TestsPerTick: tests started per scheduler tick
    static HostMonSettings fromOptions();
};

// An action's command line as the program and its arguments: the line is split
// into arguments first (blanks separate, double quotes group), then the first
// occurrence of each macro ("%DATETIME%", "%HOSTNAME%", "%HOSTCOMMENT%", found
// without regard to case) is replaced inside the argument that holds it, so a
// value never becomes more than that one argument.
QStringList HMActionArguments(const QString& commandLine, const THMTestRec& rec, const QDateTime& now,
                              qint64 tickMs);

class THostMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int TickMs = 1000;

    explicit THostMonitor(THMTestList& list, QObject* parent = nullptr);
    ~THostMonitor() override;

    HostMonSettings settings;
    HostMonLog log;
    // Plays a sound file (the page: the main window's player; else the platform's).
    std::function<void(const QString&)> playSound;
    // True while results must not be logged (the main window is closing).
    std::function<bool()> loggingSuppressed;
    // Monotonic milliseconds (tests may replace it); never 0.
    std::function<qint64()> clock;

    // Monitoring on or off: the scheduler runs only while on. Writes "Monitor
    // start" / "Monitor stop" to the log. Tests under way finish and report.
    void setActive(bool on);
    bool isActive() const { return active_; }

    // One scheduler tick (the timer calls it; tests may too). Returns the number
    // of tests started.
    int tick();

    // Whether the list is tested at its intervals. The list falls behind when a
    // due test has waited for a free place more than LateMs (and a tenth of its
    // interval); it is back on schedule once no test has waited for a minute.
    static constexpr qint64 LateMs = 5000;
    static constexpr qint64 CaughtUpMs = 60000;
    bool isBehind() const { return behind_; }
    // How late the longest waiting due test is, in milliseconds (0 when none waits).
    qint64 lateness() const { return lateness_; }
    // The tests per tick the list needs: the sum of 1/Interval over the hosts, rounded up.
    int testsPerTickNeeded() const;
    // The text of the state, with this tick's lateness: "Behind schedule: ..."
    // while behind, else empty.
    QString scheduleText() const;
    // Tests the record now (the refresh after an edit).
    void startTest(THMTestRec& rec);
    // Drops every test under way; no result follows for them.
    void cancelAll();
    int testsRunning() const { return int(tests_.size()); }
    // Applies a test's result to the record as a finished test does: the
    // record's bookkeeping, then sounds, actions and the log. False when no
    // record has the id.
    bool applyResult(qint32 id, int status, int reply);
    bool isTesting(qint32 id) const;

    // Waits until every log entry given so far is in the file (tests).
    void drainLog();

    THMTestList& list() { return list_; }
    EchoEngine* engine() const { return engine_; }
    platform::DetachedPool* actions() const { return pool_; }

signals:
    // A test was created for the record (the row shows status 4).
    void testStarted(qint32 id);
    // A result was applied to the record (after UpdateResult, sounds, actions, log).
    void resultApplied(qint32 id, int status, const QDateTime& time, int reply);
    // An action's program was handed to the pool (dead: the dead action).
    void actionQueued(qint32 id, bool dead, const QStringList& args);
    // The list fell behind its intervals ("Behind schedule: ...", again every 5
    // minutes while it stays behind) or is on schedule again ("On schedule
    // again: ..."); the text is also written to the log.
    void scheduleChanged(const QString& text);

private:
    struct Test;
    qint64 nowTick() const;
    void resolved(Test* t, const TVarSin& target);
    void attempt(Test* t);
    void onEcho(quint64 ticket, const EchoResult& r);
    void finishTest(Test* t, int status, int reply);
    void handleResult(THMTestRec& rec, const QDateTime& time);
    void runAction(const THMTestRec& rec, bool dead);
    void dropTest(qint32 id);
    void trackSchedule(qint64 now, qint64 late, bool overdue);

    THMTestList& list_;
    EchoEngine* engine_;
    platform::DetachedPool* pool_;
    QTimer* timer_;
    QElapsedTimer monotonic_;
    bool active_ = false;
    bool behind_ = false;
    qint64 lateness_ = 0;
    qint64 worstLateness_ = 0;   // while behind, the largest lateness seen
    qint64 lastWaitTick_ = 0;    // the last tick at which a due test waited
    qint64 behindLoggedAt_ = 0;
    quint64 serial_ = 0;
    QHash<qint32, Test*> tests_;        // by record id
    QHash<quint64, Test*> byTicket_;    // echo in flight
};

// ---- The headless tool (netvane-cli hostmon) ----

struct HostMonRequest {
    QString listFile;        // a host list file; empty: the hosts below
    QStringList hosts;       // hosts with the default properties (and the values below)
    int interval = 300;
    int timeout = 5;
    int retries = 3;
    int cycles = 0;          // > 0: end once every host has this many results
    int forSeconds = 0;      // > 0: end after this many seconds
    bool paneLines = true;   // a line per result (and the log's hints) on the pane
    bool firstTickNow = true;  // the never-tested hosts start at once (else at the first tick)
    bool cancelOnStop = true;  // Stop drops the tests under way (else they finish and report)
    HostMonSettings settings;
    HostMonLogSettings logSettings;
};

// Record of a test result: the host and comment as in the list, the status
// (HMAlive or another), the reply time in ms (-1: none), when it came.
struct HostTestResult {
    QString host;
    QString comment;
    int status = 0;
    int replyMs = -1;
    QDateTime time;
    static const RecordSchema<HostTestResult>& Schema();
};

// Records "hostmon": host, status ("alive" or "dead"; an unknown host is dead),
// rtt_ms (null without a reply), time (ISO 8601, local), text (the status text),
// comment.
class THostMonTool : public TypedTool<HostMonRequest> {
    Q_OBJECT
public:
    explicit THostMonTool(OutputPane& pane, QObject* parent = nullptr);
    // On a list kept elsewhere (the page's): the request's file and hosts are
    // not read, the list is monitored as it stands.
    THostMonTool(OutputPane& pane, THMTestList& list, QObject* parent = nullptr);
    ~THostMonTool() override;

    bool start(const HostMonRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<HostTestResult>(); }
    THostMonitor* monitor() const { return monitor_; }

private:
    void onResult(qint32 id, int status, const QDateTime& time, int reply);
    void end(ToolOutcome outcome);

    OutputPane& pane_;
    THMTestList ownList_;
    THMTestList* list_;
    THostMonitor* monitor_;
    QTimer* deadline_;
    QHash<qint32, int> results_;
    int cycles_ = 0;
    bool paneLines_ = true;
    bool cancelOnStop_ = true;
    bool running_ = false;
};
