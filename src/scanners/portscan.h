#pragma once
// The TCP port scanner: up to `PortsScanCnt` (at most 128) non-blocking
// connections per host, driven by socket readiness on the event loop; the host
// walk with its lookup and ping steps; the page's lines and summaries.

#include "net/AddrList.h"
#include "scanners/PortList.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class OutputPane;
class StopFlag;
class TAsyncTCPClient;
class TPingHost;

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
    static PortScanSettings fromOptions();
};

// "%" + two letters or digits becomes one byte (digits 0-9, letters 10-35).
QByteArray DecodeSendString(const QString& text);
// Every entry without trailing CR/LF; banner entries indented by two blanks on
// every line; blank entries dropped.
QStringList TidyProbeLines(const QStringList& entries);
// Hint for a pane line ("Port 25 ... Ok !" -> "Port 25 (smtp) : mail"); empty otherwise.
QString PortHint(const QString& line, const TPortList& ports);
// "Keep only found resources" on the port scanner's pane.
QStringList CompactPortScan(const QStringList& lines);
// The port list of the program (loaded by the caller from "services.lst").
TPortList& ProgramPortList();

class TPortScanner;

// One connection probe, reused from port to port.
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
    bool isOpen() const { return !lines_.isEmpty() && lines_.first().contains(QLatin1String("Ok !")); }
    quint8 clientState() const;
    bool inUse() const { return inUse_; }

private:
    void onConnect();
    void onError(const QString& text);
    void finishBannerWait();
    void complete();
    QString portHead() const;

    TPortScanner* owner_;
    TAsyncTCPClient* client_;
    QString host_;
    int port_ = 0;
    QStringList lines_;
    QByteArray received_;
    bool waiting_ = false;     // the banner wait runs
    bool peerClosed_ = false;
    bool finished_ = true;
    bool inUse_ = false;
    quint64 generation_ = 0;   // completions of an aborted probe are ignored
    QPointer<QObject> waitTimer_;
};

class TPortScanner : public QObject {
    Q_OBJECT
public:
    explicit TPortScanner(QObject* parent = nullptr);
    ~TPortScanner() override;

    PortScanSettings settings;

    // Scans the ports of one host; OnPortDone per port, then OnAllDone.
    void Start(const QString& host, const QString& portText);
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
    void probeDone(TSmartPort* probe);
    void ScanNextPort(TSmartPort* probe);

    QList<TSmartPort*> slots_;   // created on first need
    int slotsInUse_ = 0;
    QString host_;
    TPortText ports_;
    int total_ = 0;
    int active_ = 0;             // probes under way; -2 after Abort
    int finished_ = 0;
    int open_ = 0;
};

// The page's logic: host walk, header and result lines, summaries, Stop.
class TPortScanTool : public QObject {
    Q_OBJECT
public:
    explicit TPortScanTool(OutputPane& pane, QObject* parent = nullptr);
    ~TPortScanTool() override;

    PortScanSettings settings;

    // `targets` has its first target current (set up by the caller); `portText`
    // is the port list text. False (no finished signal) when nothing starts.
    bool start(TAddrList* targets, const QString& portText);
    void stop();
    bool isRunning() const { return running_; }
    TPortScanner* scanner() const { return scanner_; }

signals:
    void progress(int percent);
    void finished(bool canceled);

private:
    void nextHost();
    void pingStep(const QString& host);
    void hostAccepted(const QString& host);
    void onPortDone(TSmartPort* probe);
    void onAllDone();
    void finish();
    bool lastLineIsScanning() const;

    OutputPane& pane_;
    TAddrList* targets_ = nullptr;
    TPortScanner* scanner_ = nullptr;
    TPingHost* pinger_ = nullptr;
    StopFlag* stop_ = nullptr;
    QString portText_;
    bool running_ = false;
    bool stopped_ = false;
    int total_ = 0;
    int begun_ = 0;
    quint64 run_ = 0;   // callbacks of an earlier run are ignored
};
