#pragma once
// Writes files off the caller's thread: operations run one after another, in
// the order given, on a worker of its own. Nothing given is lost: destroying the
// writer waits until the worker has run every operation given.

#include "platform/workers.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class OrderedWriter : public QObject {
    Q_OBJECT
public:
    // Returns an error text, empty when the write went well.
    using Op = std::function<QString()>;

    explicit OrderedWriter(QObject* parent = nullptr);
    ~OrderedWriter() override;

    void submit(Op op);
    // Waits until every operation given so far has run.
    void drain();

signals:
    // An operation's error text, on the writer's (owner's) thread.
    void failed(const QString& error);

private:
    void runQueued(JobLink& link);

    std::mutex lock_;
    std::condition_variable idle_;
    std::deque<Op> queue_;
    bool draining_ = false; // a job is queued or running
    WorkerPool pool_{1};
};

} // namespace platform
