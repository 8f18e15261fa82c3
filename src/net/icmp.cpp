#include "net/icmp.h"

#include "net/lookupcalls.h"
#include "platform/sockerr.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

using codec::icmp::Family;
namespace st = codec::icmp::status;

// ---- Ping mode and texts ----

int LoadEchoService()
{
    return int(platform::icmpSupport().mode);
}

int PingMode()
{
    return LoadEchoService();
}

bool IPv4EchoAvailable()
{
    return platform::icmpSupport().v4;
}

bool IPv6EchoAvailable()
{
    return platform::icmpSupport().v6;
}

QString PingModeText(int mode)
{
    switch (mode) {
    case PingModeDatagram: return QStringLiteral("use ICMP datagram sockets");
    case PingModeRaw: return QStringLiteral("use raw ICMP sockets");
    default: return QStringLiteral("no ICMP");
    }
}

QString PingModeText()
{
    return PingModeText(PingMode());
}

QString IcmpStartupLine()
{
    return QStringLiteral("ICMP status .. ") + PingModeText();
}

QString NoIcmpMessage()
{
    return QStringLiteral("Error: cannot open ICMP sockets !\r\nMany functions of program will not work !");
}

QString StatusText(quint32 code)
{
    switch (code) {
    case 0: return QStringLiteral("Success");
    case 11001: return QStringLiteral("Buffer too small");
    case 11002: return QStringLiteral("Destination network unreachable");
    case 11003: return QStringLiteral("Destination host unreachable");
    case 11004: return QStringLiteral("Destination protocol unreachable");
    case 11005: return QStringLiteral("Destination port unreachable");
    case 11006: return QStringLiteral("No resources");
    case 11007: return QStringLiteral("Bad options");
    case 11008: return QStringLiteral("IP hw error");
    case 11009: return QStringLiteral("IP packet too big");
    case 11010: return QStringLiteral("Request timed out");
    case 11011: return QStringLiteral("Bad request");
    case 11012: return QStringLiteral("Bad route");
    case 11013: return QStringLiteral("TTL expired in transit");
    case 11014: return QStringLiteral("TTL expired reassem");
    case 11015: return QStringLiteral("IP param problem");
    case 11016: return QStringLiteral("IP source quench");
    case 11017: return QStringLiteral("IP option too big");
    case 11018: return QStringLiteral("Bad destination");
    case 11019: return QStringLiteral("IP address deleted");
    case 11020: return QStringLiteral("IP sepc MTU change");
    case 11021: return QStringLiteral("IP MTU change");
    case 11022: return QStringLiteral("IP unload");
    case 11050: return QStringLiteral("General failure");
    case 11255: return QStringLiteral("IP pending");
    default: return QStringLiteral("Unknown Error");
    }
}

int EffectiveEchoWait(int timeoutMs)
{
    return timeoutMs < MinimumEchoWaitMs ? MinimumEchoWaitMs : timeoutMs;
}

// ---- Address conversions ----

namespace {

std::optional<platform::IcmpAddress> toIcmp(const TVarSin& sin)
{
    if (sin.isIPv4()) {
        const quint32 a = sin.ipv4();
        return platform::IcmpAddress::fromBytes(Family::V4, {reinterpret_cast<const std::uint8_t*>(&a), 4});
    }
    if (sin.isIPv6()) {
        auto a = platform::IcmpAddress::fromBytes(
            Family::V6, {reinterpret_cast<const std::uint8_t*>(&sin.u.in6.sin6_addr), 16});
        a.scope = sin.u.in6.sin6_scope_id;
        return a;
    }
    return std::nullopt;
}

TVarSin toSin(const platform::IcmpAddress& a)
{
    if (a.family == Family::V4) {
        quint32 net;
        std::memcpy(&net, a.bytes.data(), 4);
        return TVarSin::fromIPv4(net);
    }
    quint8 raw[16];
    std::memcpy(raw, a.bytes.data(), 16);
    return TVarSin::fromIPv6(raw, 0, a.scope);
}

codec::Bytes requestData(Family f, int blocksize)
{
    return codec::icmp::echoData(f, std::uint8_t(blocksize & 0xff));
}

int elapsedMs(platform::EchoClock::time_point from, platform::EchoClock::time_point to)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
    return ms < 0 ? 0 : int(ms);
}

