// Which received packets answer which of our echo requests.

#include "icmp_packets.h"
#include "platform/icmpsocket.h"

#include <gtest/gtest.h>
#include <linux/errqueue.h>

#include <cerrno>

using namespace platform;
using namespace icmptest;
using codec::icmp::Family;

namespace {

constexpr std::uint16_t kOurs = 0x4242;
constexpr std::uint16_t kTheirs = 0x1111;
const Bytes kClient = {10, 201, 1, 2};
const Bytes kRouter = {10, 201, 1, 1};
const Bytes kTarget = {10, 201, 3, 10};

IcmpAddress a4(const Bytes& b)
{
    return IcmpAddress::fromBytes(Family::V4, b);
}
IcmpAddress a6(std::uint8_t last)
{
    return IcmpAddress::fromBytes(Family::V6, addr6(last));
}

// A router's error about a request with this id and sequence, quoting 8 bytes.
Bytes errorV4(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t seq, const Bytes& from = kRouter,
              std::uint8_t proto = 1, std::size_t quoted = 28)
{
    const Bytes request = codec::icmp::buildEchoRequest(Family::V4, id, seq, Bytes(32, 0xA7));
    Bytes quote = ipv4(kClient, kTarget, proto, request);
    quote.resize(quoted);
    return ipv4(from, kClient, 1, icmp(Family::V4, type, code, 0, quote));
}

Bytes errorV6(std::uint8_t type, std::uint8_t code, std::uint16_t id, std::uint16_t seq)
{
    const Bytes request = codec::icmp::buildEchoRequest(Family::V6, id, seq, Bytes(16, '7'));
    return icmp(Family::V6, type, code, 0, ipv6(addr6(0x22), addr6(0x10), 58, request));
}

Bytes cut(const Bytes& b, std::size_t n)
{
    return Bytes(b.begin(), b.begin() + std::ptrdiff_t(n));
}

} // namespace

TEST(IcmpMatch, RawIPv4PacketsTable)
{
    const Bytes ownReply = ipv4(kTarget, kClient, 1, icmp(Family::V4, 0, 0, idSeq(kOurs, 7), Bytes(32, 0xA7)));
    const Bytes foreignReply = ipv4(kTarget, kClient, 1, icmp(Family::V4, 0, 0, idSeq(kTheirs, 7), Bytes(32, 0xA7)));
    // On loopback a raw socket also receives the request it sent itself.
    const Bytes ownRequest = ipv4(kClient, kTarget, 1, codec::icmp::buildEchoRequest(Family::V4, kOurs, 7, Bytes(32, 0xA7)));
    Bytes corrupted = ownReply;
    corrupted[30] ^= 0x01;
    const Bytes redirect = ipv4(kRouter, kClient, 1, icmp(Family::V4, 5, 1, 0x0a000001, Bytes(28, 0)));

    struct Case {
        const char* name;
        Bytes packet;
        std::optional<IcmpEvent::Kind> kind;
        std::uint16_t seq;
        std::uint32_t status;
        Bytes from;
    };
    const Case cases[] = {
        {"own echo reply", ownReply, IcmpEvent::Kind::Reply, 7, 0, kTarget},
        {"foreign echo reply", foreignReply, std::nullopt, 0, 0, {}},
        {"own outgoing request", ownRequest, std::nullopt, 0, 0, {}},
        {"time exceeded, our request", errorV4(11, 0, kOurs, 3), IcmpEvent::Kind::Error, 3, 11013, kRouter},
        {"time exceeded, another's request", errorV4(11, 0, kTheirs, 3), std::nullopt, 0, 0, {}},
        {"port unreachable from target", errorV4(3, 3, kOurs, 4, kTarget), IcmpEvent::Kind::Error, 4, 11005, kTarget},
        {"admin prohibited", errorV4(3, 13, kOurs, 5), IcmpEvent::Kind::Error, 5, 11003, kRouter},
        {"net unreachable", errorV4(3, 0, kOurs, 6), IcmpEvent::Kind::Error, 6, 11002, kRouter},
        {"error about a UDP datagram", errorV4(3, 3, kOurs, 6, kRouter, 17), std::nullopt, 0, 0, {}},
        {"redirect", redirect, std::nullopt, 0, 0, {}},
        {"corrupted reply", corrupted, std::nullopt, 0, 0, {}},
        {"truncated reply", cut(ownReply, 25), std::nullopt, 0, 0, {}},
        {"outer datagram cut", cut(errorV4(11, 0, kOurs, 3), 50), std::nullopt, 0, 0, {}},
        {"quote without the echo header", errorV4(11, 0, kOurs, 3, kRouter, 1, 24), std::nullopt, 0, 0, {}},
    };
    for (const Case& c : cases) {
        auto ev = classifyPacket(Family::V4, true, c.packet, a4({127, 0, 0, 9}), kOurs);
        ASSERT_EQ(ev.has_value(), c.kind.has_value()) << c.name;
        if (!ev) continue;
        EXPECT_EQ(ev->kind, *c.kind) << c.name;
        EXPECT_EQ(ev->seq, c.seq) << c.name;
        EXPECT_EQ(ev->status, c.status) << c.name;
        EXPECT_EQ(ev->from, a4(c.from)) << c.name; // taken from the IP header, not the socket
        if (ev->kind == IcmpEvent::Kind::Error) EXPECT_EQ(*ev->destination, a4(kTarget)) << c.name;
    }
}

