// Ancillary data of received datagrams: the decoders against hand-made
// payloads (short ones refused), then against what this kernel sends on
// loopback: an ICMP error from the error queue, a receive timestamp and a
// count of dropped datagrams.
#include "codec/ancillary.h"
#include "platform/dgram.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/errqueue.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <vector>

using namespace codec::ancillary;

namespace {

using Bytes = std::vector<std::uint8_t>;

template <class T>
void Put(Bytes& b, T v)
{
    const auto at = b.size();
    b.resize(at + sizeof v);
    std::memcpy(b.data() + at, &v, sizeof v);
}

Bytes ExtendedErrorBytes(std::uint32_t errnum, std::uint8_t origin, std::uint8_t type, std::uint8_t code)
{
    Bytes b;
    Put(b, errnum);
    b.insert(b.end(), {origin, type, code, 0});
    Put(b, std::uint32_t(1500)); // info
    Put(b, std::uint32_t(0));    // data
    return b;
}

Bytes SockaddrIn(const char* address)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(161);
    inet_pton(AF_INET, address, &a.sin_addr);
    Bytes b(sizeof a);
    std::memcpy(b.data(), &a, sizeof a);
    return b;
}

Bytes SockaddrIn6(const char* address)
{
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_scope_id = 3;
    inet_pton(AF_INET6, address, &a.sin6_addr);
    Bytes b(sizeof a);
    std::memcpy(b.data(), &a, sizeof a);
    return b;
}

Bytes Join(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0) ::close(fd);
    }
};

sockaddr_in Loopback(std::uint16_t port = 0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A UDP socket bound to a loopback port of its own.
int BoundUdp(sockaddr_in* where)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    *where = Loopback();
    socklen_t len = sizeof *where;
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(where), len), 0);
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(where), &len), 0);
    return fd;
}

// The payload of the first control message of this level and type.
Bytes FirstPayload(const msghdr& msg, int level, int type)
{
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&msg), c))
        if (c->cmsg_level == level && c->cmsg_type == type) {
            const auto p = platform::ControlPayload(msg, c);
            return Bytes(p.begin(), p.end());
        }
    return {};
}

} // namespace

