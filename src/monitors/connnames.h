#pragma once
// Host names of connection addresses: reverse lookups on the application's
// worker pool, at most MaxThreads at once, one per address for the life of the
// object, failures included. Destroying it never waits for a lookup.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class ConnNameResolver : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxThreads = 4;
    explicit ConnNameResolver(QObject* parent = nullptr);
    ~ConnNameResolver() override;

    // The known name, or empty (not looked up yet, pending, or no name); starts
    // the lookup when the address was never asked for.
    QString Name(const QString& address);
    bool Known(const QString& address) const { return done_.contains(address); }
    int Pending() const { return pending_.size(); }
    int Lookups() const { return lookups_; }

Q_SIGNALS:
    // On the owner's thread; name is empty when the address has none.
    void resolved(const QString& address, const QString& name);
    void idle();

private:
    void deliver(const QString& address, const QString& name);
    void startQueued();

    QStringList queue_; // asked for, not started yet
    int inFlight_ = 0;
    QHash<QString, QString> done_;
    QSet<QString> pending_;
    int lookups_ = 0;
};