// Sends one request on the channel and waits (poll) for its outcome.
EchoResult echoOn(platform::IcmpChannel& ch, const platform::IcmpAddress& target, std::uint16_t seq, int ttl,
                  int blocksize, int timeoutMs)
{
    EchoResult r;
    r.from = toSin(target);
    platform::EchoTable table;
    const auto sent = platform::EchoClock::now();
    const auto deadline = sent + std::chrono::milliseconds(EffectiveEchoWait(timeoutMs));
    table.add(seq, {1, target, sent, deadline});
    const codec::Bytes data = requestData(ch.family(), blocksize);
    if (const int err = ch.send(target, ttl, seq, data)) {
        r.status = platform::statusForErrno(err);
        return r;
    }
    for (;;) {
        std::optional<platform::IcmpEvent> ev;
        while (ch.readOne(&ev)) {
            if (!ev) continue;
            if (auto m = table.accept(*ev)) {
                r.status = m->event.status;
                r.from = toSin(m->event.from);
                r.roundTripMs = elapsedMs(sent, m->event.at);
                r.answered = true;
                return r;
            }
        }
        const auto now = platform::EchoClock::now();
        if (now >= deadline) break;
        const int wait = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        if (!ch.waitReadable(wait)) break;
    }
    r.status = st::RequestTimedOut;
    return r;
}

} // namespace

// ---- Single echoes ----

EchoResult EchoBlocking(const TVarSin& target, int ttl, int blocksize, int flags, int timeoutMs)
{
    EchoResult r;
    r.from = target;
    const auto addr = toIcmp(target);
    if (!addr) {
        r.status = st::BadDestination;
        return r;
    }
    const auto& support = platform::icmpSupport();
    if (support.mode == platform::IcmpMode::None) {
        r.status = st::GeneralFailure;
        return r;
    }
    if (addr->family == Family::V6 && !support.v6) {
        r.status = st::ParamProblem;
        return r;
    }
    int err = 0;
    auto ch = platform::IcmpChannel::open(addr->family, support.mode, &err);
    if (!ch) {
        r.status = st::GeneralFailure;
        return r;
    }
    ch->setDontFragment(flags & EchoFlagDontFragment);
    return echoOn(*ch, *addr, 1, ttl, blocksize, timeoutMs);
}

quint32 EchoOnce(quint32 netOrderAddr, int ttl, int size, int flags, int timeoutMs)
{
    return EchoBlocking(TVarSin::fromIPv4(netOrderAddr), ttl, size, flags, timeoutMs).status;
}

quint32 EchoOnceSin(const TVarSin& sin, int ttl, int size, int flags, int timeoutMs)
{
    if (sin.isIPv4()) return EchoOnce(sin.ipv4(), ttl, size, flags, timeoutMs);
    return EchoBlocking(sin, ttl, size, flags, timeoutMs).status;
}

// ---- EchoEngine ----

struct EchoEngine::Channel {
    std::unique_ptr<platform::IcmpChannel> io;
    QSocketNotifier* notifier = nullptr;
    platform::EchoTable table;
};

EchoEngine::EchoEngine(QObject* parent) : QObject(parent), timer_(new QTimer(this)), pace_(new QTimer(this))
{
    qRegisterMetaType<EchoResult>();
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, &EchoEngine::onTimer);
    pace_->setSingleShot(true);
    pace_->setTimerType(Qt::PreciseTimer);
    connect(pace_, &QTimer::timeout, this, &EchoEngine::sendDue);
}

EchoEngine::~EchoEngine() = default;

