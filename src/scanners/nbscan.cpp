#include "scanners/nbscan.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "codec/nbns.h"
#include "net/icmp.h"
#include "net/lookup.h"
#include "platform/nbt.h"
#include "platform/smbshares.h"
#include "platform/sound.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSet>
#include <QTime>

#include <arpa/inet.h>

#include <utility>

namespace {

QString Now() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }

const char* const kProvider = "SMB/CIFS (libsmbclient)";

// OS probes the tool keeps in flight at once for the workers (scans without listings).
constexpr int kProbesInFlight = 256;
// The node status query of the OS probe: two sends 500 ms apart; a refused port
// or an unreachable host ends it at once.
constexpr platform::NbtClient::Timing kProbeTiming{2, 500, true};

QString OsOf(const platform::NbReply& reply)
{
    if (!reply) return {};
    const auto st = codec::nbns::DecodeNodeStatus(*reply);
    return st ? NBOsText(*st.value) : QString();
}

// The status of a host whose OS was probed and whose resources are not listed.
QString OsOnlyStatus(const QString& os)
{
    return os.isEmpty() ? QStringLiteral("OS: Unknown") : QStringLiteral("Ok (OS: ") + os + QLatin1Char(')');
}

} // namespace

struct TNBScanTool::Shared {
    QMutex lock;                // the walk
    TAddrList targets;
    QString pending;            // the first target, handed out first
    std::atomic<bool> stop{false};
    std::atomic<quint64> nextRow{1};
    NBScanSettings settings;
    QSemaphore probeSlots{kProbesInFlight};

    QString next()
    {
        QMutexLocker hold(&lock);
        if (stop) return QString();
        if (!pending.isEmpty()) {
            QString t = pending;
            pending.clear();
            return t;
        }
        return targets.Next();
    }
};

NBScanSettings NBScanSettings::fromOptions()
{
    NBScanSettings s;
    const auto& o = Options();
    s.ping = o.NBScanner.NBScanPing;
    s.skipIfNoReply = o.NBScanner.SkipIfNoReply;
    s.getName = o.NBScanner.NBScanGetName;
    s.skipIfNotResolve = o.NBScanner.SkipIfNotResolve;
    s.detectOS = o.NBScanner.NBScanDetectOS;
    s.scanRes = o.NBScanner.NBScanScanRes;
    s.soundIfFound = o.NBScanner.SoundIfFound;
    s.foundSound = o.NBScanner.FoundSound;
    s.user = o.NBScanner.SmbUser;
    s.password = o.NBScanner.SmbPassword;
    s.clearOldInfo = o.Environ.ClearOldInfo;
    s.pingPackets = o.PingTrace.Packets;
    s.pingTimeout = o.PingTrace.Timeout;
    s.pingSize = o.PingTrace.PacketSize;
    s.pingTtl = o.PingTrace.TTL;
    return s;
}

const RecordSchema<NBScanRow>& NBScanRow::Schema()
{
    using R = NBScanRow;
    static const RecordSchema<R> schema{"share", {
        {"host", [](const R& r) -> QVariant { return r.cells[0]; }, "Host"},
        {"status", [](const R& r) -> QVariant { return r.cells[1]; }, "Status"},
        {"resource", [](const R& r) -> QVariant { return r.cells[2]; }, "Resource"},
        {"type", [](const R& r) -> QVariant { return r.cells[3]; }, "Type"},
        {"provider", [](const R& r) -> QVariant { return r.cells[4]; }, "Provider"},
        {"comment", [](const R& r) -> QVariant { return r.cells[5]; }, "Comment"},
        {"localName", [](const R& r) -> QVariant { return r.cells[6]; }, "Local Name"},
        {"usage", [](const R& r) -> QVariant { return r.cells[7]; }, "dwUsage"},
    }};
    return schema;
}

QList<ResultRecord> NBScanListRecords(const TNBScanModel& model)
{
    QList<ResultRecord> out;
    for (int r = 0; r < model.rowCount(); ++r) {
        if (model.isStatusRow(r)) continue;
        NBScanRow row;
        bool any = false;
        for (int c = 0; c < 8; ++c) any |= !(row.cells[c] = model.cell(r, c)).isEmpty();
        if (any) out.append(MakeRecord(row));
    }
    return out;
}

