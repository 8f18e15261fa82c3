#include "platform/workers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace platform {

namespace {
std::atomic<quint64> g_delivered{0};

#if defined(__SANITIZE_THREAD__)
// Qt's event queue and the reference count of a queued call synchronise inside
// Qt, which ThreadSanitizer does not see. A lock of our own, held while a result
// is posted and taken before it is run or destroyed, shows it the same order.
std::recursive_mutex g_handOver;
struct HandOver {
    std::lock_guard<std::recursive_mutex> hold{g_handOver};
};
#else
struct HandOver {};
#endif
} // namespace

struct WorkerJobState;

// A result on its way to the context's thread.
struct Delivery {
    std::shared_ptr<WorkerJobState> self;
    std::function<void()> fn;

    Delivery(std::shared_ptr<WorkerJobState> s, std::function<void()> f) : self(std::move(s)), fn(std::move(f)) {}
    Delivery(Delivery&&) = default;
    ~Delivery()
    {
        if (self) HandOver{};
    }
    void operator()();
};

struct WorkerJobState {
    CancelToken token;
    std::function<void(JobLink&)> job;

    std::mutex lock;             // guards context against the context's destruction
    QObject* context = nullptr;  // null once destroyed or the job abandoned
    std::atomic<bool> abandoned{false};
    std::atomic<bool> open{true}; // until the end of the job was delivered or dropped
    bool refused = false;
    QMetaObject::Connection watch; // context's destroyed()

    // Caller's thread.
    void close()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            context = nullptr;
        }
        open = false;
        QObject::disconnect(watch);
    }

    // Worker thread: queues fn on the context's thread unless it is gone.
    void post(std::function<void()> fn, const std::shared_ptr<WorkerJobState>& self)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!context) return;
        [[maybe_unused]] const HandOver posting;
        QMetaObject::invokeMethod(context, Delivery(self, std::move(fn)), Qt::QueuedConnection);
    }
};

void Delivery::operator()()
{
    HandOver{};
    if (self->abandoned) return;
    ++g_delivered;
    fn();
}

const CancelToken& JobLink::token() const { return state_->token; }

void JobLink::post(std::function<void()> fn) const { state_->post(std::move(fn), state_); }

bool WorkerJob::started() const { return state_ && !state_->refused; }
bool WorkerJob::pending() const { return state_ && state_->open; }
void WorkerJob::cancel() const
{
    if (state_) state_->token.cancel();
}
void WorkerJob::abandon() const
{
    if (!state_) return;
    state_->token.cancel();
    state_->abandoned = true;
    state_->close();
}
CancelToken WorkerJob::token() const { return state_ ? state_->token : CancelToken(); }

struct WorkerPool::Core {
    std::mutex lock;
    std::condition_variable wake;    // work queued, or closing
    std::condition_variable settled; // a job or a thread ended
    std::deque<std::shared_ptr<WorkerJobState>> queue;
    std::set<std::shared_ptr<WorkerJobState>> running;
    std::map<int, std::thread> threads;
    std::vector<int> ended; // threads that returned, to be joined
    int nextId = 0;
    int idle = 0;
    int maxThreads = 1;
    bool closing = false;
    Grace grace = kWaitAll;

    static void loop(const std::shared_ptr<Core>& core, int id)
    {
        std::unique_lock<std::mutex> hold(core->lock);
        for (;;) {
            ++core->idle;
            const bool got = core->wake.wait_for(hold, std::chrono::seconds(30),
                                                 [&] { return core->closing || !core->queue.empty(); });
            --core->idle;
            if (core->closing || !got) {
                core->ended.push_back(id);
                core->settled.notify_all();
                return;
            }
            std::shared_ptr<WorkerJobState> s = std::move(core->queue.front());
            core->queue.pop_front();
            core->running.insert(s);
            hold.unlock();
            runJob(s);
            hold.lock();
            core->running.erase(s);
            core->settled.notify_all();
        }
    }

    static void runJob(const std::shared_ptr<WorkerJobState>& s)
    {
        JobLink link(s);
        try {
            // A cancelled job still runs (it sees its token and says how it ended); an abandoned one does not.
            if (!s->abandoned) s->job(link);
        } catch (...) {
            // A job reports its own errors; an escaped exception ends only the job.
        }
        s->job = nullptr; // its captures end on this thread
        s->post([s] { s->close(); }, s);
    }

    // With the lock held: threads that returned, taken out for joining.
    std::vector<std::thread> takeEnded()
    {
        std::vector<std::thread> out;
        for (int id : ended) {
            auto it = threads.find(id);
            if (it == threads.end()) continue;
            out.push_back(std::move(it->second));
            threads.erase(it);
        }
        ended.clear();
        return out;
    }
};

