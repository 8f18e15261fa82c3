#include "monitors/connnames.h"

#include "net/lookup.h"
#include "net/varsin.h"

#include "platform/workers.h"

ConnNameResolver::ConnNameResolver(QObject* parent) : QObject(parent) {}

// Lookups in flight are dropped with this object (their context).
ConnNameResolver::~ConnNameResolver() = default;

QString ConnNameResolver::Name(const QString& address)
{
    if (const auto it = done_.constFind(address); it != done_.constEnd()) return *it;
    if (pending_.contains(address)) return {};
    const auto sin = TVarSin::fromLiteral(address == QLatin1String("::0") ? QStringLiteral("::") : address);
    if (!sin) {
        done_.insert(address, QString());
        return {};
    }
    pending_.insert(address);
    ++lookups_;
    queue_.append(address);
    startQueued();
    return {};
}

void ConnNameResolver::startQueued()
{
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    while (pool && inFlight_ < MaxThreads && !queue_.isEmpty()) {
        const QString address = queue_.takeFirst();
        const TVarSin target = *TVarSin::fromLiteral(address == QLatin1String("::0") ? QStringLiteral("::") : address);
        ++inFlight_;
        pool->run(
            this,
            [address, target](const platform::CancelToken&) {
                const LookupResult r = RunLookup(LookupQuery::reverseOf(target));
                QString name = r.ok() ? r.entry.name : QString();
                if (name == address) name.clear();
                return name;
            },
            [this, address](const QString& name) {
                --inFlight_;
                deliver(address, name);
                startQueued();
            });
    }
}

void ConnNameResolver::deliver(const QString& address, const QString& name)
{
    pending_.remove(address);
    done_.insert(address, name);
    Q_EMIT resolved(address, name);
    if (pending_.isEmpty()) Q_EMIT idle();
}
