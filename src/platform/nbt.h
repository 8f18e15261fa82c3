#pragma once
// NetBIOS over TCP/IP, spoken by us on UDP 137: the local interfaces that stand
// for the LAN adapter numbers, and one client socket that keeps any number of
// node status and name queries in flight, each with its resends and time-out in
// the thread's deadline queue.

#include "codec/bytes.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace platform {

class DeadlineQueue;
class ReadinessLoop;

// One local interface as a NetBIOS adapter: the IPv4 interfaces that are up,
// loopback excluded, in the kernel's interface order; the adapter number is the
// position in that list.
struct NbInterface {
    QString name;                          // "eth0"
    int index = 0;                         // kernel interface index
    std::uint32_t address = 0;             // host order
    std::uint32_t broadcast = 0;           // host order (address | ~mask when the interface has none)
    std::array<std::uint8_t, 6> mac{};
    int mtu = 0;
    // Counters of the interface (/sys/class/net/<name>/statistics), 0 when unreadable.
    std::uint64_t txPackets = 0, rxPackets = 0, rxCrcErrors = 0, rxErrors = 0, collisions = 0, txErrors = 0,
                  txAborted = 0, rxMissed = 0;
};
QList<NbInterface> NbInterfaces();

// How one query ended: the reply bytes, or nothing after the last resend's wait.
using NbReply = std::optional<codec::Bytes>;

class NbtClient : public QObject {
public:
    explicit NbtClient(QObject* parent = nullptr);
    ~NbtClient() override;

    // The socket could not be opened: the errno, 0 when it is fine.
    int error() const { return error_; }

    struct Timing {
        int sends = 2;        // the request goes out this many times
        int intervalMs = 500; // between sends; the last send's wait ends the query
        bool endOnRefusal = false; // a refused port or unreachable host ends the query at once
    };
    using Build = std::function<codec::Bytes(std::uint16_t id)>;
    using Done = std::function<void(const NbReply& reply)>;

    // Sends the packet `build` makes for a fresh transaction id to `address`
    // (host order) on UDP 137. A reply is taken when its id matches and, for a
    // unicast query, it comes from `address`. `done` runs once, queued; never
    // after cancel() or the client's end.
    quint64 query(std::uint32_t address, bool broadcast, Build build, Done done, Timing timing);
    quint64 query(std::uint32_t address, bool broadcast, Build build, Done done) { return query(address, broadcast, std::move(build), std::move(done), Timing{}); }
    void cancel(quint64 query);
    int pending() const { return int(byId_.size()); }

private:
    struct Pending {
        quint64 handle;
        std::uint32_t address;
        bool broadcast;
        codec::Bytes packet;
        int sendsLeft;
        int intervalMs;
        bool endOnRefusal;
        quint64 deadline = 0;
        Done done;
    };
    void send(Pending& p);
    void arm(std::uint16_t id);
    void onReadable();
    void onRefused();
    std::uint16_t freeId();

    int fd_ = -1;
    int error_ = 0;
    quint64 watch_ = 0;
    ReadinessLoop* loop_;
    DeadlineQueue* deadlines_;
    std::unordered_map<std::uint16_t, Pending> byId_;
    std::unordered_map<quint64, std::uint16_t> byHandle_;
    std::uint16_t nextId_;
    quint64 nextHandle_ = 1;
};

// A blocking node status exchange on a socket of its own: for callers on a
// worker thread (the local interfaces block). Nothing when no reply came in time,
// or, with endOnRefusal, when the host refused the port or cannot be reached.
NbReply NodeStatusBlocking(std::uint32_t address, int sends, int intervalMs, bool endOnRefusal = false);
// The same for many addresses at once on one socket: the whole exchange takes
// sends * intervalMs at most, whatever the count. One result per address, in order.
QList<NbReply> NodeStatusAllBlocking(const QList<std::uint32_t>& addresses, int sends, int intervalMs,
                                     bool endOnRefusal = false);

} // namespace platform
