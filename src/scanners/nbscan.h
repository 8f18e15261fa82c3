#pragma once
// The shared-resource scanner: 16 workers take targets from one walk, ping and
// look them up as the settings say, read the server kind from a node status and
// list the host's shares through libsmbclient. The changes of one row reach the
// list model on the UI thread together, queued; workers never wait for that thread.

#include "app/tool.h"
#include "platform/workers.h"
#include "net/AddrList.h"
#include "scanners/ScanLists.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QStringList>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class OutputPane;
namespace platform {
class NbtClient;
class SmbContext;
}
namespace codec::nbns {
struct NodeStatus;
}

struct NBScanSettings {
    bool ping = true;              // "NBScanPing"
    bool skipIfNoReply = true;
    bool getName = false;          // "NBScanGetName"
    bool skipIfNotResolve = true;
    bool detectOS = true;
    bool scanRes = true;
    bool soundIfFound = false;
    QString foundSound;
    QString user, password;        // "SmbUser"/"SmbPassword": empty user lists anonymously
    bool clearOldInfo = false;
    int pingPackets = 4, pingTimeout = 5, pingSize = 32, pingTtl = 255;
    int workers = 16;
    int smbTimeoutMs = 5000;
    bool rowsToPane = false;       // the command line: the rows as tab-separated lines at the end
    static NBScanSettings fromOptions();
};

struct NBScanRequest {
    TargetSource targets;
    NBScanSettings settings;
};

// A row of the list: Host, Status, Resource, Type, Provider, Comment, Local Name,
// dwUsage. Its table gives the list's column captions and the record fields.
struct NBScanRow {
    std::array<QString, 8> cells;
    static const RecordSchema<NBScanRow>& Schema();
};
class TNBScanModel;
// A record per result row the list holds now (status rows and rows without
// any text left out).
QList<ResultRecord> NBScanListRecords(const TNBScanModel& model);
// "Disk" (1), "Printer" (2), "IPC" (3), else "[" + type + "] unknown".
QString NBResourceTypeText(int type);
// The server kind a node status shows, most specific first: a domain master
// browser (<1B>) "NT PDC", a domain controller group (<1C>) "NT BDC", a server
// service (<20>) "NT MEMBER SERVER", a workstation (<00>) "NT WORKSTATION"; "" for none.
QString NBOsText(const codec::nbns::NodeStatus& status);
// "Keep only found resources": the indexes of the rows to delete (the last row never).
QList<int> NBCompactRows(const QList<QString>& statuses);

// The rows of the list: eight text cells each, found by a row id that stays
// valid while rows are inserted or deleted around it.
class TNBScanModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    void addRow(quint64 id, const QString& caption = QString());
    // A row that reports the run (start, end, warnings, the closing empty row),
    // not a result: it is left out of the records.
    void addStatusRow(quint64 id, const QString& caption = QString());
    bool isStatusRow(int row) const { return row >= 0 && row < rows_.size() && rows_.at(row).status; }
    // After the row `after`; nothing when that row is gone.
    bool insertAfter(quint64 after, quint64 id);
    void setCell(quint64 id, int column, const QString& text);
    // The cells whose bit is set in `mask` (bit c: column c), one change signal.
    void setCells(quint64 id, unsigned mask, const std::array<QString, 8>& cells);
    QString cell(int row, int column) const;
    quint64 rowId(int row) const;
    void clear();
    int rowOf(quint64 id) const;

private:
    struct Row {
        quint64 id;
        QString cells[8];
        bool status = false;
    };
    QList<Row> rows_;
};

// One change of one row, as a worker hands it over.
struct NBRowEdit {
    enum Kind { Update, Add, InsertAfter } kind = Update;
    quint64 id = 0;
    quint64 after = 0;           // InsertAfter: the row it follows
    unsigned mask = 0;           // cells set (bit c: column c)
    std::array<QString, 8> cells;
    bool targetFinished = false; // the worker took its next target
};

class TNBScanTool : public TypedTool<NBScanRequest> {
    Q_OBJECT
public:
    explicit TNBScanTool(OutputPane& pane, QObject* parent = nullptr);
    ~TNBScanTool() override;

    bool start(const NBScanRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<NBScanRow>(); }
    TNBScanModel* model() const { return model_; }

    // The workers' side: the walk they share, and their edits (UI thread).
    struct Shared;
    void apply(const NBRowEdit& edit);
    // A worker's host whose last step, its OS probe, the tool does (a scan without listings).
    void probeOs(quint64 row, quint32 address);

private:
    void workerDone();
    void end(bool stopped);

    OutputPane& pane_;
    TNBScanModel* model_;
    NBScanSettings settings_;
    std::shared_ptr<Shared> shared_;
    platform::WorkerPool* workers_;
    QList<platform::WorkerJob> jobs_; // of the current run
    std::unique_ptr<platform::NbtClient> nbt_; // the OS probes of a scan without listings
    QHash<quint64, quint64> probes_;           // row -> query in flight
    QList<quint64> ownRows_;   // rows of this run (records at the end)
    int running_workers_ = 0;
    bool running_ = false;
    int total_ = 0;
    int finished_ = 0;
};