TEST(IcmpMatch, IPv6PacketsTable)
{
    struct Case {
        const char* name;
        Bytes packet;
        bool matches;
        std::uint32_t status;
    };
    const Case cases[] = {
        {"own echo reply", icmp(Family::V6, 129, 0, idSeq(kOurs, 2), Bytes(16, '7')), true, 0},
        {"foreign echo reply", icmp(Family::V6, 129, 0, idSeq(kTheirs, 2), Bytes(16, '7')), false, 0},
        {"own request", icmp(Family::V6, 128, 0, idSeq(kOurs, 2), Bytes(16, '7')), false, 0},
        {"hop limit exceeded", errorV6(3, 0, kOurs, 2), true, 11013},
        {"another's request", errorV6(3, 0, kTheirs, 2), false, 0},
        {"address unreachable", errorV6(1, 3, kOurs, 2), true, 11003},
        {"packet too big", errorV6(2, 0, kOurs, 2), true, 11009},
        {"quote cut in the header", cut(errorV6(3, 0, kOurs, 2), 30), false, 0},
    };
    for (const Case& c : cases) {
        auto ev = classifyPacket(Family::V6, false, c.packet, a6(0x10), kOurs);
        ASSERT_EQ(ev.has_value(), c.matches) << c.name;
        if (!ev) continue;
        EXPECT_EQ(ev->seq, 2) << c.name;
        EXPECT_EQ(ev->status, c.status) << c.name;
        EXPECT_EQ(ev->from, a6(0x10)) << c.name; // ICMPv6 sockets give the sender in the address
    }
}

