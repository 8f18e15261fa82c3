#include "scanners/pingscan.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "net/icmp.h"
#include "net/names.h"
#include "scanners/RelayPane.h"
#include "scanners/ScanLookup.h"
#include "scanners/ScanLists.h"


PingScanSettings PingScanSettings::fromOptions()
{
    const auto& o = Options();
    PingScanSettings s;
    s.packets = o.PingTrace.Packets;
    s.packetSize = o.PingTrace.PacketSize;
    s.timeout = o.PingTrace.Timeout;
    s.ttl = o.PingTrace.TTL;
    s.parallelTargets = o.PingTrace.ParallelTargets;
    s.sendIntervalUs = o.PingTrace.SendInterval;
    s.clearOldInfo = o.Environ.ClearOldInfo;
    return s;
}

const RecordSchema<PingResult>& PingResult::Schema()
{
    using R = PingResult;
    static const RecordSchema<R> schema{"ping", {
        {"host", [](const R& r) -> QVariant { return r.host; }},
        {"address", [](const R& r) -> QVariant { return r.address; }},
        {"alive", [](const R& r) -> QVariant { return r.received > 0; }},
        {"rtt_ms", [](const R& r) -> QVariant { return r.received > 0 ? QVariant(qint64(qRound64(double(r.rttSum) / r.received))) : QVariant(); }},
        {"sent", [](const R& r) -> QVariant { return r.sent; }},
        {"received", [](const R& r) -> QVariant { return r.received; }},
    }};
    return schema;
}

struct TPingScanner::Job {
    explicit Job(OutputPane& pane) : out(pane) {}
    quint64 id = 0;
    QObject context;    // lookups write into `out`: they end with the job
    QString target;
    QString ip;
    TVarSin address;    // of `ip`; not set when `ip` is no address literal
    RelayPane out;
    quint64 ticket = 0; // the echo in flight, 0 when none
    int sent = 0;
    int index = 0;      // 1-based position in the pass
    bool done = false;
    PingResult result;
};

TPingScanner::TPingScanner(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), engine_(new EchoEngine(this)), stop_(new StopFlag(this))
{
    connect(engine_, &EchoEngine::echoDone, this, &TPingScanner::onEcho);
}

TPingScanner::~TPingScanner()
{
    qDeleteAll(jobs_);
}

bool TPingScanner::start(const PingScanRequest& request)
{
    if (running_) return refuse(QStringLiteral("The Ping Scanner is already running"));
    settings = request.settings;
    if (settings.clearOldInfo) pane_.clear();
    BeginTargets(targets_, request.targets);
    if (!HasFirstTarget(pane_, &targets_)) return refuse(QStringLiteral("Address range not specified."));
    running_ = true;
    stop_->clear();
    engine_->setSendInterval(settings.sendIntervalUs);
    total_ = targets_.Count();
    begun_ = 0;
    active_ = 0;
    fill();
    pump();
    return true;
}

// Starts targets until `parallelTargets` are under way. Finished targets wait
// for the ones before them without holding a slot, up to a bounded backlog, so
// memory stays bounded however long the range is.
void TPingScanner::fill()
{
    const int limit = qMax(1, settings.parallelTargets);
    while (running_ && active_ < limit && int(jobs_.size()) < limit * 8 && !targets_.Current().isEmpty()) {
        auto* job = new Job(pane_);
        job->id = ++lastId_;
        job->target = targets_.Current();
        job->result.host = job->target;
        job->index = ++begun_;
        jobs_.push_back(job);
        byId_.insert(job->id, job);
        ++active_;
        targets_.Next();
        if (jobs_.size() == 1) job->out.goLive();
        startJob(job);
    }
}

void TPingScanner::startJob(Job* job)
{
    if (job->out.isLive() && total_ > 1) Q_EMIT progress(double(job->index - 1) * 100.0 / total_);
    AppendLine(job->out, QStringLiteral("ping ") + job->target + QStringLiteral(" ..."));
    const quint64 id = job->id;
    LookupIPVerbose(job->target, job->out, stop_, &job->context, [this, id](bool ok, const QString& ip) {
        Job* job = byId_.value(id);
        if (!job) return;
        if (!ok) return jobDone(job);
        job->ip = ip;
        job->result.address = ip;
        if (const auto a = TVarSin::fromLiteral(ip.trimmed())) job->address = *a;
        sendNext(job);
    });
}

void TPingScanner::sendNext(Job* job)
{
    AppendLine(job->out, QStringLiteral("ping .."));
    // An address that is not set is answered "Bad destination" by the engine;
    // without ICMP the engine answers "General failure" without sending.
    job->ticket = engine_->echo(job->address, settings.ttl & 0xff, settings.packetSize & 0xff, settings.timeout);
    byTicket_.insert(job->ticket, job);
}

void TPingScanner::onEcho(quint64 ticket, const EchoResult& r)
{
    Job* job = byTicket_.take(ticket);
    if (!job) return;
    job->ticket = 0;
    ++job->result.sent;
    if (r.status == codec::icmp::status::Success) {
        ++job->result.received;
        job->result.rttSum += r.roundTripMs;
        AppendToLastLine(job->out, QStringLiteral(" Received packet from ") + job->ip + QStringLiteral("  Time : ")
                                       + QString::number(r.roundTripMs));
    } else {
        AppendToLastLine(job->out, QStringLiteral(" Error: ") + StatusText(r.status));
    }
    if (++job->sent >= qMax(1, settings.packets)) return jobDone(job);
    sendNext(job);
}

void TPingScanner::jobDone(Job* job)
{
    job->done = true;
    --active_;
    pump();
}

// Retires finished targets from the head; the next one goes live with what it has.
void TPingScanner::pump()
{
    while (running_ && !jobs_.empty() && jobs_.front()->done) {
        Job* done = jobs_.front();
        jobs_.pop_front();
        byId_.remove(done->id);
        Q_EMIT record(MakeRecord(done->result));
        delete done;
        if (!jobs_.empty()) {
            Job* head = jobs_.front();
            if (!head->out.isLive()) {
                if (total_ > 1) Q_EMIT progress(double(head->index - 1) * 100.0 / total_);
                head->out.goLive();
            }
        }
    }
    fill();
    if (running_ && jobs_.empty()) end(false);
}

void TPingScanner::stop()
{
    if (!running_) return;
    stop_->set();
    end(true);
}

void TPingScanner::end(bool canceled)
{
    for (Job* job : jobs_)
        if (job->ticket) engine_->cancel(job->ticket);
    qDeleteAll(jobs_);
    jobs_.clear();
    byId_.clear();
    byTicket_.clear();
    active_ = 0;
    running_ = false;
    // The closing empty line is the caller's (the page frame or the CLI).
    AppendLine(pane_, canceled ? QStringLiteral("Canceled by user") : QStringLiteral("Done"));
    Q_EMIT progress(-1);
    finishLater(canceled ? ToolOutcome::Stopped : ToolOutcome::Completed);
}
