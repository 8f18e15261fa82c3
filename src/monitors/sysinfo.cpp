#include "monitors/sysinfo.h"

#include "app/outputpane.h"
#include "snmp/SnmpTarget.h"

#include <QLocale>
#include <QVariantList>
#include <QVariantMap>

#include <cmath>

QString SysInfoAddressText(quint32 address)
{
    const QString text = DottedAddress(address);
    return text.startsWith(QLatin1String("127.0.")) ? QStringLiteral("127.0.0.1") : text;
}

QString SysInfoHostText(const SysInfoTarget& target)
{
    return target.host.isEmpty() ? SysInfoAddressText(target.address) : target.host;
}

const char* SysInfoStepName(SysInfoStep step)
{
    switch (step) {
    case SysInfoStep::System: return "system";
    case SysInfoStep::Interfaces: return "interfaces";
    case SysInfoStep::Load: return "load";
    case SysInfoStep::Connections: return "connections";
    case SysInfoStep::Processes: return "processes";
    case SysInfoStep::Software: return "software";
    case SysInfoStep::Final: return "final";
    }
    return "";
}

QString UptimeText(qint64 seconds)
{
    const qint64 d = seconds / 86400, r = seconds % 86400;
    const QString clock = QString::asprintf("%2.2d:%2.2d:%2.2d", int(r / 3600), int(r / 60 % 60), int(r % 60));
    if (d == 0) return clock;
    if (d == 1) return QStringLiteral("1 day ") + clock;
    return QStringLiteral("%1 days ").arg(d) + clock;
}

QString SizeText(qint64 kb)
{
    if (kb > 9 * (qint64(1) << 30)) return QString::number(kb >> 30) + QStringLiteral(" Tb");
    if (kb > 9 * (qint64(1) << 20)) return QString::number(kb >> 20) + QStringLiteral(" Gb");
    if (kb > 9216) return QString::number(kb / 1024) + QStringLiteral(" Mb");
    return QString::number(kb) + QStringLiteral(" Kb");
}

int LoadScale(int l1, int l2, int l3, int processors)
{
    if (processors >= 1) return 100;
    const int top = qMax(l1, qMax(l2, l3));
    return top > 199 ? int(std::lround(top * 1.3)) : 200;
}

int LoadBarValue(int value, int processors) { return processors > 1 ? value / processors : value; }

QString TcpStateName(const QString& state)
{
    static const char* const names[] = {"INVALID",    "CLOSED",     "LISTENING",  "SYN_SENT", "SYN_RECEIVED",
                                        "ESTABLISHED", "FIN_WAIT_1", "FIN_WAIT_2", "CLOSE_WAIT", "LAST_ACK",
                                        "CLOSING",    "TIME_WAIT",  "DELETETCB"};
    bool ok = false;
    const int n = state.trimmed().toInt(&ok);
    if (!ok) return QString::fromLatin1(names[0]);
    if (n < 0 || n > 12) return QString::number(n);
    return QString::fromLatin1(names[n]);
}

int UsedPercent(qint64 total, qint64 free)
{
    if (total <= 0) return 0;
    return int(std::lround(double(total - free) / double(total) * 100.0));
}

int ServerIndicator(int port)
{
    switch (port) {
    case 80: case 443: return 0;
    case 389: case 636: return 1;
    case 25: case 110: case 143: case 465: case 993: case 995: return 2;
    case 66: case 1433: case 1434: case 1498: case 3050: case 3306: case 5432: return 3;
    case 22: case 23: return 4;
    case 135: case 445: return 5;
    default: return -1;
    }
}

QList<SysInfoDisk> DisksFromStorage(const QStringList& lines)
{
    QList<SysInfoDisk> disks;
    for (const QString& line : lines) {
        if (disks.size() >= 5) break;
        QString blanks = line;
        blanks.replace(QLatin1Char('\t'), QLatin1Char(' '));
        const QStringList words = blanks.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList fields = line.split(QLatin1Char('\t'));
        SysInfoDisk d;
        d.name = words.value(0);
        d.label = words.value(1);
        if (d.label.startsWith(QLatin1String("Label:"))) d.label = d.label.mid(6);
        d.size = fields.value(1).toLongLong();
        d.free = d.size > 0 ? d.size - fields.value(2).toLongLong() : 0;
        disks.append(d);
    }
    return disks;
}

