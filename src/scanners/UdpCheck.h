#pragma once
// The UDP check list: per service a port, a request packet and a rule for the
// reply. Kept in "udpcheck.lst" (read and written by codec/udpcheck.h):
//   counted string "QxNvaUDPs" (32-bit length + bytes), version (16 bits, 5),
//   record count (32), then per record: Id (32), Port (32), Enabled (8),
//   Name, Description, Packet, FilterText (counted strings, each byte XORed
//   with the scramble key), FilterMode (8), DisplayMode (8), From (32),
//   Till (32), 33 reserved bytes.

#include <QList>
#include <QString>

struct TUdpCheck {
    int Id = 0;
    bool Enabled = true;
    int Port = 0;             // 0..65535
    QString Name;             // at most 14 characters in the dialog
    QString Description;      // at most 60 characters in the dialog
    QString Packet;           // %-notation: "%" + two hex digits is one byte
    int FilterMode = 0;       // 0 any reply, 1 contains, 2 doesn't contain, 3 equal to, 4 not equal to
    QString FilterText;       // %-notation
    int DisplayMode = 0;      // 0 reply time, 1 reply as text, 2 reply as binary data
    int From = 0, Till = 0;   // part of the reply shown (dialog values minus 1)
    bool operator==(const TUdpCheck&) const = default;
};

class TUdpCheckList {
public:
    int Count() const { return int(items_.size()); }
    int EnabledCount() const;
    const TUdpCheck& At(int index) const { return items_.at(index); }
    TUdpCheck& At(int index) { return items_[index]; }
    const QList<TUdpCheck>& Items() const { return items_; }
    int IndexOfId(int id) const;
    const TUdpCheck* FindById(int id) const;
    // Gives the check a new Id (largest so far + 1) and appends it; returns the Id.
    int AddNew(TUdpCheck check);
    // Appends with its own Id; false (ignored) when the Id is already there.
    bool AddLoaded(const TUdpCheck& check);
    void Delete(int index) { items_.removeAt(index); }
    void Clear();
    void SortByPort();
    int MaxId() const { return maxId_; }

    // Replaces the list from the file; false with the reading error text (the
    // list then holds the records read before the error).
    bool Load(const QString& path, QString* error);
    // Writes the file atomically; false with an error text.
    bool Save(const QString& path, QString* error) const;

private:
    QList<TUdpCheck> items_;
    int maxId_ = 0;
};

// The program's list (UI thread).
TUdpCheckList& UdpChecks();