WorkerPool::WorkerPool(int maxThreads, QObject* parent, Grace exitGrace)
    : QObject(parent), core_(std::make_shared<Core>())
{
    core_->maxThreads = qMax(1, maxThreads);
    core_->grace = exitGrace;
}

WorkerPool::~WorkerPool() { shutdown(); }

WorkerJob WorkerPool::start(QObject* context, std::function<void(JobLink&)> job)
{
    auto s = std::make_shared<WorkerJobState>();
    QObject* target = context ? context : this;
    Q_ASSERT(target->thread() == QThread::currentThread());
    s->context = target;
    s->job = std::move(job);
    std::weak_ptr<WorkerJobState> weak = s;
    s->watch = QObject::connect(target, &QObject::destroyed, [weak] {
        if (const auto s = weak.lock()) {
            std::lock_guard<std::mutex> hold(s->lock);
            s->context = nullptr;
            s->open = false;
        }
    });

    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> hold(core_->lock);
        if (core_->closing) {
            s->refused = true;
        } else {
            done = core_->takeEnded();
            core_->queue.push_back(s);
            if (int(core_->queue.size()) > core_->idle && int(core_->threads.size()) < core_->maxThreads) {
                const int id = core_->nextId++;
                try {
                    core_->threads.emplace(id, std::thread(&Core::loop, core_, id));
                } catch (const std::system_error&) {
                    // Runs on the threads there are; with none, the job is refused.
                    if (core_->threads.empty()) {
                        core_->queue.pop_back();
                        s->refused = true;
                    }
                }
            }
            core_->wake.notify_one();
        }
    }
    for (std::thread& t : done) t.join();
    if (s->refused) {
        s->job = nullptr;
        s->close();
    }
    return WorkerJob(s);
}

void WorkerPool::cancelAll()
{
    std::lock_guard<std::mutex> hold(core_->lock);
    for (const auto& s : core_->queue) s->token.cancel();
    for (const auto& s : core_->running) s->token.cancel();
}

void WorkerPool::shutdown()
{
    std::deque<std::shared_ptr<WorkerJobState>> dropped;
    std::vector<std::thread> done, stragglers;
    {
        std::unique_lock<std::mutex> hold(core_->lock);
        core_->closing = true;
        dropped.swap(core_->queue);
        for (const auto& s : dropped) s->token.cancel();
        for (const auto& s : core_->running) {
            s->token.cancel();
            std::lock_guard<std::mutex> own(s->lock);
            if (s->context == this) s->context = nullptr; // being destroyed
        }
        core_->wake.notify_all();
        auto allEnded = [&] { return core_->threads.size() == core_->ended.size(); };
        if (core_->grace == kWaitAll)
            core_->settled.wait(hold, allEnded);
        else
            core_->settled.wait_for(hold, core_->grace, allEnded);
        done = core_->takeEnded();
        for (const auto& s : core_->running) { // past the grace: what they post is dropped
            s->abandoned = true;
            std::lock_guard<std::mutex> own(s->lock);
            s->context = nullptr;
        }
        for (auto& [id, t] : core_->threads) stragglers.push_back(std::move(t));
        core_->threads.clear();
    }
    for (const auto& s : dropped) {
        s->job = nullptr;
        s->close();
    }
    for (std::thread& t : done) t.join();
    // Blocked in a call that cannot be interrupted: they hold the core, not the pool.
    for (std::thread& t : stragglers) t.detach();
}

bool WorkerPool::waitForIdle(Grace limit)
{
    std::unique_lock<std::mutex> hold(core_->lock);
    auto idle = [&] { return core_->queue.empty() && core_->running.empty(); };
    if (limit == kWaitAll) {
        core_->settled.wait(hold, idle);
        return true;
    }
    return core_->settled.wait_for(hold, limit, idle);
}

quint64 WorkerPool::delivered() { return g_delivered; }

int WorkerPool::maxThreads() const { return core_->maxThreads; }

int WorkerPool::activeJobs() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    return int(core_->queue.size() + core_->running.size());
}

int WorkerPool::threadCount() const
{
    std::lock_guard<std::mutex> hold(core_->lock);
    return int(core_->threads.size() - core_->ended.size());
}

namespace {

std::mutex g_sharedLock;
WorkerPool* g_shared = nullptr;

void dropShared()
{
    WorkerPool* p;
    {
        std::lock_guard<std::mutex> hold(g_sharedLock);
        p = g_shared;
        g_shared = nullptr;
    }
    delete p;
}

} // namespace

WorkerPool* WorkerPool::shared()
{
    std::lock_guard<std::mutex> hold(g_sharedLock);
    if (!g_shared) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return nullptr;
        g_shared = new WorkerPool(256, nullptr, std::chrono::seconds(2));
        g_shared->moveToThread(app->thread());
        qAddPostRoutine(dropShared);
    }
    return g_shared;
}

} // namespace platform
