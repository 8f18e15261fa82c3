#pragma once
// The UDP Scanner: per host the enabled checks of the UDP check list, each a
// request packet sent on a UDP socket of its own (a reply counts from any port
// of the probed host, never from another address) and a filter on the reply.
// Everything runs on the owning thread's event loop: the sockets in one
// readiness loop, their waits in one deadline queue, so no counter is shared
// between threads. An ICMP port unreachable comes back as ECONNREFUSED
// (IP_RECVERR): the port is "closed", which is not the same as silence.

#include "app/reports.h"
#include "app/tool.h"
#include "net/AddrList.h"
#include "scanners/ScanLists.h"
#include "scanners/UdpCheck.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class OutputPane;
class StopFlag;
class TPingHost;
namespace platform {
class DeadlineQueue;
class ReadinessLoop;
}

struct UdpScanSettings {
    bool getHostName = false;
    bool skipUnresolved = false;
    bool pingBeforeScan = true;
    bool skipNonReplied = true;
    int timeoutMs = 1000;      // wait per attempt, 50..60000 ms
    int retries = 2;           // attempts per check, 1..12
    bool showOpenedOnly = true;
    bool showNames = true;
    bool showDescr = false;
    bool showReply = false;
    bool clearOldInfo = false;
    int pingTimeout = 5, pingSize = 32, pingTtl = 255, pingPackets = 4;
    int parallelTargets = 256; // hosts looked up and pinged ahead of their checks
    static UdpScanSettings fromOptions();
};

struct UdpScanRequest {
    TargetSource targets;
    QList<TUdpCheck> checks;   // the enabled ones are run, in this order
    UdpScanSettings settings;
};

// How a check ended: answered and passed its filter; refused (ICMP port
// unreachable), or answered without passing; nothing came back.
enum class UdpState { Open, Closed, Silent };
const char* UdpStateName(UdpState state);

// One check on one host.
struct TUdpTestResult {
    TUdpCheck check;
    bool done = false;
    bool passed = false;
    UdpState state = UdpState::Silent;
    qint64 replyMs = -1;
    QByteArray reply;          // the bytes received (at most 2048)
    QString shown;             // the reply as the check's display mode shows it
};

// Record per result the pane shows: "host", "port", "service", "state"
// ("open"/"closed"/"silent"), "reply" (the shown text).
struct UdpResult {
    QString host;
    TUdpTestResult result;
    static const RecordSchema<UdpResult>& Schema();
};

// The shown text of a reply: reply time, or bytes From..Till (clamped to the
// bytes received) as text or hex.
QString UdpShownText(const TUdpCheck& check, const QByteArray& reply, qint64 replyMs);
// The pane's lines from `first` on with the host blocks (an "IP: " line and the
// " Port #" lines right after it) put in ascending address order; other lines
// keep their places.
QStringList SortHostBlocks(const QStringList& lines);
// The report's host entries and closing lines among a page's run events.
QList<UdpReportItem> UdpReportItemsOf(const QList<ResultRecord>& events);
// "Keep records about open ports only" on the pane's lines.
QStringList CompactUdpScan(const QStringList& lines);
// Checks each host runs at once: 32 div hosts when at most 16, else 2.
int UdpHostBudget(int hosts);

class TUdpScanTool;
class TUDPHostTest;

// One check on one host: a connected UDP socket, the packet sent once per
// attempt, the reply read when it comes.
class TUDPPortTest {
public:
    TUDPPortTest(TUDPHostTest* host, int index);
    ~TUDPPortTest();
    void Start();
    void Abort();

private:
    void send();
    void onReady();
    void onTimeout();
    void finish(UdpState state);

    TUDPHostTest* host_;
    int index_;
    int fd_ = -1;
    quint64 watch_ = 0;
    quint64 deadline_ = 0;
    int attempts_ = 0;
    QByteArray packet_;
    QByteArray filter_;
    QElapsedTimer clock_;
};

// One host: lookup, ping, then its checks within its budget.
class TUDPHostTest : public QObject {
    Q_OBJECT
public:
    TUDPHostTest(TUdpScanTool* tool, const QString& target);
    ~TUDPHostTest() override;

    // Lookup and ping; then the tool grants the checks (RunChecks) with a budget.
    void Start();
    void RunChecks(int budget);
    void Terminate();
    bool readyForChecks() const { return ready_; }
    bool checking() const { return checking_; }

    QString target;
    quint32 addr = 0;          // network order; 0 while unknown
    QString name;
    bool nameResolved = false;
    bool skipped = false;      // ended before its checks (unresolved, no ping)
    int pingMs = -1;
    std::vector<TUdpTestResult> results;
    int budget = 2;
    int started = 0, running = 0, finishedCount = 0, passed = 0;

private:
    friend class TUDPPortTest;
    void pingStep();
    void prepared();
    void launchMore();
    void portDone(int index);
    void report();

    TUdpScanTool* tool_;
    TPingHost* pinger_ = nullptr;
    StopFlag* stop_;
    std::vector<std::unique_ptr<TUDPPortTest>> tests_;
    bool terminated_ = false;
    bool reported_ = false;
    bool ready_ = false;       // lookup and ping done, waiting for a turn
    bool checking_ = false;
};

class TUdpScanTool : public TypedTool<UdpScanRequest> {
    Q_OBJECT
public:
    explicit TUdpScanTool(OutputPane& pane, QObject* parent = nullptr);
    ~TUdpScanTool() override;

    UdpScanSettings settings;

    bool start(const UdpScanRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    Count progressCount() const override { return {hostsDone_, total_}; }
    QStringList recordFields() const override { return RecordNames<UdpResult>(); }
    int hostsRunning() const { return int(hosts_.size()); }

private:
    friend class TUDPHostTest;
    friend class TUDPPortTest;
    void fillWindow();
    void grantChecks();
    int checkingHosts() const;
    void hostReported(TUDPHostTest* host);
    QString hostLine(const TUDPHostTest& host, const QString& detected, UdpReportItem* item) const;
    QString scanningLine() const;
    void finish();

    OutputPane& pane_;
    TAddrList targets_;
    QList<TUdpCheck> checks_;
    std::vector<std::unique_ptr<TUDPHostTest>> hosts_;
    std::vector<std::pair<quint32, ResultRecord>> records_;   // emitted in address order at the end
    std::vector<std::pair<quint32, UdpReportItem>> reportItems_;   // likewise, as run events
    platform::ReadinessLoop* loop_;
    platform::DeadlineQueue* deadlines_;
    QElapsedTimer started_;
    bool running_ = false;
    bool stopped_ = false;
    int total_ = 0;
    int hostsDone_ = 0;
    int granted_ = 0;          // hosts that were given their checks
    bool firstTaken_ = false;  // the walk's first target is in hosts_
    int resultsStart_ = 0;
};
