#include "net/lookup.h"

#include "platform/resolver.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

// ---------------------------------------------------------------- StopFlag

void StopFlag::set()
{
    const bool was = set_;
    set_ = true;
    if (!was) emit raised();
}

// ---------------------------------------------------------------- IPv6 name services

namespace {
std::atomic<int> g_ipv6Override{-1};
}

bool IPv6NameServicesAvailable()
{
    const int o = g_ipv6Override.load();
    if (o >= 0) return o == 1;
    return platform::IPv6SocketsAvailable();
}

void OverrideIPv6NameServices(std::optional<bool> available)
{
    g_ipv6Override.store(available ? (*available ? 1 : 0) : -1);
}

// ---------------------------------------------------------------- blocking lookups

LookupQuery LookupQuery::forward(const QString& name, LookupFamily family)
{
    LookupQuery q;
    q.name = name;
    q.family = family;
    return q;
}

LookupQuery LookupQuery::reverseOf(const TVarSin& address)
{
    LookupQuery q;
    q.reverse = true;
    q.address = address;
    return q;
}

namespace {

LookupResult failure(int error)
{
    LookupResult r;
    r.error = error;
    return r;
}

// 10022 for a query that cannot be asked; 0 otherwise.
int invalidQuery(const LookupQuery& q)
{
    if (q.reverse) return q.address.isIPv4() || q.address.isIPv6() ? 0 : 10022;
    return q.name.trimmed().isEmpty() ? 10022 : 0;
}

LookupResult forwardOne(const QString& name, int family)
{
    const platform::ResolvedHost h = platform::ResolveHost(name, family);
    if (h.error) return failure(h.error);
    LookupResult r;
    r.entry.family = family;
    r.entry.name = h.canonicalName.value_or(name);
    for (const platform::SocketAddress& a : h.addresses)
        r.entry.addresses.append(TVarSin::fromSockaddr(a.get(), a.length));
    return r;
}

LookupResult chooseFamily(QString n)
{
    int family = AF_UNSPEC;
    if (int at = n.indexOf(QLatin1String("::ipv4"), 0, Qt::CaseInsensitive); at >= 0) {
        family = AF_INET;
        n.remove(at, 6);
    } else if (int at6 = n.indexOf(QLatin1String("::ipv6"), 0, Qt::CaseInsensitive); at6 >= 0) {
        family = AF_INET6;
        n.remove(at6, 6);
    }
    if (family == AF_INET6 && !IPv6NameServicesAvailable()) return failure(10047);
    if (n.isEmpty()) return failure(11001);
    if (family != AF_UNSPEC) return forwardOne(n, family);
    if (const auto literal = TVarSin::fromLiteral(n)) {
        LookupResult r;
        r.entry.name = n;
        r.entry.family = literal->family();
        r.entry.addresses.append(*literal);
        return r;
    }
    const LookupResult first = forwardOne(n, AF_INET);
    if (first.ok()) return first;
    if (IPv6NameServicesAvailable()) {
        LookupResult second = forwardOne(n, AF_INET6);
        if (second.ok()) return second;
    }
    return first;
}

} // namespace

LookupResult RunLookup(const LookupQuery& q)
{
    if (const int e = invalidQuery(q)) return failure(e);
    if (q.reverse) {
        QString name;
        const int e = platform::ResolveAddressName(q.address.sockaddrPtr(), q.address.length(), &name);
        if (e) return failure(e);
        LookupResult r;
        r.entry.name = name;
        r.entry.family = q.address.family();
        r.entry.addresses.append(q.address);
        return r;
    }
    const QString n = q.name.trimmed();
    switch (q.family) {
    case LookupFamily::IPv4: return forwardOne(n, AF_INET);
    case LookupFamily::IPv6: return forwardOne(n, AF_INET6);
    case LookupFamily::Choose: break;
    }
    return chooseFamily(n);
}

// ---------------------------------------------------------------- the worker pool

namespace {

// Completions from worker threads go to this object of the UI thread. It is
// dropped when the application object goes, and late workers then post nothing.
std::mutex g_dispatchMutex;
QObject* g_dispatch = nullptr;

void dropDispatcher()
{
    QObject* d;
    {
        std::lock_guard<std::mutex> lock(g_dispatchMutex);
        d = g_dispatch;
        g_dispatch = nullptr;
    }
    delete d;
}

QObject* dispatcher()
{
    std::lock_guard<std::mutex> lock(g_dispatchMutex);
    if (!g_dispatch) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return nullptr;
        g_dispatch = new QObject;
        g_dispatch->moveToThread(app->thread());
        qAddPostRoutine(dropDispatcher);
    }
    return g_dispatch;
}

