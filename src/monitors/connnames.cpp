#include "monitors/connnames.h"

#include "net/lookup.h"
#include "net/varsin.h"

#include <QMetaObject>
#include <QPointer>

ConnNameResolver::ConnNameResolver(QObject* parent) : QObject(parent)
{
    pool_.setMaxThreadCount(MaxThreads);
}

ConnNameResolver::~ConnNameResolver()
{
    pool_.clear();
    pool_.waitForDone();
}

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
    QPointer<ConnNameResolver> self(this);
    const TVarSin target = *sin;
    pool_.start([self, address, target] {
        const LookupResult r = RunLookup(LookupQuery::reverseOf(target));
        QString name = r.ok() ? r.entry.name : QString();
        if (name == address) name.clear();
        if (!self) return;
        QMetaObject::invokeMethod(self, [self, address, name] {
            if (self) self->deliver(address, name);
        }, Qt::QueuedConnection);
    });
    return {};
}

void ConnNameResolver::deliver(const QString& address, const QString& name)
{
    pending_.remove(address);
    done_.insert(address, name);
    Q_EMIT resolved(address, name);
    if (pending_.isEmpty()) Q_EMIT idle();
}
