#include "net/names.h"

#include "app/datafolder.h"
#include "app/outputpane.h"
#include "platform/resolver.h"
#include "platform/sockerr.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <chrono>
#include <deque>
#include <condition_variable>
#include <system_error>
#include <thread>

// ---------------------------------------------------------------- TVarSin

TVarSin::TVarSin() { std::memset(&u, 0, sizeof u); }

TVarSin TVarSin::fromIPv4(quint32 netOrderAddr, quint16 port)
{
    TVarSin s;
    s.u.in4.sin_family = AF_INET;
    s.u.in4.sin_port = htons(port);
    s.u.in4.sin_addr.s_addr = netOrderAddr;
    return s;
}

TVarSin TVarSin::fromIPv6(const quint8 (&addr)[16], quint16 port, quint32 scope)
{
    TVarSin s;
    s.u.in6.sin6_family = AF_INET6;
    s.u.in6.sin6_port = htons(port);
    std::memcpy(&s.u.in6.sin6_addr, addr, 16);
    s.u.in6.sin6_scope_id = scope;
    return s;
}

TVarSin TVarSin::fromSockaddr(const sockaddr* sa, socklen_t len)
{
    TVarSin s;
    if (!sa) return s;
    if (sa->sa_family == AF_INET && len >= socklen_t(sizeof(sockaddr_in)))
        std::memcpy(&s.u.in4, sa, sizeof(sockaddr_in));
    else if (sa->sa_family == AF_INET6 && len >= socklen_t(sizeof(sockaddr_in6)))
        std::memcpy(&s.u.in6, sa, sizeof(sockaddr_in6));
    return s;
}

std::optional<TVarSin> TVarSin::fromLiteral(const QString& text)
{
    const QString t = text.trimmed();
    if (auto a = ParseDottedAddr(t)) return fromIPv4(*a);
    if (t.contains(QChar(0))) return std::nullopt; // inet_pton would stop there
    const QByteArray raw = t.toLatin1();
    const int pct = raw.indexOf('%');
    const auto a6 = platform::ParseIPv6Literal(pct < 0 ? raw : raw.left(pct));
    if (!a6) return std::nullopt;
    quint32 scope = 0;
    if (pct >= 0) {
        const QByteArray zone = raw.mid(pct + 1);
        bool ok = false;
        scope = zone.toUInt(&ok);
        if (!ok) scope = platform::InterfaceIndex(zone);
        if (scope == 0) return std::nullopt;
    }
    quint8 bytes[16];
    std::memcpy(bytes, a6->data(), 16);
    return fromIPv6(bytes, 0, scope);
}

quint16 TVarSin::port() const
{
    if (isIPv4()) return ntohs(u.in4.sin_port);
    if (isIPv6()) return ntohs(u.in6.sin6_port);
    return 0;
}

void TVarSin::setPort(quint16 port)
{
    if (isIPv4()) u.in4.sin_port = htons(port);
    else if (isIPv6()) u.in6.sin6_port = htons(port);
}

quint32 TVarSin::ipv4() const { return isIPv4() ? u.in4.sin_addr.s_addr : 0; }

socklen_t TVarSin::length() const
{
    if (isIPv4()) return sizeof(sockaddr_in);
    if (isIPv6()) return sizeof(sockaddr_in6);
    return 0;
}

QString TVarSin::text() const
{
    if (isIPv4()) return AddrToText(u.in4.sin_addr.s_addr);
    if (isIPv6()) return IPv6Text(reinterpret_cast<const quint8*>(&u.in6.sin6_addr));
    return QStringLiteral("UNSPEC");
}

bool TVarSin::operator==(const TVarSin& o) const
{
    if (family() != o.family()) return false;
    if (isIPv4()) return u.in4.sin_port == o.u.in4.sin_port && u.in4.sin_addr.s_addr == o.u.in4.sin_addr.s_addr;
    if (isIPv6())
        return u.in6.sin6_port == o.u.in6.sin6_port && u.in6.sin6_scope_id == o.u.in6.sin6_scope_id
            && std::memcmp(&u.in6.sin6_addr, &o.u.in6.sin6_addr, 16) == 0;
    return true;
}

