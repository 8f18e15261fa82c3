// Route netlink dump buffers: links, IPv4 addresses and main-table routes from
// messages as the kernel lays them out, and the refusal of messages and
// attributes that are cut short or run past their container.
#include "codec/rtnetlink.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace codec;
using namespace codec::rtnl;

namespace {

void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

template <class T>
Bytes Host(T v)
{
    Bytes b(sizeof v);
    std::memcpy(b.data(), &v, sizeof v);
    return b;
}

Bytes Ip(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) { return {a, b, c, d}; }

void Pad(Bytes& b) { b.resize((b.size() + 3) & ~std::size_t(3), 0); }

Bytes Attr(std::uint16_t type, const Bytes& payload)
{
    Bytes b = Host(std::uint16_t(4 + payload.size()));
    Append(b, Host(type));
    Append(b, payload);
    Pad(b);
    return b;
}

Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s) + 1); }

// One message; its length field counts body bytes only, padding follows.
Bytes Msg(std::uint16_t type, const Bytes& body, std::uint32_t seq = 1)
{
    Bytes b = Host(std::uint32_t(16 + body.size()));
    Append(b, Host(type));
    Append(b, Host(std::uint16_t(2))); // NLM_F_MULTI
    Append(b, Host(seq));
    Append(b, Host(std::uint32_t(4242)));
    Append(b, body);
    Pad(b);
    return b;
}

Bytes Done(std::uint32_t seq = 1) { return Msg(3, Host(std::int32_t(0)), seq); }

Bytes IfInfo(std::int32_t index, std::uint16_t arpType, std::uint32_t flags)
{
    Bytes b = {0, 0};
    Append(b, Host(arpType));
    Append(b, Host(index));
    Append(b, Host(flags));
    Append(b, Host(std::uint32_t(0)));
    return b;
}

Bytes IfAddr(std::uint8_t family, std::uint8_t prefix, std::uint32_t index)
{
    Bytes b = {family, prefix, 0x80, 0};
    Append(b, Host(index));
    return b;
}

Bytes RtMsg(std::uint8_t dstLen, std::uint8_t table, std::uint8_t protocol, std::uint32_t flags = 0,
            std::uint8_t family = 2)
{
    Bytes b = {family, dstLen, 0, 0, table, protocol, 0, 1};
    Append(b, Host(flags));
    return b;
}

Bytes Stats(std::size_t width, std::uint64_t first)
{
    Bytes b;
    for (std::uint64_t i = 0; i < 24; ++i)
        Append(b, width == 8 ? Host(first + i) : Host(std::uint32_t(first + i)));
    return b;
}

struct Parsed {
    bool ok = false;
    bool done = false;
    std::string error;
    int code = 0;
    Dump dump;
};

Parsed Parse(const Bytes& b, std::uint32_t seq = 1)
{
    Parsed p;
    p.ok = ParseDumpBuffer(b, seq, p.dump, &p.done, &p.error, &p.code);
    return p;
}

} // namespace

TEST(RtnetlinkCodec, LinksWithTheirCounters)
{
    Bytes b = Msg(NewLink, [] {
        Bytes m = IfInfo(1, 772, 0x10049);
        Append(m, Attr(IflaIfname, Text("lo")));
        Append(m, Attr(IflaMtu, Host(std::uint32_t(65536))));
        Append(m, Attr(IflaAddress, Bytes(6, 0)));
        Append(m, Attr(IflaStats64, Stats(8, 5000000000ull)));
        Append(m, Attr(IflaStats, Stats(4, 10))); // the 64-bit set wins
        return m;
    }());
    Append(b, Msg(NewLink, [] {
        Bytes m = IfInfo(3, 1, 0x1003);
        Append(m, Attr(IflaStats, Stats(4, 10))); // the only set
        Append(m, Attr(IflaAddress, {0x02, 0, 0, 0, 0x01, 0x02}));
        Append(m, Attr(IflaIfname, {'e', 't', 'h', '1'})); // no NUL
        return m;
    }()));
    Append(b, Done());
    const Parsed p = Parse(b);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.done);
    ASSERT_EQ(p.dump.links.size(), 2u);
    const Link& lo = p.dump.links[0];
    EXPECT_EQ(lo.index, 1);
    EXPECT_EQ(lo.arpType, 772);
    EXPECT_EQ(lo.flags, 0x10049u);
    EXPECT_EQ(lo.mtu, 65536u);
    EXPECT_EQ(lo.name, "lo");
    EXPECT_EQ(lo.address, Bytes(6, 0));
    EXPECT_EQ(lo.stats.rxPackets, 5000000000ull);
    EXPECT_EQ(lo.stats.txPackets, 5000000001ull);
    EXPECT_EQ(lo.stats.txDropped, 5000000007ull);
    EXPECT_EQ(lo.stats.multicast, 5000000008ull);
    const Link& eth = p.dump.links[1];
    EXPECT_EQ(eth.index, 3);
    EXPECT_EQ(eth.name, "eth1");
    EXPECT_EQ(eth.mtu, 0u);
    EXPECT_EQ(eth.address, (Bytes{0x02, 0, 0, 0, 0x01, 0x02}));
    EXPECT_EQ(eth.stats.rxPackets, 10u);
    EXPECT_EQ(eth.stats.multicast, 18u);
}

