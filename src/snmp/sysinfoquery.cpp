#include "snmp/sysinfoquery.h"

#include "codec/snmp.h"
#include "codec/snmpvalue.h"

#include <QLocale>
#include <QMap>

#include <cctype>
#include <functional>

namespace {

const QString kSysDescr = QStringLiteral("1.3.6.1.2.1.1.1.0");
const QString kSysUpTime = QStringLiteral("1.3.6.1.2.1.1.3.0");
const QString kIfNumber = QStringLiteral("1.3.6.1.2.1.2.1.0");
const QString kIfIndex = QStringLiteral("1.3.6.1.2.1.2.2.1.1");
const QString kIfDescr = QStringLiteral("1.3.6.1.2.1.2.2.1.2");
const QString kIfSpeed = QStringLiteral("1.3.6.1.2.1.2.2.1.5");
const QString kIfAdmin = QStringLiteral("1.3.6.1.2.1.2.2.1.7");
const QString kIfOper = QStringLiteral("1.3.6.1.2.1.2.2.1.8");
const QString kIfHCInOctets = QStringLiteral("1.3.6.1.2.1.31.1.1.1.6");
const QString kTcpConnState = QStringLiteral("1.3.6.1.2.1.6.13.1.1");
const QString kStorageDescr = QStringLiteral("1.3.6.1.2.1.25.2.3.1.3");
const QString kStorageUnits = QStringLiteral("1.3.6.1.2.1.25.2.3.1.4");
const QString kStorageSize = QStringLiteral("1.3.6.1.2.1.25.2.3.1.5");
const QString kStorageUsed = QStringLiteral("1.3.6.1.2.1.25.2.3.1.6");
const QString kProcessorFrwID = QStringLiteral("1.3.6.1.2.1.25.3.3.1.1");
const QString kRunName = QStringLiteral("1.3.6.1.2.1.25.4.2.1.2");
const QString kRunPath = QStringLiteral("1.3.6.1.2.1.25.4.2.1.4");
const QString kRunParameters = QStringLiteral("1.3.6.1.2.1.25.4.2.1.5");
const QString kRunPerfMem = QStringLiteral("1.3.6.1.2.1.25.5.1.1.2");
const QString kInstalledName = QStringLiteral("1.3.6.1.2.1.25.6.3.1.2");
const QString kInstalledDate = QStringLiteral("1.3.6.1.2.1.25.6.3.1.5");
const QString kLaLoadInt = QStringLiteral("1.3.6.1.4.1.2021.10.1.5");
const QString kUcdMem = QStringLiteral("1.3.6.1.4.1.2021.4.");

thread_local const std::atomic_bool* cancelFlag = nullptr;

bool canceled() { return cancelFlag && cancelFlag->load(); }

QString bare(const QString& oid) { return oid.startsWith(QLatin1Char('.')) ? oid.mid(1) : oid; }

bool oidUnder(const QString& oid, const QString& base)
{
    return codec::snmp::oidStartsWith(bare(oid).toStdString(), base.toStdString());
}

// The display text of one received binding.
SnmpValue readBinding(const TSNMPMib& b, bool floatFlag)
{
    TSNMPRec one;
    one.AddVarBind(b.OID, b.Value, b.ValueType);
    return ReadVarBind(one, QString(), floatFlag);
}

QString valueString(const QByteArray& value)
{
    QString s = QString::fromUtf8(value);
    s.replace(QLatin1Char('\r'), QLatin1String("%0D"));
    return s;
}

void clearBindings(TSNMPSend& request)
{
    request.Reply.Clear();
    while (request.Query.VarBindCount()) request.Query.DeleteVarBind(0);
    while (request.Reply.VarBindCount()) request.Reply.DeleteVarBind(0);
}

// One Get of several objects; false with the request's error text when unanswered.
bool getMany(TSNMPSend& request, const QStringList& oids, QString* error)
{
    clearBindings(request);
    request.Query.PDUType = snmptag::GetRequest;
    request.Query.ErrorStatus = request.Query.ErrorIndex = 0;
    for (const QString& oid : oids) request.Query.AddVarBind(oid, {}, snmptag::Null);
    if (request.Execute()) return true;
    *error = request.ErrorText;
    return false;
}

bool readInt64(const TSNMPRec& reply, const QString& oid, qint64* out, QString* error = nullptr)
{
    const SnmpValue v = ReadVarBind(reply, oid, false);
    if (!v.ok) {
        if (error) *error = v.error;
        return false;
    }
    bool ok = false;
    const qint64 n = QString::fromLatin1(v.value).trimmed().toLongLong(&ok);
    if (!ok) {
        if (error) *error = QStringLiteral("invalid number");
        return false;
    }
    *out = n;
    return true;
}

bool getInt64(TSNMPSend& request, const QString& oid, qint64* out)
{
    const SnmpValue v = GetValue(request, oid);
    if (!v.ok) return false;
    bool ok = false;
    *out = QString::fromLatin1(v.value).trimmed().toLongLong(&ok);
    return ok;
}

qint64 lineNumber(const QString& line, bool* ok = nullptr)
{
    return WalkLineValue(line).toLongLong(ok);
}

} // namespace

