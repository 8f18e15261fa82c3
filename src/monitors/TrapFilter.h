#pragma once
// The trap filter record and its file "trfilter.lst" (binary, little-endian;
// a string is a 32-bit length and its bytes):
//   magic string "QxNVATrapFilters", version (16 bits, 7), count (32 bits, 1),
//   8 zero bytes, DeviceMode (8) DeviceList, SpecificMode (8) SpecificList,
//   EnterpriseMode (8) EnterpriseList, GenericMode (8) GenericSet (8),
//   OidCheck (8), Condition (32), Oid, Value, 17 reserved bytes, two reserved
//   strings, one reserved byte.
// The lists are texts: empty, or CR LF and every line followed by CR LF.

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>

struct TTrapFilter {
    quint8 DeviceMode = 0;     // 0 any, 1 any from the list, 2 any except the list
    QString DeviceList;
    quint8 GenericMode = 0;    // 0 any, 1 any from the set
    quint8 GenericSet = 0;     // bit i: generic type i accepted (0..6)
    quint8 SpecificMode = 0;   // as DeviceMode
    QString SpecificList;
    quint8 EnterpriseMode = 0; // as DeviceMode
    QString EnterpriseList;
    bool OidCheck = false;     // "message contains OID "
    QString Oid;
    qint32 Condition = 0;      // 0..14
    QString Value;
    // State of the last OID evaluation; not stored.
    QString PrevValue;
    qint32 PrevTime = 0;
    qint32 PrevType = 0;
    // Carried through the file unread.
    QByteArray Reserved17 = QByteArray(17, '\0');
    QByteArray ReservedText1, ReservedText2;
    bool operator==(const TTrapFilter&) const = default;
};

// The last received trap, for the macros of the log file name and the external
// command. The reported OID, value and type are those of the filter's OID
// condition when the trap passed a filter with one, else those of the first
// binding (empty, type -1, without bindings).
struct TTrapCopy {
    QString AgentAddress;
    qint32 Generic = 0;
    qint32 Specific = 0;
    QString Enterprise;
    quint32 TimeStamp = 0;
    QString Oid;
    QString Value;
    QString Relative;   // always empty
    qint32 Type = -1;
    bool operator==(const TTrapCopy&) const = default;
};

struct TTrapRec {
    quint8 Reserved = 0;
    TTrapFilter Filter;
    TTrapCopy Last;
    bool operator==(const TTrapRec&) const = default;
};

namespace codec::trap {
struct TrapPdu;
}

// The outcome of testing one trap: passed, and the binding the OID condition
// looked at (-1 when it did not look at one).
struct TrapMatch {
    bool passed = false;
    int binding = -1;
};

// The five tests in order: device, specific, enterprise, generic, OID value.
// `agent` is the trap's source address. The OID test updates the filter's
// previous-value state unless its value cannot be evaluated. Counters are
// compared as unsigned 64-bit values, and a Counter32 (Counter64) that went
// down has wrapped: the difference is taken modulo 2^32 (2^64).
TrapMatch MatchTrap(const codec::trap::TrapPdu& trap, const QString& agent, TTrapFilter& filter);

// Fills the last-trap copy from a trap and its match.
TTrapCopy MakeTrapCopy(const codec::trap::TrapPdu& trap, const QString& agent, const TTrapFilter& filter,
                       const TrapMatch& match);

// Loads the file into `record` only when it reads completely; otherwise the
// record stays as it was and the error is returned.
bool ReloadTrapFilter(const QString& path, TTrapRec& record, QString* error);

// The list text of lines ("" for none) and back (empty lines skipped).
QString TrapListText(const QStringList& lines);
QStringList TrapListLines(const QString& text);

// Zeroes the record, then reads the file; false with the error text (the
// record keeps what was read).
bool LoadTrapFilter(const QString& path, TTrapRec& record, QString* error);
// Writes the file atomically; false with an error text.
bool SaveTrapFilter(const QString& path, const TTrapRec& record, QString* error);

// The live record used by the Trap Watcher (UI thread). Loaded and saved with
// the settings (LoadGlobalSettings / SaveGlobalSettings) once InstallTrapFilterHooks
// ran; a missing file is an empty record that passes every trap.
TTrapRec& LiveTrapFilter();
void InstallTrapFilterHooks();
