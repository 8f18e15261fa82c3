#pragma once
// The name scanner: reverse lookups of a range of addresses, up to `batchSize`
// at once, written strictly in target order ("look X ..." replaced by the result).

#include "net/AddrList.h"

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

// The result line of one address.
QString NameScanLine(const QString& entry, bool isAddress, const QString& name, const QString& description,
                     bool showDescriptions);

class TNameScanner : public QObject {
    Q_OBJECT
public:
    explicit TNameScanner(OutputPane& pane, QObject* parent = nullptr);
    ~TNameScanner() override;

    NameScanSettings settings;

    // Starts the sweep over `targets` whose first target is current (set up by
    // the caller). An empty first target writes "Address range not specified."
    // and returns false (no finished signal).
    bool start(TAddrList* targets);
    void stop();
    bool isRunning() const { return running_; }

signals:
    void progress(int percent);   // -1: no percentage (a single target)
    void finished(bool canceled);

private:
    void fill();
    void advance();
    void onLookupDone();
    void end(bool canceled);

    OutputPane& pane_;
    TAddrList* targets_ = nullptr;
    QList<TLookupThread*> queue_;  // in target order; the head's "look" line is the pane's last line
    bool headShown_ = false;
    bool running_ = false;
    int total_ = 0;
    int done_ = 0;
};
