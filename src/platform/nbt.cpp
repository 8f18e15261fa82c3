#include "platform/nbt.h"

#include "codec/ancillary.h"
#include "codec/nbns.h"
#include "platform/dgram.h"
#include "platform/deadlines.h"
#include "platform/readiness.h"

#include <QFile>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <ifaddrs.h>
#include <linux/errqueue.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netpacket/packet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

namespace platform {

namespace {

std::uint64_t Counter(const QString& iface, const char* name)
{
    QFile f(QStringLiteral("/sys/class/net/%1/statistics/%2").arg(iface, QLatin1String(name)));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toULongLong();
}

int Mtu(const QString& iface)
{
    QFile f(QStringLiteral("/sys/class/net/%1/mtu").arg(iface));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().trimmed().toInt();
}

int OpenUdp(bool errors = false)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -errno;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // ICMP errors of an unconnected socket are reported only on request (ReadRefusal).
    if (errors) ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on);
    return fd;
}

// An ICMP error that ends a query at once: a refused port, an unreachable host or network.
bool IsRefusal(int error)
{
    return error == ECONNREFUSED || error == EHOSTUNREACH || error == ENETUNREACH || error == EHOSTDOWN;
}

// One error of the socket's error queue: a request of ours to `*address` with
// transaction `*id` met a refused port, an unreachable host or network. False when
// the queue is empty; true with *address 0 for an error of another kind.
bool ReadRefusal(int fd, std::uint32_t* address, std::uint16_t* id)
{
    std::uint8_t payload[64];
    alignas(cmsghdr) char control[512];
    sockaddr_in to{};
    iovec iov{payload, sizeof payload};
    msghdr msg{};
    msg.msg_name = &to;
    msg.msg_namelen = sizeof to;
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT);
    if (n < 0) return false;
    *address = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_RECVERR) continue;
        const auto e = codec::ancillary::DecodeExtendedError(ControlPayload(msg, c));
        if (!e) continue;
        if (IsRefusal(int(e->errnum)) && codec::nbns::PeekId({payload, size_t(n)}, id)) *address = ntohl(to.sin_addr.s_addr);
    }
    return true;
}

// Sends one datagram. With IP_RECVERR an unconnected socket reports an earlier
// datagram's ICMP error on the next send, which then goes out not at all: such an
// error (also waiting in the error queue) is no reason to drop this one.
void SendTo(int fd, const codec::Bytes& packet, const sockaddr_in& to)
{
    for (int tries = 0; tries < 8; ++tries) {
        if (::sendto(fd, packet.data(), packet.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0)
            return;
        if (errno != EINTR && !IsRefusal(errno))
            return; // no buffer, no route: a lost packet, the wait decides
    }
}

sockaddr_in Peer(std::uint32_t address)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(codec::nbns::kPort);
    to.sin_addr.s_addr = htonl(address);
    return to;
}

} // namespace

QList<NbInterface> NbInterfaces()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return {};
    std::map<int, NbInterface> byIndex;
    std::map<QString, std::array<std::uint8_t, 6>> macs;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr) continue;
        if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            std::array<std::uint8_t, 6> mac{};
            if (ll->sll_halen == 6) std::copy(ll->sll_addr, ll->sll_addr + 6, mac.begin());
            macs[QString::fromLocal8Bit(a->ifa_name)] = mac;
            continue;
        }
        if (a->ifa_addr->sa_family != AF_INET) continue;
        if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
        const int index = int(::if_nametoindex(a->ifa_name));
        if (byIndex.count(index)) continue; // the first address of an interface stands for it
        NbInterface i;
        i.name = QString::fromLocal8Bit(a->ifa_name);
        i.index = index;
        i.address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        const std::uint32_t mask =
            a->ifa_netmask ? ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr) : 0xffffffffu;
        if ((a->ifa_flags & IFF_BROADCAST) && a->ifa_broadaddr)
            i.broadcast = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_broadaddr)->sin_addr.s_addr);
        // An address added without "brd" has none (the system reports 0 or the
        // address itself): the subnet's own broadcast address then.
        if (i.broadcast == 0 || i.broadcast == i.address) i.broadcast = i.address | ~mask;
        byIndex[index] = i;
    }
    ::freeifaddrs(list);
    QList<NbInterface> out;
    for (auto& [index, i] : byIndex) {
        if (auto it = macs.find(i.name); it != macs.end()) i.mac = it->second;
        i.mtu = Mtu(i.name);
        i.txPackets = Counter(i.name, "tx_packets");
        i.rxPackets = Counter(i.name, "rx_packets");
        i.rxCrcErrors = Counter(i.name, "rx_crc_errors");
        i.rxErrors = Counter(i.name, "rx_errors");
        i.collisions = Counter(i.name, "collisions");
        i.txErrors = Counter(i.name, "tx_errors");
        i.txAborted = Counter(i.name, "tx_aborted_errors");
        i.rxMissed = Counter(i.name, "rx_missed_errors");
        out.append(i);
    }
    return out;
}

NbtClient::NbtClient(QObject* parent)
    : QObject(parent),
      loop_(ReadinessLoop::forCurrentThread()),
      deadlines_(DeadlineQueue::forCurrentThread()),
      nextId_(std::uint16_t(QRandomGenerator::global()->generate()))
{
    fd_ = OpenUdp(true);
    if (fd_ < 0) {
        error_ = -fd_;
        fd_ = -1;
        return;
    }
    int err = 0;
    watch_ = loop_->add(fd_, ReadinessLoop::Readable, [this](unsigned) { onReadable(); }, &err);
    if (!watch_) {
        error_ = err;
        ::close(fd_);
        fd_ = -1;
    }
}

