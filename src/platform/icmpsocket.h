#pragma once
// ICMP echo on Linux: datagram ICMP sockets ("ping sockets", allowed by
// net.ipv4.ping_group_range) when permitted, else raw ICMP sockets (root or
// CAP_NET_RAW), else nothing. The mode is chosen once per process.
//
// One IcmpChannel is one socket of one family. Many requests may be in flight on
// it at once; they are told apart by their sequence number, and EchoTable matches
// what comes back to what was sent.

#include "codec/icmp.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace platform {

using IcmpFamily = codec::icmp::Family;
using IcmpAddress = codec::icmp::Address;

enum class IcmpMode : int { Datagram = 0, Raw = 1, None = 5 };

struct IcmpSupport {
    IcmpMode mode = IcmpMode::None;
    bool v4 = false;  // IPv4 echo usable in this mode
    bool v6 = false;  // IPv6 echo usable in this mode
    int error = 0;    // errno of the refused IPv4 socket when mode is None
};

// Tries datagram sockets, then raw sockets. Cheap; opens and closes test sockets.
// The environment variable NETVANE_ICMP_MODE ("raw" or "datagram") limits the
// choice to that kind of socket.
IcmpSupport probeIcmpSupport();
// The process-wide choice, made by the first call (or set before it by tests).
const IcmpSupport& icmpSupport();
void setIcmpSupportForProcess(const IcmpSupport& support);

// The echo status for a local send or socket error (errno).
std::uint32_t statusForErrno(int err);

using EchoClock = std::chrono::steady_clock;

// What one packet read from an ICMP socket says about an echo request.
struct IcmpEvent {
    enum class Kind { Reply, Error } kind = Kind::Reply;
    std::uint16_t id = 0;
    std::uint16_t seq = 0;
    std::uint32_t status = 0;
    IcmpAddress from;                        // replying host, or the router reporting an error
    std::optional<IcmpAddress> destination;  // errors: where the original request was going
    EchoClock::time_point at{};
};

// A packet read from the normal queue: the bytes and the sender. Returns the
// event when it is an echo reply or an error about an echo request carrying
// ourId; anything else (other processes' echoes, our own outgoing requests seen
// by a raw socket, redirects, malformed packets) gives nothing.
std::optional<IcmpEvent> classifyPacket(IcmpFamily f, bool withIpHeader, std::span<const std::uint8_t> data,
                                        const IcmpAddress& from, std::uint16_t ourId);

// An entry of the error queue of a datagram socket (IP_RECVERR / IPV6_RECVERR).
struct QueuedError {
    std::uint8_t origin = 0;                // SO_EE_ORIGIN_*
    std::uint8_t type = 0, code = 0;        // ICMP type and code (ICMP origins)
    int errnum = 0;                         // ee_errno
    std::optional<IcmpAddress> offender;    // SO_EE_OFFENDER, when the kernel knows it
    std::optional<IcmpAddress> destination; // msg_name: destination of the original request
    std::span<const std::uint8_t> payload;  // our own request, echo header first
};
std::optional<IcmpEvent> classifyQueuedError(IcmpFamily f, const QueuedError& e, std::uint16_t ourId);

class IcmpChannel {
public:
    // Opens a socket of the family in the mode; nullptr and errno in *err on failure.
    static std::unique_ptr<IcmpChannel> open(IcmpFamily f, IcmpMode mode, int* err);
    ~IcmpChannel();
    IcmpChannel(const IcmpChannel&) = delete;
    IcmpChannel& operator=(const IcmpChannel&) = delete;

    int fd() const { return fd_; }
    IcmpFamily family() const { return family_; }
    IcmpMode mode() const { return mode_; }
    std::uint16_t identifier() const { return id_; }

    // Sends one echo request with this hop limit; 0 or an errno.
    int send(const IcmpAddress& target, int ttl, std::uint16_t seq, std::span<const std::uint8_t> data);
    // Reads one pending packet (error queue first). Returns false when nothing is
    // pending; true with *event set when the packet concerns this channel's echoes.
    bool readOne(std::optional<IcmpEvent>* event);
    // Sets (or clears) "don't fragment" on the requests sent from now on.
    void setDontFragment(bool on);
    // Blocks until a packet can be read or timeoutMs passed (a signal only ends
    // the wait early); false when the wait itself failed.
    bool waitReadable(int timeoutMs);

private:
    IcmpChannel() = default;
    bool readErrorQueue(std::optional<IcmpEvent>* event);
    int fd_ = -1;
    IcmpFamily family_ = IcmpFamily::V4;
    IcmpMode mode_ = IcmpMode::None;
    std::uint16_t id_ = 0;
    int lastTtl_ = -1;
};

// Echo requests in flight on one channel, keyed by sequence number.
class EchoTable {
public:
    struct Pending {
        std::uint64_t ticket = 0;
        IcmpAddress target;
        EchoClock::time_point sent{};
        EchoClock::time_point deadline{};
    };
    struct Match {
        Pending request;
        IcmpEvent event;
    };

    // A sequence number not in flight (wrapping), or nothing when all 65536 are.
    std::optional<std::uint16_t> nextSequence();
    void add(std::uint16_t seq, const Pending& p) { pending_[seq] = p; }
    bool remove(std::uint64_t ticket);
    // The request an event answers: same sequence, and a reply from the target or an
    // error about a request to the target. The match leaves the table.
    std::optional<Match> accept(const IcmpEvent& e);
    // Requests whose deadline has passed (they leave the table), earliest first.
    std::vector<Pending> expire(EchoClock::time_point now);
    std::optional<EchoClock::time_point> earliestDeadline() const;
    bool empty() const { return pending_.empty(); }
    std::size_t size() const { return pending_.size(); }

private:
    std::map<std::uint16_t, Pending> pending_;
    std::uint16_t next_ = 1;
};

} // namespace platform
