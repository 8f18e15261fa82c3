// The readiness loop: one epoll descriptor on the event loop for many sockets.
#include "platform/readiness.h"

#include "eventloop_support.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <cstring>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using platform::ReadinessLoop;

// A connected pair of local stream sockets; closed at the end unless taken.
struct Pair {
    int a = -1, b = -1;
    Pair()
    {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds), 0);
        a = fds[0];
        b = fds[1];
    }
    ~Pair()
    {
        if (a >= 0) ::close(a);
        if (b >= 0) ::close(b);
    }
    void send(const char* text) const { ASSERT_GT(::write(b, text, strlen(text)), 0); }
};

TEST(ReadinessLoop, ReportsWhatIsAskedForUntilRemoved)
{
    EnsureCoreApp();
    ReadinessLoop loop;
    ASSERT_TRUE(loop.isValid());
    Pair p;
    std::vector<unsigned> seen;
    const auto id = loop.add(p.a, ReadinessLoop::Readable, [&](unsigned ev) {
        seen.push_back(ev);
        char buf[16];
        while (::read(p.a, buf, sizeof buf) > 0) {}
    });
    ASSERT_NE(id, 0u);
    EXPECT_EQ(loop.size(), 1);
    RunFor(30);
    EXPECT_TRUE(seen.empty()); // nothing to read yet

    p.send("x");
    ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front(), unsigned(ReadinessLoop::Readable));

    // Writable once asked for (a socket pair can always take a byte).
    seen.clear();
    ASSERT_TRUE(loop.modify(id, ReadinessLoop::Writable));
    ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front() & ReadinessLoop::Writable, unsigned(ReadinessLoop::Writable));

    // The peer going away is reported even with nothing asked for.
    ASSERT_TRUE(loop.modify(id, 0));
    seen.clear();
    ::close(p.b);
    p.b = -1;
    ASSERT_TRUE(RunUntil([&] { return !seen.empty(); }));
    EXPECT_NE(seen.front() & ReadinessLoop::Hangup, 0u);

    loop.remove(id);
    loop.remove(id); // twice: ignored
    EXPECT_EQ(loop.size(), 0);
    seen.clear();
    RunFor(30);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(loop.modify(id, ReadinessLoop::Readable));
    EXPECT_EQ(loop.add(-1, ReadinessLoop::Readable, [](unsigned) {}), 0u);
}

// Two sockets are ready in the same round. Whichever handler runs first
// removes the other's watch, closes its descriptor and watches a new socket
// that gets the same descriptor number. The event already collected for the
// old watch must not reach the new one (which has nothing to read), and a
// handler that removes itself keeps its own state until it returns.
TEST(ReadinessLoop, EventsOfARemovedWatchDoNotReachAReusedDescriptor)
{
    EnsureCoreApp();
    ReadinessLoop loop;
    auto first = std::make_unique<Pair>();
    auto second = std::make_unique<Pair>();
    std::vector<int> ran;
    int replacementCalls = 0;
    int replacementFd = -1;
    ReadinessLoop::Id ids[2] = {0, 0};
    std::unique_ptr<Pair> replacement;
    Pair* pairs[2] = {first.get(), second.get()};
    for (int i = 0; i < 2; ++i) {
        const QString tag = QStringLiteral("handler %1 with some state to keep").arg(i);
        ids[i] = loop.add(pairs[i]->a, ReadinessLoop::Readable, [&, i, tag](unsigned) {
            ran.push_back(i);
            const int other = 1 - i;
            if (!replacement) {
                const int otherFd = pairs[other]->a;
                loop.remove(ids[other]);
                ::close(otherFd);
                pairs[other]->a = -1;
                replacement = std::make_unique<Pair>();
                // Watch the end that took the freed number (the lowest free one).
                replacementFd = replacement->b == otherFd ? replacement->b : replacement->a;
                loop.add(replacementFd, ReadinessLoop::Readable, [&](unsigned) { ++replacementCalls; });
            }
            loop.remove(ids[i]);
            EXPECT_TRUE(tag.startsWith(QStringLiteral("handler"))); // still alive after removing itself
        });
    }
    first->send("1");
    second->send("2");
    RunFor(10);
    ASSERT_TRUE(RunUntil([&] { return !ran.empty(); }));
    RunFor(30);
    EXPECT_EQ(ran.size(), 1u);
    ASSERT_TRUE(replacement);
    EXPECT_EQ(replacementCalls, 0) << "the stale event of descriptor " << replacementFd << " reached its new watch";
    EXPECT_EQ(loop.size(), 1);
}

} // namespace
