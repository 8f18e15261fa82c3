#pragma once
// The ICMP echo engine: the process-wide ping mode, single echoes (blocking, for
// worker threads), an event-loop echo service that keeps many requests in flight
// on one socket, the ping component, the trace components and the pinger of the
// ping scanner.

#include "codec/icmp.h"
#include "net/varsin.h"
#include "platform/icmpsocket.h"

#include <QHash>
#include <QMetaType>
#include <QSet>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <map>
#include <functional>
#include <memory>
#include <stdexcept>

class QSocketNotifier;
class QTimer;

// ---- Ping mode and status texts ----

enum PingModeValue { PingModeDatagram = 0, PingModeRaw = 1, PingModeNone = 5 };

// Chooses the ping mode once (later calls return the same); returns it.
int LoadEchoService();
int PingMode();
bool IPv4EchoAvailable();
bool IPv6EchoAvailable();
// "use ICMP datagram sockets", "use raw ICMP sockets" or "no ICMP".
QString PingModeText(int mode);
QString PingModeText();
// The start-up log line: "ICMP status .. " + the mode's text.
QString IcmpStartupLine();
// The message shown after start-up in mode 5.
QString NoIcmpMessage();

// The text of an echo status code; "Unknown Error" for codes outside the table.
QString StatusText(quint32 code);

// Waits shorter than this are raised to it: below it, replies from any path
// longer than a LAN would be reported as lost (the stored default is 5 ms).
constexpr int MinimumEchoWaitMs = 1000;
int EffectiveEchoWait(int timeoutMs);

class EICMPError : public std::runtime_error {
public:
    explicit EICMPError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Outcome of one echo request.
struct EchoResult {
    quint32 status = codec::icmp::status::RequestTimedOut;
    TVarSin from;        // replying host or reporting router; the target on time-out
    int roundTripMs = 0; // whole milliseconds from sending to the answer
    bool answered = false; // an ICMP message answered the request (else time-out or local failure)
};
Q_DECLARE_METATYPE(EchoResult)

// ---- Single echoes (blocking; worker threads) ----

// Windows-compatible flag bit: set "don't fragment".
constexpr int EchoFlagDontFragment = 0x02;

// One IPv4 echo on a socket of its own. Returns the status (0 = success), 11010
// when no reply arrived, 11050 when no socket could be opened (always in mode 5).
quint32 EchoOnce(quint32 netOrderAddr, int ttl, int size, int flags, int timeoutMs);
// The same for either family; IPv6 gives 11015 when IPv6 echo is not available.
quint32 EchoOnceSin(const TVarSin& sin, int ttl, int size, int flags, int timeoutMs);
// The full outcome; blocks up to the effective wait.
EchoResult EchoBlocking(const TVarSin& target, int ttl, int blocksize, int flags, int timeoutMs);

// ---- Echo service on the event loop ----

// Sends echo requests and reports each outcome through echoDone, always queued
// (never inside echo()). Any number of requests may be in flight; one socket per
// family, opened on first use. Lives on the thread it was created on.
//
// With a send interval, requests leave at most one per interval (on average;
// the event loop's timers tick in milliseconds, so a tick may send the few that
// fell due): a sweep that starts hundreds of echoes at once does not burst them
// onto the network. Round trip and wait count from the real send.
class EchoEngine : public QObject {
    Q_OBJECT
public:
    explicit EchoEngine(QObject* parent = nullptr);
    ~EchoEngine() override;

    // Returns the ticket of the request. blocksize is the Part's data size (the
    // IPv6 data is 12 bytes longer).
    quint64 echo(const TVarSin& target, int ttl, int blocksize, int timeoutMs);
    // Forgets a request (sent or still waiting for its turn); no echoDone follows for it.
    void cancel(quint64 ticket);
    // Requests sent and not answered yet, plus those waiting for their turn.
    int inFlight() const;
    // Requests waiting for their turn to be sent.
    int waiting() const { return int(waiting_.size()); }
    // Microseconds between two sends; 0 (the default) sends at once.
    void setSendInterval(int microseconds);
    int sendInterval() const { return intervalUs_; }
    // Opens the family's socket now; false with the system's error text.
    bool prepare(codec::icmp::Family f, QString* error);

signals:
    void echoDone(quint64 ticket, const EchoResult& result);

private:
    struct Channel;
    Channel* channel(codec::icmp::Family f, int* err);
    void onReadable(Channel* ch);
    void onTimer();
    void rearm();
    void finishLater(quint64 ticket, const EchoResult& r);
    void deliver(quint64 ticket, const EchoResult& r);
    struct Request {
        TVarSin target;
        int ttl, blocksize, timeoutMs;
    };
    void send(quint64 ticket, const Request& request);
    void sendDue();

    std::unique_ptr<Channel> v4_, v6_;
    QTimer* timer_;
    QSet<quint64> queued_; // outcomes taken from the tables, not handed out yet
    quint64 nextTicket_ = 1;
    int intervalUs_ = 0;
    std::map<quint64, Request> waiting_;   // by ticket: tickets grow, so this is send order
    std::chrono::steady_clock::time_point nextSend_{};
    QTimer* pace_;
};

// ---- Ping component ----

// Base of the ping component; used through TPing.
class TICMP {
public:
    virtual ~TICMP();
    int Timeout = 5000;          // milliseconds to wait for a reply
    quint8 Blocksize = 64;       // echo data size
    quint8 TimeToLive = 255;
    QString Hostname;            // dotted address or host name

