#pragma once
// The TCP port scanner: up to `PortsScanCnt` (at most 128) non-blocking
// connections per host, driven by one readiness loop (platform/readiness.h) and
// one deadline queue on the event loop; the host walk with its lookup and ping
// steps; the page's lines and summaries.

#include "app/tool.h"
#include "net/AddrList.h"
#include "scanners/PortList.h"
#include "scanners/ScanLists.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class OutputPane;
class StopFlag;
class TDNSLookUp;
class TPingHost;
namespace platform {
class DeadlineQueue;
class ReadinessLoop;
}

struct PortScanSettings {
    int portsScanCnt = 64;              // connections at once, 1..128
    bool showPortName = false;
    bool showPortDescription = false;
    bool lookUpBeforeScan = true;
    bool skipIfNotResolve = true;
    bool pingBeforeScan = true;
    bool skipIfNoReply = true;
    bool showHostMessages = false;      // send a string after connecting and show the answer
    int messageTimeWait = 10;           // seconds to wait for that answer
    QString sendStrToService = QStringLiteral("help^M^J");
    bool showOpenPortsOnly = true;
    bool showHostsDescription = true;
    bool clearOldInfo = false;
    int pingTimeout = 5, pingSize = 32, pingTtl = 255, pingPackets = 4;
    int connectTimeoutMs = 20000;       // a connect neither accepted nor refused ends as "Connection timed out"
    static PortScanSettings fromOptions();
};

// "%" + two letters or digits becomes one byte (digits 0-9, letters 10-35).
QByteArray DecodeSendString(const QString& text);
// Every entry without trailing CR/LF; banner entries indented by two blanks on
// every line; blank entries dropped.
QStringList TidyProbeLines(const QStringList& entries);
// Hint for a port shown in the pane: "Port 25 (smtp) : mail".
QString PortHint(int port, const TPortList& ports);
// The port list of the program (loaded by the caller from "services.lst").
TPortList& ProgramPortList();
// The ports to scan as the settings choose them: "PortsList" with
// UsePortsList 1, else the ticked lines of the program's port list.
QString ConfiguredPortText();

// How a probe ended: the connection was accepted, or it was not (refused,
// timed out, unreachable: the error text says which).
enum class PortState { Open, Closed };
const char* PortStateName(PortState state); // "open" / "closed"

struct PortScanRequest {
    TargetSource targets;
    TPortSet ports;            // parsed from a port text such as "21-25, 80"
    PortScanSettings settings;
};

// Record of a port the pane shows: "host" (the scanned address), "port",
// "state" ("open"/"closed"), "service" (services.lst name), "banner" (what the
// service sent, with "Show remote service messages"), "error" (why not open).
struct PortResult {
    QString host;
    int port = 0;
    PortState state = PortState::Closed;
    QString service;
    QString banner;
    QString error;
    // As the pane shows the port (not record fields): its line, the line's
    // text after "... ", and the received text's lines under it (indented).
    QString line;
    QString status;
    QStringList bannerLines;
    static const RecordSchema<PortResult>& Schema();
};

// The course of a scan in pane order, as the report and "keep found" take it:
// a line of a start that was refused, a host ("Address : " and the target),
// a line under the address (lookup, name, ping), a port shown, a host's
// summary, the closing line ("Done", "Canceled by user").
struct PortScanEvent {
    enum Kind { Message, Host, Note, Port, Summary, Closing };
    Kind kind = Message;
    QString text;      // the target for Host, the line for the others but Port
    PortResult port;   // Port
    ResultRecord eventRecord() const { return EventRecord("portscan", *this); }
};
// The scan's events among a page's run events, in order.
QList<PortScanEvent> PortScanEvents(const QList<ResultRecord>& events);
// "Keep only found resources": the events without closed ports, names not
// resolved, pings without reply and closing lines, and without hosts that
// keep nothing under them.
QList<PortScanEvent> KeepFoundPortEvents(const QList<PortScanEvent>& events);
// The pane's lines for a scan's events (no progress line).
QStringList PortScanLines(const QList<PortScanEvent>& events);

class TPortScanner;

// One connection probe, reused from port to port: a non-blocking socket watched
// by the scanner's readiness loop, its connect time-out and banner wait kept in
// the scanner's deadline queue.
class TSmartPort : public QObject {
    Q_OBJECT
public:
    TSmartPort(TPortScanner* owner, QObject* parent);
    ~TSmartPort() override;

    void SetHost(const QString& host);
    void SetPort(int port);
    int GetPort() const { return port_; }
    void StartProbe();
    void AbortProbe();