std::atomic<int> g_answersQueued{0};

void postToUi(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(g_dispatchMutex);
    if (g_dispatch) QMetaObject::invokeMethod(g_dispatch, std::move(fn), Qt::QueuedConnection);
    ++g_answersQueued;
}

// Detached worker threads that take lookups from one queue. A thread is added
// while more jobs wait than threads sleep (up to kMaxThreads); a thread idle for
// 30 s ends. Detached, so a lookup stuck in the resolver never delays exit.
class LookupPool {
public:
    bool run(std::function<void()> job)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(job));
        if (int(queue_.size()) > idle_ && threads_ < kMaxThreads) {
            try {
                std::thread([this] { loop(); }).detach();
                ++threads_;
            } catch (const std::system_error&) {
                if (threads_ == 0) {
                    queue_.pop_back();
                    return false;
                }
            }
        }
        wake_.notify_one();
        return true;
    }

private:
    static constexpr int kMaxThreads = 256;

    void loop()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            ++idle_;
            const bool got = wake_.wait_for(lock, std::chrono::seconds(30), [this] { return !queue_.empty(); });
            --idle_;
            if (!got) {
                --threads_;
                return;
            }
            std::function<void()> job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    int idle_ = 0;
    int threads_ = 0;
};

// Runs `job` on a worker; the function it returns runs on the UI thread.
// False when no thread could be started.
bool startWorker(std::function<std::function<void()>()> job)
{
    if (!dispatcher()) return false;
    static LookupPool* pool = new LookupPool;   // never destroyed: workers may outlive main()
    return pool->run([job = std::move(job)] { postToUi(job()); });
}

} // namespace

int LookupAnswersQueued()
{
    return g_answersQueued;
}

void CallLater(QObject* context, std::function<void()> fn)
{
    QObject* target = context ? context : dispatcher();
    if (target) QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

// ---------------------------------------------------------------- asynchronous lookups

// The caller's side of one lookup; only the UI thread touches it (workers only
// carry a reference back to it).
struct LookupHandle::State {
    QPointer<QObject> context;
    bool hasContext = false;
    LookupDone done;
    bool open = true;          // until the completion ran or the lookup was cancelled
    bool takesAnswer = true;   // false once a stop flag abandoned the worker's answer
    bool started = true;
    QMetaObject::Connection stopConnection;

    void close()
    {
        open = false;
        QObject::disconnect(stopConnection);
    }

    void complete(const LookupResult& r)
    {
        if (!open) return;
        close();
        LookupDone fn = std::move(done);
        done = nullptr;
        if (hasContext && !context) return;
        fn(r);
    }
};

bool LookupHandle::started() const { return state_ && state_->started; }
bool LookupHandle::pending() const { return state_ && state_->open; }

void LookupHandle::cancel()
{
    if (!state_ || !state_->open) return;
    state_->close();
    state_->done = nullptr;
}

LookupHandle StartLookup(const LookupQuery& query, StopFlag* stop, QObject* context, LookupDone done)
{
    auto s = std::make_shared<LookupHandle::State>();
    s->context = context;
    s->hasContext = context != nullptr;
    s->done = std::move(done);
    auto failLater = [s](int error) { CallLater(s->context.data(), [s, error] { s->complete(failure(error)); }); };
    if (stop && stop->isSet()) {
        failLater(10004);
        return LookupHandle(s);
    }
    if (const int e = invalidQuery(query)) {
        failLater(e);
        return LookupHandle(s);
    }
    const bool started = startWorker([query, s]() -> std::function<void()> {
        const LookupResult r = RunLookup(query);
        return [s, r] {
            if (s->takesAnswer) s->complete(r);
        };
    });
    if (!started) {
        s->started = false;
        failLater(10055);
        return LookupHandle(s);
    }
    if (stop) {
        QObject* receiver = context ? context : static_cast<QObject*>(stop);
        std::weak_ptr<LookupHandle::State> weak = s;
        s->stopConnection = QObject::connect(stop, &StopFlag::raised, receiver, [weak] {
            const auto s = weak.lock();
            if (!s || !s->open || !s->takesAnswer) return;
            s->takesAnswer = false; // an answer already queued must not overtake the stop
            CallLater(s->context.data(), [s] { s->complete(failure(10004)); });
        });
    }
    return LookupHandle(s);
}