EchoEngine::Channel* EchoEngine::channel(Family f, int* err)
{
    auto& slot = f == Family::V4 ? v4_ : v6_;
    if (slot) return slot.get();
    const auto& support = platform::icmpSupport();
    if (support.mode == platform::IcmpMode::None || (f == Family::V6 && !support.v6)) {
        if (err) *err = EPERM;
        return nullptr;
    }
    auto io = platform::IcmpChannel::open(f, support.mode, err);
    if (!io) return nullptr;
    slot = std::make_unique<Channel>();
    slot->io = std::move(io);
    slot->notifier = new QSocketNotifier(slot->io->fd(), QSocketNotifier::Read, this);
    Channel* ch = slot.get();
    connect(slot->notifier, &QSocketNotifier::activated, this, [this, ch] { onReadable(ch); });
    return ch;
}

bool EchoEngine::prepare(Family f, QString* error)
{
    int err = 0;
    if (channel(f, &err)) return true;
    if (error) {
        const QString text = platform::SystemErrorText(err);
        *error = text.isEmpty()
                     ? QStringLiteral("Cannot retrieve error description (error #%1)").arg(err)
                     : text;
    }
    return false;
}

int EchoEngine::inFlight() const
{
    return int((v4_ ? v4_->table.size() : 0) + (v6_ ? v6_->table.size() : 0) + waiting_.size());
}

void EchoEngine::setSendInterval(int microseconds)
{
    intervalUs_ = std::max(0, microseconds);
    if (intervalUs_ == 0) sendDue();
}

quint64 EchoEngine::echo(const TVarSin& target, int ttl, int blocksize, int timeoutMs)
{
    const quint64 ticket = nextTicket_++;
    const Request request{target, ttl, blocksize, timeoutMs};
    if (intervalUs_ > 0) {
        // Behind others, or too soon after the last send: wait for the turn.
        const auto now = std::chrono::steady_clock::now();
        if (!waiting_.empty() || now < nextSend_) {
            waiting_.emplace(ticket, request);
            if (!pace_->isActive()) sendDue();
            return ticket;
        }
        nextSend_ = now + std::chrono::microseconds(intervalUs_);
    }
    send(ticket, request);
    return ticket;
}

// Sends the requests whose turn has come, then waits for the next turn.
void EchoEngine::sendDue()
{
    const auto interval = std::chrono::microseconds(intervalUs_);
    auto now = std::chrono::steady_clock::now();
    // Timers tick in whole milliseconds and may be late: the turns missed meanwhile
    // are made up, but never more than 2 ms of them, so a late tick sends a few
    // requests at once, not a burst.
    const auto maxDebt = std::chrono::milliseconds(2);
    if (nextSend_ + maxDebt < now) nextSend_ = now - maxDebt;
    while (!waiting_.empty() && (intervalUs_ == 0 || nextSend_ <= now)) {
        auto node = waiting_.extract(waiting_.begin());
        nextSend_ += interval;
        send(node.key(), node.mapped());
        now = std::chrono::steady_clock::now();
    }
    if (waiting_.empty()) {
        pace_->stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextSend_ - now).count();
    pace_->start(int(std::max<qint64>(0, wait)));
}

void EchoEngine::send(quint64 ticket, const Request& request)
{
    const TVarSin& target = request.target;
    const int ttl = request.ttl, blocksize = request.blocksize, timeoutMs = request.timeoutMs;
    EchoResult r;
    r.from = target;
    const auto addr = toIcmp(target);
    if (!addr) {
        r.status = st::BadDestination;
        finishLater(ticket, r);
        return;
    }
    int err = 0;
    Channel* ch = channel(addr->family, &err);
    if (!ch) {
        r.status = addr->family == Family::V6 && platform::icmpSupport().mode != platform::IcmpMode::None
                       ? st::ParamProblem
                       : st::GeneralFailure;
        finishLater(ticket, r);
        return;
    }
    auto seq = ch->table.nextSequence();
    if (!seq) {
        r.status = st::NoResources;
        finishLater(ticket, r);
        return;
    }
    const codec::Bytes data = requestData(addr->family, blocksize);
    const auto sent = platform::EchoClock::now();
    if (const int e = ch->io->send(*addr, ttl, *seq, data)) {
        r.status = platform::statusForErrno(e);
        finishLater(ticket, r);
        return;
    }
    ch->table.add(*seq, {ticket, *addr, sent, sent + std::chrono::milliseconds(EffectiveEchoWait(timeoutMs))});
    rearm();
}

