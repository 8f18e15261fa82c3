#pragma once
// The SNMP queries behind System Info: system description and uptime, the
// interface table, load averages, memory figures, storage, the TCP connection
// table, processes and installed software, with the fallbacks for agents that
// lack UCD-SNMP-MIB and the Cisco objects. Plain blocking functions for a
// worker thread; each returns success and an error text instead of throwing.
//
// A walk line is "OID = value text" (the display text of ReadVarBind, every CR
// written "%0D"); its index is the last component of the OID.

#include "snmp/SnmpSend.h"

#include <QString>
#include <QStringList>

#include <atomic>

// The calling thread's stop flag: a set flag ends walks before their next
// request ("Canceled"). Null clears it.
void SetQueryCancel(const std::atomic_bool* flag);

struct ColumnWalkResult {
    bool ok = false;
    QString error;
    int accepted = 0;
    QStringList all;        // every walked line
    QStringList lines;      // the accepted lines
    QString flags;          // "1" accepted / "0" rejected, one per walked line
};
// Walks one column: GetBulk with `bulk` repetitions in v2c (bulk > 1; a
// time-out of more than 20 repetitions retries with 20 and at most 2 sends),
// else GetNext. Ends outside `base`, at an exception value, at an OID not
// above the one before, at an empty reply and after maxCount lines. Values
// containing `reject` (when given) are walked but not accepted.
ColumnWalkResult ColumnWalk(const TSnmpToolRec& target, const QString& base, int maxCount, int bulk,
                            const QString& reject = QString());

// The text after the first "=" of a walk line, trimmed; its last OID component.
QString WalkLineValue(const QString& line);
QString WalkLineIndex(const QString& line);

struct SystemDescription {
    bool ok = false;
    quint64 uptime = 0;     // hundredths of a second
    QString description;
    QString error;
};
SystemDescription ReadSystemDescription(TSNMPSend& request);

struct InterfaceRow {
    QString index;
    QString description;
    qint64 speed = 0;
    QString speedText;      // thousands separators of the locale
    QString operStatus;     // InterfaceStatusText
    QString adminStatus;
};
struct InterfaceTable {
    bool ok = false;
    QString error;          // the failure, or the "wrong IfNumber" warning of a successful query
    QString line0;          // the description, or the warning line
    QString description;
    bool counters64 = false;
    int agentCount = 0;     // the agent's ifNumber
    bool wrongCount = false;
    QList<InterfaceRow> rows;
};
InterfaceTable ReadInterfaceTable(const TSnmpToolRec& target);
// "1" UP, "2" DOWN ... "7" Lower layer down; any other text unchanged.
QString InterfaceStatusText(const QString& status);

struct LoadAverages {
    bool ok = false;
    int load1 = 0, load5 = 0, load15 = 0;   // load x 100
    int processors = 0;
    QString error;
};
LoadAverages ReadLoadAverages(const TSnmpToolRec& target);
struct CiscoCpuLoad {
    bool ok = false;
    int sec5 = 0, min1 = 0, min5 = 0;
    QString error;
};
CiscoCpuLoad ReadCiscoCpuLoad(TSNMPSend& request);

struct MemoryFigure {
    bool ok = false;
    qint64 total = 0, free = 0;   // bytes
    QString error;
};
// kind 0 physical, 1 swap, 2 virtual; UCD objects, else HOST-RESOURCES storage.
MemoryFigure ReadMemoryFigure(const TSnmpToolRec& target, int kind);
struct CiscoMemory {
    bool ok = false;
    qint64 total1 = 0, free1 = 0, total2 = 0, free2 = 0;
    QString error;
};
CiscoMemory ReadCiscoMemory(TSNMPSend& request);

struct ListResult {
    bool ok = false;
    QString error;
    QStringList lines;
};
// "description\tsize KB\tused KB", memory entries left out.
ListResult ReadStorageTable(const TSnmpToolRec& target, int maxEntries, int bulk);
// "local/port/remote/port/state".
ListResult ReadTcpConnectionTable(const TSnmpToolRec& target, int maxCount, int bulk);
// "name\tpid\tcommand line\tmemory KB".
ListResult ReadProcessTable(const TSnmpToolRec& target, int maxCount, int bulk);
// "name\tdate" or "name".
ListResult ReadInstalledSoftware(const TSnmpToolRec& target, int maxCount, int bulk);

// The operating system named in a sysDescr ("Linux 6.1.0-18-amd64", "Cisco 12.4").
QString OsNameFromDescription(const QString& description);
// An RFC 2579 DateAndTime value text (raw or %XX-escaped) as "2013-05-20 14:07"
// with the locale's separators; empty for anything else.
QString DateAndTimeText(const QString& value);

// Aligns entries to the value lines by index, both walked from their ends.
// False with "no consistent items" / "inconsistent data".
bool AlignToValues(QStringList& entries, const QStringList& values, QString* error);