SysInfoResult ReadSysInfoLoad(const TSnmpToolRec& query, TSNMPSend& request, const QString& osWord)
{
    SysInfoResult r;
    r.step = SysInfoStep::Load;
    SysInfoLoadData& d = r.load;
    QString loadError, memError;
    const LoadAverages la = ReadLoadAverages(query);
    if (la.ok) {
        d.loadRead = true;
        d.l1 = la.load1;
        d.l2 = la.load5;
        d.l3 = la.load15;
        d.processors = la.processors;
    } else {
        loadError = la.error;
        if (osWord.toLower() == QLatin1String("cisco")) {
            const CiscoCpuLoad c = ReadCiscoCpuLoad(request);
            if (c.ok) {
                d.loadRead = d.cisco = true;
                d.l1 = c.sec5;
                d.l2 = c.min1;
                d.l3 = c.min5;
                d.processors = 1;
            }
        }
    }
    if (d.cisco) {
        const CiscoMemory m = ReadCiscoMemory(request);
        if (m.ok) {
            d.memTotal[0] = m.total1;
            d.memFree[0] = m.free1;
            d.memTotal[1] = m.total2;
            d.memFree[1] = m.free2;
            d.memCount = 2;
        } else {
            memError = m.error;
        }
    } else {
        for (int k = 0; k < 3; ++k) {
            const MemoryFigure f = ReadMemoryFigure(query, k);
            if (f.ok && f.total > 0 && f.free <= f.total) {
                d.memTotal[k] = f.total;
                d.memFree[k] = f.free;
                ++d.memCount;
            } else if (memError.isEmpty()) {
                memError = f.ok ? QStringLiteral("invalid results") : f.error;
            }
        }
    }
    r.ok = d.loadRead || d.memCount >= 2;
    const ListResult storage = ReadStorageTable(query, 5, 10);
    if (storage.ok && !storage.lines.isEmpty()) d.disks = DisksFromStorage(storage.lines);
    r.lines = storage.lines;
    // The label shows why the step failed: the load's text first.
    r.error = !d.loadRead ? loadError : d.memCount < 2 ? memError : storage.ok ? QString() : storage.error;
    return r;
}

void RunSysInfo(const SysInfoTarget& target, const std::function<bool(const SysInfoResult&)>& handOver,
                const std::atomic_bool* cancel)
{
    SetQueryCancel(cancel);
    struct Reset {
        ~Reset() { SetQueryCancel(nullptr); }
    } reset;
    auto stopped = [cancel] { return cancel && cancel->load(); };
    const TSnmpToolRec query = SetTarget(SysInfoHostText(target), target.port, target.timeoutMs, target.retries,
                                         target.version, target.community, false);
    auto request = NewRequest(query);

    SysInfoResult s;
    s.step = SysInfoStep::System;
    s.system = ReadSystemDescription(*request);
    s.ok = s.system.ok;
    s.error = s.system.error;
    if (!handOver(s) || stopped()) return;
    if (s.ok) {
        const QString osWord = OsNameFromDescription(s.system.description).section(QLatin1Char(' '), 0, 0).left(30);

        SysInfoResult i;
        i.step = SysInfoStep::Interfaces;
        i.interfaces = ReadInterfaceTable(query);
        i.ok = i.interfaces.ok;
        i.error = i.interfaces.error;
        if (!handOver(i) || stopped()) return;

        if (!handOver(ReadSysInfoLoad(query, *request, osWord)) || stopped()) return;

        const struct {
            SysInfoStep step;
            ListResult (*read)(const TSnmpToolRec&, int, int);
            int most, bulk;
        } lists[] = {{SysInfoStep::Connections, ReadTcpConnectionTable, 500, 20},
                     {SysInfoStep::Processes, ReadProcessTable, 300, 40},
                     {SysInfoStep::Software, ReadInstalledSoftware, 800, 40}};
        for (const auto& l : lists) {
            SysInfoResult r;
            r.step = l.step;
            const ListResult got = l.read(query, l.most, l.bulk);
            r.ok = got.ok;
            r.error = got.error;
            r.lines = got.lines;
            if (!handOver(r) || stopped()) return;
        }
    }
    SysInfoResult f;
    f.step = SysInfoStep::Final;
    f.ok = s.ok;
    handOver(f);
}

