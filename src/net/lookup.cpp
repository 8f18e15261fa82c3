#include "net/lookup.h"

#include "platform/resolver.h"
#include "platform/workers.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>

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

// ---------------------------------------------------------------- workers

namespace {

std::atomic<int> g_answersQueued{0};

} // namespace

int LookupAnswersQueued()
{
    return g_answersQueued;
}

void CallLater(QObject* context, std::function<void()> fn)
{
    QObject* target = context ? context : platform::WorkerPool::shared();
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
    platform::WorkerJob job;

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
    state_->job.abandon();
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
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    if (pool) {
        // The pool delivers to `context` (the pool itself when none) and drops the
        // answer once that is gone; the state holds nothing of the worker.
        s->job = pool->run(
            context,
            [query](const platform::CancelToken&) {
                LookupResult r = RunLookup(query);
                ++g_answersQueued;
                return r;
            },
            [s](const LookupResult& r) {
                if (s->takesAnswer) s->complete(r);
            });
    }
    if (!pool || !s->job.started()) {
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
            s->job.abandon();
            CallLater(s->context.data(), [s] { s->complete(failure(10004)); });
        });
    }
    return LookupHandle(s);
}