void SetQueryCancel(const std::atomic_bool* flag)
{
    cancelFlag = flag;
    SetExchangeCancel(flag); // a request in flight ends too, not only the next one
}

QString WalkLineValue(const QString& line)
{
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

QString WalkLineIndex(const QString& line)
{
    const int eq = line.indexOf(QLatin1String(" = "));
    const QString oid = eq < 0 ? line : line.left(eq);
    return oid.mid(oid.lastIndexOf(QLatin1Char('.')) + 1);
}

ColumnWalkResult ColumnWalk(const TSnmpToolRec& target, const QString& base, int maxCount, int bulk,
                            const QString& reject)
{
    ColumnWalkResult r;
    auto request = NewRequest(target);
    const QString root = bare(base);
    QString current = root;
    int walked = 0;
    auto take = [&](const QString& oid, const QByteArray& value) {
        const QString text = valueString(value);
        const QString line = oid + QStringLiteral(" = ") + text;
        r.all.append(line);
        if (!reject.isEmpty() && text.contains(reject)) {
            r.flags += QLatin1Char('0');
            return;
        }
        r.flags += QLatin1Char('1');
        ++r.accepted;
        r.lines.append(line);
    };
    auto fail = [&](const QString& error) {
        r.ok = false;
        r.error = error;
        return r;
    };
    const bool useBulk = target.Version != 0 && bulk > 1;
    int repetitions = bulk;
    for (;;) {
        if (canceled()) return fail(QStringLiteral("Canceled"));
        clearBindings(*request);
        request->Query.PDUType = useBulk ? snmptag::GetBulkRequest : snmptag::GetNextRequest;
        request->Query.ErrorStatus = 0;
        request->Query.ErrorIndex = useBulk ? repetitions : 0;
        request->Query.AddVarBind(current, {}, snmptag::Null);
        if (!request->Execute()) {
            if (useBulk && request->ErrorText == QLatin1String("Timeout") && repetitions > 20) {
                repetitions = 20;
                request->Retries = qMin(request->Retries, 2);
                continue;
            }
            return fail(request->ErrorText);
        }
        const TSNMPRec& reply = request->Reply;
        if (reply.ErrorStatus != 0) {
            // noSuchName ends an SNMPv1 walk at the end of the agent's tree.
            if (walked == 0 && !(target.Version == 0 && reply.ErrorStatus == 2))
                return fail(SnmpErrorText(reply.ErrorStatus));
            break;
        }
        if (reply.VarBindCount() == 0) break;
        bool end = false;
        for (int i = 0; i < reply.VarBindCount() && !end; ++i) {
            const TSNMPMib& b = *reply.VarBindAt(i);
            const SnmpValue v = readBinding(b, target.Float);
            const QString oid = bare(b.OID);
            if (!v.ok) {
                if (walked == 0 && b.ValueType != snmptag::EndOfMibView) return fail(v.error);
                end = true;
            } else if (!oidUnder(oid, root)) {
                end = true;
            } else if (oid == root) {
                if (walked == 0) return fail(QStringLiteral("No data(XP)"));
                end = true;
            } else if (codec::snmp::compareOids(oid.toStdString(), current.toStdString()) <= 0) {
                end = true;
            } else {
                current = oid;
                if (++walked > maxCount) end = true;
                else take(oid, v.value);
            }
        }
        if (end) break;
    }
    r.ok = true;
    return r;
}

SystemDescription ReadSystemDescription(TSNMPSend& request)
{
    SystemDescription d;
    if (!getMany(request, {kSysDescr, kSysUpTime}, &d.error)) return d;
    const SnmpValue up = ReadVarBind(request.Reply, kSysUpTime, false);
    if (up.ok) d.uptime = QString::fromLatin1(up.value).toULongLong();
    const SnmpValue descr = ReadVarBind(request.Reply, kSysDescr, false);
    if (!descr.ok) {
        d.error = descr.error;
        return d;
    }
    d.description = valueString(descr.value);
    d.ok = true;
    return d;
}

QString InterfaceStatusText(const QString& status)
{
    static const char* const names[] = {"UP", "DOWN", "Testing", "Unknown", "Dormant", "Not present", "Lower layer down"};
    bool ok = false;
    const int n = status.toInt(&ok);
    if (ok && n >= 1 && n <= 7 && status == QString::number(n)) return QString::fromLatin1(names[n - 1]);
    return status;
}

InterfaceTable ReadInterfaceTable(const TSnmpToolRec& target)
{
    InterfaceTable t;
    auto request = NewRequest(target);
    auto fail = [&](const QString& error) {
        t.ok = false;
        t.error = error;
        t.rows.clear();
        return t;
    };
    const SnmpValue descr = GetValue(*request, kSysDescr);
    if (!descr.ok) return fail(descr.error);
    t.description = t.line0 = valueString(descr.value);
    const SnmpValue hc = GetValue(*request, kIfHCInOctets, snmptag::GetNextRequest);
    t.counters64 = hc.ok && oidUnder(hc.oid, kIfHCInOctets);
    const SnmpValue number = GetValue(*request, kIfNumber);
    if (!number.ok) return fail(number.error);
    bool ok = false;
    t.agentCount = QString::fromLatin1(number.value).trimmed().toInt(&ok);
    if (!ok) return fail(QStringLiteral("Interfaces: invalid number"));
    auto setWarning = [&] {
        t.wrongCount = true;
        t.line0 = QStringLiteral("Warning: wrong IfNumber %1 (system %2)").arg(t.agentCount).arg(t.description);
        t.error = QStringLiteral("wrong IfNumber");
    };
    auto speedOf = [&](const QByteArray& text, InterfaceRow* row) {
        bool good = false;
        const qint64 s = QString::fromLatin1(text).trimmed().toLongLong(&good);
        if (!good || s < 0) return false;
        row->speed = s;
        row->speedText = QLocale().toString(s);
        return true;
    };
    if (target.Version != 0 && t.agentCount > 2) {
        QStringList indexes;
        WalkResult w = Walk(*request, kIfIndex, t.agentCount, false, &indexes);
        if (!w.error.isEmpty()) return fail(w.error);
        if (indexes.size() < t.agentCount) setWarning();
        const int n = int(indexes.size());
        for (const QString& i : indexes) {
            i.toLongLong(&ok);
            if (!ok) return fail(QStringLiteral("Interface index: invalid number"));
        }
        const struct {
            const QString& oid;
            const char* mismatch;
        } columns[] = {{kIfDescr, "Descriptions list mismatch"},
                       {kIfSpeed, "Speed list mismatch"},
                       {kIfOper, "Oper status list mismatch"},
                       {kIfAdmin, "Admin status list mismatch"}};
        QList<QStringList> values;
        for (const auto& c : columns) {
            QStringList list;
            w = Walk(*request, c.oid, n, false, &list);
            if (!w.error.isEmpty()) return fail(w.error);
            if (list.size() != n) return fail(QString::fromLatin1(c.mismatch));
            values.append(list);
        }
        for (int i = 0; i < n; ++i) {
            InterfaceRow row;
            row.index = indexes.at(i);
            row.description = values[0].at(i);
            if (!speedOf(values[1].at(i).toLatin1(), &row))
                return fail(QStringLiteral("Interface speed: invalid number ") + values[1].at(i));
            row.operStatus = InterfaceStatusText(values[2].at(i));
            row.adminStatus = InterfaceStatusText(values[3].at(i));
            t.rows.append(row);
        }
    } else {
        QStringList indexes;
        QString from = kIfIndex;
        while (indexes.size() < t.agentCount) {
            const SnmpValue v = GetValue(*request, from, snmptag::GetNextRequest);
            if (!v.ok || !oidUnder(v.oid, kIfIndex)) break;
            QString(QString::fromLatin1(v.value)).toLongLong(&ok);
            if (!ok) return fail(QStringLiteral("Interface index: invalid number"));
            indexes.append(QString::fromLatin1(v.value));
            from = bare(v.oid);
        }
        if (indexes.size() < t.agentCount) setWarning();
        for (const QString& i : indexes) {
            const QString oids[] = {kIfDescr + QLatin1Char('.') + i, kIfSpeed + QLatin1Char('.') + i,
                                    kIfOper + QLatin1Char('.') + i, kIfAdmin + QLatin1Char('.') + i};
            QString error;
            if (!getMany(*request, {oids[0], oids[1], oids[2], oids[3]}, &error)) return fail(error);
            const char* const missed[] = {"Description missed ", "Speed counter missed ", "Oper status missed ",
                                          "Admin status missed "};
            SnmpValue got[4];
            for (int k = 0; k < 4; ++k) {
                got[k] = ReadVarBind(request->Reply, oids[k], false);
                if (!got[k].ok)
                    return fail(QString::fromLatin1(missed[k]) + i + QStringLiteral(" (") + got[k].error
                                + QLatin1Char(')'));
            }
            InterfaceRow row;
            row.index = i;
            row.description = valueString(got[0].value);
            if (!speedOf(got[1].value, &row)) return fail(QStringLiteral("Interface speed: invalid number"));
            row.operStatus = InterfaceStatusText(QString::fromLatin1(got[2].value));
            row.adminStatus = InterfaceStatusText(QString::fromLatin1(got[3].value));
            t.rows.append(row);
        }
    }
    t.ok = true;
    return t;
}

LoadAverages ReadLoadAverages(const TSnmpToolRec& target)
{
    LoadAverages l;
    const ColumnWalkResult w = ColumnWalk(target, kLaLoadInt, 3, 3);
    if (!w.ok || w.accepted <= 2) {
        l.error = w.ok ? QStringLiteral("No data") : w.error;
        return l;
    }
    int* const out[] = {&l.load1, &l.load5, &l.load15};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = WalkLineValue(w.all.at(i)).toInt(&ok);
        *out[i] = ok ? v : -1;
        if (*out[i] < 0) {
            l.error = QStringLiteral("invalid number");
            return l;
        }
    }
    const ColumnWalkResult p = ColumnWalk(target, kProcessorFrwID, 1024, 16);
    l.processors = p.ok ? p.accepted : 0;
    l.ok = true;
    return l;
}

