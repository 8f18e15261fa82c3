#include "monitors/connectionstool.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "monitors/connnames.h"
#include "net/varsin.h"
#include "platform/workers.h"
#include "scanners/portscan.h"

ConnectionsTool::ConnectionsTool(OutputPane& pane, QObject* parent) : TypedTool(parent), pane_(pane) {}

// A snapshot being taken is dropped with this object.
ConnectionsTool::~ConnectionsTool() = default;

const RecordSchema<ConnectionRecord>& ConnectionRecord::Schema()
{
    using R = ConnectionRecord;
    static const RecordSchema<R> schema{"connection", {
        {"protocol", [](const R& r) -> QVariant { return r.entry.info.Protocol; }},
        {"local_address", [](const R& r) -> QVariant { return r.entry.info.LocalAddr; }},
        {"local_port", [](const R& r) -> QVariant { return r.entry.info.LocalPort; }},
        {"remote_address", [](const R& r) -> QVariant { return r.entry.info.RemoteAddr; }},
        {"remote_port", [](const R& r) -> QVariant { return r.entry.info.RemotePort; }},
        {"state", [](const R& r) -> QVariant { return ConnStateName(r.entry.info.State); }},
        {"process", [](const R& r) -> QVariant { return r.entry.pid ? QVariant(r.entry.process) : QVariant(); }},
        {"pid", [](const R& r) -> QVariant { return r.entry.pid ? QVariant(r.entry.pid) : QVariant(); }},
        {"local_name", [](const R& r) -> QVariant { return r.localName.isEmpty() ? QVariant() : QVariant(r.localName); }},
        {"remote_name", [](const R& r) -> QVariant { return r.remoteName.isEmpty() ? QVariant() : QVariant(r.remoteName); }},
    }};
    return schema;
}

bool ConnectionsTool::start(const ConnectionsRequest& request)
{
    if (running_) return refuse(QStringLiteral("The connection table is being read"));
    request_ = request;
    filter_ = request.filter ? *request.filter : ConnFilter::FromOptions();
    if (request.includeList) {
        filter_.mode = 1;
        filter_.addresses = std::make_shared<ConnAddressFilter>(*request.includeList);
    }
    const int family = request.familyMode >= 0 ? request.familyMode : Options().ConnList.ConnIPVer;
    running_ = true;
    rows_.clear();
    runError_.clear();
    logError_.clear();
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    if (!pool) {
        running_ = false;
        return refuse(QStringLiteral("No worker thread"));
    }
    pool->run(
        this, [family](const platform::CancelToken&) { return TakeConnSnapshot(family); },
        [this, run = ++run_](ConnSnapshot snap) {
            if (run == run_) snapshotDone(std::move(snap)); // not one of a stopped run
        });
    return true;
}

void ConnectionsTool::stop()
{
    if (!running_) return;
    running_ = false;
    names_.reset();
    AppendLine(pane_, QStringLiteral("Canceled by user"));
    finishLater(ToolOutcome::Stopped);
}

void ConnectionsTool::snapshotDone(ConnSnapshot snap)
{
    if (!running_) return;
    hiddenIPv6_ = snap.hiddenIPv6;
    if (!snap.error.isEmpty()) {
        running_ = false;
        runError_ = snap.error;
        AppendLine(pane_, QStringLiteral("Error: ") + snap.error);
        finishLater(ToolOutcome::Failed);
        return;
    }
    if (request_.drop) {
        dropConnection(snap.entries);
        return;
    }
    const auto& o = Options().ConnList;
    if (o.ConnSaveLog && !o.ConnLogFile.isEmpty()) {
        logError_ = log_.Write(o.ConnLogFile, snap.entries, filter_, o.ConnShowPorts ? &ProgramPortList() : nullptr);
        if (!logError_.isEmpty()) AppendLine(pane_, logError_);
    } else {
        log_.Disable();
    }
    // The lines shown now matter only to the next refresh's log.
    const bool logging = o.ConnSaveLog && !o.ConnLogFile.isEmpty();
    QSet<QString> shown;
    for (ConnEntry& e : snap.entries)
        if (filter_.Passes(e)) {
            if (logging) shown.insert(ConnRowLine(e));
            rows_.push_back(std::move(e));
        }
    log_.SetShown(std::move(shown));
    if (!request_.resolve) {
        finish();
        return;
    }
    names_ = std::make_unique<ConnNameResolver>();
    connect(names_.get(), &ConnNameResolver::idle, this, &ConnectionsTool::finish);
    for (const ConnEntry& e : rows_) {
        names_->Name(e.info.LocalAddr);
        names_->Name(e.info.RemoteAddr);
    }
    if (names_->Pending() == 0) finish();
}