QString IPv6Text(const quint8* a)
{
    quint16 g[8];
    for (int i = 0; i < 8; ++i) g[i] = quint16(a[2 * i] << 8 | a[2 * i + 1]);
    // IPv4-mapped addresses keep the dotted tail that everybody writes.
    const bool mapped = g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0 && g[4] == 0 && g[5] == 0xffff;
    const int groups = mapped ? 6 : 8;
    int bestAt = -1, bestLen = 0;
    for (int i = 0; i < groups;) {
        if (g[i] != 0) { ++i; continue; }
        int j = i;
        while (j < groups && g[j] == 0) ++j;
        if (j - i > bestLen) { bestAt = i; bestLen = j - i; } // strictly longer: the first run wins ties
        i = j;
    }
    QString out;
    for (int i = 0; i < groups; ++i) {
        if (i == bestAt) {
            out += QStringLiteral("::");
            i += bestLen - 1;
            continue;
        }
        if (!out.isEmpty() && !out.endsWith(QLatin1Char(':'))) out += QLatin1Char(':');
        out += QString::number(g[i], 16);
    }
    if (mapped) {
        if (!out.endsWith(QLatin1Char(':'))) out += QLatin1Char(':');
        out += QStringLiteral("%1.%2.%3.%4").arg(a[12]).arg(a[13]).arg(a[14]).arg(a[15]);
    }
    return out;
}

// ---------------------------------------------------------------- plain functions

QString AddrToText(quint32 netOrderAddr)
{
    const auto* b = reinterpret_cast<const quint8*>(&netOrderAddr);
    return QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
}

QString HostAddrToText(quint32 v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xff).arg((v >> 8) & 0xff).arg(v & 0xff);
}

std::optional<quint32> ParseDottedAddr(const QString& text)
{
    if (text.isEmpty() || text.size() > 64) return std::nullopt;
    for (QChar c : text) // inet_aton stops at white space or NUL and ignores the rest
        if (c.isSpace() || c.isNull() || c.unicode() > 127) return std::nullopt;
    const auto a = platform::ParseIPv4Literal(text.toLatin1());
    if (!a || *a == INADDR_NONE) return std::nullopt;
    return a;
}

bool IsDottedAddr(const QString& text) { return ParseDottedAddr(text).has_value(); }

