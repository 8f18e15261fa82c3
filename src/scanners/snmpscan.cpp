#include "scanners/snmpscan.h"

#include "codec/snmp.h"
#include "net/icmp.h"
#include "net/lookup.h"
#include "net/varsin.h"
#include "platform/deadlines.h"
#include "platform/readiness.h"
#include "platform/sockerr.h"
#include "snmp/SnmpSend.h"
#include "snmp/SnmpTarget.h"

#include <QElapsedTimer>
#include <QTime>

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

SnmpScanSettings SnmpScanSettings::fromOptions()
{
    const auto& o = Options();
    SnmpScanSettings s;
    s.port = o.SnmpScan.Port;
    s.timeoutMs = o.SnmpScan.Timeout;
    s.retries = qBound(1, o.SnmpScan.Retries, 12);
    s.version = o.SnmpScan.SnmpVer == 0 ? 0 : 1;
    s.pingBeforeScan = o.SnmpScan.PingBeforeScan;
    s.skipNonReplied = o.SnmpScan.SkipNonReplied;
    s.getHostName = o.SnmpScan.GetHostName;
    s.skipUnresolved = o.SnmpScan.SkipUnresolved;
    s.clearOldInfo = o.Environ.ClearOldInfo;
    s.pingTimeout = o.PingTrace.Timeout;
    s.pingSize = o.PingTrace.PacketSize;
    s.pingTtl = o.PingTrace.TTL;
    s.pingPackets = o.PingTrace.Packets;
    for (const SnmpCommunity& c : o.SnmpCommunityList)
        if (c.inUse) s.communities.append(c.name.toUtf8());
    for (const SnmpUserField& f : o.SnmpUserFields)
        if (f.inUse) s.fields.append(f);
    return s;
}

const RecordSchema<SnmpAgentRow>& SnmpAgentRow::Schema()
{
    using R = SnmpAgentRow;
    static const RecordSchema<R> schema{"agent", {
        {"host", [](const R& r) -> QVariant { return r.cells[0]; }, "Host"},
        {"status", [](const R& r) -> QVariant { return r.cells[1]; }, "Status"},
        {"system_id", [](const R& r) -> QVariant { return r.cells[2]; }, "System ID"},
        {"description", [](const R& r) -> QVariant { return r.cells[3]; }, "System description                     "},
        {"uptime", [](const R& r) -> QVariant { return r.cells[4]; }, "UpTime"},
        {"router", [](const R& r) -> QVariant { return r.cells[5]; }, "Router"},
        {"interfaces", [](const R& r) -> QVariant { return r.cells[6]; }, "Interfaces"},
        {"tcp", [](const R& r) -> QVariant { return r.cells[7]; }, "TCP: Curr/Max"},
        {"community", [](const R& r) -> QVariant { return r.cells[8]; }, "Community"},
    }};
    return schema;
}

QStringList SnmpScanCaptions()
{
    return SnmpAgentRow::Schema().columns();
}

ResultRecord SnmpAgentRecord(const SnmpAgentRow& row)
{
    ResultRecord r = MakeRecord(row);
    for (const auto& c : row.custom) r.add(c.first, c.second);
    return r;
}

QList<ResultRecord> SnmpScanListRecords(const TSnmpScanModel& model)
{
    QList<ResultRecord> out;
    const QStringList captions = model.captions();
    for (int r = 0; r < model.rowCount(); ++r) {
        const QStringList cells = model.rowTexts(r);
        if (model.isStatusRow(r) || cells.join(QString()).isEmpty()) continue;
        SnmpAgentRow row;
        for (int c = 0; c < SnmpFixedColumns; ++c) row.cells[c] = cells.value(c);
        for (int c = SnmpFixedColumns; c < captions.size(); ++c) row.custom.append({captions.at(c), cells.value(c)});
        out.append(SnmpAgentRecord(row));
    }
    return out;
}

QString SnmpUpTimeText(const QString& value)
{
    bool ok = false;
    const qulonglong ticks = value.toULongLong(&ok);
    if (!ok) return value;
    const qulonglong secs = ticks / 100;
    const qulonglong days = secs / 86400;
    const QString clock =
        QString::asprintf("%2.2llu:%2.2llu:%2.2llu", secs / 3600 % 24, secs / 60 % 60, secs % 60);
    if (days == 0) return clock;
    return QStringLiteral("%1 %2 ").arg(days).arg(days == 1 ? QStringLiteral("day") : QStringLiteral("days")) + clock;
}