QString NBResourceTypeText(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Disk");
    case 2: return QStringLiteral("Printer");
    case 3: return QStringLiteral("IPC");
    default: return QStringLiteral("[") + QString::number(type) + QStringLiteral("] unknown");
    }
}

QString NBOsText(const codec::nbns::NodeStatus& status)
{
    bool pdc = false, bdc = false, server = false, workstation = false;
    for (const auto& n : status.names) {
        switch (n.suffix()) {
        case 0x1b: pdc = pdc || !n.group(); break;
        case 0x1c: bdc = bdc || n.group(); break;
        case 0x20: server = server || !n.group(); break;
        case 0x00: workstation = workstation || !n.group(); break;
        default: break;
        }
    }
    if (pdc) return QStringLiteral("NT PDC");
    if (bdc) return QStringLiteral("NT BDC");
    if (server) return QStringLiteral("NT MEMBER SERVER");
    if (workstation) return QStringLiteral("NT WORKSTATION");
    return QString();
}

QList<int> NBCompactRows(const QList<QString>& statuses)
{
    QList<int> out;
    for (int i = 0; i + 1 < statuses.size(); ++i) {
        const QString s = statuses.at(i).trimmed();
        if (!s.isEmpty() && !s.startsWith(QLatin1String("Ok")) && s.size() > 3 && !s.endsWith(QLatin1String("...")))
            out.append(i);
    }
    return out;
}

// ---- model ----

QVariant TNBScanModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= 8) return {};
    if (role != Qt::DisplayRole) return {};
    return rows_.at(index.row()).cells[index.column()];
}

QVariant TNBScanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return NBScanRow::Schema().columns().value(section);
}

bool TNBScanModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rows_.size()) return false;
    beginRemoveRows({}, row, row + count - 1);
    rows_.remove(row, count);
    endRemoveRows();
    return true;
}

int TNBScanModel::rowOf(quint64 id) const
{
    // Rows being filled are near the end.
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        if (rows_.at(i).id == id) return i;
    return -1;
}

void TNBScanModel::addRow(quint64 id, const QString& caption)
{
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    Row r{id, {}};
    r.cells[0] = caption;
    rows_.append(r);
    endInsertRows();
}

void TNBScanModel::addStatusRow(quint64 id, const QString& caption)
{
    addRow(id, caption);
    rows_.last().status = true;
}

bool TNBScanModel::insertAfter(quint64 after, quint64 id)
{
    const int row = rowOf(after);
    if (row < 0) return false;
    beginInsertRows({}, row + 1, row + 1);
    rows_.insert(row + 1, Row{id, {}});
    endInsertRows();
    return true;
}

void TNBScanModel::setCells(quint64 id, unsigned mask, const std::array<QString, 8>& cells)
{
    const int row = rowOf(id);
    if (row < 0 || !mask) return;
    int first = -1, last = -1;
    for (int c = 0; c < 8; ++c) {
        if (!(mask & (1u << c))) continue;
        rows_[row].cells[c] = cells[size_t(c)];
        if (first < 0) first = c;
        last = c;
    }
    Q_EMIT dataChanged(index(row, first), index(row, last));
}

void TNBScanModel::setCell(quint64 id, int column, const QString& text)
{
    const int row = rowOf(id);
    if (row < 0 || column < 0 || column >= 8) return;
    rows_[row].cells[column] = text;
    Q_EMIT dataChanged(index(row, column), index(row, column));
}

quint64 TNBScanModel::rowId(int row) const { return row >= 0 && row < rows_.size() ? rows_.at(row).id : 0; }

QString TNBScanModel::cell(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= 8) return {};
    return rows_.at(row).cells[column];
}