TEST(RtnetlinkCodec, AddressesAndMainRoutes)
{
    Bytes b = Msg(NewAddr, [] {
        Bytes m = IfAddr(2, 24, 2);
        Append(m, Attr(IfaAddress, Ip(10, 9, 1, 99))); // the peer of a point-to-point link
        Append(m, Attr(IfaLocal, Ip(10, 9, 1, 2)));
        Append(m, Attr(IfaBroadcast, Ip(10, 9, 1, 255)));
        return m;
    }());
    Append(b, Msg(NewAddr, [] {
        Bytes m = IfAddr(2, 8, 1);
        Append(m, Attr(IfaAddress, Ip(127, 0, 0, 1)));
        return m;
    }()));
    Append(b, Msg(NewAddr, IfAddr(2, 32, 5))); // no address at all: left out
    Append(b, Msg(NewAddr, [] {
        Bytes m = IfAddr(10, 64, 2); // IPv6: left out
        Append(m, Attr(IfaAddress, Bytes(16, 0xfe)));
        return m;
    }()));
    Append(b, Msg(NewRoute, [] {
        Bytes m = RtMsg(0, 254, 4);
        Append(m, Attr(RtaTable, Host(std::uint32_t(254))));
        Append(m, Attr(RtaPriority, Host(std::uint32_t(100))));
        Append(m, Attr(RtaGateway, Ip(10, 9, 1, 1)));
        Append(m, Attr(RtaOif, Host(std::uint32_t(2))));
        return m;
    }()));
    Append(b, Msg(NewRoute, [] {
        Bytes m = RtMsg(24, 252, 2); // the header's table is overruled by RTA_TABLE
        Append(m, Attr(RtaTable, Host(std::uint32_t(254))));
        Append(m, Attr(RtaDst, Ip(10, 9, 1, 0)));
        return m;
    }()));
    Append(b, Msg(NewRoute, [] {
        Bytes m = RtMsg(32, 255, 2); // local table: left out
        Append(m, Attr(RtaDst, Ip(10, 9, 1, 2)));
        return m;
    }()));
    Append(b, Msg(NewRoute, RtMsg(32, 254, 2, 0x200))); // cloned: left out
    Append(b, Msg(NewRoute, RtMsg(64, 254, 2, 0, 10)));  // IPv6: left out
    const Parsed p = Parse(b);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_FALSE(p.done);
    ASSERT_EQ(p.dump.addresses.size(), 2u);
    EXPECT_EQ(p.dump.addresses[0].addr, 0x0a090102u);
    EXPECT_EQ(p.dump.addresses[0].ifIndex, 2);
    EXPECT_EQ(p.dump.addresses[0].prefixLength, 24);
    EXPECT_TRUE(p.dump.addresses[0].broadcast);
    EXPECT_EQ(p.dump.addresses[1].addr, 0x7f000001u);
    EXPECT_FALSE(p.dump.addresses[1].broadcast);
    ASSERT_EQ(p.dump.routes.size(), 2u);
    const Route& def = p.dump.routes[0];
    EXPECT_EQ(def.dest, 0u);
    EXPECT_EQ(def.prefixLength, 0);
    EXPECT_EQ(def.gateway, 0x0a090101u);
    EXPECT_EQ(def.ifIndex, 2);
    EXPECT_EQ(def.metric, 100);
    EXPECT_EQ(def.protocol, 4);
    EXPECT_EQ(p.dump.routes[1].dest, 0x0a090100u);
    EXPECT_EQ(p.dump.routes[1].prefixLength, 24);
    EXPECT_EQ(p.dump.routes[1].gateway, 0u);
}