CiscoCpuLoad ReadCiscoCpuLoad(TSNMPSend& request)
{
    CiscoCpuLoad c;
    const QString cpm = QStringLiteral("1.3.6.1.4.1.9.9.109.1.1.1.1.");
    const QStringList rev = {cpm + QStringLiteral("6.1"), cpm + QStringLiteral("7.1"), cpm + QStringLiteral("8.1")};
    QString error;
    qint64 v = 0;
    if (getMany(request, rev, &error)) {
        if (readInt64(request.Reply, rev[0], &v)) c.sec5 = int(v);
        if (readInt64(request.Reply, rev[1], &v)) c.min1 = int(v);
        c.ok = readInt64(request.Reply, rev[2], &v, &c.error);
        if (c.ok) c.min5 = int(v);
        return c;
    }
    const QString old = QStringLiteral("1.3.6.1.4.1.9.2.1.");
    const QStringList all = {cpm + QStringLiteral("3.1"), cpm + QStringLiteral("4.1"), cpm + QStringLiteral("5.1"),
                             old + QStringLiteral("56.0"), old + QStringLiteral("57.0"), old + QStringLiteral("58.0")};
    if (!getMany(request, all, &c.error)) return c;
    int first = -1;
    if (readInt64(request.Reply, all[2], &v)) first = 0;
    else if (readInt64(request.Reply, all[5], &v, &c.error)) first = 3;
    if (first < 0) return c;
    // cpmCPUTotal: 5 sec, 1 min, 5 min in order; the older objects: busyPer, avgBusy1, avgBusy5.
    c.min5 = int(v);
    c.min1 = readInt64(request.Reply, all[first + 1], &v) ? int(v) : 0;
    c.sec5 = readInt64(request.Reply, all[first], &v) ? int(v) : 0;
    c.error.clear();
    c.ok = true;
    return c;
}

