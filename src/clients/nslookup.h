#pragma once
// The NS Lookup tool: looks up one host, or every target of a list, either
// through the system resolver (standard mode) or with the program's own DNS
// client (advanced mode): one query of a chosen type to a chosen name server
// over UDP or TCP on a worker thread, with retries, the reply listed in one of
// three levels of detail.

#include "app/outputpane.h"
#include "app/tool.h"
#include "platform/workers.h"
#include "clients/dnsquery.h"
#include "clients/dnsreply.h"
#include "net/lookup.h"

#include <QList>
#include <QRunnable>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <memory>

// The "Lookup" settings.
struct NsLookupSettings {
    int mode = 0;           // 0 standard (system resolver), 1 advanced
    QString server;
    int port = 53;
    int protocol = 0;       // 0 UDP, 1 TCP
    int retries = 2;        // attempts
    int timeout = 5;        // seconds per attempt
    bool recursion = true;
    int query = 0;          // index into kDnsQueryTypes
    int replyMode = 2;      // DnsReplyMode
    static NsLookupSettings fromOptions();
};

struct NsLookupTarget {
    QString text;
    std::uint16_t qtype = 0; // 0: the type of the settings
};

struct NsLookupRequest {
    QList<NsLookupTarget> targets; // explicit targets (the host box, normalised; or a list file), trimmed here
    bool useList = false;          // take the targets from the scan list instead
    int scanListMode = 0;          // 0 the global list, 1 the tool's own
    NsLookupSettings settings;
};

// The host text as the tool takes it: trimmed, cut to 60 characters, without a
// leading "http://", "https://" or "ftp://" and one trailing "/".
QString NormaliseLookupHost(const QString& text);

// What an advanced query asks for a target: address texts (IPv4 dotted, any
// IPv6 form) become a PTR query of their reverse name.
struct DnsQuestion {
    DnsQuestion() = default;
    DnsQuestion(QString n, std::uint16_t t, bool invalid) : name(std::move(n)), qtype(t), invalidAddress(invalid) {}
    QString name;
    std::uint16_t qtype = 0;
    bool invalidAddress = false; // no letter, not an address: nothing is asked
    bool international = false;  // a name outside ASCII, asked as its A-labels (name)
    QString idnaError;           // why IDNA refuses the name: nothing is asked
};
DnsQuestion QuestionFor(const QString& target, std::uint16_t qtype);

// Record of one target: "target", "mode" ("standard"/"advanced"), "server",
// "query", "type", "protocol" and "rcode" (null in standard mode and where the
// query got no reply), "answers" ("; "-separated), "error".
struct NsLookupResult {
    QString target;
    bool advanced = false;
    QString server;
    QString query;
    QString type;
    QString protocol;
    int rcode = -1;            // -1: no reply
    QString answers;
    QString error;
    static const RecordSchema<NsLookupResult>& Schema();
};

class NsLookupTool : public TypedTool<NsLookupRequest> {
    Q_OBJECT
public:
    explicit NsLookupTool(OutputPane& pane, QObject* parent = nullptr);
    ~NsLookupTool() override;

    bool start(const NsLookupRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<NsLookupResult>(); }
    // Why the last run failed: the first target without an answer, and how many.
    QString failureText() const { return failureText_; }

    // The blocking query (replaced in tests).
    std::function<DnsQueryResult(const DnsQueryParams&)> query = DnsQuery;
    // A list's first attempts over UDP, all through one socket (blocking; none: one query a thread).
    using QueryMany = std::function<void(const std::vector<DnsQueryParams>&, int window, const std::atomic<bool>& stop,
                                         const std::function<void(DnsDelivery&&)>& deliver)>;
    QueryMany queryMany = DnsQueryMany;
    // The aliases of a name found in standard mode (blocking; replaced in tests).
    std::function<QStringList(const QString&)> aliasChain;

private:
    void nextTarget();
    void standardLookup(const QString& target);
    void advancedLookup(const QString& target, std::uint16_t qtype);
    // The query of target `index`, or nullopt when it asks nothing (bad address or name).
    std::optional<DnsQueryParams> paramsFor(int index) const;
    // Starts the first attempts of the next targets of a list while this one waits.
    void queryAhead();
    // Starts the first attempts of every target of a list through queryMany.
    void queryAllAhead();
    void aheadDone(int index, DnsQueryResult result);
    void attempt();
    void attemptDone(const DnsQueryResult& result);
    void standardDone(const QString& target, bool ok, int error, const THostEntry& entry, const QStringList& aliases);
    // The advanced record of the current target.
    ResultRecord advancedRecord(const QString& query, const QString& protocol, const QVariant& rcode,
                                const QString& answers, const QString& error) const;
    // A target that got no answer at all: the run ends Failed.
    void noAnswer(const QString& target, const QString& why);
    // Runs `work` on a worker; `done` gets its result on the UI thread, unless
    // the run was stopped or the tool destroyed meanwhile.
    template <class T>
    void onWorker(std::function<T()> work, std::function<void(const T&)> done);
    // An advanced attempt on a worker; `done` as for onWorker.
    void queryOnWorker(const DnsQueryParams& params, std::function<void(const DnsQueryResult&)> done);
    QString queryLine() const;
    void targetDone();
    void finish(ToolOutcome outcome);

    OutputPane& pane_;
    StopFlag* stopFlag_;
    NsLookupRequest request_;
    QList<NsLookupTarget> targets_;
    int index_ = 0;
    int unanswered_ = 0;
    QString firstFault_;
    QString failureText_;
    bool running_ = false;
    bool blankBefore_ = false;
    quint64 generation_ = 0;
    // The advanced lookup of the current target.
    QString target_;
    std::uint16_t shownType_ = 0;
    DnsQueryParams params_;
    int attempt_ = 0;
    // First attempts started ahead, by target index; a value once answered.
    std::map<int, std::optional<DnsQueryResult>> ahead_;
    int waitingFor_ = -1; // the target whose early attempt is still out
    platform::WorkerJob batch_; // the queryMany of a list
};
