#pragma once
// The Get Time tool: reads the time of a time server by SNTP (UDP, port 123 or
// the one given) or by the time protocol of RFC 868 (TCP port 37), writes how
// far the local clock is off, and can set the local clock from the reading.
//
// Each attempt is checked by a timer: the first ends after 1.2 s and is sent
// again once, the second after 2.4 s more ends the run with "Timeout". The
// offset is taken the NTP way, ((t1 - t0) + (t2 - t3)) / 2, so a slow path
// does not skew it; the round-trip delay is shown beside it.

#include "app/outputpane.h"
#include "app/tool.h"
#include "clients/answerclient.h"
#include "net/QxSock.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

struct GetTimeRequest {
    QString text;          // "host[:port]" as typed
    bool setClock = false; // set the local clock from a reading (command line, unattended mode)
    qint64 maxStepSeconds = 1000; // setClock: a larger offset is shown, not set ("GetTime"/MaxStep)
    bool force = false;    // setClock: set it whatever the offset
    int tickMs = 2000;     // how often a pending attempt is checked; 0: the owner calls checkAttempt()
    int attemptMs = 1200;  // attempt n ends when more than n times this has passed
};

// Host and port of a "host[:port]" text (platform::ParseHostPort: an IPv6
// address, "[v6]:port"). Port "37" is the time protocol over TCP; any other port,
// or none ("123"), is SNTP. A port that is not 1..65535 ("0", "123001") is an
// error, never cut or sent to.
struct TimeTarget {
    QString host;
    QString port; // as given; "123" when none was
    bool tcp = false;
    QString error; // a port that is not a number from 1 to 65535, or a text that is no host
};
TimeTarget SplitTimeHost(const QString& text);

// A span as the pane shows it: "hh:mm:ss", preceded by "N day " or "N days "
// from one day on. Rounded to whole seconds; the sign is the caller's.
QString DayTimeText(qint64 msecs);

// Record of a request that reached a server: a reading, or why it ended.
struct TimeReading {
    QString host;
    QString address;
    int port = 0;
    bool tcp = false;          // time protocol over TCP, else SNTP
    int stratum = -1;          // SNTP; -1: none
    QString error;             // empty for a reading
    qint64 remoteNs = 0;       // the server's time
    qint64 localNs = 0;        // the local clock at the same moment
    qint64 offsetNs = 0;       // what the local clock must gain
    qint64 delayNs = -1;       // round trip; -1: not measured
    static const RecordSchema<TimeReading>& Schema();
};

// Set Time's answer.
struct SetClockResult {
    bool ok = false;
    QString error;   // the system's text when the clock could not be set
    QString warning; // a running time daemon that may undo the change; else empty
    qint64 newTimeNs = 0;
};

class GetTimeTool : public TypedTool<GetTimeRequest> {
    Q_OBJECT
public:
    // Name to address (LookupIP unless replaced, for tests).
    AnswerLookup lookupIP = DefaultAnswerLookup();

    explicit GetTimeTool(OutputPane& pane, QObject* parent = nullptr);
    ~GetTimeTool() override;

    bool start(const GetTimeRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<TimeReading>(); }

    // The last reading: whether there is one, and the clock offset (remote
    // minus local; 0 when it was under one second, and after a successful Set Time).
    bool hasReading() const { return hasReading_; }
    qint64 offsetNs() const { return offsetNs_; }

    // Set Time: the local clock becomes now + offset. The offset is 0
    // afterwards; a refused change keeps it.
    SetClockResult setClock();

    // Set Time with its lines in the pane: "Local clock set to ..." and the
    // daemon warning, or "Error: Cannot set the clock: " + the system's text.
    bool applyClock();
    // applyClock unless the offset is over maxStepSeconds (-1: no limit); then
    // "Error: The clock was not set: ..." and false.
    bool applyClockWithin(qint64 maxStepSeconds);

    // One check of the pending attempt (the timer's tick): the first attempt is
    // sent again, the second ends the run with "Timeout".
    void checkAttempt();

    // "Warning: ... may undo the change" when a time daemon runs; else empty.
    static QString TimeDaemonWarning();

private:
    void resolved(quint64 generation, const QString& ip);
    void onConnect();
    void onClose();
    void onError(const QString& msg);
    void onIgnored(const QString& reason);
    void reading(const QString& remoteText, qint64 remoteNs, qint64 localNs, qint64 offsetNs, qint64 delayNs,
                 int stratum);
    void closeClients();
    void emitRecord(const QString& error, qint64 remoteNs = 0, qint64 localNs = 0, qint64 offsetNs = 0,
                    qint64 delayNs = -1, int stratum = -1);
    void end(ToolOutcome outcome);

    OutputPane& pane_;
    TTimeSock* timeSock_;
    TNTPClient* ntp_;
    StopFlag* stopFlag_;
    QTimer* timer_;
    GetTimeRequest request_;
    TimeTarget target_;
    QString typed_;
    QString address_;
    QElapsedTimer attemptClock_;
    int attempt_ = 0;
    qint64 connectedNs_ = 0;
    bool running_ = false;
    bool stopped_ = false;
    bool closing_ = false;
    bool hasReading_ = false;
    bool queried_ = false;
    qint64 offsetNs_ = 0;
    quint64 generation_ = 0;
};