MemoryFigure ReadMemoryFigure(const TSnmpToolRec& target, int kind)
{
    MemoryFigure m;
    auto request = NewRequest(target);
    auto ucd = [&](int n, qint64* out) { return getInt64(*request, kUcdMem + QString::number(n) + QStringLiteral(".0"), out); };
    qint64 total = 0, free = 0, a = 0, b = 0;
    bool ok = false;
    if (kind == 0) {
        ok = ucd(5, &total) && ucd(6, &free);
        if (ok && ucd(15, &a)) {
            free += a;
            if (ucd(14, &b)) free += b;
        }
    } else if (kind == 1) {
        ok = ucd(3, &total) && ucd(4, &free);
    } else {
        ok = ucd(5, &a) && ucd(3, &b) && ucd(11, &free);
        total = a + b;
    }
    if (ok && free >= 0 && total > 0 && total >= free) {
        m.total = total * 1024;
        m.free = free * 1024;
        m.ok = true;
        return m;
    }
    // HOST-RESOURCES storage entries.
    const QString prefix = kStorageDescr + QLatin1Char('.');
    QString physical, swap, virt, buffers, cached;
    QString from = prefix + QLatin1Char('0');
    for (int i = 0; i < 255; ++i) {
        const SnmpValue v = GetValue(*request, from, snmptag::GetNextRequest);
        if (!v.ok) break;
        const QString oid = bare(v.oid);
        if (!oid.startsWith(prefix) || codec::snmp::compareOids(oid.toStdString(), from.toStdString()) <= 0) break;
        from = oid;
        const QString index = oid.mid(prefix.size(), 55);
        const QString d = QString::fromUtf8(v.value).trimmed().toLower();
        if (d == QLatin1String("physical memory")) physical = index;
        else if (d == QLatin1String("real memory") && physical.isEmpty()) physical = index;
        else if (d == QLatin1String("swap space")) swap = index;
        else if (d == QLatin1String("virtual memory")) virt = index;
        else if (d == QLatin1String("memory buffers")) buffers = index;
        else if (d == QLatin1String("cached memory")) cached = index;
    }
    const QString index = kind == 0 ? physical : kind == 1 ? swap : virt;
    if (index.isEmpty()) {
        m.error = QStringLiteral("Memory counters not found");
        return m;
    }
    auto column = [&](const QString& col, const QString& i, qint64* out) {
        return getInt64(*request, col + QLatin1Char('.') + i, out);
    };
    auto usedBytes = [&](const QString& i) -> qint64 {
        qint64 u = 0, n = 0;
        if (i.isEmpty() || !column(kStorageUnits, i, &u) || !column(kStorageUsed, i, &n)) return 0;
        return u * n;
    };
    qint64 units = 0, size = 0, used = 0;
    if (!column(kStorageUnits, index, &units) || !column(kStorageSize, index, &size)
        || !column(kStorageUsed, index, &used)) {
        m.error = QStringLiteral("Memory counters not found");
        return m;
    }
    total = size * units;
    free = total - used * units;
    if (kind != 1) free += usedBytes(buffers) + usedBytes(cached);
    if (free < 0 || total <= 0 || total < free) {
        m.error = QStringLiteral("Invalid data retrieved");
        return m;
    }
    m.total = total;
    m.free = free;
    m.ok = true;
    return m;
}

