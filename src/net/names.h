#pragma once
// Host-name resolution: plain blocking functions for worker threads, asynchronous
// lookups whose completion reaches the UI thread, the reverse-lookup worker of
// the name scanner, the address-to-name cache and the host-description list.
//
// Asynchronous lookups run getaddrinfo/getnameinfo on a detached worker thread.
// The completion callback runs on the UI thread (it needs a QCoreApplication and
// its event loop), always queued, never inside the starting call. It is not run
// when `context` has been destroyed meanwhile. A StopFlag that is raised while a
// lookup is pending abandons it at once: the callback gets a failure (error
// 10004) on the next event-loop turn and the worker's late answer is dropped.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <optional>

class OutputPane;

// A socket address of either family, laid out as the system's IPv6 socket
// address (28 bytes) so that it can be passed to the socket calls directly.
// The family field holds the system's values (AF_INET, AF_INET6).
struct TVarSin {
    union {
        sockaddr sa;       // family first, common to both forms
        sockaddr_in in4;   // family, port (network order), 32-bit address
        sockaddr_in6 in6;  // family, port, flow information, 16-byte address, scope id
    } u;

    TVarSin();
    static TVarSin fromIPv4(quint32 netOrderAddr, quint16 port = 0);
    static TVarSin fromIPv6(const quint8 (&addr)[16], quint16 port = 0, quint32 scope = 0);
    // A copy of a system socket address (AF_INET or AF_INET6; else an empty one).
    static TVarSin fromSockaddr(const sockaddr* sa, socklen_t len);
    // A literal IPv4 (dotted) or IPv6 address; nothing for any other text.
    static std::optional<TVarSin> fromLiteral(const QString& text);

    int family() const { return u.sa.sa_family; }
    bool isIPv4() const { return family() == AF_INET; }
    bool isIPv6() const { return family() == AF_INET6; }
    quint16 port() const;            // host order
    void setPort(quint16 port);
    quint32 ipv4() const;            // network order (0 for other families)
    const sockaddr* sockaddrPtr() const { return &u.sa; }
    socklen_t length() const;        // of the family's structure; 0 when unspecified
    // Dotted IPv4, compressed IPv6 text, or "UNSPEC".
    QString text() const;
    bool operator==(const TVarSin& o) const;
};

// The compressed IPv6 text of 16 address bytes: lower-case hexadecimal groups
// without leading zeros, the first longest run of zero groups written as "::";
// an IPv4-mapped address ends in its dotted form ("::ffff:10.0.0.1").
QString IPv6Text(const quint8* addr16);

// ---- Plain blocking functions (IPv4; any thread) ----

// Four decimal octets of an address in network order.
QString AddrToText(quint32 netOrderAddr);
// The same for a value in host order (first octet = most significant byte).
QString HostAddrToText(quint32 hostOrderValue);
// The dotted-address parser of the system (as inet_addr): network order, or
// nothing for text that is not an address; the all-ones value is not accepted.
std::optional<quint32> ParseDottedAddr(const QString& text);
bool IsDottedAddr(const QString& text);
// A dotted address directly, else the first address of a forward lookup;
// 255.255.255.255 (INADDR_NONE) for empty text or when nothing is found.
quint32 NameToAddr(const QString& text);
// The name from the reverse lookup, or the dotted text when there is none.
QString AddrToName(quint32 netOrderAddr);
// The local host's official name; "127.0.0.1" when it cannot be found.
QString LocalHostName();
// The first address of the local host (network order); 127.0.0.1 on failure.
quint32 LocalAddress();

// ---- Stop flag of a tool ----

// The caller-owned stop flag. Raising it abandons every lookup waiting on it.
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

// ---- Host entries and asynchronous lookups (UI thread) ----

// The result of a lookup: official name, aliases, family and addresses.
struct THostEntry {
    QString name;
    QStringList aliases;
    int family = AF_INET;
    QList<TVarSin> addresses;
};

// One asynchronous IPv4 lookup at a time (forward or reverse). Completion arrives
// on the UI thread through OnDone. Deleting the object abandons a pending lookup.
class TDNSLookUp : public QObject {
    Q_OBJECT
public:
    explicit TDNSLookUp(QObject* parent = nullptr);
    ~TDNSLookUp() override;

    // Both cancel a pending request first. An empty name gives the error text
    // "DNS lookup: invalid host name." (OnError) and then OnDone with 10022.
    void LookupName(const QString& name);
    void LookupAddress(const QString& dottedText);
    // Pending: abandons the request and raises OnDone (no result, 10004).
    void Cancel();

    bool pending() const { return pending_ != nullptr; }
    int error() const { return error_; }              // of the last completed request
    const THostEntry& result() const { return entry_; }
    QString lastErrorText() const { return errorText_; }

