#include "net/namecache.h"

TDNSCache::TDNSCache(Clock clock) : clock_(std::move(clock)) {}

QDateTime TDNSCache::now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

void TDNSCache::Put(const QString& address, const QString& name)
{
    TCacheItem& item = items_[address];
    item.Time = now();
    item.Name = name;
}

QString TDNSCache::Get(const QString& address)
{
    auto it = items_.find(address);
    if (it == items_.end()) return {};
    if (it->Time.msecsTo(now()) < LifetimeSecs * 1000) return it->Name;
    items_.erase(it);
    return {};
}
