#include "platform/readiness.h"

#include <QSocketNotifier>
#include <QThreadStorage>

#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

unsigned toEpoll(unsigned interest)
{
    unsigned e = 0;
    if (interest & ReadinessLoop::Readable) e |= EPOLLIN;
    if (interest & ReadinessLoop::Writable) e |= EPOLLOUT;
    return e;
}

unsigned fromEpoll(unsigned e)
{
    unsigned events = 0;
    if (e & (EPOLLIN | EPOLLPRI)) events |= ReadinessLoop::Readable;
    if (e & EPOLLOUT) events |= ReadinessLoop::Writable;
    if (e & EPOLLHUP) events |= ReadinessLoop::Hangup;
    if (e & EPOLLERR) events |= ReadinessLoop::Error;
    return events;
}

// Events taken per notification. Level-triggered, so what is left keeps the
// epoll descriptor readable and comes on the next turn of the event loop.
constexpr int kBatch = 256;

} // namespace

ReadinessLoop::ReadinessLoop(QObject* parent) : QObject(parent)
{
    epfd_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epfd_ < 0) {
        error_ = errno;
        return;
    }
    notifier_ = new QSocketNotifier(epfd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ReadinessLoop::dispatch);
}

ReadinessLoop::~ReadinessLoop()
{
    delete notifier_;
    if (epfd_ >= 0) ::close(epfd_);
}

ReadinessLoop::Id ReadinessLoop::add(int fd, unsigned interest, Handler handler, int* err)
{
    if (epfd_ < 0 || fd < 0) {
        if (err) *err = epfd_ < 0 ? error_ : EBADF;
        return 0;
    }
    const Id id = next_++;
    epoll_event ev{};
    ev.events = toEpoll(interest);
    ev.data.u64 = id; // the id, not the descriptor: a reused number is a new watch
    if (::epoll_ctl(epfd_, EPOLL_CTL_ADD, fd, &ev) < 0) {
        if (err) *err = errno;
        return 0;
    }
    watches_.emplace(id, Watch{fd, std::move(handler)});
    return id;
}

bool ReadinessLoop::modify(Id id, unsigned interest)
{
    const auto it = watches_.find(id);
    if (it == watches_.end()) return false;
    epoll_event ev{};
    ev.events = toEpoll(interest);
    ev.data.u64 = id;
    return ::epoll_ctl(epfd_, EPOLL_CTL_MOD, it->second.fd, &ev) == 0;
}

void ReadinessLoop::remove(Id id)
{
    const auto it = watches_.find(id);
    if (it == watches_.end()) return;
    ::epoll_ctl(epfd_, EPOLL_CTL_DEL, it->second.fd, nullptr);
    forget(it);
}

void ReadinessLoop::removeBeforeClose(Id id)
{
    const auto it = watches_.find(id);
    if (it != watches_.end()) forget(it);
}

void ReadinessLoop::forget(std::unordered_map<Id, Watch>::iterator it)
{
    if (dispatching_)
        removed_.push_back(watches_.extract(it));
    else
        watches_.erase(it);
}

void ReadinessLoop::dispatch()
{
    epoll_event events[kBatch];
    int n;
    do n = ::epoll_wait(epfd_, events, kBatch, 0);
    while (n < 0 && errno == EINTR);
    ++dispatching_;
    for (int i = 0; i < n; ++i) {
        const auto it = watches_.find(events[i].data.u64);
        if (it == watches_.end()) continue; // removed by an earlier handler of this round
        it->second.handler(fromEpoll(events[i].events));
    }
    if (--dispatching_ == 0) removed_.clear();
}

ReadinessLoop* ReadinessLoop::forCurrentThread()
{
    static QThreadStorage<ReadinessLoop*> loops;
    if (!loops.hasLocalData()) loops.setLocalData(new ReadinessLoop);
    return loops.localData();
}

} // namespace platform
