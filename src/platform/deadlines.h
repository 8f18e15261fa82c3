#pragma once
// Deadlines of many sockets in one ordered structure driven by a single timer,
// so a scanner with a hundred connections in flight does not run a hundred timers.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <unordered_map>

namespace platform {

class DeadlineQueue : public QObject {
    Q_OBJECT
public:
    using Id = quint64;
    explicit DeadlineQueue(QObject* parent = nullptr);

    // Runs `fn` on this object's thread after `msecs`; returns an id for cancel().
    Id add(qint64 msecs, std::function<void()> fn);
    // Forgets a deadline; unknown or fired ids are ignored.
    void cancel(Id id);
    int size() const { return int(byId_.size()); }

    // The queue of the calling thread (created on first use; lives with the thread).
    static DeadlineQueue* forCurrentThread();

private:
    void fire();
    void rearm();

    using Key = std::pair<qint64, Id>; // (due time in ms of clock_, id): ties keep insertion order
    std::map<Key, std::function<void()>> queue_;
    std::unordered_map<Id, qint64> byId_;
    QElapsedTimer clock_;
    QTimer timer_;
    Id next_ = 1;
};

} // namespace platform