void ConnectionsTool::dropConnection(const std::vector<ConnEntry>& entries)
{
    running_ = false;
    const ConnectionsRequest::Tuple& t = *request_.drop;
    const auto same = [](const QString& a, const QString& b) {
        const auto x = TVarSin::fromLiteral(a), y = TVarSin::fromLiteral(b);
        return x && y ? *x == *y : a == b;
    };
    for (const ConnEntry& e : entries) {
        const TQxCONNINFO& c = e.info;
        if (!c.Protocol.startsWith(QLatin1String("TCP")) || c.State != 5 || c.LocalPort != t.localPort
            || c.RemotePort != t.remotePort || !same(c.LocalAddr, t.localAddr) || !same(c.RemoteAddr, t.remoteAddr))
            continue;
        QString error;
        if (DropConnection(e, &error)) {
            AppendLine(pane_, QStringLiteral("Dropped: ") + ConnRowLine(e).trimmed());
            finishLater(ToolOutcome::Completed);
        } else {
            AppendLine(pane_, QStringLiteral("Cannot drop connection"));
            AppendLine(pane_, error);
            finishLater(ToolOutcome::Failed);
        }
        return;
    }
    AppendLine(pane_, QStringLiteral("Cannot drop connection"));
    AppendLine(pane_, QStringLiteral("No established TCP connection %1:%2 - %3:%4")
                          .arg(t.localAddr).arg(t.localPort).arg(t.remoteAddr).arg(t.remotePort));
    finishLater(ToolOutcome::Failed);
}

QString ConnectionsTool::ReportLine(const QStringList& t, int n)
{
    static const QByteArray narrow = "  %-7s    %-15s:%-5.5s   %-15s:%-5.5s   %-12s  %s";
    static const QByteArray wide = "  %-7s    %-15s:%-15.15s   %-15s:%-15.15s   %-12s  %s";
    const QByteArray format = n == 5    ? narrow
                              : n == 15 ? wide
                                        : (QStringLiteral("  %-7s    %-15s:%-") + QString::number(n) + QLatin1Char('.')
                                           + QString::number(n) + QStringLiteral("s   %-15s:%-") + QString::number(n)
                                           + QLatin1Char('.') + QString::number(n) + QStringLiteral("s   %-12s  %s"))
                                              .toLatin1();
    QByteArray a[7];
    for (int i = 0; i < 7; ++i) a[i] = t.value(i).toUtf8();
    return QString::asprintf(format.constData(), a[0].constData(), a[1].constData(), a[2].constData(),
                             a[3].constData(), a[4].constData(), a[5].constData(), a[6].constData());
}

void ConnectionsTool::finish()
{
    if (!running_) return;
    running_ = false;
    const bool ports = Options().ConnList.ConnShowPorts;
    const TPortList& list = ProgramPortList();
    for (const ConnEntry& e : rows_) {
        const TQxCONNINFO& c = e.info;
        const QString localName = names_ ? names_->Name(c.LocalAddr) : QString();
        const QString remoteName = names_ ? names_->Name(c.RemoteAddr) : QString();
        QString lport = QString::number(c.LocalPort), rport = QString::number(c.RemotePort);
        if (ports) {
            const int side = NamedPortSide(c.LocalPort, c.RemotePort);
            const QString name = side == 1 ? list.PortName(c.LocalPort) : side == 2 ? list.PortName(c.RemotePort) : QString();
            if (!name.isEmpty()) (side == 1 ? lport : rport) = name;
        }
        AppendLine(pane_, ReportLine({c.Protocol, localName.isEmpty() ? c.LocalAddr : localName, lport,
                                      remoteName.isEmpty() ? c.RemoteAddr : remoteName, rport, ConnStateName(c.State),
                                      e.process + QLatin1Char(':') + QString::number(e.pid)},
                                     ports ? 15 : 5));
        Q_EMIT record(MakeRecord(ConnectionRecord{e, localName, remoteName}));
    }
    names_.reset();
    finishLater(ToolOutcome::Completed);
}
