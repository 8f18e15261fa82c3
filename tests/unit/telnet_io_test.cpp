// The telnet protocol layer: option answers, RFC 1143 state, subnegotiations,
// data with IAC IAC, and the reset between connections.
#include "codec/qxTn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using codec::Bytes;
using codec::TTelnetIO;

namespace {

constexpr std::uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

Bytes feed(TTelnetIO& io, const Bytes& in, Bytes* data = nullptr)
{
    const Bytes d = io.Receive(in);
    if (data) *data = d;
    return io.TakeReply();
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(TelnetIO, OptionAnswers)
{
    const struct {
        std::uint8_t verb, option;
        Bytes answer;
    } cases[] = {
        {WILL, 0, {IAC, DO, 0}},      // BINARY
        {DO, 0, {IAC, WONT, 0}},
        {WILL, 1, {IAC, DO, 1}},      // ECHO
        {DO, 1, {IAC, WONT, 1}},      // we do not echo the server
        {WONT, 1, {}},                // already off: nothing to acknowledge
        {DONT, 1, {}},
        {WILL, 3, {IAC, DO, 3}},      // SUPPRESS-GO-AHEAD
        {DO, 3, {IAC, WILL, 3}},
        {DO, 23, {IAC, WILL, 23, IAC, SB, 23, 'T', 'T', 'e', 'l', 'n', 'e', 't', 'I', 'O', IAC, SE}},
        {WILL, 23, {IAC, DONT, 23}},
        {DO, 24, {IAC, WILL, 24}},    // TERMINAL-TYPE
        {WILL, 24, {IAC, DONT, 24}},
        {DO, 25, {IAC, WILL, 25}},    // END-OF-RECORD
        {WILL, 25, {IAC, DO, 25}},
        {DO, 31, {IAC, WILL, 31, IAC, SB, 31, 0, 80, 0, 25, IAC, SE}}, // NAWS with the size at once
        {WILL, 31, {IAC, DONT, 31}},
        {WILL, 5, {IAC, DONT, 5}},    // STATUS: refused
        {DO, 5, {IAC, WONT, 5}},
        {DO, 32, {IAC, WONT, 32}},    // TSPEED
        {DO, 39, {IAC, WONT, 39}},    // NEW-ENVIRON
        {WONT, 5, {}},
        {DONT, 5, {}},
        {DO, 255, {IAC, WONT, 255}},
    };
    for (const auto& c : cases) {
        TTelnetIO io;
        EXPECT_EQ(feed(io, {IAC, c.verb, c.option}), c.answer) << int(c.verb) << " " << int(c.option);
    }
}

TEST(TelnetIO, AnswersOnlyChangesOfState)
{
    // A peer that repeats itself (or answers our WILL/DO with the same again) gets nothing more.
    TTelnetIO io;
    EXPECT_EQ(feed(io, {IAC, DO, 24}), (Bytes{IAC, WILL, 24}));
    EXPECT_EQ(feed(io, {IAC, DO, 24, IAC, DO, 24}), Bytes{});
    EXPECT_EQ(feed(io, {IAC, WILL, 1}), (Bytes{IAC, DO, 1}));
    EXPECT_EQ(feed(io, {IAC, WILL, 1}), Bytes{});
    // Refused options stay refused without an echo loop: the peer's repeated WILL
    // is refused each time (we are still NO), but its WONT is never answered.
    EXPECT_EQ(feed(io, {IAC, WILL, 5}), (Bytes{IAC, DONT, 5}));
    EXPECT_EQ(feed(io, {IAC, WONT, 5}), Bytes{});
    // Turning an agreed option off is acknowledged once.
    EXPECT_EQ(feed(io, {IAC, DONT, 24}), (Bytes{IAC, WONT, 24}));
    EXPECT_EQ(feed(io, {IAC, DONT, 24}), Bytes{});
    EXPECT_EQ(feed(io, {IAC, WONT, 1}), (Bytes{IAC, DONT, 1}));
    EXPECT_EQ(feed(io, {IAC, WONT, 1}), Bytes{});
    EXPECT_EQ(io.us(24), TTelnetIO::Q::No);
    EXPECT_EQ(io.him(1), TTelnetIO::Q::No);
}

TEST(TelnetIO, MirrorPeerEndsQuickly)
{
    // A peer that answers every DO with WILL and every DONT with WONT, fed our
    // answers back: the exchange must die out within a few rounds.
    TTelnetIO io;
    Bytes toUs;
    for (int opt = 0; opt < 256; ++opt) toUs.insert(toUs.end(), {IAC, DO, std::uint8_t(opt), IAC, WILL, std::uint8_t(opt)});
    int rounds = 0;
    while (!toUs.empty() && rounds < 10) {
        const Bytes reply = feed(io, toUs);
        toUs.clear();
        for (std::size_t i = 0; i + 2 < reply.size(); ++i) {
            if (reply[i] != IAC) continue;
            const std::uint8_t v = reply[i + 1], o = reply[i + 2];
            if (v == SB) {
                // skip the subnegotiation
                while (i + 1 < reply.size() && !(reply[i] == IAC && reply[i + 1] == SE)) ++i;
                continue;
            }
            // mirror: our WILL -> its DO, our WONT -> its DONT, our DO -> its WILL, our DONT -> its WONT
            const std::uint8_t back = v == WILL ? DO : v == WONT ? DONT : v == DO ? WILL : WONT;
            toUs.insert(toUs.end(), {IAC, back, o});
            i += 2;
        }
        ++rounds;
    }
    EXPECT_TRUE(toUs.empty());
    EXPECT_LE(rounds, 2);
}

TEST(TelnetIO, TerminalTypeAndLocation)
{
    TTelnetIO io;
    int asked = 0;
    io.OnTermType = [&] { ++asked; };
    // SEND before DO is not answered: the option was not agreed.
    EXPECT_EQ(feed(io, {IAC, SB, 24, 1, IAC, SE}), Bytes{});
    EXPECT_EQ(feed(io, {IAC, DO, 24, IAC, SB, 24, 1, IAC, SE}),
              (Bytes{IAC, WILL, 24, IAC, SB, 24, 0, 'V', 'T', '1', '0', '0', IAC, SE}));
    EXPECT_EQ(asked, 1);
    io.TermType = "X\xff";
    EXPECT_EQ(feed(io, {IAC, SB, 24, 1, IAC, SE}), (Bytes{IAC, SB, 24, 0, 'X', IAC, IAC, IAC, SE}));
    // Other subnegotiations are ignored.
    EXPECT_EQ(feed(io, {IAC, SB, 24, 0, 'x', IAC, SE, IAC, SB, 39, 1, IAC, SE}), Bytes{});

    TTelnetIO loc;
    int sent = 0;
    loc.OnSendLoc = [&] { ++sent; };
    loc.Location = "Lab";
    EXPECT_EQ(feed(loc, {IAC, DO, 23}), (Bytes{IAC, WILL, 23, IAC, SB, 23, 'L', 'a', 'b', IAC, SE}));
    EXPECT_EQ(sent, 1);
}

TEST(TelnetIO, WindowSize)
{
    TTelnetIO io;
    io.SetWindowSize(132, 50);
    EXPECT_TRUE(io.ReplyBuffer().empty()); // not agreed yet
    EXPECT_EQ(feed(io, {IAC, DO, 31}), (Bytes{IAC, WILL, 31, IAC, SB, 31, 0, 132, 0, 50, IAC, SE}));
    io.SetWindowSize(255, 25);
    EXPECT_EQ(io.TakeReply(), (Bytes{IAC, SB, 31, 0, IAC, IAC, 0, 25, IAC, SE}));
    io.SetWindowSize(255, 25);
    EXPECT_TRUE(io.ReplyBuffer().empty()); // unchanged
    io.SetWindowSize(300, 25);
    EXPECT_EQ(io.TakeReply(), (Bytes{IAC, SB, 31, 1, 44, 0, 25, IAC, SE}));
    feed(io, {IAC, DONT, 31});
    io.SetWindowSize(80, 25);
    EXPECT_TRUE(io.ReplyBuffer().empty());
}

TEST(TelnetIO, DataAndCommands)
{
    const struct {
        Bytes in;
        Bytes data;
    } cases[] = {
        {text("abc"), text("abc")},
        {{'a', IAC, IAC, 'b'}, {'a', 255, 'b'}},              // IAC IAC is one 255
        {{244, 245, 246, 247, 248, 240}, {244, 245, 246, 247, 248, 240}}, // bare command values are data
        {{'a', IAC, 241, 'b', IAC, 249, 'c', IAC, 246}, text("abc")},    // NOP, GA, AYT dropped
        {{'a', IAC, SB, 24, 1, 240, 'x', IAC, SE, 'b'}, text("ab")},    // a bare 240 does not end SB
        {{'a', IAC, SB, 39, IAC, IAC, 5, IAC, SE, 'b'}, text("ab")},    // IAC IAC inside SB
        {{'a', IAC, SB, 39, 1, IAC, DO, 1, 'b'}, text("ab")},           // another command ends SB
        {{'a', IAC, DO}, text("a")},                                    // verb pending at the end
    };
    for (const auto& c : cases) {
        TTelnetIO io;
        Bytes data;
        feed(io, c.in, &data);
        EXPECT_EQ(data, c.data);
    }
    // A command split over chunks.
    TTelnetIO io;
    Bytes data;
    EXPECT_EQ(feed(io, {'x', IAC}, &data), Bytes{});
    EXPECT_EQ(data, text("x"));
    EXPECT_EQ(feed(io, {DO}, &data), Bytes{});
    EXPECT_EQ(feed(io, {24, 'y'}, &data), (Bytes{IAC, WILL, 24}));
    EXPECT_EQ(data, text("y"));
}

TEST(TelnetIO, EndOfRecordAndEcho)
{
    TTelnetIO io;
    int eor = 0, echo = 0;
    io.OnEndOfRecord = [&] { ++eor; };
    io.OnLocalEcho = [&] { ++echo; };
    feed(io, {IAC, 239, 'a', IAC, 239});
    EXPECT_EQ(eor, 2);
    EXPECT_FALSE(io.LocalEcho);
    feed(io, {IAC, WONT, 1});
    EXPECT_TRUE(io.LocalEcho);
    feed(io, {IAC, WILL, 1});
    EXPECT_FALSE(io.LocalEcho);
    feed(io, {IAC, WONT, 1});
    EXPECT_TRUE(io.LocalEcho);
    EXPECT_EQ(echo, 3);
}

TEST(TelnetIO, SubnegotiationCap)
{
    TTelnetIO io;
    Bytes big = {IAC, DO, 24, IAC, SB, 24, 1};
    big.insert(big.end(), TTelnetIO::kMaxSubnegotiation + 10, 'z');
    big.insert(big.end(), {IAC, SE, 'd'});
    Bytes data;
    EXPECT_EQ(feed(io, big, &data), (Bytes{IAC, WILL, 24}));
    EXPECT_EQ(data, text("d"));
    EXPECT_EQ(io.droppedSubnegotiations(), 1);
    // The next one is handled again.
    EXPECT_EQ(feed(io, {IAC, SB, 24, 1, IAC, SE}).size(), 11u);
}

TEST(TelnetIO, ResetStartsOver)
{
    TTelnetIO io;
    feed(io, {IAC, DO, 24, IAC, WILL, 1, IAC, SB, 24});
    io.Reset();
    EXPECT_EQ(io.us(24), TTelnetIO::Q::No);
    EXPECT_EQ(io.him(1), TTelnetIO::Q::No);
    Bytes data;
    // Not inside the old subnegotiation any more, and DO is answered again.
    EXPECT_EQ(feed(io, {'a', IAC, DO, 24}, &data), (Bytes{IAC, WILL, 24}));
    EXPECT_EQ(data, text("a"));
}

TEST(TelnetIO, EscapeDoublesIac)
{
    EXPECT_EQ(codec::TelnetEscape(Bytes{'a', 255, 'b', 255, 255}), (Bytes{'a', 255, 255, 'b', 255, 255, 255, 255}));
    EXPECT_EQ(codec::TelnetEscape(Bytes{}), Bytes{});
}
