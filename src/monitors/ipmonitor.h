#pragma once
// IP Monitor sampling: the eight TCP, UDP and ICMP packet counters of the
// local MIB-II (ten queries), their differences per interval, and the tool that
// prints one line per interval (netvane-cli ipmon).

#include "app/tool.h"

#include <QString>

#include <cstdint>

class OutputPane;
class QTimer;

// Cumulative counters (totals) or their differences over one interval.
struct IpCounters {
    std::uint32_t tcpIn = 0, tcpOut = 0;
    std::uint32_t udpIn = 0, udpOut = 0, udpErr = 0; // udpErr: udpNoPorts + udpInErrors
    std::uint32_t icmpIn = 0, icmpOut = 0, icmpErr = 0; // icmpErr: icmpInErrors + icmpOutErrors
};

// Reads the counters: tcpInSegs, tcpOutSegs, udpInDatagrams, udpOutDatagrams,
// icmpInMsgs, icmpOutMsgs, then udpNoPorts, udpInErrors, icmpInErrors,
// icmpOutErrors. Throws localmib::ENetstatError.
IpCounters ReadIpCounters();

// The difference of one interval. A counter below its previous reading (a
// reset, or a wrap past 2^32) gives 0 for that interval, not a negative point.
std::uint32_t CounterDelta(std::uint32_t previous, std::uint32_t current);
IpCounters CounterDeltas(const IpCounters& previous, const IpCounters& current);

// The sampling interval in milliseconds from the MonTime setting: at least 10.
int EffectiveMonTime(int monTimeMs);
constexpr int MinimumMonTimeMs = 10;

// Keeps the previous readings and turns each new reading into differences.
class IpMonSampler {
public:
    // Loads the provider and takes the first readings. False with the reason.
    bool start(QString* error);
    // Reads the counters; on success *deltas holds the differences since the
    // last reading and *totals the new readings (kept as the previous ones).
    // A failed read changes nothing, so the next tick covers both intervals.
    bool tick(IpCounters* deltas, IpCounters* totals, QString* error);
    const IpCounters& previous() const { return previous_; }

private:
    IpCounters previous_;
};

// Record of one interval: the sample number and the counters' growth.
struct IpMonSample {
    int sample = 0;
    IpCounters deltas;
    IpCounters totals;   // the readings themselves (not record fields)
    static const RecordSchema<IpMonSample>& Schema();
};

struct IpMonRequest {
    int intervalMs = 1000; // clamped to MinimumMonTimeMs
    int count = 0;         // intervals to print; 0 = until stopped
};

// One pane line and one "ipmon" record per interval:
// "#N  TCP in A out B err -  UDP in C out D err E  ICMP in F out G err H"
// (TCP has no error series).
class IpMonitorTool : public TypedTool<IpMonRequest> {
    Q_OBJECT
public:
    explicit IpMonitorTool(OutputPane& pane, QObject* parent = nullptr);
    bool start(const IpMonRequest& request) override;
    void stop() override;
    bool isRunning() const override;
    QStringList recordFields() const override { return RecordNames<IpMonSample>(); }

    static QString LineText(int sample, const IpCounters& d);
    // The interval from now on (clamped as the request's).
    void setInterval(int ms);
    int interval() const;

Q_SIGNALS:
    // A reading failed (its pane line says why); the next interval tries again.
    void sampleFailed(const QString& error);

private:
    void onTick();

    OutputPane& pane_;
    QTimer* timer_;
    IpMonSampler sampler_;
    IpMonRequest request_;
    int sample_ = 0;
    bool running_ = false;
};