CiscoMemory ReadCiscoMemory(TSNMPSend& request)
{
    CiscoMemory c;
    const QString pool = QStringLiteral("1.3.6.1.4.1.9.9.48.1.1.1.");
    const QStringList oids = {pool + QStringLiteral("5.1"), pool + QStringLiteral("6.1"), pool + QStringLiteral("5.2"),
                              pool + QStringLiteral("6.2")};
    if (!getMany(request, oids, &c.error)) return c;
    qint64 used = 0, free = 0;
    QString error;
    if (readInt64(request.Reply, oids[1], &free, &error)) {
        readInt64(request.Reply, oids[0], &used);
        c.total1 = used + free;
        c.free1 = free;
        c.ok = true;
        used = free = 0;
        if (readInt64(request.Reply, oids[3], &free)) {
            readInt64(request.Reply, oids[2], &used);
            c.total2 = used + free;
            c.free2 = free;
        } else {
            c.total2 = c.free2 = -1;
        }
        return c;
    }
    c.error = error.contains(QLatin1String("No such object")) ? QStringLiteral("Memory counters not found") : error;
    return c;
}

bool AlignToValues(QStringList& entries, const QStringList& values, QString* error)
{
    qsizetype i = entries.size() - 1, j = values.size() - 1;
    while (i >= 0 && j >= 0) {
        if (WalkLineIndex(entries.at(i)) != WalkLineIndex(values.at(j))) {
            entries.removeAt(i);
        } else {
            --j;
        }
        --i;
    }
    if (entries.isEmpty()) {
        *error = QStringLiteral("no consistent items");
        return false;
    }
    if (entries.size() != values.size()) {
        *error = QStringLiteral("inconsistent data");
        return false;
    }
    return true;
}