void TNBScanModel::clear()
{
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// ---- worker ----

namespace {

// One worker: its own SMB context, blocking lookups, echoes and listings. The
// edits of a row are gathered and handed over at each step the list shows.
class NBWorker {
public:
    NBWorker(std::shared_ptr<TNBScanTool::Shared> shared, platform::JobLink& link, TNBScanTool* tool)
        : shared_(std::move(shared)), link_(link), tool_(tool)
    {
    }
    void run();

private:
    void scanHost(const QString& target);
    bool stopped() const { return shared_->stop || link_.canceled(); }
    void set(quint64 id, int column, const QString& text)
    {
        if (edit_.mask && edit_.id != id) flush();
        edit_.id = id;
        edit_.mask |= 1u << column;
        edit_.cells[size_t(column)] = text;
    }
    // A row's status: shown now.
    void status(const QString& text)
    {
        set(row_, 1, text);
        flush();
    }
    void flush();
    void post(NBRowEdit edit);

    std::shared_ptr<TNBScanTool::Shared> shared_;
    platform::JobLink& link_;
    TNBScanTool* tool_; // only in what is posted back
    platform::SmbContext* smb_ = nullptr; // the worker's own, while run() is under way
    quint64 row_ = 0;
    NBRowEdit edit_;
    bool handedOver_ = false; // the current host waits for the tool's OS probe
};

void NBWorker::flush()
{
    if (!edit_.mask && edit_.kind == NBRowEdit::Update && !edit_.targetFinished) return;
    post(std::exchange(edit_, NBRowEdit{}));
}

void NBWorker::run()
{
    const NBScanSettings& s = shared_->settings;
    // One SMB context for every host of this worker.
    platform::SmbContext smb(s.user, s.password, s.smbTimeoutMs);
    smb_ = &smb;
    bool first = true;
    while (!stopped()) {
        // A host handed to the tool's OS probe is finished when its answer comes.
        if (!first) {
            flush();
            edit_.targetFinished = !handedOver_;
            flush();
        }
        first = false;
        handedOver_ = false;
        const QString target = shared_->next();
        if (target.isEmpty()) break;
        scanHost(target);
    }
    flush();
    smb_ = nullptr;
}

void NBWorker::scanHost(const QString& target)
{
    const NBScanSettings& s = shared_->settings;
    flush();
    row_ = shared_->nextRow++;
    edit_.kind = NBRowEdit::Add;
    set(row_, 0, target);
    auto terminated = [this] {
        if (!stopped()) return false;
        status(QStringLiteral("Terminated"));
        return true;
    };

    QString address = target.trimmed();
    QString name;
    if (!ParseDottedIPv4(address)) {
        status(QStringLiteral("Lookup in DNS ..."));
        const LookupResult r = RunLookup(LookupQuery::forward(address));
        if (!r.ok() || r.entry.addresses.isEmpty()) {
            status(QStringLiteral("Lookup in DNS ... not resolved"));
            return;
        }
        name = address;
        address = r.entry.addresses.first().text();
        set(row_, 0, target + QStringLiteral(" (") + address + QLatin1Char(')'));
    }
    const std::uint32_t addr = *ParseDottedIPv4(address);
    if (terminated()) return;

    if (s.ping) {
        status(QStringLiteral("Pinging ..."));
        bool replied = false;
        for (int i = 0; i < std::max(1, s.pingPackets) && !replied && !stopped(); ++i)
            replied = EchoOnce(htonl(addr), s.pingTtl, s.pingSize, 0, s.pingTimeout) == 0;
        if (terminated()) return;
        if (!replied) {
            status(QStringLiteral("Pinging ... no reply"));
            if (s.skipIfNoReply) return;
        }
    }

    if (s.getName && name.isEmpty()) {
        status(QStringLiteral("Get host name ..."));
        const LookupResult r = RunLookup(LookupQuery::reverseOf(TVarSin::fromIPv4(htonl(addr))));
        if (terminated()) return;
        if (r.ok() && !r.entry.name.isEmpty()) {
            set(row_, 0, address + QStringLiteral(" (") + r.entry.name + QLatin1Char(')'));
        } else {
            status(QStringLiteral("Get host name ... not resolved"));
            if (s.skipIfNotResolve) return;
        }
    }

    QString osKept;
    if (s.detectOS) {
        status(QStringLiteral("Detecting OS ..."));
        if (!s.scanRes) {
            // The probe is the host's last step: the tool awaits its answer together
            // with the other hosts' probes, and this worker goes on with the next host.
            while (!shared_->probeSlots.tryAcquire(1, 100))
                if (terminated()) return;
            if (terminated()) {
                shared_->probeSlots.release();
                return;
            }
            handedOver_ = true;
            flush();
            link_.post([tool = tool_, row = row_, addr] { tool->probeOs(row, addr); });
            return;
        }
        const QString os = OsOf(platform::NodeStatusBlocking(addr, kProbeTiming.sends, kProbeTiming.intervalMs,
                                                             kProbeTiming.endOnRefusal));
        if (terminated()) return;
        osKept = QStringLiteral(" (OS: ") + (os.isEmpty() ? QStringLiteral("Unknown") : os) + QLatin1Char(')');
    }

    if (!s.scanRes) return;
    status(QStringLiteral("Scanning resources ..."));
    const platform::SmbListing listing = smb_->listShares(address);
    if (listing.error != 0) {
        QString text = listing.errorText;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("  "));
        status(QStringLiteral("Error: ") + text);
        return;
    }
    quint64 current = row_;
    bool firstEntry = true;
    for (const platform::SmbShare& share : listing.shares) {
        if (stopped()) break;
        if (firstEntry) {
            status(QStringLiteral("Ok") + osKept);
            firstEntry = false;
        } else {
            flush();
            const quint64 id = shared_->nextRow++;
            edit_.kind = NBRowEdit::InsertAfter;
            edit_.after = current;
            edit_.id = id;
            current = id;
        }
        set(current, 2, QStringLiteral("\\\\") + address + QLatin1Char('\\') + share.name);
        set(current, 3, NBResourceTypeText(share.type));
        set(current, 4, QLatin1String(kProvider));
        set(current, 5, share.comment);
        set(current, 6, QString());
        set(current, 7, QStringLiteral("1")); // connectable
    }
    if (firstEntry) {
        status(QStringLiteral("list of resources is empty"));
    } else {
        flush();
        if (s.soundIfFound) link_.post([file = s.foundSound] { platform::playSoundFile(file); });
    }
    flush();
}

void NBWorker::post(NBRowEdit edit)
{
    link_.post([tool = tool_, edit = std::move(edit)] { tool->apply(edit); });
}

} // namespace



