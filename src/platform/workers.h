#pragma once
// The one way to run blocking work off the UI thread.
//
// A WorkerPool runs jobs on at most `maxThreads` threads of its own, started as
// work comes and ended after a while idle. Every job has a CancelToken; its
// results reach the caller queued on the thread of a context QObject, and are
// dropped when that object has been destroyed meanwhile or the job abandoned,
// so a late result never lands on a closed page. Destroying the pool (or
// shutdown()) cancels every job, drops the queued ones and waits for the running
// ones; a pool given an exit grace stops waiting after it and leaves the
// stragglers (a call stuck in the system resolver cannot be interrupted) to end
// on their own, delivering nothing.
//
// WorkerPool::shared() is the application's pool for calls that cannot be
// interrupted (name lookups, DNS queries): closing a page abandons its jobs and
// never waits for them.

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace platform {

// Asked of one job to stop. Copies share the flag.
class CancelToken {
public:
    CancelToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    bool canceled() const { return flag_->load(std::memory_order_acquire); }
    void cancel() const { flag_->store(true, std::memory_order_release); }
    // For calls that poll a flag of their own.
    const std::atomic<bool>& flag() const { return *flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

struct WorkerJobState;

// What a running job sees of its caller.
class JobLink {
public:
    explicit JobLink(std::shared_ptr<WorkerJobState> state) : state_(std::move(state)) {}
    const CancelToken& token() const;
    bool canceled() const { return token().canceled(); }
    // Runs `fn` on the context's thread, queued and in order of posting; dropped
    // when the context is gone or the job was abandoned.
    void post(std::function<void()> fn) const;

private:
    std::shared_ptr<WorkerJobState> state_;
};

// The caller's handle of a job (UI thread). Dropping it changes nothing.
class WorkerJob {
public:
    WorkerJob() = default;
    explicit WorkerJob(std::shared_ptr<WorkerJobState> state) : state_(std::move(state)) {}
    // False when the pool refused the job (shut down); nothing will be delivered.
    bool started() const;
    // True until the job's last posted result has been delivered or dropped.
    bool pending() const;
    // Asks the job to stop; what it still posts is delivered.
    void cancel() const;
    // Asks the job to stop and drops whatever it posts from now on.
    void abandon() const;
    CancelToken token() const;

private:
    std::shared_ptr<WorkerJobState> state_;
};

class WorkerPool : public QObject {
    Q_OBJECT
public:
    using Grace = std::chrono::milliseconds;
    static constexpr Grace kWaitAll = Grace::max();

    explicit WorkerPool(int maxThreads, QObject* parent = nullptr, Grace exitGrace = kWaitAll);
    ~WorkerPool() override; // shutdown()

    // Runs `job` on a worker. Its posts go to `context` (the pool itself when
    // null), which must live on the calling thread.
    WorkerJob start(QObject* context, std::function<void(JobLink&)> job);

    // Runs `work(token)` on a worker, then `done(result)` on the context's thread
    // unless the context is gone or the job abandoned.
    template <class Work, class Done>
    WorkerJob run(QObject* context, Work work, Done done)
    {
        using R = std::invoke_result_t<Work&, const CancelToken&>;
        if constexpr (std::is_void_v<R>) {
            return start(context, [work = std::move(work), done = std::move(done)](JobLink& link) mutable {
                work(link.token());
                link.post(std::move(done));
            });
        } else {
            return start(context, [work = std::move(work), done = std::move(done)](JobLink& link) mutable {
                auto result = std::make_shared<R>(work(link.token()));
                link.post([done = std::move(done), result]() mutable { done(std::move(*result)); });
            });
        }
    }

    // Cancels every job, queued or running.
    void cancelAll();
    // Cancels every job, refuses new ones, drops the queued ones and waits for the
    // running ones (up to the exit grace). Called by the destructor.
    void shutdown();
    // Tests: waits until no job is queued or running; false after `limit`.
    bool waitForIdle(Grace limit);

    int maxThreads() const;
    int activeJobs() const;   // queued or running
    int threadCount() const;  // alive
    // Results delivered so far by every pool, end-of-job marks included (tests).
    static quint64 delivered();

    // The application's pool (256 threads, owned by the QCoreApplication, an exit
    // grace of 2 s); null without an application object.
    static WorkerPool* shared();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

} // namespace platform