ListResult ReadStorageTable(const TSnmpToolRec& target, int maxEntries, int bulk)
{
    ListResult r;
    const int most = maxEntries + 15;
    const ColumnWalkResult d = ColumnWalk(target, kStorageDescr, most, bulk);
    if (!d.ok || d.accepted == 0) {
        r.error = d.ok ? QStringLiteral("no consistent items") : d.error;
        return r;
    }
    QStringList entries = d.lines;
    for (QString& e : entries) e.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const int width = int(entries.size());
    const ColumnWalkResult u = ColumnWalk(target, kStorageUnits, most, width);
    if (!u.ok) {
        r.error = u.error;
        return r;
    }
    if (u.lines.size() != entries.size() && !AlignToValues(entries, u.lines, &r.error)) return r;
    QMap<QString, qint64> units;
    for (const QString& line : u.lines) units.insert(WalkLineIndex(line), lineNumber(line));
    auto lowerDescription = [](const QString& entry) {
        return WalkLineValue(entry).section(QLatin1Char('\t'), 0, 0).trimmed().toLower();
    };
    // Size, then used: TAB + value x units / 1024 for every entry with a unit size.
    const QString columns[] = {kStorageSize, kStorageUsed};
    for (const QString& column : columns) {
        const ColumnWalkResult c = ColumnWalk(target, column, most, width);
        if (!c.ok) {
            r.error = c.error;
            return r;
        }
        if (column == kStorageSize && c.lines.size() < entries.size()) {
            for (qsizetype i = entries.size() - 1; i >= 0; --i) {
                const QString low = lowerDescription(entries.at(i));
                if (low == QLatin1String("memory buffers") || low == QLatin1String("memory buffer")) {
                    entries.removeAt(i);
                    break;
                }
            }
        }
        if (c.lines.size() != entries.size() && !AlignToValues(entries, c.lines, &r.error)) return r;
        for (int i = 0; i < entries.size(); ++i) {
            const qint64 unit = units.value(WalkLineIndex(entries.at(i)));
            if (unit != 0) entries[i] += QLatin1Char('\t') + QString::number(lineNumber(c.lines.at(i)) * unit / 1024);
        }
    }
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString low = lowerDescription(entries.at(i));
        const bool memory = low == QLatin1String("/dev") || low == QLatin1String("memory buffers")
                            || low == QLatin1String("memory buffer") || low == QLatin1String("swap space")
                            || low == QLatin1String("physical ram")
                            || low.section(QLatin1Char(' '), -1) == QLatin1String("memory");
        if (units.value(WalkLineIndex(entries.at(i))) == 0 || memory) entries.removeAt(i);
        else entries[i] = WalkLineValue(entries.at(i));
    }
    r.lines = entries.mid(0, maxEntries);
    r.ok = true;
    return r;
}

ListResult ReadTcpConnectionTable(const TSnmpToolRec& target, int maxCount, int bulk)
{
    ListResult r;
    const ColumnWalkResult w = ColumnWalk(target, kTcpConnState, maxCount, bulk);
    if (!w.ok) {
        r.error = w.error;
        return r;
    }
    const QString prefix = kTcpConnState + QLatin1Char('.');
    for (const QString& line : w.lines) {
        const int eq = line.indexOf(QLatin1String(" = "));
        if (eq < 0 || !line.startsWith(prefix)) continue;
        const QStringList parts = line.mid(prefix.size(), eq - prefix.size()).split(QLatin1Char('.'));
        if (parts.size() != 10) continue;
        const QString state = line.mid(eq + 3).trimmed();
        const QString remotePort = state == QLatin1String("2") ? QStringLiteral("0") : parts.at(9);
        r.lines.append(QStringList{parts.mid(0, 4).join(QLatin1Char('.')), parts.at(4),
                                   parts.mid(5, 4).join(QLatin1Char('.')), remotePort, state}
                           .join(QLatin1Char('/')));
    }
    r.ok = true;
    return r;
}

