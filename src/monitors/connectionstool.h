#pragma once
// One listing of the connection table: snapshot on a worker thread, the row
// filter, optional host names, then one pane line and one record per row.

#include "app/tool.h"
#include "monitors/connections.h"
#include "monitors/connlog.h"


#include <memory>
#include <optional>

class OutputPane;
class ConnNameResolver;

struct ConnectionsRequest {
    bool resolve = false;                      // host names in place of addresses
    std::optional<QStringList> includeList;    // an include address filter instead of the settings' one
    std::optional<ConnFilter> filter;          // the whole filter (tests); else from the settings
    int familyMode = -1;                       // -1: the ConnIPVer setting
    // Drop the established TCP connection with this 4-tuple instead of listing.
    struct Tuple {
        QString localAddr;
        int localPort = 0;
        QString remoteAddr;
        int remotePort = 0;
    };
    std::optional<Tuple> drop;
};

// Record of a socket that passed the filters, with the host names when asked.
struct ConnectionRecord {
    ConnEntry entry;
    QString localName;
    QString remoteName;
    static const RecordSchema<ConnectionRecord>& Schema();
};

class ConnectionsTool : public TypedTool<ConnectionsRequest> {
    Q_OBJECT
public:
    explicit ConnectionsTool(OutputPane& pane, QObject* parent = nullptr);
    ~ConnectionsTool() override;

    bool start(const ConnectionsRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<ConnectionRecord>(); }

    // The report's row line of shown texts (with the process column).
    static QString ReportLine(const QStringList& texts, int portWidth);
    // Why the last run failed (the snapshot could not be taken), and why the
    // change log could not be written; empty when nothing went wrong.
    QString runError() const { return runError_; }
    QString logError() const { return logError_; }
    // IPv6 sockets the last snapshot left out (IPv4 mode); 0 otherwise.
    int hiddenIPv6() const { return hiddenIPv6_; }

private:
    void snapshotDone(ConnSnapshot snap);
    void finish();
    void dropConnection(const std::vector<ConnEntry>& entries);

    OutputPane& pane_;
    ConnectionsRequest request_;
    ConnFilter filter_;
    bool running_ = false;
    quint64 run_ = 0;
    std::vector<ConnEntry> rows_;
    std::unique_ptr<ConnNameResolver> names_;
    ConnLog log_;                              // kept from one run to the next
    QString runError_;
    QString logError_;
    int hiddenIPv6_ = 0;
};