QString SnmpSystemIdName(const QString& oid)
{
    if (oid == QLatin1String("1.3.6.1.4.1.311.1.1.3.1.1")) return QStringLiteral("Windows Workstation");
    if (oid == QLatin1String("1.3.6.1.4.1.311.1.1.3.1.2")) return QStringLiteral("Windows Server");
    if (oid == QLatin1String("1.3.6.1.4.1.311.1.1.3.1.3")) return QStringLiteral("Windows Domain Controller");
    return {};
}

QList<int> SnmpCompactKeep(const QStringList& statuses)
{
    QList<int> keep;
    for (int i = 0; i < statuses.size(); ++i) {
        const QString s = statuses.at(i).trimmed();
        if (i == statuses.size() - 1 || s.startsWith(QLatin1Char('>')) || s.startsWith(QLatin1String("Reply time:")))
            keep.append(i);
    }
    return keep;
}

// ---- model -----------------------------------------------------------------

TSnmpScanModel::TSnmpScanModel(QObject* parent) : QAbstractTableModel(parent), captions_(SnmpScanCaptions()) {}

int TSnmpScanModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int TSnmpScanModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(captions_.size()); }

QVariant TSnmpScanModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return text(index.row(), index.column());
}

QVariant TSnmpScanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return captions_.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TSnmpScanModel::reindex(int from)
{
    for (int i = from; i < rows_.size(); ++i) index_[rows_.at(i).id] = i;
}

bool TSnmpScanModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count <= 0 || row + count > rows_.size()) return false;
    beginRemoveRows({}, row, row + count - 1);
    for (int i = row; i < row + count; ++i) index_.remove(rows_.at(i).id);
    rows_.remove(row, count);
    reindex(row);
    endRemoveRows();
    return true;
}

void TSnmpScanModel::alignUserColumns(const QStringList& wanted)
{
    int col = SnmpFixedColumns;
    int next = 0;
    while (col < captions_.size()) {
        if (next < wanted.size() && captions_.at(col) == wanted.at(next)) {
            ++col;
            ++next;
            continue;
        }
        beginRemoveColumns({}, col, col);
        captions_.removeAt(col);
        for (Row& r : rows_)
            if (r.cells.size() > col) r.cells.removeAt(col);
        endRemoveColumns();
    }
    if (next < wanted.size()) {
        beginInsertColumns({}, int(captions_.size()), int(captions_.size() + wanted.size() - next - 1));
        for (; next < wanted.size(); ++next) captions_.append(wanted.at(next));
        endInsertColumns();
    }
}

void TSnmpScanModel::removeUserColumns() { alignUserColumns({}); }

quint64 TSnmpScanModel::addRow(const QString& caption)
{
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    Row r{nextId_++, QStringList(captions_.size())};
    r.cells[0] = caption;
    rows_.append(r);
    index_.insert(r.id, at);
    endInsertRows();
    return r.id;
}

quint64 TSnmpScanModel::addStatusRow(const QString& caption)
{
    const quint64 id = addRow(caption);
    rows_.last().status = true;
    return id;
}