namespace {

// Appends to every process line the value of the column line with its index
// (see ReadProcessTable); lines without one are removed.
void mergeColumn(QStringList& lines, QStringList& indexes, QStringList column,
                 const std::function<QString(const QString& line, const QString& value)>& append)
{
    for (qsizetype i = 0; i < lines.size();) {
        qsizetype found = -1;
        if (i < column.size() && WalkLineIndex(column.at(i)) == indexes.at(i)) {
            found = i;
        } else {
            for (qsizetype k = 0; k < column.size(); ++k)
                if (WalkLineIndex(column.at(k)) == indexes.at(i)) {
                    found = k;
                    break;
                }
        }
        if (i >= column.size() || found < 0) {
            lines.removeAt(i);
            indexes.removeAt(i);
            continue;
        }
        if (found > i) {
            column.erase(column.begin() + i, column.begin() + found);
            found = i;
        }
        lines[i] = append(lines.at(i), WalkLineValue(column.at(found)));
        ++i;
    }
}

} // namespace

ListResult ReadProcessTable(const TSnmpToolRec& target, int maxCount, int bulk)
{
    ListResult r;
    const ColumnWalkResult names = ColumnWalk(target, kRunName, maxCount, bulk);
    if (!names.ok || names.accepted == 0) {
        r.error = names.ok ? QStringLiteral("No data") : names.error;
        return r;
    }
    QStringList lines, indexes, nameOf;
    for (const QString& line : names.lines) {
        QString name = WalkLineValue(line);
        name.replace(QLatin1Char('\t'), QLatin1Char(' '));
        indexes.append(WalkLineIndex(line));
        lines.append(name + QLatin1Char('\t') + indexes.last());
    }
    const int width = int(names.lines.size());
    auto nameIn = [](const QString& line) { return line.section(QLatin1Char('\t'), 0, 0); };
    const ColumnWalkResult path = ColumnWalk(target, kRunPath, maxCount, width);
    if (path.ok && !path.lines.isEmpty()) {
        mergeColumn(lines, indexes, path.lines, [&](const QString& line, const QString& value) {
            const bool folder = value.endsWith(QLatin1Char('/')) || value.endsWith(QLatin1Char('\\'));
            return line + QLatin1Char('\t') + value + (folder ? nameIn(line) : QString());
        });
    } else {
        for (QString& l : lines) l += QLatin1Char('\t');
    }
    const ColumnWalkResult parameters = ColumnWalk(target, kRunParameters, maxCount, width);
    if (parameters.ok && !parameters.lines.isEmpty())
        mergeColumn(lines, indexes, parameters.lines, [](const QString& line, const QString& value) {
            return line + QLatin1Char(' ') + value;
        });
    const ColumnWalkResult memory = ColumnWalk(target, kRunPerfMem, maxCount + 10, width);
    if (memory.ok && !memory.lines.isEmpty()) {
        mergeColumn(lines, indexes, memory.lines,
                    [](const QString& line, const QString& value) { return line + QLatin1Char('\t') + value; });
    } else {
        for (QString& l : lines) l += QStringLiteral("\t0");
    }
    r.lines = lines;
    r.ok = true;
    return r;
}

ListResult ReadInstalledSoftware(const TSnmpToolRec& target, int maxCount, int bulk)
{
    ListResult r;
    const ColumnWalkResult names = ColumnWalk(target, kInstalledName, maxCount, bulk, QStringLiteral(" (KB"));
    if (!names.ok) {
        r.error = names.error;
        return r;
    }
    QStringList dates;
    const ColumnWalkResult d = ColumnWalk(target, kInstalledDate, maxCount, qMax(bulk, names.accepted));
    if (d.ok) {
        dates = d.all;
        if (names.accepted < names.all.size()) {
            QStringList kept;
            for (int i = 0; i < dates.size() && i < names.flags.size(); ++i)
                if (names.flags.at(i) == QLatin1Char('1')) kept.append(dates.at(i));
            dates = kept;
        }
    }
    for (int i = 0; i < names.lines.size(); ++i) {
        QString line = WalkLineValue(names.lines.at(i));
        if (i < dates.size()) line += QLatin1Char('\t') + DateAndTimeText(WalkLineValue(dates.at(i)));
        r.lines.append(line);
    }
    r.ok = true;
    return r;
}