TEST(Ancillary, Timestamps)
{
    Bytes wide;
    Put(wide, std::int64_t(1765600000));
    Put(wide, std::int64_t(999999999));
    Bytes narrow;
    Put(narrow, std::int32_t(-2));
    Put(narrow, std::int32_t(5));
    const struct {
        const char* what;
        Bytes payload;
        std::size_t word;
        bool ok;
        std::int64_t seconds, nanoseconds;
    } cases[] = {
        {"64-bit words", wide, 8, true, 1765600000, 999999999},
        {"64-bit words, longer payload", Join(wide, {0, 0, 0, 0}), 8, true, 1765600000, 999999999},
        {"64-bit words, one byte short", Bytes(wide.begin(), wide.end() - 1), 8, false, 0, 0},
        {"32-bit words", narrow, 4, true, -2, 5},
        {"32-bit words, cut", Bytes(narrow.begin(), narrow.begin() + 4), 4, false, 0, 0},
        {"no such word size", wide, 2, false, 0, 0},
        {"empty", {}, 8, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto t = DecodeTimestamp(c.payload, c.word);
        ASSERT_EQ(t.has_value(), c.ok);
        if (!t) continue;
        EXPECT_EQ(t->seconds, c.seconds);
        EXPECT_EQ(t->nanoseconds, c.nanoseconds);
    }
}

TEST(Ancillary, ExtendedErrorsAndDropCounts)
{
    const Bytes ee = ExtendedErrorBytes(ECONNREFUSED, SO_EE_ORIGIN_ICMP, 3, 3);
    const Bytes v4 = SockaddrIn("10.9.1.1");
    const Bytes v6 = SockaddrIn6("fe80::1");
    const struct {
        const char* what;
        Bytes payload;
        bool ok;
        const char* offender; // nullptr: none
    } cases[] = {
        {"IPv4 offender", Join(ee, v4), true, "10.9.1.1"},
        {"IPv6 offender", Join(ee, v6), true, "fe80::1"},
        {"no offender named", Join(ee, Bytes(16, 0)), true, nullptr},
        {"structure alone", ee, true, nullptr},
        {"IPv4 offender cut", Join(ee, Bytes(v4.begin(), v4.begin() + 8)), true, nullptr},
        {"IPv6 offender cut", Join(ee, Bytes(v6.begin(), v6.begin() + 24)), true, nullptr},
        {"structure cut", Bytes(ee.begin(), ee.end() - 1), false, nullptr},
        {"empty", {}, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto e = DecodeExtendedError(c.payload);
        ASSERT_EQ(e.has_value(), c.ok);
        if (!e) continue;
        EXPECT_EQ(e->errnum, std::uint32_t(ECONNREFUSED));
        EXPECT_EQ(e->origin, SO_EE_ORIGIN_ICMP);
        EXPECT_EQ(e->type, 3);
        EXPECT_EQ(e->code, 3);
        EXPECT_EQ(e->info, 1500u);
        ASSERT_EQ(e->offender.has_value(), c.offender != nullptr);
        if (!c.offender) continue;
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(e->offender->v6 ? AF_INET6 : AF_INET, e->offender->address.data(), text, sizeof text);
        EXPECT_STREQ(text, c.offender);
    }

    Bytes count;
    Put(count, std::uint32_t(70000));
    EXPECT_EQ(DecodeDropCount(count), 70000u);
    EXPECT_FALSE(DecodeDropCount(Bytes(count.begin(), count.begin() + 3)));
}

TEST(Ancillary, WhatThisKernelSends)
{
    // A datagram to a socket connected elsewhere finds no socket: port unreachable.
    sockaddr_in closed{};
    Fd busy(BoundUdp(&closed));
    const sockaddr_in elsewhere = Loopback(9);
    ASSERT_EQ(::connect(busy.fd, reinterpret_cast<const sockaddr*>(&elsewhere), sizeof elsewhere), 0);
    sockaddr_in own{};
    Fd sender(BoundUdp(&own));
    const int on = 1;
    ASSERT_EQ(::setsockopt(sender.fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on), 0);
    ASSERT_EQ(::sendto(sender.fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&closed), sizeof closed), 1);
    pollfd p{sender.fd, 0, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    alignas(cmsghdr) char control[512];
    char data[64];
    iovec iov{data, sizeof data};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ASSERT_GE(::recvmsg(sender.fd, &msg, MSG_ERRQUEUE | MSG_DONTWAIT), 0);
    const auto e = DecodeExtendedError(FirstPayload(msg, IPPROTO_IP, IP_RECVERR));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errnum, std::uint32_t(ECONNREFUSED));
    EXPECT_EQ(e->origin, SO_EE_ORIGIN_ICMP);
    EXPECT_EQ(e->type, 3); // destination unreachable
    EXPECT_EQ(e->code, 3); // port unreachable
    ASSERT_TRUE(e->offender);
    EXPECT_FALSE(e->offender->v6);
    EXPECT_EQ(std::vector<std::uint8_t>(e->offender->address.begin(), e->offender->address.begin() + 4),
              (std::vector<std::uint8_t>{127, 0, 0, 1}));
    // The same through the platform call the clients use.
    ASSERT_EQ(::sendto(sender.fd, "x", 1, 0, reinterpret_cast<const sockaddr*>(&closed), sizeof closed), 1);
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(platform::TakeQueuedError(sender.fd), ECONNREFUSED);

    // A receive buffer too small for what arrives: the kernel counts the drops and
    // tells the count with each datagram queued after them.
    sockaddr_in to{};
    Fd receiver(BoundUdp(&to));
    const int small = 1;
    ASSERT_EQ(::setsockopt(receiver.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small), 0);
    ASSERT_EQ(::setsockopt(receiver.fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on), 0);
    ASSERT_EQ(::setsockopt(receiver.fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on), 0);
    const int sent = 200;
    for (int i = 0; i < sent; ++i)
        ASSERT_EQ(::sendto(sender.fd, "y", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
    timespec before;
    ::clock_gettime(CLOCK_REALTIME, &before);
    auto receive = [&] {
        msg.msg_controllen = sizeof control;
        return ::recvmsg(receiver.fd, &msg, MSG_DONTWAIT) == 1;
    };
    ASSERT_TRUE(receive());
    const auto t = DecodeTimestamp(FirstPayload(msg, SOL_SOCKET, SCM_TIMESTAMPNS), sizeof(timespec::tv_sec));
    ASSERT_TRUE(t);
    EXPECT_LE(t->seconds, before.tv_sec);
    EXPECT_GT(t->seconds, before.tv_sec - 60);
    EXPECT_LT(t->nanoseconds, 1000000000);
    int received = 1;
    while (receive()) ++received;
    ASSERT_LT(received, sent);
    ASSERT_EQ(::sendto(sender.fd, "z", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to), 1);
    ASSERT_TRUE(receive());
    EXPECT_EQ(DecodeDropCount(FirstPayload(msg, SOL_SOCKET, SO_RXQ_OVFL)), std::uint32_t(sent - received));
}
