#pragma once
// Host names of connection addresses: reverse lookups on a small bounded pool
// with one lookup per address for the life of the object, failures included.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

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

    QThreadPool pool_;
    QHash<QString, QString> done_;
    QSet<QString> pending_;
    int lookups_ = 0;
};
