// Start-up of the socket layer: what it checks and what it remembers.

#include "net/socketlayer.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace {

TEST(SocketLayerStart, SocketsAndServicesOfThisSystem)
{
    const SocketLayerStart s = StartSocketLayer();
    EXPECT_TRUE(s.started()) << s.error;
    EXPECT_EQ(s.error, 0);
    // The port tests rely on the services database too ("finger" is 79).
    EXPECT_TRUE(s.servicesReadable);
    EXPECT_EQ(SocketLayerStatus().error, 0);
    EXPECT_FALSE(SocketLayerFailureMessage().contains("WinSock", Qt::CaseInsensitive));
}

// No descriptor may be opened: the start fails with "Too many open files",
// and the failure is what the layer remembers.
TEST(SocketLayerStart, NoSocketGivesTheProgramCode)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit none = saved;
    none.rlim_cur = 0;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const SocketLayerStart s = StartSocketLayer();
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(s.started());
    EXPECT_EQ(s.error, 10024);
    EXPECT_FALSE(s.ipv6);
    EXPECT_EQ(SocketLayerStatus().error, 10024);
    EXPECT_TRUE(StartSocketLayer().started());
}

} // namespace