namespace {

struct Forward {
    int error = 0;
    THostEntry entry;
};

Forward forwardLookup(const QString& name, int family)
{
    Forward f;
    f.entry.family = family;
    const platform::ResolvedHost h = platform::ResolveHost(name, family);
    f.error = h.error;
    if (f.error) return f;
    f.entry.name = h.canonicalName.value_or(name);
    for (const platform::SocketAddress& a : h.addresses)
        f.entry.addresses.append(TVarSin::fromSockaddr(a.get(), a.length));
    return f;
}

// Reverse lookup demanding a name; the program error code or 0.
int reverseLookup(const TVarSin& sin, QString& name)
{
    return platform::ResolveAddressName(sin.sockaddrPtr(), sin.length(), &name);
}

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

void postToUi(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(g_dispatchMutex);
    if (g_dispatch) QMetaObject::invokeMethod(g_dispatch, std::move(fn), Qt::QueuedConnection);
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

// Runs `fn` on a later turn of the event loop, unless `context` is gone by then.
void later(QObject* context, std::function<void()> fn)
{
    QObject* target = context ? context : dispatcher();
    if (target) QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

} // namespace

quint32 NameToAddr(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return INADDR_NONE;
    if (auto a = ParseDottedAddr(t)) return *a;
    const Forward f = forwardLookup(t, AF_INET);
    if (f.error || f.entry.addresses.isEmpty()) return INADDR_NONE;
    return f.entry.addresses.first().ipv4();
}

QString AddrToName(quint32 netOrderAddr)
{
    QString name;
    if (reverseLookup(TVarSin::fromIPv4(netOrderAddr), name) == 0 && !name.isEmpty()) return name;
    return AddrToText(netOrderAddr);
}

QString LocalHostName()
{
    const QString host = platform::SystemHostName();
    if (host.isEmpty()) return QStringLiteral("127.0.0.1");
    const Forward f = forwardLookup(host, AF_INET);
    if (f.error || f.entry.name.isEmpty()) return QStringLiteral("127.0.0.1");
    return f.entry.name;
}

quint32 LocalAddress()
{
    const QString host = platform::SystemHostName();
    if (!host.isEmpty()) {
        const Forward f = forwardLookup(host, AF_INET);
        if (!f.error && !f.entry.addresses.isEmpty()) return f.entry.addresses.first().ipv4();
    }
    return htonl(INADDR_LOOPBACK);
}

// ---------------------------------------------------------------- StopFlag

void StopFlag::set()
{
    const bool was = set_;
    set_ = true;
    if (!was) emit raised();
}

// ---------------------------------------------------------------- TDNSLookUp

struct TDNSLookUp::Request {
    TDNSLookUp* owner = nullptr; // read and cleared on the UI thread only
};

TDNSLookUp::TDNSLookUp(QObject* parent) : QObject(parent) {}

TDNSLookUp::~TDNSLookUp()
{
    if (pending_) pending_->owner = nullptr;
}

void TDNSLookUp::LookupName(const QString& name) { start(name, false); }
void TDNSLookUp::LookupAddress(const QString& dottedText) { start(dottedText, true); }

void TDNSLookUp::Cancel()
{
    if (!pending_) return;
    pending_->owner = nullptr; // the worker's answer will find no owner
    pending_.reset();
    finish(10004, nullptr);
}

void TDNSLookUp::raiseError(const QString& text)
{
    errorText_ = text;
    if (OnError) OnError(this, text);
}

void TDNSLookUp::start(const QString& text, bool reverse)
{
    Cancel();
    errorText_.clear();
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        raiseError(QStringLiteral("DNS lookup: invalid host name."));
        finish(10022, nullptr);
        return;
    }
    std::optional<quint32> addr;
    if (reverse) {
        addr = ParseDottedAddr(t);
        if (!addr) {
            raiseError(QStringLiteral("%1: can't start DNS lookup, error #%2").arg(t).arg(10022));
            finish(10022, nullptr);
            return;
        }
    }
    auto req = std::make_shared<Request>();
    req->owner = this;
    pending_ = req;
    const bool started = startWorker([req, t, addr]() -> std::function<void()> {
        Forward f;
        if (addr) {
            f.entry.addresses.append(TVarSin::fromIPv4(*addr));
            f.error = reverseLookup(f.entry.addresses.first(), f.entry.name);
        } else {
            f = forwardLookup(t, AF_INET);
        }
        return [req, f] {
            TDNSLookUp* owner = req->owner;
            if (!owner || owner->pending_ != req) return;
            owner->pending_.reset();
            owner->finish(f.error, f.error ? nullptr : &f.entry);
        };
    });
    if (!started) {
        pending_.reset();
        const int code = 10055;
        if (reverse)
            raiseError(QStringLiteral("%1: can't start DNS lookup, error #%2").arg(t).arg(code));
        else
            raiseError(QStringLiteral("%1: can't start DNS lookup, error #%2 (%3)")
                           .arg(t).arg(code).arg(platform::ErrorText(code)));
        finish(code, nullptr);
    }
}

void TDNSLookUp::finish(int error, const THostEntry* entry)
{
    error_ = error;
    entry_ = entry ? *entry : THostEntry{};
    if (OnDone) OnDone(this, entry ? &entry_ : nullptr, error);
}

// ---------------------------------------------------------------- waiting lookups

namespace {

void startResolve(const QString& text, bool reverse, StopFlag* stop, QObject* context, ResolveDone done)
{
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    auto deliver = [ctx, hasContext, done](bool ok, const THostEntry& e, int err) {
        if (hasContext && !ctx) return;
        later(ctx.data(), [ok, e, err, done] { done(ok, e, err); });
    };
    if (stop && stop->isSet()) {
        deliver(false, THostEntry{}, 10004);
        return;
    }
    auto* lookup = new TDNSLookUp;
    auto stopConnection = std::make_shared<QMetaObject::Connection>();
    lookup->OnDone = [deliver, stopConnection](TDNSLookUp* l, const THostEntry* e, int err) {
        QObject::disconnect(*stopConnection);
        deliver(e && err == 0, e ? *e : THostEntry{}, err);
        l->deleteLater(); // this closure goes with it, after it has returned
    };
    if (stop) *stopConnection = QObject::connect(stop, &StopFlag::raised, lookup, &TDNSLookUp::Cancel);
    if (reverse) lookup->LookupAddress(text);
    else lookup->LookupName(text);
}

} // namespace

void ResolveName(const QString& name, StopFlag* stop, QObject* context, ResolveDone done)
{
    startResolve(name, false, stop, context, std::move(done));
}

void ResolveAddress(const QString& dottedText, StopFlag* stop, QObject* context, ResolveDone done)
{
    startResolve(dottedText, true, stop, context, std::move(done));
}

void LookupAddressName(const QString& dottedText, StopFlag* stop, QObject* context,
                       std::function<void(const QString&)> done)
{
    ResolveAddress(dottedText, stop, context, [done](bool ok, const THostEntry& e, int) {
        done(ok ? e.name : QString());
    });
}

void LookupIP(const QString& text, StopFlag* stop, QObject* context, std::function<void(const QString&)> done)
{
    const QString t = text.trimmed();
    if (IsDottedAddr(t)) {
        later(context, [done, t] { done(t); });
        return;
    }
    ResolveName(t, stop, context, [done](bool ok, const THostEntry& e, int) {
        done(ok && !e.addresses.isEmpty() ? e.addresses.first().text() : QString());
    });
}

void LookupIPVerbose(const QString& text, OutputPane& pane, StopFlag* stop, QObject* context,
                     std::function<void(bool, const QString&)> done)
{
    const QString t = text.trimmed();
    if (IsDottedAddr(t)) {
        later(context, [done, t] { done(true, t); });
        return;
    }
    AppendLine(pane, QStringLiteral("address (") + t + QStringLiteral(") is not a valid IP address"));
    AppendLine(pane, QStringLiteral("Lookup in DNS .. "));
    OutputPane* p = &pane;
    ResolveName(t, stop, context, [done, p](bool ok, const THostEntry& e, int) {
        const QString ip = ok && !e.addresses.isEmpty() ? e.addresses.first().text() : QString();
        AppendToLastLine(*p, ip.isEmpty() ? QStringLiteral(" not resolved") : ip);
        done(!ip.isEmpty(), ip);
    });
}

// ---------------------------------------------------------------- IPv4/IPv6 lookups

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

bool NameToSinBlocking(const QString& name, TVarSin& sin, int* error)
{
    QString n = name.trimmed();
    int family = AF_UNSPEC;
    if (int at = n.indexOf(QLatin1String("::ipv4"), 0, Qt::CaseInsensitive); at >= 0) {
        family = AF_INET;
        n.remove(at, 6);
    } else if (int at6 = n.indexOf(QLatin1String("::ipv6"), 0, Qt::CaseInsensitive); at6 >= 0) {
        family = AF_INET6;
        n.remove(at6, 6);
    }
    auto fail = [error](int code) {
        if (error) *error = code;
        return false;
    };
    if (family == AF_INET6 && !IPv6NameServicesAvailable()) return fail(10047);
    if (n.isEmpty()) return fail(11001);
    if (family == AF_UNSPEC) {
        if (auto lit = TVarSin::fromLiteral(n)) {
            sin = *lit;
            if (error) *error = 0;
            return true;
        }
    }
    auto attempt = [&](int fam, int& err) {
        const Forward f = forwardLookup(n, fam);
        err = f.error;
        if (err) return false;
        sin = f.entry.addresses.first();
        return true;
    };
    int first = 0;
    if (family != AF_UNSPEC) {
        if (attempt(family, first)) return error ? (*error = 0, true) : true;
        return fail(first);
    }
    if (attempt(AF_INET, first)) return error ? (*error = 0, true) : true;
    int second = 0;
    if (IPv6NameServicesAvailable() && attempt(AF_INET6, second)) return error ? (*error = 0, true) : true;
    return fail(first);
}

QString SinToNameBlocking(const TVarSin& sin)
{
    if (!sin.isIPv4() && !sin.isIPv6()) return {};
    QString name;
    return reverseLookup(sin, name) == 0 ? name : QString();
}

namespace {
// The caller's side of a worker lookup: only the UI thread touches it.
template <typename Fn>
struct Caller {
    QPointer<QObject> context;
    bool hasContext = false;
    Fn done;
    bool alive() const { return !hasContext || context; }
};
} // namespace

void NameToSin(const QString& name, QObject* context, std::function<void(bool, const TVarSin&)> done)
{
    using C = Caller<std::function<void(bool, const TVarSin&)>>;
    auto caller = std::make_shared<C>(C{context, context != nullptr, std::move(done)});
    const bool started = startWorker([name, caller]() -> std::function<void()> {
        TVarSin sin;
        const bool ok = NameToSinBlocking(name, sin);
        return [caller, ok, sin] {
            if (caller->alive()) caller->done(ok, sin);
        };
    });
    if (!started) later(context, [caller] { caller->done(false, TVarSin{}); });
}

void SinToName(const TVarSin& sin, QObject* context, std::function<void(const QString&)> done)
{
    using C = Caller<std::function<void(const QString&)>>;
    auto caller = std::make_shared<C>(C{context, context != nullptr, std::move(done)});
    const bool started = startWorker([sin, caller]() -> std::function<void()> {
        const QString name = SinToNameBlocking(sin);
        return [caller, name] {
            if (caller->alive()) caller->done(name);
        };
    });
    if (!started) later(context, [caller] { caller->done(QString()); });
}

// ---------------------------------------------------------------- TLookupThread

struct TLookupThread::Job {
    TLookupThread* owner = nullptr; // read and cleared on the UI thread only
};

TLookupThread::TLookupThread(const QString& addressText, QObject* parent)
    : QObject(parent), text_(addressText)
{
    const auto a = ParseDottedAddr(addressText.trimmed());
    if (!a) {
        done_ = true;
        return;
    }
    addr_ = *a;
    job_ = std::make_shared<Job>();
    job_->owner = this;
    auto job = job_;
    const quint32 addr = addr_;
    const bool started = startWorker([job, addr]() -> std::function<void()> {
        QString name;
        const int err = reverseLookup(TVarSin::fromIPv4(addr), name);
        return [job, name, err] {
            TLookupThread* self = job->owner;
            if (!self) return;
            self->job_.reset();
            self->name_ = name;
            self->error_ = err;
            self->done_ = true;
            emit self->finished(self);
        };
    });
    if (!started) {
        job_.reset();
        error_ = 10055;
        done_ = true;
    }
}

TLookupThread::~TLookupThread()
{
    if (job_) job_->owner = nullptr;
}

// ---------------------------------------------------------------- TDNSCache

TDNSCache::TDNSCache(Clock clock) : clock_(std::move(clock)) {}

QDateTime TDNSCache::now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

void TDNSCache::Put(const QString& address, const QString& name)
{
    TCacheItem& item = items_[address];
    item.Time = now();
    item.Name = name;
}

QString TDNSCache::Get(const QString& address)
{
    auto it = items_.find(address);
    if (it == items_.end()) return {};
    if (it->Time.msecsTo(now()) < LifetimeSecs * 1000) return it->Name;
    items_.erase(it);
    return {};
}

// ---------------------------------------------------------------- host descriptions

namespace {
QStringList& descriptionList()
{
    static QStringList list;
    return list;
}
} // namespace

bool LoadHostDescriptions(const QString& path)
{
    descriptionList().clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QStringList lines;
    const QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) return false;
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    descriptionList() = lines;
    return true;
}

bool LoadHostDescriptionFile() { return LoadHostDescriptions(FindDataFile(QStringLiteral("HostName.lst"))); }

void SetHostDescriptions(const QStringList& lines) { descriptionList() = lines; }
const QStringList& HostDescriptions() { return descriptionList(); }
QString HostDescription(const QString& name) { return HostDescription(descriptionList(), name); }

QString HostDescription(const QStringList& list, const QString& name)
{
    QString cand = name.trimmed().toUpper();
    if (list.isEmpty() || cand.isEmpty()) return {};
    if (cand.endsWith(QLatin1Char('.'))) cand.chop(1);
    while (!cand.isEmpty()) {
        for (const QString& line : list) {
            const QString upper = line.toUpper();
            // The name must be the line's whole first word: "ns" does not match "ns1 ...".
            if (upper.startsWith(cand) && (upper.size() == cand.size() || upper.at(cand.size()).isSpace()))
                return line;
        }
        while (cand.startsWith(QLatin1Char('.'))) cand.remove(0, 1);
        const int dot = cand.indexOf(QLatin1Char('.'));
        if (dot < 0) return {};
        cand = cand.mid(dot);
    }
    return {};
}
