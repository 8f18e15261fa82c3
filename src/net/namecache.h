#pragma once
// The address-to-name cache of the tools (UI thread): entries live 30 minutes.

#include <QDateTime>
#include <QMap>
#include <QString>

#include <functional>

struct TCacheItem {
    QDateTime Time;  // when the entry was stored (UTC)
    QString Name;
};

class TDNSCache {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 LifetimeSecs = 30 * 60;

    // `clock` gives the current time (UTC); the system clock when empty.
    explicit TDNSCache(Clock clock = {});

    // Stores or refreshes the entry with the current time.
    void Put(const QString& address, const QString& name);
    // The name while the entry is younger than the lifetime; an older entry is
    // removed and the result is empty.
    QString Get(const QString& address);
    int Count() const { return items_.size(); }

private:
    QDateTime now() const;
    Clock clock_;
    QMap<QString, TCacheItem> items_; // sorted by address text, one entry each
};
