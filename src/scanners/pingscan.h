#pragma once
// The ping scanner: `Packets` echo requests to every target of a range or list.
// Up to `parallelTargets` targets are pinged at once, their requests paced
// `sendIntervalUs` apart on one echo engine; each target's block of lines is
// written whole and in target order (see RelayPane), so the pane reads as if the
// targets had been pinged one after the other.

#include "app/tool.h"
#include "net/AddrList.h"
#include "scanners/ScanLists.h"

#include <QHash>
#include <QObject>

#include <deque>

class EchoEngine;
struct EchoResult;
class OutputPane;
class StopFlag;

struct PingScanSettings {
    int packets = 4;             // echo requests per target
    int packetSize = 32;         // low 8 bits used
    int timeout = 5;             // milliseconds per request, as stored
    int ttl = 255;               // low 8 bits used
    int parallelTargets = 256;   // 1 = strictly one after another
    int sendIntervalUs = 250;    // microseconds between two echo requests; 0 = no pacing
    bool clearOldInfo = false;
    static PingScanSettings fromOptions();
};

// One pass over the targets. "Continuous testing" is the caller's: it starts
// the next pass 500 ms after a completed one (ContinuousPassDelayMs).
struct PingScanRequest {
    TargetSource targets;
    PingScanSettings settings;
};
constexpr int ContinuousPassDelayMs = 500;

// Record of one target: "host" (as given), "address" (empty when the name did
// not resolve), "alive" (any reply), "rtt_ms" (mean round trip of the replies,
// null without one), "sent", "received".
struct PingResult {
    QString host;
    QString address;
    int sent = 0;
    int received = 0;
    qint64 rttSum = 0;
    static const RecordSchema<PingResult>& Schema();
};

class TPingScanner : public TypedTool<PingScanRequest> {
    Q_OBJECT
public:
    explicit TPingScanner(OutputPane& pane, QObject* parent = nullptr);
    ~TPingScanner() override;

    PingScanSettings settings;

    // Runs one pass. No first target: "Address range not specified." and false.
    bool start(const PingScanRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    Count progressCount() const override { return {begun_ - active_, total_}; }
    QStringList recordFields() const override { return RecordNames<PingResult>(); }

private:
    struct Job;
    void fill();
    void startJob(Job* job);
    void sendNext(Job* job);
    void onEcho(quint64 ticket, const EchoResult& r);
    void jobDone(Job* job);
    void pump();
    void end(bool canceled);

    OutputPane& pane_;
    TAddrList targets_;
    EchoEngine* engine_;
    StopFlag* stop_;
    std::deque<Job*> jobs_;          // in target order; the first is written live
    QHash<quint64, Job*> byId_;      // lookups find their job by id, never by a stale pointer
    QHash<quint64, Job*> byTicket_;  // the echo each job waits for
    bool running_ = false;
    int total_ = 0;
    int begun_ = 0;
    int active_ = 0;         // targets not finished yet
    quint64 lastId_ = 0;
};
