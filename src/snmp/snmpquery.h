#pragma once
// Administrators' SNMP queries (get, next, walk, bulkwalk) for the command
// line: one request object on a worker thread, every binding printed as
// "." + OID + " = " + typed value, the way net-snmp's tools print numeric OIDs
// when no MIB is loaded.

#include "app/tool.h"
#include "platform/workers.h"
#include "snmp/SnmpSend.h"


#include <atomic>

class OutputPane;

// ".1.3.6.1.2.1.1.1.0 = STRING: \"text\"" and its kin for one received binding.
QString SnmpBindingLine(const TSNMPMib& binding);
// "0:01:12.34", "1 day, 0:00:00.00", "2 days, ..." for hundredths of a second.
QString SnmpTicksText(quint64 ticks);

struct SnmpQueryRequest {
    enum Action { Get, Next, Walk, BulkWalk } action = Get;
    TSnmpToolRec target;     // Timeout is waited exactly, per send
    QStringList oids;        // walks take the first (default 1.3.6.1.2.1)
    int maxCount = 1000000;  // walk limit
};

// Record of one binding: "oid", "type" (tag name), "value" (display text).
struct SnmpBindingResult {
    TSNMPMib binding;
    static const RecordSchema<SnmpBindingResult>& Schema();
};

class TSnmpQueryTool : public TypedTool<SnmpQueryRequest> {
    Q_OBJECT
public:
    explicit TSnmpQueryTool(OutputPane& pane, QObject* parent = nullptr);
    ~TSnmpQueryTool() override;

    // An unknown action or OID text is refused.
    bool start(const SnmpQueryRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<SnmpBindingResult>(); }

private:
    void deliver(const QList<TSNMPMib>& batch);
    void done(const QString& error);

    OutputPane& pane_;
    platform::WorkerJob job_;
    bool running_ = false;
    bool stopped_ = false;
    bool failed_ = false;
};
