#include "platform/deadlines.h"

#include <QThread>
#include <QThreadStorage>

namespace platform {

DeadlineQueue::DeadlineQueue(QObject* parent) : QObject(parent)
{
    clock_.start();
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &DeadlineQueue::fire);
}

DeadlineQueue::Id DeadlineQueue::add(qint64 msecs, std::function<void()> fn)
{
    const Id id = next_++;
    const qint64 due = clock_.elapsed() + qMax<qint64>(0, msecs);
    queue_.emplace(Key{due, id}, std::move(fn));
    byId_.emplace(id, due);
    if (queue_.begin()->first.second == id) rearm();
    return id;
}

void DeadlineQueue::cancel(Id id)
{
    auto it = byId_.find(id);
    if (it == byId_.end()) return;
    queue_.erase(Key{it->second, id});
    byId_.erase(it);
    // The timer is left as it is: firing early finds nothing due and rearms.
    // Cancelling is the common end of a deadline (a connect that completed),
    // and restarting the timer each time would cost more than that one wake-up.
    if (queue_.empty()) timer_.stop();
}

void DeadlineQueue::rearm()
{
    if (queue_.empty()) {
        timer_.stop();
        return;
    }
    const qint64 wait = queue_.begin()->first.first - clock_.elapsed();
    timer_.start(int(qBound<qint64>(qint64(0), wait, qint64(24) * 3600 * 1000)));
}

void DeadlineQueue::fire()
{
    // Each callback may add or cancel deadlines (or delete its owner), so the
    // entry is taken out before it runs and the front is looked up afresh.
    while (!queue_.empty() && queue_.begin()->first.first <= clock_.elapsed()) {
        auto node = queue_.extract(queue_.begin());
        byId_.erase(node.key().second);
        node.mapped()();
    }
    rearm();
}

DeadlineQueue* DeadlineQueue::forCurrentThread()
{
    static QThreadStorage<DeadlineQueue*> queues;
    if (!queues.hasLocalData()) queues.setLocalData(new DeadlineQueue);
    return queues.localData();
}

} // namespace platform
