#pragma once
// NetBIOS information: the adapter status and name table of a machine over one
// or several local interfaces (the LAN adapter numbers), as node status queries
// on UDP 137. The targets' queries run side by side on one socket; their lines
// are written strictly in target and adapter order.

#include "app/tool.h"
#include "codec/nbns.h"
#include "net/AddrList.h"
#include "scanners/ScanLists.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class OutputPane;
class StopFlag;
namespace platform {
class NbtClient;
struct NbInterface;
}

// Return codes of the NetBIOS interface and their texts ("" for codes not listed).
namespace nrc {
constexpr int Ok = 0;
constexpr int Incomplete = 6;  // more names than the 16 the status buffer holds
constexpr int CmdTimeout = 5;  // nobody answered the node status
constexpr int NoCall = 20;     // the name did not resolve
constexpr int BadLana = 35;    // no local interface with that number
constexpr int SysError = 64;   // the reply could not be read
}
QString NetBiosCodeText(int code);

// "a-b" or "n": the adapters a..b. A range is clamped to the interfaces that exist
// (`interfaces` of them); a single number is taken as it is. False with the
// conversion error text for anything that is not a number.
bool ParseAdapterRange(const QString& text, int interfaces, int* first, int* last, QString* error);

// The lines after "Result : Ok": the detail block (when asked), the adapter
// address and the name table.
QStringList NetBiosStatusLines(const codec::nbns::AdapterStatus& status, bool detail);

// The adapter status of local interface `adapter` (MAC, the interface's counters
// and datagram size) with the names a name server on that interface's own address
// reports (none when nobody answers).
codec::nbns::AdapterStatus LocalAdapterStatus(const platform::NbInterface& iface,
                                              const std::optional<codec::Bytes>& ownReply);

// Appends the "Local Interfaces" block to `lines`: one row per local interface.
// Blocks for up to half a second per interface (node status to its own address):
// call it from a worker thread.
void LocalInterfacesBlock(QStringList& lines);
// The same block from interfaces and their statuses already known (nullptr: the
// status could not be read), for callers that gathered them themselves.
void LocalInterfacesBlock(QStringList& lines, const QList<platform::NbInterface>& interfaces,
                          const QList<const codec::nbns::AdapterStatus*>& statuses);

// "Keep only found resources": a "GetStatus" line with "Result : Ok" stays with the
// non-empty lines after it and the empty line that ends its block; every other
// line goes, except the last one.
QStringList CompactNetBIOS(const QStringList& lines);

struct NetBIOSSettings {
    bool detail = true;        // "NetBIOSDetail"
    bool clearOldInfo = false;
    int sends = 2;             // node status requests per query
    int intervalMs = 400;      // between them; the last one's wait ends the query (800 ms in all)
    int inFlight = 256;        // targets whose queries run at once (a /24 in one wave)
    static NetBIOSSettings fromOptions();
};

struct NetBIOSRequest {
    TargetSource targets;      // start text (or "*"), or the NetBIOS scan list
    QString adapters = QStringLiteral("0");
    NetBIOSSettings settings;
};

// Record of a name table entry: "target", "adapter", "code", "result", "mac",
// "name", "suffix" (two hex digits), "type" (GROUP/UNIQUE), "state". A query that
// gave no name gives one record with the name fields empty.
struct NetBIOSName {
    QString target;
    int adapter = 0;
    int code = 0;
    QString result;            // the code's text; empty: the standard text of code
    QString mac;
    QString name;
    QString suffix;
    QString type;
    QString state;
    static const RecordSchema<NetBIOSName>& Schema();
};

// One query of one target on one adapter (the Part's worker record: target,
// status buffer, adapter number, return code, done flag).
struct TNetBIOSThread {
    QString target;
    int adapter = 0;
    std::uint32_t address = 0;       // host order, once known
    int initCode = -1;               // -1 while the init step runs
    int code = -1;                   // -1 while the status query runs
    codec::Bytes buffer;             // the 348-byte status buffer
    QString why;                     // what was wrong with an answer that could not be read
    bool done = false;
    quint64 query = 0;               // query of the client in flight
};

class TNetBIOSTool : public TypedTool<NetBIOSRequest> {
    Q_OBJECT
public:
    explicit TNetBIOSTool(OutputPane& pane, QObject* parent = nullptr);
    ~TNetBIOSTool() override;

    // A bad adapter text: the conversion error, false.
    bool start(const NetBIOSRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<NetBIOSName>(); }
    // Why the last run failed: the first query without a status, and how many.
    QString failureText() const { return failureText_; }

private:
    struct Target;
    void fill();
    void launch(Target& t);
    void launchAdapter(Target& t, TNetBIOSThread& q);
    void initDone(TNetBIOSThread& q, int code);
    void statusQuery(TNetBIOSThread& q);
    void advance();
    void emitRecords(const TNetBIOSThread& q, const codec::nbns::AdapterStatus* status);
    void end(bool stopped);
    // A target or adapter that gave no status: the run ends Failed.
    void noStatus(const QString& target, const QString& why);
    // The code's text, with what was wrong with an unreadable answer.
    static QString codeText(const TNetBIOSThread& q);

    OutputPane& pane_;
    NetBIOSSettings settings_;
    std::unique_ptr<platform::NbtClient> client_;
    StopFlag* stop_ = nullptr;
    TAddrList list_;
    bool fromList_ = false;
    QString single_;
    bool singleTaken_ = false;
    int first_ = 0, last_ = -1;
    QList<platform::NbInterface>* interfaces_ = nullptr;
    QList<std::shared_ptr<Target>> queue_;  // in target order; the head is being written
    int headAdapter_ = -1;                  // adapters of the head already written; -1: its head lines not yet
    bool running_ = false;
    int total_ = 0;
    int begun_ = 0;
    int failed_ = 0;
    QString firstFailure_;
    QString failureText_;
    quint64 run_ = 0;
};
