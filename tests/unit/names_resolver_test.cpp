// The system resolver of the platform layer. Only literals and names of the
// hosts file are asked, so no query leaves the machine.
#include "platform/resolver.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>

namespace {

QString textOf(const platform::SocketAddress& a)
{
    char buf[INET6_ADDRSTRLEN] = {};
    const void* raw = a.family() == AF_INET
        ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(&a.storage)->sin_addr)
        : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(&a.storage)->sin6_addr);
    return inet_ntop(a.family(), raw, buf, sizeof buf) ? QString::fromLatin1(buf) : QString();
}

TEST(SystemResolver, AnswersTheAskedFamilyOnlyAndEachAddressOnce)
{
    struct Case { const char* name; int family; int error; const char* address; };
    const Case cases[] = {
        {"localhost", AF_INET, 0, "127.0.0.1"},
        {"127.0.0.1", AF_INET, 0, "127.0.0.1"},
        {"::1", AF_INET6, 0, "::1"},
        {"127.0.0.1", AF_INET6, 11004, nullptr}, // a literal of the other family has no data of that type
        {"::1", AF_INET, 11004, nullptr},
        {"", AF_INET, 11001, nullptr},           // refused before any query
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.family == AF_INET ? " (IPv4)" : " (IPv6)"));
        const platform::ResolvedHost h = platform::ResolveHost(QString::fromLatin1(c.name), c.family);
        EXPECT_EQ(h.error, c.error);
        if (c.error) {
            EXPECT_TRUE(h.addresses.empty());
            continue;
        }
        ASSERT_FALSE(h.addresses.empty());
        QStringList seen;
        for (const platform::SocketAddress& a : h.addresses) {
            EXPECT_EQ(a.family(), c.family);
            EXPECT_EQ(a.length, socklen_t(c.family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6)));
            EXPECT_FALSE(seen.contains(textOf(a))) << "listed twice: " << textOf(a).toStdString();
            seen << textOf(a);
        }
        EXPECT_TRUE(seen.contains(QString::fromLatin1(c.address))) << seen.join(QLatin1Char(' ')).toStdString();
    }
    // Text after a NUL is not dropped (the C resolver would stop at it).
    EXPECT_EQ(platform::ResolveHost(QStringLiteral("localhost") + QChar(0) + QStringLiteral("x"), AF_INET).error, 11001);
}

TEST(SystemResolver, ReverseLookupDemandsAName)
{
    sockaddr_in lo{};
    lo.sin_family = AF_INET;
    lo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QString name;
    EXPECT_EQ(platform::ResolveAddressName(reinterpret_cast<const sockaddr*>(&lo), sizeof lo, &name), 0);
    EXPECT_EQ(name, "localhost");

    // An address without a family is refused, and the name is left alone.
    sockaddr_storage none{};
    name = "unchanged";
    EXPECT_EQ(platform::ResolveAddressName(reinterpret_cast<const sockaddr*>(&none), 0, &name), 10047);
    EXPECT_EQ(name, "unchanged");
}

} // namespace
