#pragma once
// Readiness of many non-blocking descriptors through one epoll descriptor, which
// a single QSocketNotifier watches on the owning thread's event loop. A scanner
// with a hundred connections in flight then costs the event loop one notifier,
// not a hundred, and a socket's start and end are two epoll_ctl calls.
//
// Watches are level-triggered. Each ready descriptor's handler runs on the
// owning thread with the events that hold; Hangup and Error are reported
// whether asked for or not. A handler may add and remove watches (its own
// included) and close descriptors: events already collected for a watch that
// was removed meanwhile are dropped, even when its descriptor number was reused.
// A handler must not delete the loop itself.

#include <QObject>

#include <functional>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace platform {

class ReadinessLoop : public QObject {
    Q_OBJECT
public:
    using Id = quint64;
    enum Event : unsigned {
        Readable = 1u,
        Writable = 2u,
        Hangup = 4u, // the peer closed both directions, or the connect failed
        Error = 8u,  // a pending socket error (read it with SO_ERROR)
    };
    using Handler = std::function<void(unsigned events)>;

    explicit ReadinessLoop(QObject* parent = nullptr);
    ~ReadinessLoop() override;

    // False when the epoll descriptor could not be made (errno in error()).
    bool isValid() const { return epfd_ >= 0; }
    int error() const { return error_; }

    // Watches `fd` for `interest` (Readable and/or Writable; 0 leaves only
    // Hangup and Error). Returns the watch's id, or 0 with *err = errno when the
    // system refuses (then nothing is watched).
    Id add(int fd, unsigned interest, Handler handler, int* err = nullptr);
    // Changes what a watch waits for; false for an unknown id or a refusal.
    bool modify(Id id, unsigned interest);
    // Stops a watch; call it before closing the descriptor. Unknown ids are ignored.
    void remove(Id id);
    // Stops a watch whose descriptor its only owner closes right after: closing
    // ends the registration, so no system call is made here (a scanner saves one
    // per port). Should the descriptor live on elsewhere (a child between fork
    // and exec), its events come under this id, which is dropped.
    void removeBeforeClose(Id id);
    int size() const { return int(watches_.size()); }

    // The loop of the calling thread (created on first use; lives with the thread).
    static ReadinessLoop* forCurrentThread();

private:
    struct Watch {
        int fd;
        Handler handler;
    };
    void dispatch();
    void forget(std::unordered_map<Id, Watch>::iterator it);

    int epfd_ = -1;
    int error_ = 0;
    QSocketNotifier* notifier_ = nullptr;
    std::unordered_map<Id, Watch> watches_;
    // Watches removed while handlers run: kept (not moved) until the round ends,
    // so a handler that removes itself is not destroyed while it runs.
    std::vector<std::unordered_map<Id, Watch>::node_type> removed_;
    int dispatching_ = 0;
    Id next_ = 1;
};

} // namespace platform