    // The request not yet sent is not sent.
    void Stop() { stop_ = true; }
    int ReplySize() const { return Blocksize + 44; }

    int Sent = 0;                // requests sent
    int Received = 0;            // successful replies from the target
    int MinRoundTrip = 0, MaxRoundTrip = 0;
    double TotalRoundTrip = 0;

protected:
    std::atomic<bool> stop_{false};
    quint32 address_ = 0;        // target, network order
    std::unique_ptr<platform::IcmpChannel> handle_; // opened on first use
};

class TPing : public TICMP {
public:
    // (sender, status, replying address in network order, round trip in ms)
    std::function<void(TPing*, quint32, quint32, int)> OnPing;
    // One request to Hostname (blocking; worker threads). Throws EICMPError
    // "No ICMP available" in mode 5.
    void Ping();
};

// ---- Trace components ----

// Probes hops 1..TimeToLive towards the target on the event loop of its thread.
// The probes of a window of hops are in flight together (paced, each with its
// own sequence number), so silent hops time out side by side rather than one
// after the other; OnRoute/OnError are still emitted on that thread strictly in
// hop order, each as soon as its hop and every hop before it are final, and
// currentHop() is the hop of the event being emitted. finished() ends every
// Trace(). Stop() ends the trace at once: probes in flight and answers not yet
// emitted are dropped.
class TTraceRoute6 : public QObject {
    Q_OBJECT
public:
    explicit TTraceRoute6(QObject* parent = nullptr);
    ~TTraceRoute6() override;

    int Timeout = 5000;        // milliseconds per probe
    quint8 Blocksize = 64;     // echo data size
    quint8 TimeToLive = 255;   // the highest hop probed
    int Retries = 0;           // attempts per hop; 0 and 1 both mean one
    int Window = 32;           // hops probed ahead of the first hop not yet emitted (1: one at a time)
    TVarSin Target;            // family 0: not set

    int currentHop() const { return hop_; }
    const QStringList& hopList() const { return hops_; }
    bool isRunning() const { return running_; }

    // Starts a trace; throws EICMPError "No ICMP socket found" in mode 5.
    void Trace();
    void Stop();

signals:
    void OnRoute(int hop, const TVarSin& addr, int roundtime);
    void OnError(int error, const QString& msg);
    void finished();

private:
    struct Probe {
        quint64 ticket = 0;
        int attempt = 0;
        bool final = false;
        EchoResult result;
    };
    void probe();
    void onEcho(quint64 ticket, const EchoResult& r);
    void emitReady();
    void report(const EchoResult& r);
    void cancelAll();
    void end();

    EchoEngine* engine_;
    std::map<int, Probe> probes_;        // by hop: sent, not emitted yet
    std::map<quint64, int> byTicket_;    // ticket of the attempt in flight -> hop
    int hop_ = 0;                        // hop of the event being emitted (last emitted)
    int nextSend_ = 1;
    bool running_ = false;
    bool stop_ = false;
    QStringList hops_;
};

// The IPv4 trace: the target given as a host name or dotted address.
class TTraceRoute : public TTraceRoute6 {
    Q_OBJECT
public:
    using TTraceRoute6::TTraceRoute6;
    QString Hostname;
    // Resolves Hostname (IPv4, blocking) and starts the trace.
    void Trace();
};

// ---- Ping with attempts (ping scanner) ----

// Pings one dotted address with up to `attempts` requests, one after the other,
// each waiting for its outcome; finished(answered) ends every Ping(). Several
// TPingHost objects may share one EchoEngine so many targets are pinged at once.
class TPingHost : public QObject {
    Q_OBJECT
public:
    explicit TPingHost(EchoEngine* shared = nullptr, QObject* parent = nullptr);
    ~TPingHost() override;

    enum State { Waiting = 0, Answered = 1, Failed = 2 };
    int state() const { return state_; }
    quint32 lastStatus() const { return lastStatus_; }
    int roundTrip() const { return roundTrip_; }
    bool stopped() const { return stopped_; }

    // Starts; in mode 5 or for a host that is not an address, finished(false)
    // follows at once (queued).
    void Ping(const QString& host, int timeoutMs, int size, int ttl, int attempts);
    void Stop();

signals:
    void finished(bool answered);

private:
    void attempt();
    void onEcho(quint64 ticket, const EchoResult& r);
    void finish(bool answered);
    void finishLater();

    QPointer<EchoEngine> engine_;
    TVarSin target_;
    quint64 generation_ = 0;
    int timeout_ = 0, size_ = 0, ttl_ = 0, attempts_ = 0, made_ = 0;
    quint64 ticket_ = 0;
    int state_ = Waiting;
    quint32 lastStatus_ = 0;
    int roundTrip_ = 0;
    bool stopped_ = false;
    bool busy_ = false;
};