NbtClient::~NbtClient()
{
    for (auto& [id, p] : byId_) deadlines_->cancel(p.deadline);
    if (fd_ >= 0) {
        loop_->removeBeforeClose(watch_);
        ::close(fd_);
    }
}

void NbtClient::onRefused()
{
    std::uint32_t address = 0;
    std::uint16_t id = 0;
    while (ReadRefusal(fd_, &address, &id)) {
        const auto it = byId_.find(id);
        // Queries that do not end on refusal wait for their time-out (the wait decides).
        if (!address || it == byId_.end() || it->second.broadcast || it->second.address != address
            || !it->second.endOnRefusal)
            continue;
        deadlines_->cancel(it->second.deadline);
        Done done = std::move(it->second.done);
        byHandle_.erase(it->second.handle);
        byId_.erase(it);
        done(std::nullopt);
    }
}

std::uint16_t NbtClient::freeId()
{
    while (byId_.count(nextId_)) ++nextId_;
    return nextId_++;
}

quint64 NbtClient::query(std::uint32_t address, bool broadcast, Build build, Done done, Timing timing)
{
    const std::uint16_t id = freeId();
    const quint64 handle = nextHandle_++;
    Pending p{handle,  address, broadcast, build(id), std::max(1, timing.sends), std::max(1, timing.intervalMs),
              timing.endOnRefusal, 0, std::move(done)};
    byHandle_[handle] = id;
    auto& stored = byId_.emplace(id, std::move(p)).first->second;
    send(stored);
    arm(id);
    return handle;
}

void NbtClient::cancel(quint64 handle)
{
    const auto h = byHandle_.find(handle);
    if (h == byHandle_.end()) return;
    const auto it = byId_.find(h->second);
    deadlines_->cancel(it->second.deadline);
    byId_.erase(it);
    byHandle_.erase(h);
}

void NbtClient::send(Pending& p)
{
    --p.sendsLeft;
    if (fd_ < 0) return;
    const sockaddr_in to = Peer(p.address);
    SendTo(fd_, p.packet, to);
}

// Resend while sends are left; after the last one's wait the query ends without a reply.
void NbtClient::arm(std::uint16_t id)
{
    auto& p = byId_.at(id);
    const quint64 handle = p.handle;
    p.deadline = deadlines_->add(p.intervalMs, [this, id, handle] {
        const auto it = byId_.find(id);
        if (it == byId_.end() || it->second.handle != handle) return;
        if (it->second.sendsLeft > 0) {
            send(it->second);
            arm(id);
            return;
        }
        Done done = std::move(it->second.done);
        byHandle_.erase(handle);
        byId_.erase(it);
        done(std::nullopt);
    });
}

void NbtClient::onReadable()
{
    std::uint8_t buf[2048];
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The error queue must be emptied too: while it holds an ICMP error the
            // socket stays ready and would be reported again and again.
            const int error = errno;
            onRefused();
            if (error == EAGAIN || error == EWOULDBLOCK) return;
            continue;
        }
        std::uint16_t id = 0;
        if (!codec::nbns::PeekId({buf, size_t(n)}, &id)) continue;
        const auto it = byId_.find(id);
        if (it == byId_.end()) continue;
        if (!it->second.broadcast && ntohl(from.sin_addr.s_addr) != it->second.address) continue;
        if (!codec::nbns::PeekResponse({buf, size_t(n)})) continue; // our own broadcast, or another request
        deadlines_->cancel(it->second.deadline);
        Done done = std::move(it->second.done);
        byHandle_.erase(it->second.handle);
        byId_.erase(it);
        done(codec::Bytes(buf, buf + n));
    }
}

NbReply NodeStatusBlocking(std::uint32_t address, int sends, int intervalMs, bool endOnRefusal)
{
    return NodeStatusAllBlocking({address}, sends, intervalMs, endOnRefusal).value(0);
}

QList<NbReply> NodeStatusAllBlocking(const QList<std::uint32_t>& addresses, int sends, int intervalMs,
                                     bool endOnRefusal)
{
    QList<NbReply> replies(addresses.size());
    if (addresses.isEmpty()) return replies;
    const int fd = OpenUdp(endOnRefusal);
    if (fd < 0) return replies;
    std::vector<bool> refused(addresses.size());
    const std::uint16_t first = std::uint16_t(QRandomGenerator::global()->generate());
    auto idOf = [&](int k) { return std::uint16_t(first + k); };
    int open = int(addresses.size());
    for (int s = 0; s < std::max(1, sends) && open > 0; ++s) {
        for (int k = 0; k < addresses.size(); ++k) {
            if (replies[k] || refused[k]) continue;
            const codec::Bytes packet = codec::nbns::BuildNodeStatusRequest(idOf(k));
            const sockaddr_in to = Peer(addresses[k]);
            SendTo(fd, packet, to);
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
        while (open > 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) break;
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, int(left)) <= 0) continue;
            if (pfd.revents & POLLERR) {
                std::uint32_t address = 0;
                std::uint16_t id = 0;
                while (ReadRefusal(fd, &address, &id)) {
                    const int k = std::uint16_t(id - first);
                    if (!address || k >= addresses.size() || replies[k] || refused[k] || addresses[k] != address) continue;
                    refused[k] = true;
                    --open;
                }
                continue;
            }
            std::uint8_t buf[2048];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            std::uint16_t got = 0;
            if (n <= 2 || !codec::nbns::PeekResponse({buf, size_t(n)}) || !codec::nbns::PeekId({buf, size_t(n)}, &got))
                continue;
            const int k = std::uint16_t(got - first);
            if (k >= addresses.size() || replies[k] || refused[k] || ntohl(from.sin_addr.s_addr) != addresses[k]) continue;
            replies[k] = codec::Bytes(buf, buf + n);
            --open;
        }
    }
    ::close(fd);
    return replies;
}

} // namespace platform