TEST(IcmpMatch, DatagramErrorQueueTable)
{
    const Bytes ours = codec::icmp::buildEchoRequest(Family::V4, kOurs, 4, Bytes(8, 0xA7));
    const Bytes theirs = codec::icmp::buildEchoRequest(Family::V4, kTheirs, 4, Bytes(8, 0xA7));
    const Bytes ours6 = codec::icmp::buildEchoRequest(Family::V6, kOurs, 4, Bytes(8, '7'));
    struct Case {
        const char* name;
        Family family;
        QueuedError error;
        std::optional<std::uint32_t> status;
        std::optional<IcmpAddress> from;
    };
    const Case cases[] = {
        {"time exceeded", Family::V4, {SO_EE_ORIGIN_ICMP, 11, 0, EHOSTUNREACH, a4(kRouter), a4(kTarget), ours},
         11013, a4(kRouter)},
        {"port unreachable", Family::V4, {SO_EE_ORIGIN_ICMP, 3, 3, ECONNREFUSED, a4(kTarget), a4(kTarget), ours},
         11005, a4(kTarget)},
        {"local neighbour failure", Family::V4, {SO_EE_ORIGIN_LOCAL, 0, 0, EHOSTUNREACH, std::nullopt, a4(kTarget), ours},
         11003, a4(kTarget)},
        {"another socket's request", Family::V4, {SO_EE_ORIGIN_ICMP, 11, 0, 0, a4(kRouter), a4(kTarget), theirs},
         std::nullopt, std::nullopt},
        {"payload cut", Family::V4, {SO_EE_ORIGIN_ICMP, 11, 0, 0, a4(kRouter), a4(kTarget),
                                     std::span<const std::uint8_t>(ours.data(), 5)},
         std::nullopt, std::nullopt},
        {"ICMPv6 admin prohibited", Family::V6, {SO_EE_ORIGIN_ICMP6, 1, 1, EACCES, a6(2), a6(0x10), ours6},
         11003, a6(2)},
    };
    for (const Case& c : cases) {
        auto ev = classifyQueuedError(c.family, c.error, kOurs);
        ASSERT_EQ(ev.has_value(), c.status.has_value()) << c.name;
        if (!ev) continue;
        EXPECT_EQ(ev->kind, IcmpEvent::Kind::Error) << c.name;
        EXPECT_EQ(ev->seq, 4) << c.name;
        EXPECT_EQ(ev->status, *c.status) << c.name;
        EXPECT_EQ(ev->from, *c.from) << c.name;
    }
}

TEST(IcmpMatch, TableAcceptsOnlyTheRequestAnswered)
{
    EchoTable table;
    const auto now = EchoClock::now();
    auto s1 = table.nextSequence();
    table.add(*s1, {11, a4(kTarget), now, now + std::chrono::seconds(1)});
    auto s2 = table.nextSequence();
    table.add(*s2, {12, a4({10, 201, 3, 20}), now, now + std::chrono::seconds(2)});
    ASSERT_NE(*s1, *s2);

    IcmpEvent reply;
    reply.kind = IcmpEvent::Kind::Reply;
    reply.seq = *s1;
    reply.from = a4({10, 201, 3, 20}); // right sequence, wrong host
    EXPECT_FALSE(table.accept(reply));
    IcmpEvent error;
    error.kind = IcmpEvent::Kind::Error;
    error.seq = *s1;
    error.from = a4(kRouter);
    error.destination = a4({10, 201, 3, 99}); // about a request to somewhere else
    EXPECT_FALSE(table.accept(error));
    error.destination = a4(kTarget);
    auto m = table.accept(error);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->request.ticket, 11u);
    EXPECT_FALSE(table.accept(error)); // answered once only
    reply.seq = 999;
    EXPECT_FALSE(table.accept(reply));

    EXPECT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.expire(now + std::chrono::milliseconds(1500)).empty());
    auto gone = table.expire(now + std::chrono::seconds(3));
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].ticket, 12u);
    EXPECT_TRUE(table.empty());
}

TEST(IcmpMatch, SequenceNumbersSkipThoseInFlight)
{
    EchoTable table;
    const auto now = EchoClock::now();
    for (int i = 0; i < 65536; ++i) {
        auto s = table.nextSequence();
        ASSERT_TRUE(s);
        table.add(*s, {std::uint64_t(i), a4(kTarget), now, now});
    }
    EXPECT_FALSE(table.nextSequence()); // every sequence number is in flight
    ASSERT_TRUE(table.remove(500));
    auto s = table.nextSequence();
    ASSERT_TRUE(s);
    table.add(*s, {9999, a4(kTarget), now, now});
    EXPECT_EQ(table.size(), 65536u);
}