// ---- the tool ----

TNBScanTool::TNBScanTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), model_(new TNBScanModel(this)), workers_(new platform::WorkerPool(64, this))
{
}

TNBScanTool::~TNBScanTool()
{
    probes_.clear();
    nbt_.reset();
    if (shared_) shared_->stop = true;
    workers_->shutdown(); // each worker ends at its next step
}

bool TNBScanTool::start(const NBScanRequest& request)
{
    if (running_) return refuse(QStringLiteral("The NB Scanner is already running"));
    settings_ = request.settings;
    // Workers of an earlier, stopped run end on their own; they no longer write here.
    for (const platform::WorkerJob& j : std::as_const(jobs_)) j.abandon();
    jobs_.clear();
    if (settings_.clearOldInfo) model_->clear();
    shared_ = std::make_shared<Shared>();
    shared_->settings = settings_;
    shared_->pending = BeginTargets(shared_->targets, request.targets);
    if (shared_->pending.isEmpty()) {
        AppendLine(pane_, QStringLiteral("Address range not specified."));
        return refuse(QStringLiteral("Address range not specified."));
    }
    total_ = shared_->targets.Count();
    finished_ = 0;
    ownRows_.clear();
    running_ = true;
    Q_EMIT progress(total_ > 1 ? 0 : -1);
    const quint64 startRow = shared_->nextRow++;
    model_->addStatusRow(startRow, QStringLiteral("Started (at ") + Now() + QLatin1Char(')'));
    ownRows_.append(startRow);
    if (settings_.scanRes && !platform::SmbAvailable()) {
        const quint64 id = shared_->nextRow++;
        model_->addStatusRow(id, QStringLiteral("Warning: Cannot load libsmbclient"));
        ownRows_.append(id);
    }
    running_workers_ = 0;
    for (int i = 0; i < std::max(1, settings_.workers); ++i) {
        const platform::WorkerJob job = workers_->start(this, [shared = shared_, this](platform::JobLink& link) {
            NBWorker(shared, link, this).run();
            link.post([this] { workerDone(); });
        });
        if (!job.started()) continue;
        jobs_.append(job);
        ++running_workers_;
    }
    if (running_workers_ == 0) end(false);
    return true;
}

