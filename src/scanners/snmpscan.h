#pragma once
// The SNMP scanner: one asynchronous UDP engine on the event loop with many
// hosts in flight (one connected socket per host, replies matched by request
// ID, all deadlines in one queue), the host steps (lookup, ping, reverse name)
// and the rows of the scan list.

#include "app/settings.h"
#include "app/tool.h"
#include "net/AddrList.h"
#include "scanners/ScanLists.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class EchoEngine;
class StopFlag;
namespace codec::snmp {
struct Message;
}
class TSnmpTargetList;
namespace platform {
class DeadlineQueue;
class ReadinessLoop;
}

struct SnmpScanSettings {
    int port = 161;
    int timeoutMs = 2000;           // each try waits timeoutMs / 1000 whole seconds, at least 1
    int retries = 2;                // tries per community, 1..12
    int version = 1;                // 0 v1, 1 v2c
    bool pingBeforeScan = true;
    bool skipNonReplied = true;
    bool getHostName = false;
    bool skipUnresolved = false;
    bool clearOldInfo = false;
    int pingTimeout = 5000, pingSize = 32, pingTtl = 255, pingPackets = 4;
    int parallelHosts = 256;        // hosts in flight at once
    QList<QByteArray> communities;  // used ones, in list order
    QList<SnmpUserField> fields;    // enabled ones, in order
    static SnmpScanSettings fromOptions();
};

struct SnmpScanRequest {
    TargetSource targets;
    SnmpScanSettings settings;
};

// The fixed columns of the list.
enum SnmpScanColumn {
    SnmpColHost = 0, SnmpColStatus, SnmpColSystemId, SnmpColDescription, SnmpColUpTime, SnmpColRouter,
    SnmpColInterfaces, SnmpColTcp, SnmpColCommunity, SnmpFixedColumns
};
QStringList SnmpScanCaptions();

// A host row of the list: the fixed columns, then the enabled custom fields by
// caption. The table gives the fixed columns' captions and record fields; each
// custom field is a record field named by its caption.
struct SnmpAgentRow {
    std::array<QString, SnmpFixedColumns> cells;
    QList<QPair<QString, QString>> custom;   // caption, value
    static const RecordSchema<SnmpAgentRow>& Schema();
};
ResultRecord SnmpAgentRecord(const SnmpAgentRow& row);
class TSnmpScanModel;
// A record per agent row the list holds now (status rows and rows without any
// text left out).
QList<ResultRecord> SnmpScanListRecords(const TSnmpScanModel& model);

// "01:00:00", "1 day 00:00:00", "2 days 00:00:00" for hundredths of a second;
// text that is not a number unchanged.
QString SnmpUpTimeText(const QString& value);
// "Windows Server" and its kin for the three known system object identifiers; empty otherwise.
QString SnmpSystemIdName(const QString& oid);
// The rows of "Keep only found resources": indexes of the rows to keep.
QList<int> SnmpCompactKeep(const QStringList& statuses);

// Rows of the scan list: caption (column 0) and sub-items. Rows keep a stable id
// so that cells of a row the user deleted meanwhile are dropped.
class TSnmpScanModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSnmpScanModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Columns from index 9 on: the captions of the enabled user fields. Columns
    // that differ are removed with their cells; missing ones are appended.
    void alignUserColumns(const QStringList& captions);
    void removeUserColumns();
    QStringList captions() const { return captions_; }

    quint64 addRow(const QString& caption);
    // A row that reports the run (start, end, the closing empty row), not an
    // agent: it is left out of the records.
    quint64 addStatusRow(const QString& caption);
    bool isStatusRow(int row) const { return row >= 0 && row < rows_.size() && rows_.at(row).status; }
    void setCell(quint64 row, int column, const QString& text);
    QString cell(quint64 row, int column) const;
    QString text(int row, int column) const;
    QStringList rowTexts(int row) const;
    void clearRows();
    // "Keep only found resources"; false (nothing changed) with 2 rows or fewer.
    bool compact();

private:
    struct Row {
        quint64 id;
        QStringList cells;
        bool status = false;
    };
    void reindex(int from);
    QStringList captions_;
    QList<Row> rows_;
    QHash<quint64, int> index_;  // row id → position
    quint64 nextId_ = 1;
};

class TSnmpScanner : public TypedTool<SnmpScanRequest> {
    Q_OBJECT
public:
    // The scanner fills `model` (its own when null) and records agents in
    // `targets` (the program's list when null).
    explicit TSnmpScanner(TSnmpScanModel* model = nullptr, TSnmpTargetList* targets = nullptr,
                          QObject* parent = nullptr);
    ~TSnmpScanner() override;

    TSnmpScanModel* model() const { return model_; }

    // No first target: "Address range not specified." and false.
    bool start(const SnmpScanRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    Count progressCount() const override { return {done_, total_}; }
    QStringList recordFields() const override;

    // Rows whose host finished (for the command line); the start and end rows too.
    std::function<void(quint64 row)> OnRowDone;

    struct Host;
    struct Get;

private:
    void fill();
    void startHost(const QString& target);
    void afterLookup(Host* h);
    void afterPing(Host* h);
    void beginSnmp(Host* h);
    void snmpGet(Host* h, const QString& oid, std::function<void(bool ok, const QString& value)> done);
    void sendTry(Host* h, Get* g);
    void onReadable(Host* h);
    void onTryTimeout(Host* h, Get* g);
    void takeReply(Host* h, Get* g, int community, const codec::snmp::Message& m);
    void finishGet(Host* h, Get* g, bool ok, const QString& value);
    void stepAfterDescription(Host* h);
    void hostDone(Host* h, bool finished);
    void closeSocket(Host* h);
    void end(bool canceled);
    void set(Host* h, int column, const QString& text);

    TSnmpScanModel* model_;
    TSnmpTargetList* targets_;
    platform::ReadinessLoop* loop_;
    platform::DeadlineQueue* deadlines_;
    EchoEngine* echo_;
    StopFlag* stopFlag_;
    SnmpScanSettings settings_;
    TAddrList walk_;
    QString pending_;
    bool exhausted_ = false;
    bool running_ = false;
    bool stopped_ = false;
    int total_ = 0;
    int done_ = 0;
    QList<Host*> hosts_;
    struct HostDeleter {
        void operator()(Host* h) const;
    };
    std::vector<std::unique_ptr<Host, HostDeleter>> retired_;  // finished hosts of this run
    quint64 run_ = 0;
};