namespace {
std::atomic_int liveRuns{0};
}

int SysInfoRunsAlive() { return liveRuns; }

platform::WorkerJob StartSysInfo(platform::WorkerPool& pool, QObject* context, const SysInfoTarget& target,
                                 std::function<void(const SysInfoResult&)> onResult,
                                 std::function<void(bool canceled)> onEnd)
{
    ++liveRuns;
    // Counted until the job is gone, run or dropped.
    std::shared_ptr<void> alive(nullptr, [](void*) { --liveRuns; });
    return pool.start(context, [target, onResult, onEnd, alive](platform::JobLink& link) {
        RunSysInfo(
            target,
            [&](const SysInfoResult& r) {
                if (link.canceled()) return false;
                link.post([onResult, r] { onResult(r); });
                return true;
            },
            &link.token().flag());
        link.post([onEnd, canceled = link.canceled()] { onEnd(canceled); });
    });
}

// ---- command line ----

namespace {

QVariant orNull(const QString& error) { return error.isEmpty() ? QVariant() : QVariant(error); }

QString loadText(int value, int) { return QString::asprintf("%3.2f", double(value) / 100.0); }

} // namespace

TSysInfoTool::TSysInfoTool(OutputPane& pane, QObject* parent) : TypedTool(parent), pane_(pane) {}

TSysInfoTool::~TSysInfoTool()
{
    worker_.shutdown(); // the run stops at its next request
}

QVariant* SysInfoRecord::area(SysInfoStep step)
{
    switch (step) {
    case SysInfoStep::System: return &system;
    case SysInfoStep::Interfaces: return &interfaces;
    case SysInfoStep::Load: return &load;
    case SysInfoStep::Connections: return &connections;
    case SysInfoStep::Processes: return &processes;
    case SysInfoStep::Software: return &software;
    case SysInfoStep::Final: break;
    }
    return nullptr;
}

const RecordSchema<SysInfoRecord>& SysInfoRecord::Schema()
{
    using R = SysInfoRecord;
    static const RecordSchema<R> schema{"sysinfo", {
        {"target", [](const R& r) -> QVariant { return r.target; }},
        {"system", [](const R& r) -> QVariant { return r.system; }},
        {"interfaces", [](const R& r) -> QVariant { return r.interfaces; }},
        {"load", [](const R& r) -> QVariant { return r.load; }},
        {"memory", [](const R& r) -> QVariant { return r.memory; }},
        {"storage", [](const R& r) -> QVariant { return r.storage; }},
        {"connections", [](const R& r) -> QVariant { return r.connections; }},
        {"processes", [](const R& r) -> QVariant { return r.processes; }},
        {"software", [](const R& r) -> QVariant { return r.software; }},
    }};
    return schema;
}

bool TSysInfoTool::start(const SysInfoRequest& request)
{
    if (job_.pending()) return refuse(QStringLiteral("System Info is already running"));
    record_ = SysInfoRecord();
    record_.target = SysInfoHostText(request.target);
    systemOk_ = false;
    job_ = StartSysInfo(
        worker_, this, request.target, [this](const SysInfoResult& r) { show(r); },
        [this](bool canceled) {
            if (canceled) {
                AppendLine(pane_, QStringLiteral("Canceled by user"));
                finishLater(ToolOutcome::Stopped);
                return;
            }
            Q_EMIT record(MakeRecord(record_));
            finishLater(systemOk_ ? ToolOutcome::Completed : ToolOutcome::Failed);
        });
    return true;
}

void TSysInfoTool::stop() { job_.cancel(); }