TEST(RtnetlinkCodec, SequenceAcknowledgementAndEnd)
{
    const Bytes lo = Msg(NewLink, IfInfo(1, 772, 0));
    Bytes b = Msg(NewLink, IfInfo(9, 1, 0), 7); // another request's answer
    Append(b, Msg(2, Host(std::int32_t(0))));   // an acknowledgement
    Append(b, lo);
    Append(b, Done(7));
    Append(b, Done());
    Append(b, lo); // after the end: not read
    const Parsed p = Parse(b);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_TRUE(p.done);
    ASSERT_EQ(p.dump.links.size(), 1u);
    EXPECT_EQ(p.dump.links[0].index, 1);

    // Neither the last attribute's nor the last message's padding need be there.
    Bytes body = IfInfo(4, 1, 0);
    Append(body, Host(std::uint16_t(6)));
    Append(body, Host(IflaIfname));
    Append(body, {'l', 'o'});
    Bytes unpadded = Msg(NewLink, body);
    unpadded.resize(16 + body.size());
    const Parsed u = Parse(unpadded);
    ASSERT_TRUE(u.ok) << u.error;
    EXPECT_FALSE(u.done);
    ASSERT_EQ(u.dump.links.size(), 1u);
    EXPECT_EQ(u.dump.links[0].name, "lo");
}

TEST(RtnetlinkCodec, RefusesWhatRunsPastItsContainer)
{
    const Bytes header = IfInfo(1, 772, 0);
    auto link = [&](const Bytes& attrs) {
        Bytes m = header;
        Append(m, attrs);
        Bytes b = Msg(NewLink, m);
        Append(b, Done());
        return b;
    };
    Bytes pastMessage = Host(std::uint16_t(40));
    Append(pastMessage, Host(IflaIfname));
    Append(pastMessage, Text("lo"));
    Pad(pastMessage);
    Bytes belowHeader = Host(std::uint16_t(2));
    Append(belowHeader, Host(IflaIfname));
    Bytes stray = Attr(IflaIfname, Text("lo"));
    Append(stray, {1, 2});
    Bytes messagePastBuffer = Msg(NewLink, header);
    messagePastBuffer.resize(messagePastBuffer.size() - 4);
    Bytes lengthBelowHeader = Host(std::uint32_t(8));
    Append(lengthBelowHeader, Bytes(12, 0));
    Bytes shortError = Msg(2, {});
    Bytes kernelError = Msg(2, Host(std::int32_t(-1)));
    Append(kernelError, Done());
    Bytes shortRoute = Msg(NewRoute, [] {
        Bytes m = RtMsg(0, 254, 4);
        Append(m, Attr(RtaGateway, {10, 9}));
        return m;
    }());
    const struct {
        const char* what;
        Bytes buffer;
        const char* error;
        int code;
    } cases[] = {
        {"attribute past its message", link(pastMessage), "netlink attribute cut short or running past its message", 0},
        {"attribute length below its header", link(belowHeader), "netlink attribute cut short or running past its message", 0},
        {"stray bytes after the attributes", link(stray), "netlink attribute cut short or running past its message", 0},
        {"MTU of two bytes", link(Attr(IflaMtu, {0, 5})), "netlink attribute too short for its value", 0},
        {"64-bit counters cut", link(Attr(IflaStats64, Bytes(64, 0))), "netlink attribute too short for its value", 0},
        {"32-bit counters cut", link(Attr(IflaStats, Bytes(32, 0))), "netlink attribute too short for its value", 0},
        {"gateway of two bytes", shortRoute, "netlink attribute too short for its value", 0},
        {"link header cut", Msg(NewLink, Bytes(8, 0)), "netlink message shorter than its header", 0},
        {"address header cut", Msg(NewAddr, Bytes(4, 2)), "netlink message shorter than its header", 0},
        {"message past the buffer", messagePastBuffer, "truncated netlink message", 0},
        {"message length below its header", lengthBelowHeader, "truncated netlink message", 0},
        {"error without a code", shortError, "truncated netlink error message", 0},
        {"kernel error", kernelError, "netlink error", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed p = Parse(c.buffer);
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.done);
        EXPECT_EQ(p.error, c.error);
        EXPECT_EQ(p.code, c.code);
    }
}
