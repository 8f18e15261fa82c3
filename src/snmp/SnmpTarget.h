#pragma once
// The remembered SNMP agents: a bounded, locked history of agents that
// answered, kept in "snmpfres.lst".

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

struct TSnmpTargetRec {
    quint32 address = 0;      // IPv4, most significant byte = first number of the dotted form
    QString hostName;         // empty when the user typed an address
    qint32 port = 161;
    quint8 version = 1;       // 0 SNMPv1, 1 SNMPv2c
    QByteArray community;
    quint32 reserved32 = 0;   // reserved bytes: zero in new records, kept through load and save
    quint16 reserved16 = 0;
    quint8 reserved8 = 0;
    bool operator==(const TSnmpTargetRec&) const = default;
};

// "10.0.0.1", or "10.0.0.1:1161" when the port is not 161.
QString SnmpTargetText(const TSnmpTargetRec& target);
QString DottedAddress(quint32 address);

class TSnmpTargetList {
public:
    explicit TSnmpTargetList(int capacity = 256);

    void setCapacity(int capacity);
    int Count() const;
    TSnmpTargetRec GetTarget(int index) const;
    QList<TSnmpTargetRec> Snapshot() const;
    bool FindTarget(quint32 address, TSnmpTargetRec* out) const;
    // Without append, a record with the same address is updated in place (name,
    // port, version, community). Otherwise, or when there is none, the record is
    // appended; a full list drops its oldest record first.
    void AddTarget(const TSnmpTargetRec& target, bool append);
    void Clear();
    double savedTime() const;
    quint64 reserved() const;

    // Written through a temporary file renamed over the old one, readable by
    // its owner only. A time below 0.9 means now.
    bool SaveToFile(const QString& fileName, double time, QString* error);
    // "File is corrupt" for a wrong magic; records that are whole are kept and
    // a short file ends with "Unexpected end of file".
    bool LoadFromFile(const QString& fileName, QString* error);

private:
    mutable QMutex lock_;
    int capacity_;
    QList<TSnmpTargetRec> items_;   // oldest first
    double saved_ = 0;
    quint64 reserved_ = 0;
};

// The program's list (capacity from "SnmpHistorySize").
TSnmpTargetList& ProgramSnmpTargets();
// Loads or saves the program's list in the data folder; the warning text on failure.
bool LoadProgramSnmpTargets(QString* warning);
bool SaveProgramSnmpTargets(QString* warning);