void TSysInfoTool::show(const SysInfoResult& r)
{
    auto line = [this](const QString& text) { AppendLine(pane_, text); };
    auto failed = [&](const char* title) {
        QString e = r.error;
        if (e.startsWith(QLatin1String("SNMP error"))) e = e.mid(5);
        line(QString::fromLatin1(title) + QStringLiteral(": ") + e);
        if (QVariant* area = record_.area(r.step)) *area = QVariantMap{{QStringLiteral("error"), r.error}};
    };
    switch (r.step) {
    case SysInfoStep::System: {
        systemOk_ = r.ok;
        QVariantMap m;
        m[QStringLiteral("error")] = orNull(r.error);
        if (!r.ok) {
            failed("Uptime");
            record_.system = m;
            break;
        }
        const QString os = OsNameFromDescription(r.system.description);
        m[QStringLiteral("description")] = r.system.description;
        m[QStringLiteral("os")] = os;
        m[QStringLiteral("uptime")] = qulonglong(r.system.uptime);
        m[QStringLiteral("uptimeText")] = UptimeText(qint64(r.system.uptime / 100));
        record_.system = m;
        line(QStringLiteral("System: ") + r.system.description);
        line(QStringLiteral("OS: ") + os);
        line(QStringLiteral("Uptime: ") + UptimeText(qint64(r.system.uptime / 100)));
        break;
    }
    case SysInfoStep::Interfaces: {
        QVariantMap m;
        m[QStringLiteral("error")] = orNull(r.error);
        line(QString());
        if (!r.ok) {
            failed("Interfaces");
            record_.interfaces = m;
            break;
        }
        const InterfaceTable& t = r.interfaces;
        line(QStringLiteral("Interfaces: %1").arg(t.rows.size()) + (t.counters64 ? QStringLiteral(" (64bit)") : QString())
             + (t.wrongCount ? QStringLiteral(" wrong IfNumber") : QString()));
        QVariantList rows;
        for (const InterfaceRow& row : t.rows) {
            line(QStringLiteral("  ") + QStringList{row.index, row.description, row.speedText, row.operStatus}.join(QLatin1Char('\t')));
            rows.append(QVariantMap{{QStringLiteral("index"), row.index.toLongLong()},
                                    {QStringLiteral("description"), row.description},
                                    {QStringLiteral("speed"), row.speed},
                                    {QStringLiteral("status"), row.operStatus},
                                    {QStringLiteral("adminStatus"), row.adminStatus}});
        }
        m[QStringLiteral("counters64")] = t.counters64;
        m[QStringLiteral("ifNumber")] = t.agentCount;
        m[QStringLiteral("rows")] = rows;
        record_.interfaces = m;
        break;
    }
    case SysInfoStep::Load: {
        const SysInfoLoadData& d = r.load;
        line(QString());
        QVariantMap load;
        load[QStringLiteral("error")] = orNull(d.loadRead ? QString() : r.error);
        if (d.loadRead) {
            const int n = d.processors;
            auto bar = [n](int v) { return LoadBarValue(v, n); };
            load[QStringLiteral("load1")] = d.l1;
            load[QStringLiteral("load5")] = d.l2;
            load[QStringLiteral("load15")] = d.l3;
            load[QStringLiteral("processors")] = n;
            load[QStringLiteral("cisco")] = d.cisco;
            load[QStringLiteral("bars")] = QVariantList{bar(d.l1), bar(d.l2), bar(d.l3)};
            line(QStringLiteral("System load: ") + loadText(d.l1, n) + QStringLiteral(" - ") + loadText(d.l2, n)
                 + QStringLiteral(" - ") + loadText(d.l3, n) + QStringLiteral(" (processors: %1)").arg(n));
        } else if (d.memCount >= 2) {
            line(QStringLiteral("System load: Ok"));
        } else {
            failed("System load");
        }
        record_.load = load;
        static const char* const kinds[] = {"physical", "swap", "virtual"};
        static const char* const ciscoKinds[] = {"cpu", "io", ""};
        static const char* const labels[] = {"Physical mem", "Swap/Page", "Virtual mem"};
        static const char* const ciscoLabels[] = {"CPU memory", "I/O memory", ""};
        QVariantList memory;
        for (int k = 0; k < 3; ++k) {
            if (d.memTotal[k] <= 0) continue;
            const int pct = UsedPercent(d.memTotal[k], d.memFree[k]);
            memory.append(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(d.cisco ? ciscoKinds[k] : kinds[k])},
                                      {QStringLiteral("total"), d.memTotal[k]},
                                      {QStringLiteral("free"), d.memFree[k]},
                                      {QStringLiteral("usedPercent"), pct}});
            line(QString::fromLatin1(d.cisco ? ciscoLabels[k] : labels[k]) + QStringLiteral(": %1% (%2 of %3)")
                     .arg(pct)
                     .arg(SizeText(qint64(std::llround(double(d.memTotal[k] - d.memFree[k]) / 1024.0))))
                     .arg(SizeText(d.memTotal[k] / 1024)));
        }
        record_.memory = memory;
        QVariantList storage;
        line(QStringLiteral("Disk usage:"));
        for (const QString& s : r.lines) {
            const QStringList f = s.split(QLatin1Char('\t'));
            const qint64 size = f.value(1).toLongLong(), used = f.value(2).toLongLong();
            const int pct = UsedPercent(size, size - used);
            storage.append(QVariantMap{{QStringLiteral("description"), f.value(0)},
                                       {QStringLiteral("size"), size},
                                       {QStringLiteral("used"), used},
                                       {QStringLiteral("usedPercent"), pct}});
        }
        for (const SysInfoDisk& k : d.disks) {
            line(QStringLiteral("  ") + k.name + (k.label.isEmpty() ? QString() : QStringLiteral(" (") + k.label + QLatin1Char(')'))
                 + QStringLiteral(": %1% (%2)").arg(UsedPercent(k.size, k.free)).arg(SizeText(k.size - k.free)));
        }
        record_.storage = storage;
        break;
    }
    case SysInfoStep::Connections: {
        line(QString());
        if (!r.ok) {
            failed("Connections");
            break;
        }
        line(QStringLiteral("Connections: %1").arg(r.lines.size()));
        QVariantList rows;
        for (const QString& l : r.lines) {
            const QStringList f = l.split(QLatin1Char('/'));
            line(QStringLiteral("  TCP\t") + f.value(0) + QLatin1Char(':') + f.value(1) + QLatin1Char('\t') + f.value(2)
                 + QLatin1Char(':') + f.value(3) + QLatin1Char('\t') + TcpStateName(f.value(4)));
            rows.append(QVariantMap{{QStringLiteral("local"), f.value(0)},
                                    {QStringLiteral("localPort"), f.value(1).toInt()},
                                    {QStringLiteral("remote"), f.value(2)},
                                    {QStringLiteral("remotePort"), f.value(3).toInt()},
                                    {QStringLiteral("state"), f.value(4).toInt()},
                                    {QStringLiteral("stateName"), TcpStateName(f.value(4))}});
        }
        record_.connections = rows;
        break;
    }
    case SysInfoStep::Processes: {
        line(QString());
        if (!r.ok) {
            failed("Processes");
            break;
        }
        line(QStringLiteral("Processes: %1").arg(r.lines.size()));
        QVariantList rows;
        for (const QString& l : r.lines) {
            const QStringList f = l.split(QLatin1Char('\t'));
            line(QStringLiteral("  ") + f.value(0) + QStringLiteral(" (") + f.value(1) + QStringLiteral(")\t") + f.value(3)
                 + QStringLiteral(" KB\t") + f.value(2));
            rows.append(QVariantMap{{QStringLiteral("name"), f.value(0)},
                                    {QStringLiteral("pid"), f.value(1).toLongLong()},
                                    {QStringLiteral("command"), f.value(2)},
                                    {QStringLiteral("memory"), f.value(3).toLongLong()}});
        }
        record_.processes = rows;
        break;
    }
    case SysInfoStep::Software: {
        line(QString());
        if (!r.ok) {
            failed("Software");
            break;
        }
        line(QStringLiteral("Software: %1").arg(r.lines.size()));
        QVariantList rows;
        for (const QString& l : r.lines) {
            const QStringList f = l.split(QLatin1Char('\t'));
            line(QStringLiteral("  ") + f.value(0) + (f.size() > 1 ? QLatin1Char('\t') + f.value(1) : QString()));
            rows.append(QVariantMap{{QStringLiteral("name"), f.value(0)}, {QStringLiteral("date"), f.value(1)}});
        }
        record_.software = rows;
        break;
    }
    case SysInfoStep::Final:
        break;
    }
}