void TSnmpScanModel::setCell(quint64 row, int column, const QString& value)
{
    const auto it = index_.constFind(row);
    if (it == index_.cend() || column < 0) return;
    Row& r = rows_[*it];
    while (r.cells.size() <= column) r.cells.append(QString());
    r.cells[column] = value;
    const QModelIndex i = index(*it, column);
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

QString TSnmpScanModel::cell(quint64 row, int column) const
{
    const auto it = index_.constFind(row);
    return it == index_.cend() ? QString() : rows_.at(*it).cells.value(column);
}

QString TSnmpScanModel::text(int row, int column) const { return rows_.value(row).cells.value(column); }

QStringList TSnmpScanModel::rowTexts(int row) const
{
    QStringList cells = rows_.value(row).cells;
    while (cells.size() < captions_.size()) cells.append(QString());
    return cells;
}

void TSnmpScanModel::clearRows()
{
    beginResetModel();
    rows_.clear();
    index_.clear();
    endResetModel();
}

bool TSnmpScanModel::compact()
{
    if (rows_.size() <= 2) return false;
    QStringList statuses;
    for (const Row& r : rows_) statuses.append(r.cells.value(SnmpColStatus));
    const QList<int> keep = SnmpCompactKeep(statuses);
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        if (!keep.contains(i)) removeRows(i, 1);
    return true;
}

// ---- scanner ---------------------------------------------------------------

namespace {

// A refused port (an ICMP error on the connected socket) reads as the closed connection it stands for.
QString SocketErrorText(int code)
{
    return code == 10061 || code == 10054 ? QStringLiteral("Connection closed by the remote host")
                                          : platform::SocketErrorMessage(code);
}

} // namespace

struct TSnmpScanner::Get {
    QString oid;
    // Index into the used communities; -1 while the host's community is not known:
    // each try then sends the request once with every community (ids[c]), and of
    // those that answer the first in list order is taken.
    int community = 0;
    int attempt = 0;
    qint32 id = 0;
    QList<qint32> ids;
    std::optional<codec::snmp::Message> best;
    int bestCommunity = -1;
    QByteArray bytes;
    quint64 deadline = 0;
    QString error;
    std::function<void(bool, const QString&)> done;
};

struct TSnmpScanner::Host {
    quint64 row = 0;
    QString target;
    QString address;
    QString name;
    TVarSin sin;
    int fd = -1;
    quint64 watch = 0;
    int community = -1;     // the one that answered
    int pingTime = -1;
    QElapsedTimer timer;
    std::unique_ptr<TPingHost> pinger;
    LookupHandle lookup;
    QList<Get*> gets;
    int steps = 0;          // replies still awaited after the description
    QString tcpCurrent, tcpMax;
    int tcpParts = 0;
    bool finished = false;
    QString garbled;        // the agent answered with something that cannot be read: what was wrong
};

TSnmpScanner::TSnmpScanner(TSnmpScanModel* model, TSnmpTargetList* targets, QObject* parent)
    : TypedTool(parent),
      model_(model ? model : new TSnmpScanModel(this)),
      targets_(targets ? targets : &ProgramSnmpTargets()),
      loop_(new platform::ReadinessLoop(this)),
      deadlines_(new platform::DeadlineQueue(this)),
      echo_(new EchoEngine(this)),
      stopFlag_(new StopFlag(this))
{
}

TSnmpScanner::~TSnmpScanner()
{
    for (Host* h : hosts_) {
        for (Get* g : h->gets) delete g;
        closeSocket(h);
        h->lookup.cancel();
        delete h;
    }
}

void TSnmpScanner::HostDeleter::operator()(Host* h) const { delete h; }

QStringList TSnmpScanner::recordFields() const
{
    QStringList f = RecordNames<SnmpAgentRow>();
    for (int c = SnmpFixedColumns; c < model_->captions().size(); ++c) f.append(model_->captions().at(c));
    return f;
}

bool TSnmpScanner::start(const SnmpScanRequest& request)
{
    if (running_) return refuse(QStringLiteral("The scan is running"));
    settings_ = request.settings;
    if (settings_.communities.isEmpty()) settings_.communities = {QByteArrayLiteral("public")};
    if (settings_.clearOldInfo) {
        model_->clearRows();
        model_->removeUserColumns();
    }
    pending_ = BeginTargets(walk_, request.targets);
    if (pending_.isEmpty()) return refuse(QStringLiteral("Address range not specified."));
    total_ = walk_.Count();
    done_ = 0;
    QStringList captions;
    for (const SnmpUserField& f : settings_.fields) captions.append(f.name);
    model_->alignUserColumns(captions);
    ++run_;
    retired_.clear();
    running_ = true;
    stopped_ = false;
    exhausted_ = false;
    stopFlag_->clear();
    const quint64 first = model_->addStatusRow(QStringLiteral("Started (at ") + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(')'));
    if (OnRowDone) OnRowDone(first);
    Q_EMIT progress(total_ > 1 ? 0 : -1);
    CallLater(this, [this, run = run_] {
        if (run == run_ && running_) fill();
    });
    return true;
}

void TSnmpScanner::fill()
{
    while (!stopped_ && !exhausted_ && hosts_.size() < settings_.parallelHosts) {
        QString target;
        if (!pending_.isEmpty()) {
            target = pending_;
            pending_.clear();
        } else {
            target = walk_.Next();
            if (target.isEmpty()) exhausted_ = true;
        }
        if (target.isEmpty()) break;
        startHost(target);
    }
    if (hosts_.isEmpty() && (exhausted_ || stopped_)) end(stopped_);
}

void TSnmpScanner::set(Host* h, int column, const QString& text) { model_->setCell(h->row, column, text); }

void TSnmpScanner::startHost(const QString& target)
{
    auto* h = new Host;
    hosts_.append(h);
    h->target = target.trimmed();
    h->row = model_->addRow(h->target);
    const auto literal = TVarSin::fromLiteral(h->target);
    if (literal) {
        h->sin = *literal;
        h->address = h->sin.text();
        return afterLookup(h);
    }
    set(h, SnmpColStatus, QStringLiteral(">Lookup in DNS ..."));
    h->lookup = StartLookup(LookupQuery::forward(h->target, LookupFamily::Choose), stopFlag_, this,
                            [this, h](const LookupResult& r) {
                                if (h->finished) return;
                                if (!r.ok() || r.entry.addresses.isEmpty()) {
                                    set(h, SnmpColStatus, QStringLiteral("Lookup in DNS ... not resolved"));
                                    return hostDone(h, true);
                                }
                                h->name = h->target;
                                h->sin = r.entry.addresses.first();
                                h->address = h->sin.text();
                                set(h, SnmpColHost, h->address + QStringLiteral(" (") + h->name + QLatin1Char(')'));
                                afterLookup(h);
                            });
}

void TSnmpScanner::afterLookup(Host* h)
{
    if (stopped_) return hostDone(h, false);
    if (!settings_.pingBeforeScan) return afterPing(h);
    set(h, SnmpColStatus, QStringLiteral(">Pinging ..."));
    h->pinger = std::make_unique<TPingHost>(echo_);
    connect(h->pinger.get(), &TPingHost::finished, this, [this, h](bool answered) {
        if (h->finished) return;
        if (stopped_) return hostDone(h, false);
        if (answered) {
            h->pingTime = h->pinger->roundTrip();
            return afterPing(h);
        }
        if (settings_.skipNonReplied) {
            set(h, SnmpColStatus, QStringLiteral("Pinging ... no reply"));
            return hostDone(h, true);
        }
        set(h, SnmpColStatus, QStringLiteral(">Pinging ... no reply"));
        afterPing(h);
    });
    h->pinger->Ping(h->address, settings_.pingTimeout, settings_.pingSize, settings_.pingTtl, settings_.pingPackets);
}

void TSnmpScanner::afterPing(Host* h)
{
    if (!settings_.getHostName || !h->name.isEmpty()) return beginSnmp(h);
    set(h, SnmpColStatus, QStringLiteral(">Get host name ..."));
    h->lookup = StartLookup(LookupQuery::reverseOf(h->sin), stopFlag_, this, [this, h](const LookupResult& r) {
        if (h->finished) return;
        if (stopped_) return hostDone(h, false);
        if (r.ok() && !r.entry.name.isEmpty()) {
            h->name = r.entry.name;
            set(h, SnmpColHost, h->address + QStringLiteral(" (") + h->name + QLatin1Char(')'));
        } else if (settings_.skipUnresolved) {
            set(h, SnmpColStatus, QStringLiteral("Get host name ... not resolved"));
            return hostDone(h, true);
        } else {
            set(h, SnmpColStatus, QStringLiteral(">Get host name ... not resolved"));
        }
        beginSnmp(h);
    });
}

void TSnmpScanner::beginSnmp(Host* h)
{
    set(h, SnmpColStatus, QStringLiteral(">SNMP requests..."));
    TVarSin to = h->sin;
    to.setPort(quint16(settings_.port));
    h->fd = ::socket(to.family(), SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (h->fd < 0 || ::connect(h->fd, to.sockaddrPtr(), to.length()) != 0) {
        set(h, SnmpColStatus, platform::SocketErrorMessage(platform::SocketErrorFromErrno(errno)));
        return hostDone(h, true);
    }
    h->watch = loop_->add(h->fd, platform::ReadinessLoop::Readable, [this, h](unsigned) { onReadable(h); });
    h->timer.start();
    snmpGet(h, QStringLiteral("1.3.6.1.2.1.1.1.0"), [this, h](bool ok, const QString& value) {
        if (!ok) {
            set(h, SnmpColStatus, value);
            return hostDone(h, true);
        }
        const qint64 took = h->pingTime >= 0 ? h->pingTime : h->timer.elapsed();
        set(h, SnmpColStatus, QStringLiteral("Reply time: %1 ms").arg(took));
        const QByteArray community = settings_.communities.value(h->community);
        set(h, SnmpColCommunity, QString::fromUtf8(community));
        set(h, SnmpColDescription, value);
        TSnmpTargetRec rec;
        rec.address = h->sin.isIPv4() ? ntohl(h->sin.ipv4()) : 0;
        rec.hostName = h->name;
        rec.port = settings_.port;
        rec.version = quint8(settings_.version);
        rec.community = community;
        if (h->sin.isIPv4()) targets_->AddTarget(rec, false);
        stepAfterDescription(h);
    });
}

void TSnmpScanner::stepAfterDescription(Host* h)
{
    h->steps = 6 + int(settings_.fields.size());
    auto stepDone = [this, h] {
        if (--h->steps == 0) hostDone(h, true);
    };
    snmpGet(h, QStringLiteral("1.3.6.1.2.1.1.2.0"), [this, h, stepDone](bool ok, const QString& value) {
        if (!ok) return stepDone();
        const QString known = SnmpSystemIdName(value);
        if (!known.isEmpty()) {
            set(h, SnmpColSystemId, known);
            return stepDone();
        }
        set(h, SnmpColSystemId, value);
        snmpGet(h, value + QStringLiteral(".0"), [this, h, stepDone](bool ok2, const QString& v2) {
            if (ok2) set(h, SnmpColSystemId, v2);
            stepDone();
        });
    });
    snmpGet(h, QStringLiteral("1.3.6.1.2.1.1.3.0"), [this, h, stepDone](bool ok, const QString& value) {
        set(h, SnmpColUpTime, ok ? SnmpUpTimeText(value) : QStringLiteral("?"));
        stepDone();
    });
    snmpGet(h, QStringLiteral("1.3.6.1.2.1.4.1.0"), [this, h, stepDone](bool ok, const QString& value) {
        set(h, SnmpColRouter, !ok ? QStringLiteral("?") : value == QLatin1String("1") ? QStringLiteral("Yes") : QStringLiteral("No"));
        stepDone();
    });
    snmpGet(h, QStringLiteral("1.3.6.1.2.1.2.1.0"), [this, h, stepDone](bool ok, const QString& value) {
        set(h, SnmpColInterfaces, ok ? value : QStringLiteral("?"));
        stepDone();
    });
    auto tcp = [this, h, stepDone](bool isMax, bool ok, const QString& value) {
        if (isMax)
            h->tcpMax = !ok ? QStringLiteral("?") : value == QLatin1String("-1") ? QStringLiteral("dynamic") : value;
        else
            h->tcpCurrent = ok ? value : QStringLiteral("?");
        if (++h->tcpParts == 2) set(h, SnmpColTcp, h->tcpCurrent + QStringLiteral(" / ") + h->tcpMax);
        stepDone();
    };
    snmpGet(h, QStringLiteral("1.3.6.1.2.1.6.9.0"), [tcp](bool ok, const QString& v) { tcp(false, ok, v); });
    snmpGet(h, QStringLiteral("1.3.6.1.2.1.6.4.0"), [tcp](bool ok, const QString& v) { tcp(true, ok, v); });
    for (int i = 0; i < settings_.fields.size(); ++i) {
        const int column = SnmpFixedColumns + i;
        snmpGet(h, settings_.fields.at(i).oid, [this, h, stepDone, column](bool ok, const QString& value) {
            set(h, column, ok ? value : QStringLiteral("?"));
            stepDone();
        });
    }
}

void TSnmpScanner::snmpGet(Host* h, const QString& oid, std::function<void(bool, const QString&)> done)
{
    auto* g = new Get;
    g->oid = oid.startsWith(QLatin1Char('.')) ? oid.mid(1) : oid;
    g->community = h->community;
    g->done = std::move(done);
    h->gets.append(g);
    if (g->community >= 0)
        g->id = NewRequestId();
    else
        for (int c = 0; c < settings_.communities.size(); ++c) g->ids.append(NewRequestId());
    sendTry(h, g);
}

void TSnmpScanner::sendTry(Host* h, Get* g)
{
    codec::snmp::Message m;
    m.version = settings_.version;
    m.pduType = codec::ber::tag::GetRequest;
    m.varbinds.push_back({g->oid.toStdString(), codec::ber::tag::Null, {}});
    const int first = g->community >= 0 ? g->community : 0;
    const int last = g->community >= 0 ? g->community : int(settings_.communities.size()) - 1;
    for (int c = first; c <= last; ++c) {
        m.community = settings_.communities.value(c).toStdString();
        m.requestId = g->community >= 0 ? g->id : g->ids.at(c);
        const auto bytes = codec::snmp::encode(m);
        if (!bytes) return finishGet(h, g, false, QString::fromStdString(bytes.error));
        // The port refused an earlier send of this try: that send's error, as a reply's.
        const ssize_t sent = ::send(h->fd, bytes.value->data(), bytes.value->size(), 0);
        if (sent < 0) g->error = SocketErrorText(platform::SocketErrorFromErrno(errno));
    }
    const int wait = qMax(1, settings_.timeoutMs / 1000) * 1000;
    g->deadline = deadlines_->add(wait, [this, h, g] {
        g->deadline = 0;
        if (g->error.isEmpty()) g->error = h->garbled.isEmpty() ? QStringLiteral("SNMP: No answer") : h->garbled;
        onTryTimeout(h, g);
    });
}

void TSnmpScanner::onTryTimeout(Host* h, Get* g)
{
    if (stopped_) return finishGet(h, g, false, QStringLiteral("Terminated"));
    // A later community answered this try and no earlier one did.
    if (g->best) return takeReply(h, g, g->bestCommunity, *g->best);
    if (++g->attempt < settings_.retries) {
        g->error.clear();
        return sendTry(h, g);
    }
    finishGet(h, g, false, g->error);
}

void TSnmpScanner::onReadable(Host* h)
{
    char buf[8192];
    while (h->fd >= 0) {
        const ssize_t n = ::recv(h->fd, buf, sizeof buf, 0);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            // An ICMP error (port unreachable) on the connected socket: every try in flight has failed.
            const QString text = SocketErrorText(platform::SocketErrorFromErrno(errno));
            const QList<Get*> inFlight = h->gets;
            for (Get* g : inFlight) {
                if (h->finished || !h->gets.contains(g) || !g->deadline) continue;
                deadlines_->cancel(g->deadline);
                g->deadline = 0;
                g->error = text;
                onTryTimeout(h, g);
            }
            continue;
        }
        const auto d = codec::snmp::decode({reinterpret_cast<const std::uint8_t*>(buf), std::size_t(n)});
        if (!d) {
            // Only the agent's address and port reach this connected socket: it answered.
            h->garbled = QStringLiteral("SNMP: The agent answered with an unreadable message (%1)")
                             .arg(QString::fromStdString(d.error));
            continue;
        }
        const codec::snmp::Message& m = *d.value;
        Get* g = nullptr;
        int community = -1;
        for (Get* x : h->gets) {
            if (!x->deadline) continue;
            if (x->community >= 0 && x->id == m.requestId) {
                g = x;
                community = x->community;
            } else if (x->community < 0 && x->ids.contains(m.requestId)) {
                g = x;
                community = int(x->ids.indexOf(m.requestId));
            }
        }
        if (!g) continue;
        if (g->community < 0) {
            if (!g->best || community < g->bestCommunity) {
                g->best = m;
                g->bestCommunity = community;
            }
            // Only the first community's answer cannot be bettered; a later one's
            // waits for this try's end.
            if (g->bestCommunity != 0) continue;
        }
        takeReply(h, g, community, m);
    }
}

void TSnmpScanner::takeReply(Host* h, Get* g, int community, const codec::snmp::Message& m)
{
    if (g->deadline) deadlines_->cancel(g->deadline);
    g->deadline = 0;
    if (h->community < 0) h->community = community;
    if (m.errorStatus != 0) return finishGet(h, g, false, SnmpErrorText(m.errorStatus));
    const codec::snmp::VarBind* vb = nullptr;
    for (const auto& b : m.varbinds)
        if (b.oid == g->oid.toStdString()) vb = &b;
    if (!vb) return finishGet(h, g, false, QStringLiteral("SNMP error: no value returned"));
    if (codec::snmp::isException(vb->type)) {
        return finishGet(h, g, false, vb->type == codec::ber::tag::NoSuchObject ? QStringLiteral("SNMP error: No such object")
                                      : vb->type == codec::ber::tag::NoSuchInstance ? QStringLiteral("SNMP error: No such instance")
                                                                                    : QStringLiteral("SNMP error: End of MIB view"));
    }
    QByteArray value = QByteArray::fromStdString(vb->value);
    if (vb->type == codec::ber::tag::OctetString
        && std::any_of(value.begin(), value.end(), [](char c) { return (uchar(c) < 0x20 && c != '\r' && c != '\n') || uchar(c) == 0x7F; })) {
        QByteArray hex;
        for (char c : value) hex += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
        value = hex;
    }
    finishGet(h, g, true, QString::fromUtf8(value));
}

void TSnmpScanner::finishGet(Host* h, Get* g, bool ok, const QString& value)
{
    if (g->deadline) deadlines_->cancel(g->deadline);
    h->gets.removeOne(g);
    auto done = std::move(g->done);
    delete g;
    if (h->finished) return;
    done(ok, value);
}

void TSnmpScanner::closeSocket(Host* h)
{
    if (h->fd < 0) return;
    loop_->removeBeforeClose(h->watch);
    ::close(h->fd);
    h->fd = -1;
}

void TSnmpScanner::hostDone(Host* h, bool finished)
{
    if (h->finished) return;
    h->finished = true;
    h->lookup.cancel();
    for (Get* g : h->gets) {
        if (g->deadline) deadlines_->cancel(g->deadline);
        delete g;
    }
    h->gets.clear();
    closeSocket(h);
    const QString status = model_->cell(h->row, SnmpColStatus);
    if (!finished) set(h, SnmpColStatus, QStringLiteral("Terminated"));
    else if (status.startsWith(QLatin1Char('>'))) set(h, SnmpColStatus, status.mid(1));
    SnmpAgentRow row;
    for (int c = 0; c < SnmpFixedColumns; ++c) row.cells[c] = model_->cell(h->row, c);
    for (int c = SnmpFixedColumns; c < model_->captions().size(); ++c)
        row.custom.append({model_->captions().at(c), model_->cell(h->row, c)});
    Q_EMIT record(SnmpAgentRecord(row));
    if (OnRowDone) OnRowDone(h->row);
    ++done_;
    if (total_ > 1 && !stopped_) Q_EMIT progress(double(done_) * 100.0 / total_);
    hosts_.removeOne(h);
    // The pinger may be the sender of the signal being handled; the host itself
    // may still be on the stack (a reply handler), so it is freed with the run.
    if (h->pinger) h->pinger.release()->deleteLater();
    retired_.emplace_back(h);
    CallLater(this, [this, run = run_] {
        if (run == run_ && running_) fill();
    });
}

void TSnmpScanner::stop()
{
    if (!running_ || stopped_) return;
    stopped_ = true;
    stopFlag_->set();
    const QList<Host*> all = hosts_;
    for (Host* h : all) {
        if (h->pinger) h->pinger->Stop();
        hostDone(h, false);
    }
}

void TSnmpScanner::end(bool canceled)
{
    if (!running_) return;
    running_ = false;
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    const quint64 last = model_->addStatusRow((canceled ? QStringLiteral("Canceled by user (at ") : QStringLiteral("Done (at ")) + time + QLatin1Char(')'));
    if (OnRowDone) OnRowDone(last);
    Q_EMIT progress(-1);
    const quint64 empty = model_->addStatusRow(QString());
    if (OnRowDone) OnRowDone(empty);
    finishLater(canceled ? ToolOutcome::Stopped : ToolOutcome::Completed);
}