    // (sender, result or null, program error code; 0 = success)
    std::function<void(TDNSLookUp*, const THostEntry*, int)> OnDone;
    // Failures to start a request; when unassigned only lastErrorText() keeps them.
    std::function<void(TDNSLookUp*, const QString&)> OnError;

    struct Request;

private:
    void start(const QString& text, bool reverse);
    void finish(int error, const THostEntry* entry);
    void raiseError(const QString& text);

    std::shared_ptr<Request> pending_;
    THostEntry entry_;
    int error_ = 0;
    QString errorText_;
};

using ResolveDone = std::function<void(bool ok, const THostEntry& entry, int error)>;

// Forward (IPv4) lookup of a name / reverse lookup of a dotted address. `ok` is
// true when a host entry was obtained. `stop` may be null.
void ResolveName(const QString& name, StopFlag* stop, QObject* context, ResolveDone done);
void ResolveAddress(const QString& dottedText, StopFlag* stop, QObject* context, ResolveDone done);
// ResolveAddress, then the official name; empty when the lookup fails.
void LookupAddressName(const QString& dottedText, StopFlag* stop, QObject* context,
                       std::function<void(const QString& name)> done);
// Trimmed text; a dotted address comes back unchanged without a query, else the
// first address of ResolveName as dotted text; empty when the lookup fails.
void LookupIP(const QString& text, StopFlag* stop, QObject* context,
              std::function<void(const QString& ip)> done);
// As LookupIP; for a name it first writes "address (" + text + ") is not a valid
// IP address" and "Lookup in DNS .. " to the pane, then appends the address or
// " not resolved" to that line. `pane` must live as long as `context`.
void LookupIPVerbose(const QString& text, OutputPane& pane, StopFlag* stop, QObject* context,
                     std::function<void(bool ok, const QString& ip)> done);

// ---- IPv4/IPv6 lookups ----

// Family choice: a "::ipv4" or "::ipv6" suffix (its first occurrence is removed)
// selects the family; else a literal gives its own family; else IPv4 is tried
// first and IPv6 second, and when both fail the first error is the result.
// Blocking forms (worker threads); `error` receives the program error code.
bool NameToSinBlocking(const QString& name, TVarSin& sin, int* error = nullptr);
// The name of the address (a name is demanded, not its numeric form), or empty.
QString SinToNameBlocking(const TVarSin& sin);
// Asynchronous forms (UI thread; no stop flag: they last as long as the resolver).
void NameToSin(const QString& name, QObject* context,
               std::function<void(bool ok, const TVarSin& sin)> done);
void SinToName(const TVarSin& sin, QObject* context, std::function<void(const QString& name)> done);

// True when the system can resolve and use IPv6 (an IPv6 socket can be made).
bool IPv6NameServicesAvailable();
// Tests: pretend the system has (or lacks) IPv6 name services; reset with nullopt.
void OverrideIPv6NameServices(std::optional<bool> available);

// ---- Reverse-lookup worker of the name scanner ----

// Converts the text at creation: a text that is not a dotted address is done at
// once (no thread) and keeps the all-ones address. Otherwise a worker runs the
// IPv4 reverse lookup; its result is taken over on the UI thread, where done()
// becomes true and finished() is emitted. The caller owns and frees the object;
// freeing it while the worker runs is safe.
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

    struct Job;
signals:
    void finished(TLookupThread* self);

private:
    QString text_;
    quint32 addr_ = INADDR_NONE;
    QString name_;
    int error_ = 0;
    bool done_ = false;
    std::shared_ptr<Job> job_;
};

// ---- Address-to-name cache (UI thread) ----

struct TCacheItem {
    QDateTime Time;  // when the entry was stored (UTC)
    QString Name;
};

class TDNSCache {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 LifetimeSecs = 30 * 60;

    // `clock` gives the current time (UTC); the system clock when empty.
    explicit TDNSCache(Clock clock = {});

    // Stores or refreshes the entry with the current time.
    void Put(const QString& address, const QString& name);
    // The name while the entry is younger than the lifetime; an older entry is
    // removed and the result is empty.
    QString Get(const QString& address);
    int Count() const { return items_.size(); }

private:
    QDateTime now() const;
    Clock clock_;
    QMap<QString, TCacheItem> items_; // sorted by address text, one entry each
};

// ---- Host descriptions ("HostName.lst"; UI thread) ----

// Loads the list from a file; on failure the list is left empty and false is
// returned (the caller shows "Warning: Cannot load file \"HostName.lst\"").
bool LoadHostDescriptions(const QString& path);
// Loads the data file "HostName.lst" found by the data-file rule.
bool LoadHostDescriptionFile();
void SetHostDescriptions(const QStringList& lines);
const QStringList& HostDescriptions();
// The first line beginning with the name, else with its parent domains written
// with a leading "." (case-insensitive); empty when nothing matches.
QString HostDescription(const QString& name);
QString HostDescription(const QStringList& list, const QString& name);
