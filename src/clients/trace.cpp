#include "clients/trace.h"

#include "app/outputpane.h"
#include "app/settings.h"

#include <algorithm>

TraceSettings TraceSettings::fromOptions()
{
    const GlobalOptions& o = Options();
    TraceSettings s;
    s.TTL = o.PingTrace.TTL;
    s.Timeout = o.PingTrace.Timeout;
    s.PacketSize = o.PingTrace.PacketSize;
    s.Hops = o.PingTrace.Hops;
    s.StopTrace = o.PingTrace.StopTrace;
    s.ShowHostsDescription = o.Environ.ShowHostsDescription;
    return s;
}

const RecordSchema<HopResult>& HopResult::Schema()
{
    using R = HopResult;
    static const RecordSchema<R> schema{"hop", {
        {"hop", [](const R& r) -> QVariant { return r.hop; }},
        {"address", [](const R& r) -> QVariant { return r.address; }},
        {"name", [](const R& r) -> QVariant { return r.name; }},
        {"rtt_ms", [](const R& r) -> QVariant { return r.rttMs >= 0 ? QVariant(r.rttMs) : QVariant(); }},
        {"error", [](const R& r) -> QVariant { return r.error; }},
    }};
    return schema;
}

QString NormaliseTraceHost(const QString& text)
{
    QString host = text.trimmed();
    for (const QLatin1String prefix : {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://")})
        if (host.startsWith(prefix, Qt::CaseInsensitive)) host.remove(0, prefix.size());
    if (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
}

QString TraceHopLine(int hop, const QString& address, bool ipv6, int roundtime)
{
    return QStringLiteral("Hop ") + QString::number(hop).leftJustified(2) + QStringLiteral("\t   IP ")
         + address.leftJustified(ipv6 ? 35 : 16) + QStringLiteral("\t  Time : ")
         + QString::number(roundtime).leftJustified(6);
}

QString TraceErrorLine(int hop, const QString& message)
{
    return QStringLiteral("Hop ") + QString::number(hop) + QStringLiteral("\t   Error: ") + message;
}

namespace {

bool isAddressChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char(':')
        || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
}

// The address as a whole word: "10.0.0.1" is not found inside "10.0.0.10".
bool containsAddress(const QString& line, const QString& address)
{
    for (int at = line.indexOf(address); at >= 0; at = line.indexOf(address, at + 1)) {
        const int end = at + address.size();
        const bool before = at > 0 && isAddressChar(line.at(at - 1));
        const bool after = end < line.size() && isAddressChar(line.at(end));
        if (!before && !after) return true;
    }
    return false;
}

} // namespace

void DecorateTraceLines(OutputPane& pane, const QString& address, const QString& nameText)
{
    if (address.isEmpty()) return;
    for (int i = 0; i < pane.lineCount(); ++i) {
        const QString line = pane.line(i);
        if (line.contains(QLatin1Char('(')) || !containsAddress(line, address)) continue;
        pane.setLine(i, line + QStringLiteral("   (") + nameText + QLatin1Char(')'));
    }
}

TraceRequests& TraceRequests::instance()
{
    static TraceRequests requests;
    return requests;
}

void RequestTrace(const QString& host)
{
    emit TraceRequests::instance().traceRequested(host);
}

TraceTool::TraceTool(OutputPane& pane, QObject* parent) : TypedTool(parent), pane_(pane), engine_(new TTraceRoute6(this))
{
    connect(engine_, &TTraceRoute6::OnRoute, this, &TraceTool::onRoute);
    connect(engine_, &TTraceRoute6::OnError, this, &TraceTool::onError);
    connect(engine_, &TTraceRoute6::finished, this, &TraceTool::onEngineFinished);
}

TraceTool::~TraceTool() = default;

bool TraceTool::start(const TraceRequest& request)
{
    if (running_) return refuse(QStringLiteral("A trace is already running"));
    settings = request.settings;
    requestDns_ = request.useDns;
    running_ = true;
    stopped_ = false;
    failed_ = false;
    engineDone_ = false;
    lookupBusy_ = false;
    queue_.clear();
    const quint64 generation = ++generation_;

    host_ = NormaliseTraceHost(request.host);
    emit hostNormalised(host_);

    engine_->TimeToLive = quint8(settings.TTL & 0xff);
    engine_->Timeout = settings.Timeout;
    engine_->Blocksize = quint8(settings.PacketSize & 0xff);
    // Every hop up to Hops is probed at once: a run of silent hops then costs one
    // time-out. With StopTrace the first silent hop ends the trace anyway.
    engine_->Window = std::clamp(settings.Hops, 1, 255);

    if (const auto literal = TVarSin::fromLiteral(host_)) {
        addressText_ = host_;
        if (literal->isIPv6() && !IPv6NameServicesAvailable()) {
            AppendToLastLine(pane_, QStringLiteral("  not resolved"));
            failed_ = true;
            QMetaObject::invokeMethod(this, [this, generation] {
                if (generation == generation_) finish();
            }, Qt::QueuedConnection);
            return true;
        }
        QMetaObject::invokeMethod(this, [this, generation, sin = *literal] {
            if (generation == generation_) resolved(true, sin);
        }, Qt::QueuedConnection);
        return true;
    }
    AppendLine(pane_, QStringLiteral("Lookup ") + host_ + QStringLiteral(" in DNS .."));
    auto done = [this, generation](bool ok, const TVarSin& sin) {
        if (generation != generation_ || !running_) return;
        if (ok) {
            addressText_ = sin.text();
            AppendToLastLine(pane_, QStringLiteral(" resolved to ") + addressText_);
        } else {
            AppendToLastLine(pane_, QStringLiteral("  not resolved"));
            failed_ = true;
        }
        resolved(ok, sin);
    };
    if (forwardLookup)
        forwardLookup(host_, this, done);
    else
        NameToSin(host_, this, done);
    return true;
}

void TraceTool::resolved(bool ok, const TVarSin& sin)
{
    if (!running_) return;
    if (!ok || stopped_) return finish();
    const QString heading = QStringLiteral("Tracing route to ") + host_ + QStringLiteral(" [") + addressText_
                          + QLatin1Char(']');
    if (addressText_ != host_)
        ReplaceLastLine(pane_, heading);
    else
        AppendLine(pane_, heading);
    engine_->Target = sin;
    try {
        engine_->Trace();
    } catch (const EICMPError& e) {
        // Without ICMP there is no trace: say so instead of a bare "Done".
        AppendLine(pane_, QStringLiteral("Error: ") + e.message());
        failed_ = true;
        finish();
    }
}

void TraceTool::onRoute(int hop, const TVarSin& addr, int roundtime)
{
    Event e;
    e.route = true;
    e.hop = hop;
    e.addr = addr;
    e.roundtime = roundtime;
    queue_.enqueue(e);
    pump();
}

void TraceTool::onError(int error, const QString& msg)
{
    Event e;
    e.hop = engine_->currentHop();
    e.msg = msg;
    queue_.enqueue(e);
    // The stop decision is taken now, before the engine sends the next probe.
    if (settings.StopTrace || engine_->currentHop() > settings.Hops) engine_->Stop();
    pump();
}

void TraceTool::onEngineFinished()
{
    engineDone_ = true;
    pump();
}

// Writes the queued hop events in order; a reverse lookup holds the queue until
// its name has decorated the lines.
void TraceTool::pump()
{
    while (running_ && !lookupBusy_ && !queue_.isEmpty()) {
        const Event e = queue_.dequeue();
        if (!e.route) {
            AppendLine(pane_, TraceErrorLine(e.hop, e.msg));
            emitHop(e, QString());
            continue;
        }
        const QString address = e.addr.text();
        AppendLine(pane_, TraceHopLine(e.hop, address, e.addr.isIPv6(), e.roundtime));
        if (!dnsWanted()) {
            emitHop(e, QString());
            continue;
        }
        lookupBusy_ = true;
        const quint64 generation = generation_;
        auto named = [this, generation, address, e](const QString& name) {
            if (generation != generation_ || !running_) return;
            QString text = name.isEmpty() ? QStringLiteral("not resolved") : name;
            if (!name.isEmpty() && settings.ShowHostsDescription) {
                const QString description = HostDescription(name);
                if (!description.isEmpty()) text = name + QStringLiteral("  |  ") + description;
            }
            DecorateTraceLines(pane_, address, text);
            emitHop(e, name);
            lookupBusy_ = false;
            pump();
        };
        if (reverseLookup)
            reverseLookup(e.addr, this, named);
        else
            SinToName(e.addr, this, named);
    }
    if (running_ && engineDone_ && !lookupBusy_ && queue_.isEmpty()) {
        if (!stopped_) AppendLine(pane_, QStringLiteral("Done"));
        finish();
    }
}

void TraceTool::stop()
{
    if (!running_) return;
    stopped_ = true;
    // Lines already received are written; pending name lookups are dropped.
    lookupBusy_ = false;
    ++generation_;
    const auto pending = queue_;
    queue_.clear();
    for (const Event& e : pending) {
        AppendLine(pane_, e.route ? TraceHopLine(e.hop, e.addr.text(), e.addr.isIPv6(), e.roundtime)
                                  : TraceErrorLine(e.hop, e.msg));
        emitHop(e, QString());
    }
    if (engine_->isRunning()) {
        engine_->Stop(); // finished follows, queued
        return;
    }
    finish();
}

void TraceTool::emitHop(const Event& e, const QString& name)
{
    HopResult hop;
    hop.hop = e.hop;
    if (e.route) {
        hop.address = e.addr.text();
        hop.name = name;
        hop.rttMs = e.roundtime;
    } else {
        hop.error = e.msg;
    }
    Q_EMIT record(MakeRecord(hop));
}

void TraceTool::finish()
{
    if (!running_) return;
    running_ = false;
    if (engine_->isRunning()) engine_->Stop();
    // Queued like every tool's end; the engine's own finish may arrive first.
    finishLater(stopped_ ? ToolOutcome::Stopped : failed_ ? ToolOutcome::Failed : ToolOutcome::Completed);
}
