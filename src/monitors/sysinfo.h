#pragma once
// System Info's run: the queries of one agent in a fixed order (system,
// interfaces, load/memory/disks, connections, processes, software), each step's
// result handed over as it is ready. The window (TSysInfoForm) and the
// command line (TSysInfoTool) share it.

#include "app/tool.h"
#include "platform/workers.h"
#include "snmp/sysinfoquery.h"


#include <atomic>
#include <functional>

class OutputPane;

struct SysInfoTarget {
    quint32 address = 0;          // IPv4, host order
    QString hostName;
    int port = 161;
    int version = 1;              // 0 v1, 1 v2c
    QByteArray community = "public";
    int timeoutMs = 2000;
    int retries = 2;
    QString host;                 // when set, queried instead of the address (names, IPv6)
};
// The dotted address, with every 127.0.x.y sent to 127.0.0.1.
QString SysInfoAddressText(quint32 address);
QString SysInfoHostText(const SysInfoTarget& target);

struct SysInfoDisk {
    QString name, label;
    qint64 size = 0, free = 0;    // KB
};
struct SysInfoLoadData {
    bool loadRead = false;
    bool cisco = false;
    int l1 = 0, l2 = 0, l3 = 0;   // load x 100 (Cisco: busy percentages)
    int processors = 0;
    int memCount = 0;
    qint64 memTotal[3] = {0, 0, 0}, memFree[3] = {0, 0, 0};   // bytes; physical, swap, virtual (Cisco: CPU, I/O)
    QList<SysInfoDisk> disks;
};

enum class SysInfoStep { System, Interfaces, Load, Connections, Processes, Software, Final };
const char* SysInfoStepName(SysInfoStep step);

struct SysInfoResult {
    SysInfoStep step = SysInfoStep::System;
    bool ok = false;
    QString error;
    SystemDescription system;
    InterfaceTable interfaces;
    SysInfoLoadData load;
    QStringList lines;            // connections, processes, software
};
Q_DECLARE_METATYPE(SysInfoResult)

// Runs every step; `handOver` gets each result and returns false to stop the
// run. A set `cancel` ends it at the next request.
void RunSysInfo(const SysInfoTarget& target, const std::function<bool(const SysInfoResult&)>& handOver,
                const std::atomic_bool* cancel = nullptr);

// The load, memory and disk step alone (osWord: first word of the OS name).
SysInfoResult ReadSysInfoLoad(const TSnmpToolRec& query, TSNMPSend& request, const QString& osWord);
// Disk entries from storage lines ("name label\tsize\tused").
QList<SysInfoDisk> DisksFromStorage(const QStringList& lines);

// "1 day 01:01:01" and kin.
QString UptimeText(qint64 seconds);
// "9216 Kb", "9 Mb", "10 Gb", "12 Tb" for a KB value.
QString SizeText(qint64 kb);
// Maximum of the load bars: 100 with a processor count, else the largest
// value x 1.3 rounded when above 199, else 200.
int LoadScale(int l1, int l2, int l3, int processors);
// What a load bar shows: the value divided by the processor count when above 1.
int LoadBarValue(int value, int processors);
// "ESTABLISHED" and the other names of tcpConnState; 0 "INVALID" for a bad number.
QString TcpStateName(const QString& state);
// Percentage of a used part, rounded; 0 for a total that is not positive.
int UsedPercent(qint64 total, qint64 free);
// "SSH"/"Mail"/... indicator index for a local port, or -1 (Web, LDAP, Mail, SQL, SSH, RPC = 0..5).
int ServerIndicator(int port);

// Runs the steps as a job of `pool`: each result reaches `onResult` on the
// context's thread, then `onEnd(canceled)`. Cancelling the job ends the run at
// the next request and hands nothing more over.
platform::WorkerJob StartSysInfo(platform::WorkerPool& pool, QObject* context, const SysInfoTarget& target,
                                 std::function<void(const SysInfoResult&)> onResult,
                                 std::function<void(bool canceled)> onEnd);
// Runs of StartSysInfo queued or running, process-wide (tests).
int SysInfoRunsAlive();

// The command line's System Info: every area as text lines, and one record
// whose fields are the areas.
struct SysInfoRequest {
    SysInfoTarget target;
};

// The run's one record: the target and one field per area (a map or a list of
// rows; {error} for an area whose query failed; null for one not reached).
struct SysInfoRecord {
    QString target;
    QVariant system, interfaces, load, memory, storage, connections, processes, software;
    // The field of a step's area (the Load step's own: "load").
    QVariant* area(SysInfoStep step);
    static const RecordSchema<SysInfoRecord>& Schema();
};

class TSysInfoTool : public TypedTool<SysInfoRequest> {
    Q_OBJECT
public:
    explicit TSysInfoTool(OutputPane& pane, QObject* parent = nullptr);
    ~TSysInfoTool() override;
    bool start(const SysInfoRequest& request) override;
    void stop() override;
    bool isRunning() const override { return job_.pending(); }
    QStringList recordFields() const override { return RecordNames<SysInfoRecord>(); }

private:
    void show(const SysInfoResult& r);

    OutputPane& pane_;
    platform::WorkerPool worker_{1};
    platform::WorkerJob job_;
    SysInfoRecord record_;
    bool systemOk_ = false;
};
