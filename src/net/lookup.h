#pragma once
// Name lookups: StartLookup is the one way to start an asynchronous forward or
// reverse lookup, RunLookup its blocking form for worker threads. The calls the
// tools use (lookupcalls.h) are thin layers over these two.
//
// StartLookup runs the system resolver (platform/resolver.h) on a thread of the
// application's worker pool. The completion runs on the UI thread (it needs
// a QCoreApplication and its event loop), always queued, never inside the
// starting call. It is not run when `context` has been destroyed meanwhile, nor
// after LookupHandle::cancel(). A StopFlag that is raised while a lookup is
// pending abandons it at once: the completion gets error 10004 on the next
// event-loop turn and the worker's late answer is dropped.

#include "net/varsin.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The caller-owned stop flag of a tool. Raising it abandons every lookup waiting on it.
class StopFlag : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isSet() const { return set_; }
    void set();
    void clear() { set_ = false; }
signals:
    void raised();

private:
    bool set_ = false;
};

// The result of a lookup: official name, aliases, family and addresses.
struct THostEntry {
    QString name;
    QStringList aliases;
    int family = AF_INET;
    QList<TVarSin> addresses;
};

// Which addresses a forward lookup asks for.
enum class LookupFamily {
    IPv4,
    IPv6,
    // A "::ipv4" or "::ipv6" suffix (its first occurrence is removed) selects the
    // family ("::ipv6" fails with 10047 when the system has no IPv6); else a literal
    // gives its own family; else IPv4 is tried first and IPv6 second, and when
    // both fail the first error is the result.
    Choose,
};

struct LookupQuery {
    bool reverse = false;
    QString name;                             // forward: the host name (trimmed by the lookup)
    LookupFamily family = LookupFamily::IPv4; // forward
    TVarSin address;                          // reverse: the address whose name is wanted

    static LookupQuery forward(const QString& name, LookupFamily family = LookupFamily::IPv4);
    static LookupQuery reverseOf(const TVarSin& address);
};

struct LookupResult {
    int error = 0; // program error code (platform/sockerr.h); 0 on success
    // On success: forward, the official name, the family and at least one address;
    // reverse, the address and its name (a reverse lookup demands a name). On
    // failure an empty entry.
    THostEntry entry;
    bool ok() const { return error == 0; }
};

// A forward query whose name is empty (after trimming), or a reverse one without
// an IPv4 or IPv6 address, fails with 10022 without a query.
LookupResult RunLookup(const LookupQuery& query);

using LookupDone = std::function<void(const LookupResult&)>;

// A started lookup. Dropping the handle does not cancel the lookup.
class LookupHandle {
public:
    LookupHandle() = default;
    // False when no worker thread could be started (the completion then gets 10055).
    bool started() const;
    // True until the completion has run or the lookup was cancelled.
    bool pending() const;
    // The completion will not run; the worker's answer is dropped.
    void cancel();

    struct State;
    explicit LookupHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<State> state_;
};

// Starts the lookup. `stop` and `context` may be null. A stop flag that is
// already raised, or an invalid query (see RunLookup), fails on the next turn
// without a worker.
LookupHandle StartLookup(const LookupQuery& query, StopFlag* stop, QObject* context, LookupDone done);

// Runs `fn` on a later turn of the UI thread's event loop, unless `context` (when
// given) is destroyed first: for answers that need no lookup, so that they arrive
// queued as a lookup's would.
void CallLater(QObject* context, std::function<void()> fn);

// Tests: how many workers' answers have been queued for the UI thread so far.
int LookupAnswersQueued();

// True when the system can resolve and use IPv6 (an IPv6 socket can be made).
bool IPv6NameServicesAvailable();
// Tests: pretend the system has (or lacks) IPv6 name services; reset with nullopt.
void OverrideIPv6NameServices(std::optional<bool> available);
