#pragma once
// The lookup calls the tools are written against, each a thin layer over
// StartLookup / RunLookup (lookup.h): plain blocking functions for worker
// threads, asynchronous calls that complete on the UI thread, the lookup object
// of the socket clients and the reverse-lookup worker of the name scanner.

#include "net/lookup.h"
#include "net/varsin.h"
#include "platform/resolver.h"

#include <QObject>
#include <QString>

#include <functional>

// ---- Plain blocking functions (IPv4; any thread) ----

// A dotted address directly, else the first address of a forward lookup;
// 255.255.255.255 (INADDR_NONE) for empty text or when nothing is found.
quint32 NameToAddr(const QString& text);
// The name from the reverse lookup, or the dotted text when there is none.
QString AddrToName(quint32 netOrderAddr);
// The local host's official name; "127.0.0.1" when it cannot be found.
QString LocalHostName();
// The first address of the local host (network order); 127.0.0.1 on failure.
quint32 LocalAddress();

// ---- IPv4/IPv6 with the family choice of LookupFamily::Choose ----

// Blocking forms (worker threads); `error` receives the program error code
// (11001 for an empty name).
bool NameToSinBlocking(const QString& name, TVarSin& sin, int* error = nullptr);
// The name of the address (a name is demanded, not its numeric form), or empty.
QString SinToNameBlocking(const TVarSin& sin);

// Asynchronous forms (UI thread; no stop flag: they last as long as the resolver).
inline void NameToSin(const QString& name, QObject* context, std::function<void(bool ok, const TVarSin& sin)> done)
{
    StartLookup(LookupQuery::forward(name, LookupFamily::Choose), nullptr, context,
                [done = std::move(done)](const LookupResult& r) {
                    done(r.ok(), r.ok() ? r.entry.addresses.first() : TVarSin());
                });
}

inline void SinToName(const TVarSin& sin, QObject* context, std::function<void(const QString& name)> done)
{
    StartLookup(LookupQuery::reverseOf(sin), nullptr, context,
                [done = std::move(done)](const LookupResult& r) { done(r.entry.name); });
}

// ---- Asynchronous IPv4 lookups (UI thread) ----

using ResolveDone = std::function<void(bool ok, const THostEntry& entry, int error)>;

// Forward (IPv4) lookup of a name / reverse lookup of a dotted address. `ok` is
// true when a host entry was obtained. `stop` may be null. Empty text, or text
// that is not a dotted address for ResolveAddress, fails with 10022.
inline void ResolveName(const QString& name, StopFlag* stop, QObject* context, ResolveDone done)
{
    StartLookup(LookupQuery::forward(name), stop, context,
                [done = std::move(done)](const LookupResult& r) { done(r.ok(), r.entry, r.error); });
}

inline void ResolveAddress(const QString& dottedText, StopFlag* stop, QObject* context, ResolveDone done)
{
    const auto addr = ParseDottedAddr(dottedText.trimmed());
    StartLookup(LookupQuery::reverseOf(addr ? TVarSin::fromIPv4(*addr) : TVarSin()), stop, context,
                [done = std::move(done)](const LookupResult& r) { done(r.ok(), r.entry, r.error); });
}

// ResolveAddress, then the official name; empty when the lookup fails.
inline void LookupAddressName(const QString& dottedText, StopFlag* stop, QObject* context,
                              std::function<void(const QString& name)> done)
{
    ResolveAddress(dottedText, stop, context,
                   [done = std::move(done)](bool, const THostEntry& e, int) { done(e.name); });
}

// Trimmed text; an IPv4 or IPv6 address comes back unchanged without a query,
// else the first address of a forward lookup (IPv4 first, then IPv6: the family
// choice of LookupFamily::Choose) as text; empty when the lookup fails.
inline void LookupIP(const QString& text, StopFlag* stop, QObject* context,
                     std::function<void(const QString& ip)> done)
{
    const QString t = text.trimmed();
    if (IsDottedAddr(t) || platform::IsIPv6Literal(t)) {
        CallLater(context, [done = std::move(done), t] { done(t); });
        return;
    }
    StartLookup(LookupQuery::forward(t, LookupFamily::Choose), stop, context,
                [done = std::move(done)](const LookupResult& r) {
                    done(r.ok() && !r.entry.addresses.isEmpty() ? r.entry.addresses.first().text() : QString());
                });
}

// ---- The lookup object of the socket clients (UI thread) ----

// One asynchronous IPv4 lookup at a time (forward or reverse). Completion arrives
// on the UI thread through OnDone. Deleting the object abandons a pending lookup.
class TDNSLookUp : public QObject {
    Q_OBJECT
public:
    explicit TDNSLookUp(QObject* parent = nullptr);
    ~TDNSLookUp() override;

    // Both cancel a pending request first. An empty name gives the error text
    // "DNS lookup: invalid host name." (OnError) and then OnDone with 10022, both
    // inside the call.
    void LookupName(const QString& name);
    void LookupAddress(const QString& dottedText);
    // Pending: abandons the request and raises OnDone (no result, 10004) at once.
    void Cancel();

    bool pending() const { return handle_.pending(); }
    int error() const { return error_; }              // of the last completed request
    const THostEntry& result() const { return entry_; }
    QString lastErrorText() const { return errorText_; }

    // (sender, result or null, program error code; 0 = success)
    std::function<void(TDNSLookUp*, const THostEntry*, int)> OnDone;
    // Failures to start a request; when unassigned only lastErrorText() keeps them.
    std::function<void(TDNSLookUp*, const QString&)> OnError;

private:
    void start(const QString& text, bool reverse);
    void finish(int error, const THostEntry* entry);
    void raiseError(const QString& text);

    LookupHandle handle_;
    THostEntry entry_;
    int error_ = 0;
    QString errorText_;
};

// ---- Reverse-lookup worker of the name scanner ----

// Converts the text at creation: a text that is not a dotted address is done at
// once (no lookup) and keeps the all-ones address. Otherwise an IPv4 reverse
// lookup starts; its result is taken over on the UI thread, where done() becomes
// true and finished() is emitted. The caller owns and frees the object; freeing
// it while the lookup runs is safe.
class TLookupThread : public QObject {
    Q_OBJECT
public:
    explicit TLookupThread(const QString& addressText, QObject* parent = nullptr);
    ~TLookupThread() override;

    QString text() const { return text_; }
    quint32 addr() const { return addr_; }   // network order
    QString name() const { return name_; }
    int error() const { return error_; }     // program error code, 0 on success
    bool done() const { return done_; }

signals:
    void finished(TLookupThread* self);

private:
    QString text_;
    quint32 addr_ = INADDR_NONE;
    QString name_;
    int error_ = 0;
    bool done_ = false;
    LookupHandle handle_;
};