    const QStringList& resultLines() const { return lines_; }
    QString statusText() const { return status_; }
    PortState state() const { return state_; }
    bool isOpen() const { return state_ == PortState::Open; }
    QString host() const { return host_; }
    QString bannerText() const { return QString::fromUtf8(received_); }
    QString errorText() const { return error_; }
    int errorCode() const { return errorCode_; }  // program code of the failure (10061, ...); 0 when none
    // The connection's state numbered as the socket clients' (TCustomWSocket):
    // 1 closed, 2 connected, 4 connecting.
    quint8 clientState() const { return clientState_; }
    bool inUse() const { return inUse_; }

private:
    void connectTo(quint32 netAddr);
    void onReady(unsigned events);
    void onConnect();
    void onReadable();
    void sendText(const QByteArray& text);
    void flushQueue();
    void fail(int code);
    void onError(const QString& text);
    void finishBannerWait();
    void complete();
    void closeSocket();
    void cancelDeadline();
    QString portHead() const;

    TPortScanner* owner_;
    QString host_;
    int port_ = 0;
    int fd_ = -1;
    quint64 watch_ = 0;        // readiness loop id of fd_
    quint64 deadline_ = 0;     // connect time-out or banner wait
    quint8 clientState_ = 1;
    QByteArray outQueue_;      // bytes of the send string the socket could not take yet
    QStringList lines_;        // the result as the pane shows it (set at the end)
    QString status_;           // the first line's text after "... "
    bool showBanner_ = false;  // what was received is shown under the first line
    QByteArray received_;
    PortState state_ = PortState::Closed;
    QString error_;
    int errorCode_ = 0;
    bool waiting_ = false;     // the banner wait runs
    bool peerClosed_ = false;
    bool finished_ = true;
    bool inUse_ = false;
    bool starting_ = false;    // inside StartProbe: a completion is handed on later
    quint64 generation_ = 0;   // completions of an aborted probe are ignored
};

class TPortScanner : public QObject {
    Q_OBJECT
public:
    explicit TPortScanner(QObject* parent = nullptr);
    ~TPortScanner() override;

    PortScanSettings settings;

    // Scans the ports of one host; OnPortDone per port, then OnAllDone. A host
    // that is not a dotted address is looked up once for all its ports.
    void Start(const QString& host, const TPortSet& ports);
    void Abort();
    bool aborted() const { return active_ < 0; }
    int totalPorts() const { return total_; }
    int finished() const { return finished_; }
    int open() const { return open_; }

    std::function<void(TSmartPort*)> OnPortDone;
    std::function<void()> OnAllDone;

    // Socket monitor rows: status text and port of slots 1..slots in use.
    struct MonitorRow { int socket; QString status; QString port; };
    QList<MonitorRow> MonitorRows() const;

private:
    friend class TSmartPort;
    void launch();
    void probeDone(TSmartPort* probe);
    void ScanNextPort(TSmartPort* probe);

    platform::ReadinessLoop* loop_;
    platform::DeadlineQueue* deadlines_;
    QList<TSmartPort*> slots_;   // created on first need
    int slotsInUse_ = 0;
    QString host_;
    quint32 hostAddr_ = 0;       // network order, once known
    int hostError_ = 0;          // the host's lookup failed with this code
    std::unique_ptr<TDNSLookUp> lookup_;
    TPortText ports_;
    int total_ = 0;
    int active_ = 0;             // probes under way; -2 after Abort
    int finished_ = 0;
    int open_ = 0;
};

// The page's logic: host walk, header and result lines, summaries, Stop.
class TPortScanTool : public TypedTool<PortScanRequest> {
    Q_OBJECT
public:
    explicit TPortScanTool(OutputPane& pane, QObject* parent = nullptr);
    ~TPortScanTool() override;

    PortScanSettings settings;

    // No first target: "Address range not specified."; a port text without a
    // port 1..65535: "List of ports not specified." and its hint. Both false.
    bool start(const PortScanRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    // Ports probed, of every host's ports.
    Count progressCount() const override;
    QStringList recordFields() const override { return RecordNames<PortResult>(); }
    TPortScanner* scanner() const { return scanner_; }

private:
    void nextHost();
    void pingStep(const QString& host);
    void hostAccepted(const QString& host);
    void onPortDone(TSmartPort* probe);
    void onAllDone();
    void finish();
    void line(PortScanEvent::Kind kind, const QString& text);
    void note(const QString& text);
    void extendNote(const QString& text);
    void flushNote();
    void emitEvent(const PortScanEvent& event);

    OutputPane& pane_;
    TAddrList targets_;
    TPortScanner* scanner_ = nullptr;
    TPingHost* pinger_ = nullptr;
    StopFlag* stop_ = nullptr;
    TPortSet ports_;
    bool running_ = false;
    bool stopped_ = false;
    int total_ = 0;
    int begun_ = 0;
    quint64 run_ = 0;   // callbacks of an earlier run are ignored
    bool scanningShown_ = false;   // the pane's last line is the "Scaning ports ..." line
    std::optional<QString> note_;  // the line under the address being written
};
