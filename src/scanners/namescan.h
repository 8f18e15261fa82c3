#pragma once
// The name scanner: reverse lookups of a range of addresses, up to `batchSize`
// at once, written strictly in target order ("look X ..." replaced by the result).

#include "app/tool.h"
#include "net/AddrList.h"
#include "scanners/ScanLists.h"

#include <QList>
#include <QObject>
#include <QPointer>

class OutputPane;
class TLookupThread;

struct NameScanSettings {
    int batchSize = 16;                // lookups in flight at once
    bool showHostsDescription = true;  // join "HostName.lst" descriptions to names
    bool clearOldInfo = false;         // empty the pane first
    static NameScanSettings fromOptions();
};

struct NameScanRequest {
    TargetSource targets;
    NameScanSettings settings;
};

// Record of one address: "address", "name" (empty when not resolved),
// "description" (from HostName.lst, empty when none or not shown).
struct NameResult {
    QString address;
    QString name;
    QString description;
    static const RecordSchema<NameResult>& Schema();
};

// The result line of one address.
QString NameScanLine(const QString& entry, bool isAddress, const QString& name, const QString& description,
                     bool showDescriptions);

class TNameScanner : public TypedTool<NameScanRequest> {
    Q_OBJECT
public:
    explicit TNameScanner(OutputPane& pane, QObject* parent = nullptr);
    ~TNameScanner() override;

    NameScanSettings settings;

    // Sweeps the request's targets. No first target: "Address range not
    // specified." and false. Progress is -1 (none) for a single target.
    bool start(const NameScanRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    Count progressCount() const override { return {done_, total_}; }
    QStringList recordFields() const override { return RecordNames<NameResult>(); }

private:
    void fill();
    void advance();
    void onLookupDone();
    void end(bool canceled);

    OutputPane& pane_;
    TAddrList targets_;
    QList<TLookupThread*> queue_;  // in target order; the head's "look" line is the pane's last line
    bool headShown_ = false;
    bool running_ = false;
    int total_ = 0;
    int done_ = 0;
};
