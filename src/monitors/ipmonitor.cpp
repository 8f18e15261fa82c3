#include "monitors/ipmonitor.h"

#include "app/outputpane.h"
#include "platform/localmib.h"

#include <QTimer>

#include <algorithm>

using namespace localmib;

namespace {
std::uint32_t read(std::initializer_list<std::uint32_t> tail)
{
    Oid oid = {1, 3, 6, 1, 2, 1};
    oid.insert(oid.end(), tail);
    return std::uint32_t(ReadInteger(oid));
}
} // namespace

IpCounters ReadIpCounters()
{
    IpCounters c;
    c.tcpIn = read({6, 10});
    c.tcpOut = read({6, 11});
    c.udpIn = read({7, 1});
    c.udpOut = read({7, 4});
    c.icmpIn = read({5, 1});
    c.icmpOut = read({5, 14});
    c.udpErr = read({7, 2}) + read({7, 3});
    c.icmpErr = read({5, 2}) + read({5, 15});
    return c;
}

std::uint32_t CounterDelta(std::uint32_t previous, std::uint32_t current)
{
    return current < previous ? 0 : current - previous;
}

IpCounters CounterDeltas(const IpCounters& p, const IpCounters& c)
{
    IpCounters d;
    d.tcpIn = CounterDelta(p.tcpIn, c.tcpIn);
    d.tcpOut = CounterDelta(p.tcpOut, c.tcpOut);
    d.udpIn = CounterDelta(p.udpIn, c.udpIn);
    d.udpOut = CounterDelta(p.udpOut, c.udpOut);
    d.udpErr = CounterDelta(p.udpErr, c.udpErr);
    d.icmpIn = CounterDelta(p.icmpIn, c.icmpIn);
    d.icmpOut = CounterDelta(p.icmpOut, c.icmpOut);
    d.icmpErr = CounterDelta(p.icmpErr, c.icmpErr);
    return d;
}

int EffectiveMonTime(int monTimeMs)
{
    return std::max(monTimeMs, MinimumMonTimeMs);
}

bool IpMonSampler::start(QString* error)
{
    try {
        LoadAgent();
        previous_ = ReadIpCounters();
        return true;
    } catch (const std::runtime_error& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
}

bool IpMonSampler::tick(IpCounters* deltas, IpCounters* totals, QString* error)
{
    try {
        const IpCounters now = ReadIpCounters();
        *deltas = CounterDeltas(previous_, now);
        *totals = previous_ = now;
        return true;
    } catch (const std::runtime_error& e) {
        *error = QString::fromStdString(e.what());
        return false;
    }
}

IpMonitorTool::IpMonitorTool(OutputPane& pane, QObject* parent)
    : TypedTool<IpMonRequest>(parent), pane_(pane), timer_(new QTimer(this))
{
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setObjectName(QStringLiteral("MonitorTimer"));
    connect(timer_, &QTimer::timeout, this, &IpMonitorTool::onTick);
}

bool IpMonitorTool::start(const IpMonRequest& request)
{
    if (running_) return refuse(QStringLiteral("the monitor is running"));
    QString error;
    if (!sampler_.start(&error)) {
        AppendLine(pane_, QStringLiteral("Error: ") + error);
        return refuse(error);
    }
    request_ = request;
    sample_ = 0;
    running_ = true;
    timer_->start(EffectiveMonTime(request.intervalMs));
    return true;
}

void IpMonitorTool::stop()
{
    if (!running_) return;
    running_ = false;
    timer_->stop();
    AppendLine(pane_, QStringLiteral("Canceled by user"));
    finishLater(ToolOutcome::Stopped);
}

bool IpMonitorTool::isRunning() const { return running_; }

void IpMonitorTool::setInterval(int ms) { timer_->setInterval(EffectiveMonTime(ms)); }

int IpMonitorTool::interval() const { return timer_->interval(); }

const RecordSchema<IpMonSample>& IpMonSample::Schema()
{
    using R = IpMonSample;
    static const RecordSchema<R> schema{"ipmon", {
        {"sample", [](const R& r) -> QVariant { return r.sample; }},
        {"tcp_in", [](const R& r) -> QVariant { return r.deltas.tcpIn; }},
        {"tcp_out", [](const R& r) -> QVariant { return r.deltas.tcpOut; }},
        {"tcp_err", [](const R& r) -> QVariant { return QVariant(); }},
        {"udp_in", [](const R& r) -> QVariant { return r.deltas.udpIn; }},
        {"udp_out", [](const R& r) -> QVariant { return r.deltas.udpOut; }},
        {"udp_err", [](const R& r) -> QVariant { return r.deltas.udpErr; }},
        {"icmp_in", [](const R& r) -> QVariant { return r.deltas.icmpIn; }},
        {"icmp_out", [](const R& r) -> QVariant { return r.deltas.icmpOut; }},
        {"icmp_err", [](const R& r) -> QVariant { return r.deltas.icmpErr; }},
    }};
    return schema;
}

QString IpMonitorTool::LineText(int sample, const IpCounters& d)
{
    return QStringLiteral("#%1  TCP in %2 out %3 err -  UDP in %4 out %5 err %6  ICMP in %7 out %8 err %9")
        .arg(sample)
        .arg(d.tcpIn)
        .arg(d.tcpOut)
        .arg(d.udpIn)
        .arg(d.udpOut)
        .arg(d.udpErr)
        .arg(d.icmpIn)
        .arg(d.icmpOut)
        .arg(d.icmpErr);
}

void IpMonitorTool::onTick()
{
    if (!running_) return;
    IpCounters d, totals;
    QString error;
    if (!sampler_.tick(&d, &totals, &error)) {
        AppendLine(pane_, QStringLiteral("Error: ") + error); // the next tick tries again
        Q_EMIT sampleFailed(error);
        return;
    }
    ++sample_;
    AppendLine(pane_, LineText(sample_, d));
    Q_EMIT record(MakeRecord(IpMonSample{sample_, d, totals}));
    if (request_.count > 0 && sample_ >= request_.count) {
        running_ = false;
        timer_->stop();
        finishLater(ToolOutcome::Completed);
    }
}
