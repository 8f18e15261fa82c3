#include "scanners/pingscan.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "net/icmp.h"
#include "net/names.h"
#include "scanners/RelayPane.h"
#include "scanners/ScanLookup.h"
#include "scanners/ScanLists.h"

#include <QTimer>

PingScanSettings PingScanSettings::fromOptions()
{
    const auto& o = Options();
    PingScanSettings s;
    s.packets = o.PingTrace.Packets;
    s.packetSize = o.PingTrace.PacketSize;
    s.timeout = o.PingTrace.Timeout;
    s.ttl = o.PingTrace.TTL;
    s.parallelTargets = o.PingTrace.ParallelTargets;
    s.clearOldInfo = o.Environ.ClearOldInfo;
    return s;
}

struct TPingScanner::Job {
    explicit Job(OutputPane& pane) : out(pane) {}
    ~Job()
    {
        // The pinger may be inside its own signal: silence it and let it go later.
        if (!pinger) return;
        QObject::disconnect(pinger.get(), nullptr, nullptr, nullptr);
        pinger->Stop();
        pinger.release()->deleteLater();
    }
    quint64 id = 0;     // callbacks find their job by id, never by a stale pointer
    QObject context;    // lookups write into `out`: they end with the job
    QString target;
    QString ip;
    RelayPane out;
    std::unique_ptr<TPingHost> pinger;
    int sent = 0;
    int index = 0;      // 1-based position in the pass
    bool done = false;
};

TPingScanner::TPingScanner(OutputPane& pane, QObject* parent)
    : QObject(parent), pane_(pane), engine_(new EchoEngine(this)), stop_(new StopFlag(this))
{
}

TPingScanner::~TPingScanner()
{
    qDeleteAll(jobs_);
}

bool TPingScanner::start()
{
    if (running_) return false;
    return beginPass();
}

bool TPingScanner::beginPass()
{
    waiting_ = false;
    if (settings.clearOldInfo) pane_.clear();
    if (prepareTargets) prepareTargets(targets_);
    if (!HasFirstTarget(pane_, prepareTargets ? &targets_ : nullptr)) {
        if (running_) {   // a later pass of a continuous run
            running_ = false;
            emit finished(false);
        }
        return false;
    }
    running_ = true;
    stop_->clear();
    total_ = targets_.Count();
    begun_ = 0;
    active_ = 0;
    fill();
    pump();
    return true;
}

// Starts targets until `parallelTargets` are under way. Finished targets wait
// for the ones before them without holding a slot, up to a bounded backlog.
void TPingScanner::fill()
{
    const int limit = qMax(1, settings.parallelTargets);
    while (running_ && active_ < limit && jobs_.size() < limit * 8 && !targets_.Current().isEmpty()) {
        auto* job = new Job(pane_);
        job->id = ++lastId_;
        job->target = targets_.Current();
        job->index = ++begun_;
        jobs_.append(job);
        ++active_;
        targets_.Next();
        if (jobs_.size() == 1) job->out.goLive();
        startJob(job);
    }
}

void TPingScanner::startJob(Job* job)
{
    if (job->out.isLive() && total_ > 1) emit progress(int(qint64(job->index - 1) * 100 / total_));
    AppendLine(job->out, QStringLiteral("ping ") + job->target + QStringLiteral(" ..."));
    const quint64 id = job->id;
    LookupIPVerbose(job->target, job->out, stop_, &job->context, [this, id](bool ok, const QString& ip) {
        Job* job = find(id);
        if (!job) return;
        if (!ok) return jobDone(job);
        job->ip = ip;
        job->pinger = std::make_unique<TPingHost>(engine_);
        connect(job->pinger.get(), &TPingHost::finished, this, [this, id](bool answered) {
            Job* job = find(id);
            if (!job) return;
            if (answered)
                AppendToLastLine(job->out, QStringLiteral(" Received packet from ") + job->ip + QStringLiteral("  Time : ")
                                               + QString::number(job->pinger->roundTrip()));
            else
                AppendToLastLine(job->out, QStringLiteral(" Error: ") + StatusText(job->pinger->lastStatus()));
            if (++job->sent >= qMax(1, settings.packets)) return jobDone(job);
            sendNext(job);
        });
        sendNext(job);
    });
}

TPingScanner::Job* TPingScanner::find(quint64 id) const
{
    for (Job* job : jobs_)
        if (job->id == id) return job;
    return nullptr;
}

void TPingScanner::sendNext(Job* job)
{
    AppendLine(job->out, QStringLiteral("ping .."));
    job->pinger->Ping(job->ip, settings.timeout, settings.packetSize, settings.ttl, 1);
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
    while (running_ && !jobs_.isEmpty() && jobs_.first()->done) {
        delete jobs_.takeFirst();
        if (!jobs_.isEmpty()) {
            Job* head = jobs_.first();
            if (!head->out.isLive()) {
                if (total_ > 1) emit progress(int(qint64(head->index - 1) * 100 / total_));
                head->out.goLive();
            }
        }
    }
    fill();
    if (running_ && jobs_.isEmpty()) endPass(false);
}

void TPingScanner::stop()
{
    if (!running_) return;
    if (waiting_) {   // between passes of a continuous run: the run ends here
        waiting_ = false;
        running_ = false;
        AppendLine(pane_, QStringLiteral("Canceled by user"));
        QTimer::singleShot(0, this, [this] { emit finished(true); });
        return;
    }
    stop_->set();
    endPass(true);
}

void TPingScanner::endPass(bool canceled)
{
    for (Job* job : jobs_)
        if (job->pinger) job->pinger->Stop();
    qDeleteAll(jobs_);
    jobs_.clear();
    active_ = 0;
    AppendLine(pane_, canceled ? QStringLiteral("Canceled by user") : QStringLiteral("Done"));
    emit progress(-1);
    emit passFinished(canceled);
    if (canceled || !settings.continuous) {
        running_ = false;
        QTimer::singleShot(0, this, [this, canceled] { emit finished(canceled); });
        return;
    }
    AppendLine(pane_, QString());
    waiting_ = true;
    QTimer::singleShot(500, this, [this] {
        if (waiting_) beginPass();
    });
}