void EchoEngine::finishLater(quint64 ticket, const EchoResult& r)
{
    queued_.insert(ticket);
    QMetaObject::invokeMethod(this, [this, ticket, r] { deliver(ticket, r); }, Qt::QueuedConnection);
}

void EchoEngine::deliver(quint64 ticket, const EchoResult& r)
{
    // Outcomes leave the table before they are handed out; one cancelled in the
    // meantime (by a handler of an earlier outcome) is dropped here.
    if (queued_.remove(ticket)) emit echoDone(ticket, r);
}

void EchoEngine::cancel(quint64 ticket)
{
    if (queued_.remove(ticket)) return;
    if (waiting_.erase(ticket)) {
        if (waiting_.empty()) pace_->stop();
        return;
    }
    if (v4_ && v4_->table.remove(ticket)) return rearm();
    if (v6_ && v6_->table.remove(ticket)) return rearm();
}

void EchoEngine::onReadable(Channel* ch)
{
    std::optional<platform::IcmpEvent> ev;
    std::vector<std::pair<quint64, EchoResult>> done;
    // Drain the socket first; hand the outcomes out afterwards, so that handlers
    // that start or cancel echoes never run inside the read loop.
    for (int guard = 0; guard < 256 && ch->io->readOne(&ev); ++guard) {
        if (!ev) continue;
        auto m = ch->table.accept(*ev);
        if (!m) continue;
        EchoResult r;
        r.status = m->event.status;
        r.from = toSin(m->event.from);
        r.roundTripMs = elapsedMs(m->request.sent, m->event.at);
        r.answered = true;
        queued_.insert(m->request.ticket);
        done.emplace_back(m->request.ticket, r);
    }
    rearm();
    for (const auto& [ticket, r] : done) deliver(ticket, r);
}

void EchoEngine::onTimer()
{
    const auto now = platform::EchoClock::now();
    std::vector<platform::EchoTable::Pending> expired;
    for (Channel* ch : {v4_.get(), v6_.get()})
        if (ch) {
            auto e = ch->table.expire(now);
            expired.insert(expired.end(), e.begin(), e.end());
        }
    for (const auto& p : expired) queued_.insert(p.ticket);
    rearm();
    for (const auto& p : expired) {
        EchoResult r;
        r.status = st::RequestTimedOut;
        r.from = toSin(p.target);
        deliver(p.ticket, r);
    }
}

void EchoEngine::rearm()
{
    std::optional<platform::EchoClock::time_point> next;
    for (Channel* ch : {v4_.get(), v6_.get()})
        if (ch)
            if (auto d = ch->table.earliestDeadline(); d && (!next || *d < *next)) next = d;
    if (!next) {
        timer_->stop();
        return;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*next - platform::EchoClock::now()).count();
    timer_->start(int(std::max<qint64>(0, ms + 1)));
}

// ---- TPing ----

TICMP::~TICMP() = default;

void TPing::Ping()
{
    stop_ = false;
    address_ = NameToAddr(Hostname);
    const auto& support = platform::icmpSupport();
    if (support.mode == platform::IcmpMode::None) throw EICMPError(QStringLiteral("No ICMP available"));
    if (!handle_) {
        int err = 0;
        handle_ = platform::IcmpChannel::open(Family::V4, support.mode, &err);
        if (!handle_) throw EICMPError(platform::SystemErrorText(err));
    }
    if (stop_) return;
    ++Sent;
    static std::atomic<std::uint16_t> sequence{1};
    const TVarSin target = TVarSin::fromIPv4(address_);
    const EchoResult r = echoOn(*handle_, *toIcmp(target), sequence++, TimeToLive, Blocksize, Timeout);
    if (!r.answered) {
        if (OnPing) OnPing(this, st::RequestTimedOut, address_, 0);
        return;
    }
    const quint32 from = r.from.ipv4();
    if (OnPing) OnPing(this, r.status, from, r.roundTripMs);
    if (r.status == st::Success && from == address_) {
        if (Received == 0 || r.roundTripMs < MinRoundTrip) MinRoundTrip = r.roundTripMs;
        if (r.roundTripMs > MaxRoundTrip) MaxRoundTrip = r.roundTripMs;
        ++Received;
        TotalRoundTrip += r.roundTripMs;
    }
}

