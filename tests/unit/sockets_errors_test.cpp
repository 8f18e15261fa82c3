#include "net/WSockets.h"
#include "platform/sockerr.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <netdb.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cerrno>

namespace {

TEST(SocketErrors, ErrnoMapsToProgramCodes)
{
    struct Case { int err; int code; const char* text; };
    const Case cases[] = {
        {ECONNREFUSED, 10061, "Connection refused"},
        {ETIMEDOUT, 10060, "Connection timed out"},
        {EHOSTUNREACH, 10065, "No route to host"},
        {ENETUNREACH, 10051, "Network is unreachable"},
        {ECONNRESET, 10054, "Connection reset by peer"},
        {EPIPE, 10054, "Connection reset by peer"},
        {ENETDOWN, 10050, "Network is down"},
        {EADDRINUSE, 10048, "Address already in use"},
        {EADDRNOTAVAIL, 10049, "Can't assign requested address"},
        {EACCES, 10013, "Permission denied"},
        {EAGAIN, 10035, "Operation would block"},
        {EINPROGRESS, 10036, "Operation now in progress"},
        {EMFILE, 10024, "Too many open files"},
        {ENOTCONN, 10057, "Socket is not connected"},
        {EHOSTDOWN, 10064, "Host is down"},
        {EMSGSIZE, 10040, "Message too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const int code = platform::SocketErrorFromErrno(c.err);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(platform::ErrorText(code), QString::fromLatin1(c.text));
    }
}

TEST(SocketErrors, ResolverFailuresMapToHostCodes)
{
    struct Case { int eai; int code; const char* text; };
    const Case cases[] = {
        {EAI_NONAME, 11001, "Host not found"},
        {EAI_AGAIN, 11002, "Non authoritative - host not found"},
        {EAI_FAIL, 11003, "Non recoverable error"},
        {EAI_NODATA, 11004, "Valid name, no data record of requested type"},
        {EAI_ADDRFAMILY, 11004, "Valid name, no data record of requested type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eai);
        EXPECT_EQ(platform::ResolverErrorCode(c.eai), c.code);
        EXPECT_EQ(platform::ErrorText(c.code), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(platform::ResolverErrorCode(EAI_SYSTEM, ECONNREFUSED), 10061);
    EXPECT_EQ(platform::ResolverErrorCode(0), 0);
}

TEST(SocketErrors, TextTableEdgesAndUnknownCodes)
{
    EXPECT_EQ(platform::ErrorText(10004), "Interrupted system call");
    EXPECT_EQ(platform::ErrorText(10059), "Too many references:can't splice");
    EXPECT_EQ(platform::ErrorText(10092), "Winsock DLL cannot support this application");
    EXPECT_EQ(platform::ErrorText(10093), "Winsock not initialized");
    for (int code : {12345, 0, 10000, 10072, 10090, 11000, 11005, -1})
        EXPECT_EQ(platform::ErrorText(code), "Not a Winsock error") << code;
    EXPECT_EQ(TCustomWSocket::ErrorText(10061), "Connection refused");
    // An errno the table has no code for keeps its number and the system's text.
    EXPECT_EQ(platform::SocketErrorFromErrno(ENOENT), ENOENT);
    EXPECT_EQ(platform::SocketErrorMessage(ENOENT), QString::fromLocal8Bit(strerror(ENOENT)));
}

TEST(SocketLibrary, FactsComeFromTheSystem)
{
    const platform::SocketLibraryInfo info = platform::SocketLibrary();
    rlimit lim{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    EXPECT_EQ(info.maxSockets, int(qMin<rlim_t>(lim.rlim_cur, 0x7fffffff)));
    EXPECT_EQ(info.maxUdpDatagram, 65507);
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    const QString release = QString::fromLatin1(u.release);
    EXPECT_TRUE(release.startsWith(info.version + ".") || release.startsWith(info.version + "-")
                || release == info.version) << info.version.toStdString();
    EXPECT_TRUE(info.description.contains(release));
    EXPECT_FALSE(info.description.contains("Winsock", Qt::CaseInsensitive));
    EXPECT_EQ(info.systemStatus, "Running");
}

TEST(SocketPorts, ServiceNamesAndNumbers)
{
    struct Case { const char* text; int protocol; int port; };
    const Case cases[] = {
        {"finger", IPPROTO_TCP, 79},
        {"79", IPPROTO_TCP, 79},
        {" 37 ", IPPROTO_TCP, 37},
        {"time", IPPROTO_TCP, 37},
        {"ntp", IPPROTO_UDP, 123},
        {"0", IPPROTO_TCP, 0},
        {"65535", IPPROTO_TCP, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto p = TCustomWSocket::ResolvePort(c.text, c.protocol);
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(*p, c.port);
    }
    QString why;
    EXPECT_FALSE(TCustomWSocket::ResolvePort("nosuchservice", IPPROTO_TCP, &why));
    EXPECT_EQ(why, "'nosuchservice' is not a valid integer value");
    EXPECT_FALSE(TCustomWSocket::ResolvePort("65536", IPPROTO_TCP, &why));
    EXPECT_EQ(why, "'65536' is not a valid port number");
    EXPECT_FALSE(TCustomWSocket::ResolvePort("", IPPROTO_TCP));
    EXPECT_FALSE(TCustomWSocket::ResolvePort("-1", IPPROTO_TCP));
}

} // namespace