QString DateAndTimeText(const QString& value)
{
    const QByteArray text = value.toLatin1();
    const codec::Bytes bytes = codec::snmpvalue::UnescapePercentHex({text.constData(), std::size_t(text.size())});
    const auto t = codec::snmpvalue::DecodeDateAndTime(bytes);
    if (!t) return QString();
    const QLocale locale;
    QString dateSep = QStringLiteral("-"), timeSep = QStringLiteral(":");
    // The separators of the locale's short formats, when they have any.
    for (QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) {
            dateSep = c;
            break;
        }
    for (QChar c : locale.timeFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace()) {
            timeSep = c;
            break;
        }
    if (locale.language() == QLocale::C) {
        dateSep = QStringLiteral("-");
        timeSep = QStringLiteral(":");
    }
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QString::number(t->year).rightJustified(4, QLatin1Char('0')) + dateSep + two(t->month) + dateSep
           + two(t->day) + QLatin1Char(' ') + two(t->hour) + timeSep + two(t->minutes);
}

namespace {

// Word n (1-based) of the text from `at` on, blank-separated.
QString wordFrom(const QString& text, qsizetype at, int n)
{
    const QStringList words = text.mid(at).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return n >= 1 && n <= words.size() ? words.at(n - 1) : QString();
}

} // namespace

QString OsNameFromDescription(const QString& description)
{
    QString text = description;
    QString name;
    bool decided = false;
    const qsizetype sw = text.indexOf(QLatin1String("Software: Windows"));
    if (sw >= 0) {
        text = text.mid(sw + 10);
        const qsizetype v = text.indexOf(QLatin1String("Version "));
        if (v >= 0) {
            name = QStringLiteral("Windows ") + wordFrom(text, v + 8, 1);
            decided = true;
        }
    }
    auto has = [&](const char* s) { return text.indexOf(QLatin1String(s)); };
    if (!decided) {
        decided = true;
        qsizetype at;
        const QString second = wordFrom(text, 0, 2);
        if ((at = has("Linux")) >= 0) {
            name = QStringLiteral("Linux ") + wordFrom(text, at, 3);
        } else if ((at = has("HP-UX")) >= 0) {
            name = QStringLiteral("HP-UX ") + wordFrom(text, at, 3);
        } else if ((at = has("AIX release")) >= 0) {
            // "... AIX release 1:5 ...": minor before the colon, major after it.
            const QString rest = text.mid(at + 11);
            const qsizetype colon = rest.indexOf(QLatin1Char(':'));
            if (colon >= 0)
                name = QStringLiteral("AIX ") + rest.mid(colon + 1).trimmed().left(2).trimmed() + QLatin1Char('.')
                       + rest.left(colon).trimmed().left(2).trimmed();
            else
                name = QStringLiteral("AIX ") + wordFrom(rest, 0, 1);
        } else if ((at = has("AIX version:")) >= 0) {
            name = QStringLiteral("AIX ") + wordFrom(text, at, 3);
        } else if ((at = has("VMware ")) >= 0) {
            name = QStringLiteral("VMware ") + wordFrom(text, at, 2) + wordFrom(text, at, 3);
        } else if (text.startsWith(QLatin1String("Sun"))) {
            name = QStringLiteral("SunOS ") + wordFrom(text, 0, 3);
        } else if (text.startsWith(QLatin1String("Cisco")) && (at = has("Version ")) >= 0) {
            name = QStringLiteral("Cisco ") + wordFrom(text, at, 2);
        } else if (text.startsWith(QLatin1String("Darwin"))) {
            name = QStringLiteral("MacOS ") + wordFrom(text, 0, 3);
        } else if (has("FreeBSD") >= 0 && (at = has("-RELEASE")) >= 0) {
            name = QStringLiteral("FreeBSD ") + wordFrom(text, qMax<qsizetype>(0, at - 7), 2);
        } else if (second == QLatin1String("Windows") || second == QLatin1String("Windows(R)")) {
            name = QStringLiteral("Windows ") + wordFrom(text, 0, 3);
        } else {
            name = description;
        }
    }
    if (!name.isEmpty() && QStringLiteral(",-:;").contains(name.back())) name.chop(1);
    if (!name.isEmpty() && (name.back() == QLatin1Char('"') || name.back() == QLatin1Char('\''))
        && name.back() != name.front())
        name.chop(1);
    return name;
}
