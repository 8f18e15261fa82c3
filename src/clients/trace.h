#pragma once
// The trace route tool: normalises and resolves the target, drives TTraceRoute6,
// and writes the heading, hop, error and closing lines into its pane, with an
// optional reverse lookup of every hop. The page and the CLI bind to it.

#include "app/tool.h"
#include "net/icmp.h"
#include "net/names.h"

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <functional>

class OutputPane;

// The settings a trace uses ("Ping_Trace" and "Environ"), catalogue defaults.
struct TraceSettings {
    int TTL = 255;                     // highest hop probed (low 8 bits used)
    int Timeout = 5;                   // milliseconds per probe, as stored
    int PacketSize = 32;               // echo data size (low 8 bits used)
    int Hops = 32;                     // how far a trace goes on past silent hops
    bool StopTrace = true;             // stop at the first hop without a usable answer
    bool ShowHostsDescription = true;  // join "HostName.lst" descriptions to names
    // From the program-wide option values.
    static TraceSettings fromOptions();
};

struct TraceRequest {
    QString host;                 // as typed; see NormaliseTraceHost
    bool useDns = false;          // reverse lookups of the hops (unless TraceTool::useDns is set)
    TraceSettings settings;
};

// Record of one hop: "hop", "address" (empty for an error line), "name" (the
// reverse lookup with "use DNS", else empty), "rtt_ms" (null for an error
// line), "error" (the error text of the hop).
struct HopResult {
    int hop = 0;
    QString address;
    QString name;
    int rttMs = -1;
    QString error;
    static const RecordSchema<HopResult>& Schema();
};

// Host text as the trace takes it: trimmed, without a leading "http://",
// "https://" or "ftp://" (any case, in that order) and one trailing "/".
QString NormaliseTraceHost(const QString& text);
// "Hop " + pad(hop, 2) + "\t   IP " + pad(address, 16 or 35 for IPv6) + "\t  Time : " + pad(ms, 6).
QString TraceHopLine(int hop, const QString& address, bool ipv6, int roundtime);
// "Hop " + hop + "\t   Error: " + message.
QString TraceErrorLine(int hop, const QString& message);
// Appends "   (" + nameText + ")" to every pane line that holds the address as a
// whole word (not inside a longer address) and contains no "(".
void DecorateTraceLines(OutputPane& pane, const QString& address, const QString& nameText);

// Asks the Trace page to trace a host (the Host Monitor's "&Trace" command):
// the page puts the host into its box, shows itself and starts when idle.
class TraceRequests : public QObject {
    Q_OBJECT
public:
    static TraceRequests& instance();
signals:
    void traceRequested(const QString& host);
};
void RequestTrace(const QString& host);

class TraceTool : public TypedTool<TraceRequest> {
    Q_OBJECT
public:
    explicit TraceTool(OutputPane& pane, QObject* parent = nullptr);
    ~TraceTool() override;

    TraceSettings settings;
    // Read as each hop arrives (the page's "use DNS" box); the request's
    // useDns when unset.
    std::function<bool()> useDns;
    // Reverse and forward lookups; the system resolver when unset (tests may
    // replace them).
    std::function<void(const TVarSin&, QObject*, std::function<void(const QString&)>)> reverseLookup;
    std::function<void(const QString&, QObject*, std::function<void(bool, const TVarSin&)>)> forwardLookup;

    // Starts a trace of the host text. False when one is already running.
    // The normalised text is reported through hostNormalised before any line.
    // Ends Completed, Stopped, or Failed (not resolved, no ICMP). The closing
    // empty line is the caller's (the page frame writes it).
    bool start(const TraceRequest& request) override;
    // Ends the run at once (the probe in flight is dropped; no "Done").
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<HopResult>(); }
    bool stoppedByUser() const { return stopped_; }
    TTraceRoute6& engine() { return *engine_; }

Q_SIGNALS:
    void hostNormalised(const QString& text);

private:
    struct Event {
        bool route = false;
        int hop = 0;
        TVarSin addr;
        int roundtime = 0;
        QString msg;
    };
    void resolved(bool ok, const TVarSin& sin);
    void onRoute(int hop, const TVarSin& addr, int roundtime);
    void onError(int error, const QString& msg);
    void onEngineFinished();
    void pump();
    void finish();
    bool dnsWanted() const { return useDns ? useDns() : requestDns_; }
    void emitHop(const Event& e, const QString& name);

    OutputPane& pane_;
    TTraceRoute6* engine_;
    QString host_;
    QString addressText_;
    QQueue<Event> queue_;
    bool lookupBusy_ = false;
    bool engineDone_ = false;
    bool running_ = false;
    bool stopped_ = false;
    bool failed_ = false;
    bool requestDns_ = false;
    quint64 generation_ = 0;
};
