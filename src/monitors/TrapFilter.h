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

struct TTrapRec {
    quint8 Reserved = 0;
    TTrapFilter Filter;
    bool operator==(const TTrapRec&) const = default;
};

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