// ---- TTraceRoute6 ----

namespace {
// Microseconds between two probes of a trace: a window of hops leaves in a few
// milliseconds, not as one burst.
constexpr int kTraceSendIntervalUs = 250;
}

TTraceRoute6::TTraceRoute6(QObject* parent) : QObject(parent), engine_(new EchoEngine(this))
{
    engine_->setSendInterval(kTraceSendIntervalUs);
    connect(engine_, &EchoEngine::echoDone, this, &TTraceRoute6::onEcho);
}

TTraceRoute6::~TTraceRoute6() = default;

void TTraceRoute6::Trace()
{
    hop_ = 0;
    if (running_) return;
    if (Target.isIPv4() && PingMode() == PingModeNone) throw EICMPError(QStringLiteral("No ICMP socket found"));
    running_ = true;
    stop_ = false;
    hops_.clear();
    probes_.clear();
    byTicket_.clear();
    nextSend_ = 1;
    QMetaObject::invokeMethod(this, [this] {
        if (!running_) return;
        if (!Target.isIPv4() && !Target.isIPv6()) {
            emit OnError(int(st::BadDestination), StatusText(st::BadDestination));
            return end();
        }
        if (Target.isIPv6() && !IPv6EchoAvailable()) {
            emit OnError(int(st::GeneralFailure), QStringLiteral("Could not initialize ICMPv6 sockets"));
            return end();
        }
        QString error;
        if (!engine_->prepare(Target.isIPv4() ? Family::V4 : Family::V6, &error)) {
            emit OnError(int(st::GeneralFailure), error);
            return end();
        }
        probe();
    }, Qt::QueuedConnection);
}

void TTraceRoute6::Stop()
{
    stop_ = true;
    if (!running_) return;
    cancelAll();
    // finished() after the caller's handler returns, never inside Stop().
    QMetaObject::invokeMethod(this, [this] { end(); }, Qt::QueuedConnection);
}

// Keeps the window full: hops up to Window past the first one not emitted yet.
void TTraceRoute6::probe()
{
    if (!running_) return;
    if (stop_) return end();
    const int last = std::min(int(TimeToLive), hop_ + std::max(1, Window));
    for (; nextSend_ <= last; ++nextSend_) {
        Probe& p = probes_[nextSend_];
        p.ticket = engine_->echo(Target, nextSend_, Blocksize, Timeout);
        byTicket_[p.ticket] = nextSend_;
    }
    if (probes_.empty() && nextSend_ > int(TimeToLive)) end();
}

void TTraceRoute6::onEcho(quint64 ticket, const EchoResult& r)
{
    const auto it = byTicket_.find(ticket);
    if (!running_ || it == byTicket_.end()) return;
    const int hop = it->second;
    byTicket_.erase(it);
    Probe& p = probes_[hop];
    p.ticket = 0;
    // No reply (or the request could not be sent): retry, else the hop is final.
    if (!r.answered && r.status == st::RequestTimedOut && ++p.attempt < std::max(1, Retries) && !stop_) {
        p.ticket = engine_->echo(Target, hop, Blocksize, Timeout);
        byTicket_[p.ticket] = hop;
        return;
    }
    p.final = true;
    p.result = r;
    emitReady();
}

// Emits the final hops that follow the last emitted one, in order. A handler may
// call Stop(); nothing more is emitted after that.
void TTraceRoute6::emitReady()
{
    while (running_ && !stop_) {
        const auto it = probes_.find(hop_ + 1);
        if (it == probes_.end() || !it->second.final) break;
        const EchoResult r = it->second.result;
        probes_.erase(it);
        ++hop_;
        report(r);
    }
    probe();
}

