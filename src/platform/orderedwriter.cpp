#include "platform/orderedwriter.h"

namespace platform {

OrderedWriter::OrderedWriter(QObject* parent) : QObject(parent) {}

OrderedWriter::~OrderedWriter()
{
    drain(); // on the worker: the owner's thread only waits
    pool_.shutdown();
    std::deque<Op> rest;
    {
        std::lock_guard<std::mutex> hold(lock_);
        rest.swap(queue_); // given while a job was queued but not started
        draining_ = false;
    }
    for (Op& op : rest) op();
}

void OrderedWriter::submit(Op op)
{
    bool start = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        queue_.push_back(std::move(op));
        start = !draining_;
        draining_ = true;
    }
    if (!start || pool_.start(this, [this](JobLink& link) { runQueued(link); }).started()) return;
    // No worker: written here.
    std::deque<Op> rest;
    {
        std::lock_guard<std::mutex> hold(lock_);
        rest.swap(queue_);
        draining_ = false;
    }
    for (Op& o : rest)
        if (const QString error = o(); !error.isEmpty()) emit failed(error);
}

void OrderedWriter::runQueued(JobLink& link)
{
    // Ignores cancellation: every line given is written.
    std::unique_lock<std::mutex> hold(lock_);
    while (!queue_.empty()) {
        Op op = std::move(queue_.front());
        queue_.pop_front();
        hold.unlock();
        const QString error = op();
        if (!error.isEmpty()) link.post([this, error] { emit failed(error); });
        hold.lock();
    }
    draining_ = false;
    idle_.notify_all();
}

void OrderedWriter::drain()
{
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return !draining_; });
}

} // namespace platform
