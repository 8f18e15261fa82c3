#include "snmp/snmpquery.h"

#include "app/outputpane.h"
#include "codec/ber.h"

#include <QMetaObject>

namespace {

QString hexBytes(const QByteArray& bytes)
{
    QString out;
    for (int i = 0; i < bytes.size(); ++i) {
        if (i && i % 16 == 0) out += QLatin1Char('\n');
        out += QStringLiteral("%1 ").arg(uchar(bytes[i]), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

bool printable(const QByteArray& s)
{
    return codec::ber::isPrintableOctets(std::string_view(s.constData(), size_t(s.size())));
}

QString quoted(const QByteArray& s)
{
    QString out = QStringLiteral("\"");
    for (char c : s) {
        if (c == '"' || c == '\\') out += QLatin1Char('\\');
        out += QLatin1Char(c);
    }
    return out + QLatin1Char('"');
}

QString typeName(int type)
{
    switch (type) {
    case snmptag::Integer: return QStringLiteral("INTEGER");
    case snmptag::OctetString: return QStringLiteral("STRING");
    case snmptag::Null: return QStringLiteral("NULL");
    case snmptag::Oid: return QStringLiteral("OID");
    case snmptag::IpAddress: return QStringLiteral("IpAddress");
    case snmptag::Counter32: return QStringLiteral("Counter32");
    case snmptag::Gauge32: return QStringLiteral("Gauge32");
    case snmptag::TimeTicks: return QStringLiteral("Timeticks");
    case snmptag::Opaque: return QStringLiteral("OPAQUE");
    case snmptag::Counter64: return QStringLiteral("Counter64");
    case snmptag::NoSuchObject: return QStringLiteral("noSuchObject");
    case snmptag::NoSuchInstance: return QStringLiteral("noSuchInstance");
    case snmptag::EndOfMibView: return QStringLiteral("endOfMibView");
    default: return QStringLiteral("tag%1").arg(type);
    }
}

QString valueText(const TSNMPMib& b)
{
    const QString v = QString::fromLatin1(b.Value);
    switch (b.ValueType) {
    case snmptag::OctetString:
        if (b.Value.isEmpty()) return QStringLiteral("\"\"");
        if (printable(b.Value)) return QStringLiteral("STRING: ") + quoted(b.Value);
        return QStringLiteral("Hex-STRING: ") + hexBytes(b.Value);
    case snmptag::Oid: return QStringLiteral("OID: .") + v;
    case snmptag::TimeTicks: return QStringLiteral("Timeticks: (%1) %2").arg(v, SnmpTicksText(v.toULongLong()));
    case snmptag::Null: return QStringLiteral("NULL");
    case snmptag::Opaque: return QStringLiteral("OPAQUE: ") + hexBytes(b.Value);
    case snmptag::NoSuchObject: return QStringLiteral("No Such Object available on this agent at this OID");
    case snmptag::NoSuchInstance: return QStringLiteral("No Such Instance currently exists at this OID");
    case snmptag::EndOfMibView:
        return QStringLiteral("No more variables left in this MIB View (It is past the end of the MIB tree)");
    case snmptag::Integer:
    case snmptag::IpAddress:
    case snmptag::Counter32:
    case snmptag::Gauge32:
    case snmptag::Counter64:
        return typeName(b.ValueType) + QStringLiteral(": ") + v;
    default:
        return typeName(b.ValueType) + QStringLiteral(": ") + hexBytes(b.Value);
    }
}

} // namespace

QString SnmpTicksText(quint64 ticks)
{
    const quint64 cs = ticks % 100, s = ticks / 100 % 60, m = ticks / 6000 % 60, h = ticks / 360000 % 24,
                  d = ticks / 8640000;
    const QString clock = QString::asprintf("%llu:%02llu:%02llu.%02llu", h, m, s, cs);
    if (d == 0) return clock;
    return QStringLiteral("%1 %2, ").arg(d).arg(d == 1 ? QStringLiteral("day") : QStringLiteral("days")) + clock;
}

QString SnmpBindingLine(const TSNMPMib& b)
{
    QString oid = b.OID;
    if (!oid.startsWith(QLatin1Char('.'))) oid.prepend(QLatin1Char('.'));
    return oid + QStringLiteral(" = ") + valueText(b);
}

namespace {

QString bindingValue(const TSNMPMib& b)
{
    if (b.ValueType == snmptag::OctetString)
        return printable(b.Value) ? QString::fromUtf8(b.Value) : hexBytes(b.Value).trimmed();
    const QString line = valueText(b);
    const int colon = line.indexOf(QStringLiteral(": "));
    return colon >= 0 ? line.mid(colon + 2) : line;
}

} // namespace

const RecordSchema<SnmpBindingResult>& SnmpBindingResult::Schema()
{
    using R = SnmpBindingResult;
    static const RecordSchema<R> schema{"varbind", {
        {"oid", [](const R& r) -> QVariant { return r.binding.OID; }},
        {"type", [](const R& r) -> QVariant { return typeName(r.binding.ValueType); }},
        {"value", [](const R& r) -> QVariant { return bindingValue(r.binding); }},
    }};
    return schema;
}

TSnmpQueryTool::TSnmpQueryTool(OutputPane& pane, QObject* parent) : TypedTool(parent), pane_(pane) {}

// The exchange waits for the agent's time-out: a closed tool drops it and does not wait.
TSnmpQueryTool::~TSnmpQueryTool() { job_.abandon(); }

bool TSnmpQueryTool::start(const SnmpQueryRequest& request)
{
    if (running_) return refuse(QStringLiteral("A query is already running"));
    SnmpQueryRequest req = request;
    if (req.oids.isEmpty() && (req.action == SnmpQueryRequest::Walk || req.action == SnmpQueryRequest::BulkWalk))
        req.oids = {QStringLiteral("1.3.6.1.2.1")};
    if (req.oids.isEmpty()) return refuse(QStringLiteral("No object identifier given"));
    for (const QString& oid : req.oids) {
        QString t = oid;
        if (t.startsWith(QLatin1Char('.'))) t.remove(0, 1);
        if (!codec::ber::encodeOid(t.toStdString())) return refuse(QStringLiteral("Invalid object identifier: ") + oid);
    }
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    if (!pool) return refuse(QStringLiteral("No worker thread"));
    failed_ = false;
    stopped_ = false;
    running_ = true;
    job_ = pool->start(this, [this, req](platform::JobLink& link) {
        // Worker thread: `this` only inside what is posted back.
        auto send = NewRequest(req.target);
        send->exactTimeout = true;
        QString error;
        if (req.action == SnmpQueryRequest::Get || req.action == SnmpQueryRequest::Next) {
            send->Query.PDUType = req.action == SnmpQueryRequest::Get ? snmptag::GetRequest : snmptag::GetNextRequest;
            for (const QString& oid : req.oids) send->Query.AddVarBind(oid, {}, snmptag::Null);
            if (!send->Execute()) {
                error = send->ErrorText;
            } else if (send->Reply.ErrorStatus != 0) {
                error = SnmpErrorText(send->Reply.ErrorStatus);
            } else if (send->Reply.VarBindCount() < int(req.oids.size())) {
                // An answer must hold a binding for each OID asked.
                error = send->Reply.VarBindCount() == 0
                            ? QStringLiteral("The reply holds no variable bindings")
                            : QStringLiteral("The reply holds %1 variable bindings for %2 OIDs")
                                  .arg(send->Reply.VarBindCount()).arg(req.oids.size());
            } else {
                QList<TSNMPMib> all;
                for (int i = 0; i < send->Reply.VarBindCount(); ++i) all.append(*send->Reply.VarBindAt(i));
                link.post([this, all] { deliver(all); });
            }
        } else {
            QList<TSNMPMib> batch;
            const bool bulk = req.action == SnmpQueryRequest::BulkWalk && req.target.Version != 0;
            const WalkResult w = WalkBindings(*send, req.oids.first(), req.maxCount, bulk, [&](const TSNMPMib& b) {
                batch.append(b);
                if (batch.size() >= 256) {
                    link.post([this, batch] { deliver(batch); });
                    batch.clear();
                }
                return !link.canceled();
            });
            if (!batch.isEmpty()) link.post([this, batch] { deliver(batch); });
            error = w.error;
            if (error.isEmpty() && !w.broken.isEmpty() && !link.canceled()) {
                // Past what was shown: the end of an SNMPv1 walk is a reply's
                // noSuchName; anything else the agent got wrong is an error.
                error = w.broken.left(1).toUpper() + w.broken.mid(1);
            }
        }
        link.post([this, error] { done(error); });
    });
    if (!job_.started()) {
        running_ = false;
        return refuse(QStringLiteral("No worker thread"));
    }
    return true;
}

void TSnmpQueryTool::deliver(const QList<TSNMPMib>& batch)
{
    for (const TSNMPMib& b : batch) {
        AppendLine(pane_, SnmpBindingLine(b));
        Q_EMIT record(MakeRecord(SnmpBindingResult{b}));
    }
}

void TSnmpQueryTool::done(const QString& error)
{
    running_ = false;
    if (stopped_) {
        AppendLine(pane_, QStringLiteral("Canceled by user"));
        finishLater(ToolOutcome::Stopped);
        return;
    }
    if (!error.isEmpty()) {
        AppendLine(pane_, QStringLiteral("Error: ") + error);
        finishLater(ToolOutcome::Failed);
        return;
    }
    finishLater(ToolOutcome::Completed);
}

void TSnmpQueryTool::stop()
{
    if (!running_) return;
    stopped_ = true;
    job_.cancel();
}