void TTraceRoute6::report(const EchoResult& r)
{
    if (!r.answered) {
        emit OnError(int(r.status), StatusText(r.status));
        return;
    }
    const bool fromTarget = toIcmp(r.from) == toIcmp(Target);
    if (Target.isIPv4()) {
        if (r.status == st::Success && fromTarget) stop_ = true; // the target answered
        if (r.status == st::Success || r.status == st::TtlExpiredTransit) {
            hops_.append(r.from.text());
            emit OnRoute(hop_, r.from, r.roundTripMs);
        } else {
            // Unreachable, filtered, ...: not a hop of the route; the page shows it
            // as this hop's error.
            emit OnError(int(r.status), StatusText(r.status));
        }
        return;
    }
    // IPv6: every reply is a hop. A destination-unreachable answer ends the trace:
    // probing further would only list the same router at every later hop.
    if (r.status == st::BufferTooSmall || (r.status == st::Success && fromTarget)
        || (r.status >= st::DestNetUnreachable && r.status <= st::DestPortUnreachable))
        stop_ = true;
    hops_.append(r.from.text());
    emit OnRoute(hop_, r.from, r.roundTripMs);
}

void TTraceRoute6::cancelAll()
{
    for (const auto& [ticket, hop] : byTicket_) engine_->cancel(ticket);
    byTicket_.clear();
    probes_.clear();
}

void TTraceRoute6::end()
{
    if (!running_) return;
    running_ = false;
    cancelAll();
    emit finished();
}

void TTraceRoute::Trace()
{
    Target = TVarSin::fromIPv4(NameToAddr(Hostname));
    TTraceRoute6::Trace();
}

// ---- TPingHost ----

TPingHost::TPingHost(EchoEngine* shared, QObject* parent)
    : QObject(parent), engine_(shared ? shared : new EchoEngine(this))
{
    connect(engine_, &EchoEngine::echoDone, this, &TPingHost::onEcho);
}

TPingHost::~TPingHost()
{
    // A shared engine forgets the request in flight.
    if (ticket_ && engine_) engine_->cancel(ticket_);
}

void TPingHost::Ping(const QString& host, int timeoutMs, int size, int ttl, int attempts)
{
    if (busy_ && ticket_ && engine_) engine_->cancel(ticket_);
    ticket_ = 0;
    stopped_ = false;
    busy_ = true;
    timeout_ = timeoutMs;
    size_ = size & 0xff;
    ttl_ = ttl & 0xff;
    attempts_ = std::max(1, attempts);
    made_ = 0;
    state_ = Waiting;
    ++generation_;
    const auto target = TVarSin::fromLiteral(host.trimmed());
    if (PingMode() == PingModeNone || !target) {
        state_ = Failed;
        lastStatus_ = PingMode() == PingModeNone ? st::GeneralFailure : st::BadDestination;
        finishLater();
        return;
    }
    target_ = *target;
    attempt();
}

void TPingHost::attempt()
{
    ++made_;
    state_ = Waiting;
    if (!engine_) {
        lastStatus_ = codec::icmp::status::GeneralFailure;
        state_ = Failed;
        return finishLater();
    }
    ticket_ = engine_->echo(target_, ttl_, size_, timeout_);
}

void TPingHost::onEcho(quint64 ticket, const EchoResult& r)
{
    if (!busy_ || ticket != ticket_) return;
    ticket_ = 0;
    if (r.status == st::Success) {
        roundTrip_ = r.roundTripMs;
        state_ = Answered;
        return finish(true);
    }
    lastStatus_ = r.status;
    state_ = Failed;
    if (made_ >= attempts_) return finish(false);
    attempt(); // a failure status starts the next attempt at once
}

void TPingHost::Stop()
{
    stopped_ = true;
    if (!busy_) return;
    if (ticket_ && engine_) engine_->cancel(ticket_);
    ticket_ = 0;
    finishLater();
}

void TPingHost::finishLater()
{
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(this, [this, generation] {
        if (generation == generation_) finish(false);
    }, Qt::QueuedConnection);
}

void TPingHost::finish(bool answered)
{
    if (!busy_) return;
    busy_ = false;
    emit finished(answered);
}