void TNBScanTool::apply(const NBRowEdit& e)
{
    if (e.kind == NBRowEdit::Add) {
        model_->addRow(e.id);
        ownRows_.append(e.id);
    } else if (e.kind == NBRowEdit::InsertAfter) {
        if (model_->insertAfter(e.after, e.id)) ownRows_.append(e.id);
    }
    model_->setCells(e.id, e.mask, e.cells);
    if (e.targetFinished) {
        ++finished_;
        if (running_ && total_ > 1) Q_EMIT progress(double(finished_) * 100.0 / total_);
    }
}

void TNBScanTool::workerDone()
{
    if (!running_) return;
    if (--running_workers_ == 0 && probes_.isEmpty()) end(false);
}

void TNBScanTool::probeOs(quint64 row, quint32 address)
{
    if (!running_) {
        // Handed over as the scan was stopped.
        model_->setCell(row, 1, QStringLiteral("Terminated"));
        shared_->probeSlots.release();
        return;
    }
    if (!nbt_) nbt_ = std::make_unique<platform::NbtClient>();
    const quint64 query = nbt_->query(
        address, false, [](std::uint16_t id) { return codec::nbns::BuildNodeStatusRequest(id); },
        [this, row, shared = shared_](const platform::NbReply& reply) {
            probes_.remove(row);
            shared->probeSlots.release();
            model_->setCell(row, 1, OsOnlyStatus(OsOf(reply)));
            ++finished_;
            if (total_ > 1) Q_EMIT progress(double(finished_) * 100.0 / total_);
            if (running_ && running_workers_ == 0 && probes_.isEmpty()) end(false);
        },
        kProbeTiming);
    probes_.insert(row, query);
}

void TNBScanTool::stop()
{
    if (!running_) return;
    shared_->stop = true;
    for (auto it = probes_.cbegin(); it != probes_.cend(); ++it) {
        nbt_->cancel(it.value());
        model_->setCell(it.key(), 1, QStringLiteral("Terminated"));
        shared_->probeSlots.release();
    }
    probes_.clear();
    end(true);
}

void TNBScanTool::end(bool stopped)
{
    running_ = false;
    const quint64 last = shared_->nextRow++;
    model_->addStatusRow(last, (stopped ? QStringLiteral("Canceled by user (at ") : QStringLiteral("Done (at ")) + Now()
                             + QLatin1Char(')'));
    ownRows_.append(last);
    Q_EMIT progress(-1);
    const quint64 empty = shared_->nextRow++;
    model_->addStatusRow(empty);
    const QSet<quint64> own(ownRows_.begin(), ownRows_.end());
    for (int r = 0; r < model_->rowCount(); ++r) {
        NBScanRow row;
        QStringList cells;
        for (int c = 0; c < 8; ++c) cells.append(row.cells[c] = model_->cell(r, c));
        if (cells.join(QString()).isEmpty()) continue; // the closing empty row: the frame's empty line
        if (settings_.rowsToPane) {
            while (cells.last().isEmpty()) cells.removeLast();
            AppendLine(pane_, cells.join(QLatin1Char('\t')));
        }
        if (!own.contains(model_->rowId(r)) || model_->isStatusRow(r)) continue;
        Q_EMIT record(MakeRecord(row));
    }
    finishLater(stopped ? ToolOutcome::Stopped : ToolOutcome::Completed);
}
