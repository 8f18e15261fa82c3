#include "net/hostdesc.h"
#include "net/lookupcalls.h"
#include "net/namecache.h"
#include "net/varsin.h"
#include "net/AddrList.h"
#include "platform/resolver.h"
#include "platform/sockerr.h"

#include "app/datafolder.h"

#include "qtprint.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netdb.h>

#include <cstring>

namespace {

TEST(HostPort, OneParserForHostsWithPorts)
{
    struct Case { const char* text; const char* host; int port; const char* error; };
    const Case cases[] = {
        {"srv.nvlab.test", "srv.nvlab.test", 0, nullptr},
        {" srv:7979 ", "srv", 7979, nullptr},
        {"10.201.3.10:79", "10.201.3.10", 79, nullptr},
        {"::1", "::1", 0, nullptr},
        {"fdfa:7e57:1ab:3::10", "fdfa:7e57:1ab:3::10", 0, nullptr},
        {"fe80::1%lo", "fe80::1%lo", 0, nullptr},
        {"[::1]", "::1", 0, nullptr},
        {"[fdfa:7e57:1ab:3::43]:4343", "fdfa:7e57:1ab:3::43", 4343, nullptr},
        {"host:", "host", 0, nullptr}, // the default port
        {"host:0", nullptr, 0, "Invalid port \"0\" (1 to 65535)"},
        {"host:65536", nullptr, 0, "Invalid port \"65536\" (1 to 65535)"},
        {"host:+79", nullptr, 0, "Invalid port \"+79\" (1 to 65535)"},
        {"host:finger", nullptr, 0, "Invalid port \"finger\" (1 to 65535)"},
        {":79", nullptr, 0, "No host given before the port"},
        {"", nullptr, 0, "No host given"},
        {"[srv]:79", nullptr, 0, "\"[srv]:79\" is not a valid host (brackets hold an IPv6 address: [address]:port)"},
        {"[::1", nullptr, 0, "\"[::1\" is not a valid host (brackets hold an IPv6 address: [address]:port)"},
        {"[::1]x", nullptr, 0, "\"[::1]x\" is not a valid host (brackets hold an IPv6 address: [address]:port)"},
        {"::1]", nullptr, 0, "\"::1]\" is not a valid host (brackets hold an IPv6 address: [address]:port)"},
        {"[::1]:0", nullptr, 0, "Invalid port \"0\" (1 to 65535)"},
        {"fdfa::10:x", nullptr, 0, "\"fdfa::10:x\" is not a valid host (an IPv6 address with a port is written [address]:port)"},
        {"host:79:80", nullptr, 0, "\"host:79:80\" is not a valid host (an IPv6 address with a port is written [address]:port)"},
    };
    for (const Case& c : cases) {
        const platform::HostPort hp = platform::ParseHostPort(QString::fromLatin1(c.text));
        if (c.error) {
            EXPECT_EQ(hp.error, QString::fromLatin1(c.error)) << c.text;
            continue;
        }
        EXPECT_TRUE(hp.ok()) << c.text << ": " << hp.error.toStdString();
        EXPECT_EQ(hp.host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(hp.port.value_or(0), c.port) << c.text;
    }
    EXPECT_EQ(platform::HostPortText(QStringLiteral("srv"), 79), QStringLiteral("srv:79"));
    EXPECT_EQ(platform::HostPortText(QStringLiteral("::1"), 79), QStringLiteral("[::1]:79"));
    // A text with a port or brackets is refused by name resolution, never asked for as a name.
    for (const char* withPort : {"srv.nvlab.test:79", "[::1]:79", "[srv]", "srv]"}) {
        EXPECT_EQ(platform::ResolveHost(QString::fromLatin1(withPort), AF_INET).error, platform::kHostWithPort) << withPort;
        EXPECT_EQ(platform::ResolveHost(QString::fromLatin1(withPort), AF_INET6).error, platform::kHostWithPort) << withPort;
    }
    EXPECT_EQ(platform::ResolveHost(QStringLiteral("::1"), AF_INET6).error, 0);
    EXPECT_EQ(platform::ErrorText(platform::kHostWithPort),
              QStringLiteral("Invalid host name (a port or brackets are not part of a name)"));
}

TEST(VarSin, TextForms)
{
    struct Case { const char* literal; const char* text; };
    const Case cases[] = {
        {"10.201.3.53", "10.201.3.53"},
        {"0.0.0.0", "0.0.0.0"},
        {"::", "::"},
        {"::1", "::1"},
        {"FDFA:7E57:01AB:0003:0000:0000:0000:0053", "fdfa:7e57:1ab:3::53"},
        {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // first of two equal runs
        {"2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"},       // the longest run wins
        {"2001:db8:1:1:1:1:1:0", "2001:db8:1:1:1:1:1::"},
        {"0:0:1:2:3:4:5:6", "::1:2:3:4:5:6"},
        {"2001:db8:0:1:1:1:1:1", "2001:db8::1:1:1:1:1"},   // a single zero group is a run too
        {"fe80::1%1", "fe80::1"},
        {"::ffff:10.1.2.3", "::ffff:10.1.2.3"},
        {"1:2:3:4:5:6:7:8", "1:2:3:4:5:6:7:8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        const auto sin = TVarSin::fromLiteral(c.literal);
        ASSERT_TRUE(sin.has_value());
        EXPECT_EQ(sin->text(), QString::fromLatin1(c.text));
        // The text form reads back as the same address.
        const auto again = TVarSin::fromLiteral(sin->text());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->text(), sin->text());
    }
    EXPECT_EQ(TVarSin().text(), "UNSPEC");
    EXPECT_EQ(sizeof(TVarSin), 28u);
    for (const char* bad : {"", "host.example", "1.2.3.4.5", "::1::2", "fe80::1%nosuchif0", "255.255.255.255"})
        EXPECT_FALSE(TVarSin::fromLiteral(bad).has_value()) << bad;
}

TEST(VarSin, PortsAndFamilies)
{
    TVarSin s = TVarSin::fromIPv4(htonl(0x0A000001), 79);
    EXPECT_TRUE(s.isIPv4());
    EXPECT_EQ(s.port(), 79);
    EXPECT_EQ(s.length(), socklen_t(sizeof(sockaddr_in)));
    EXPECT_EQ(ntohs(s.u.in4.sin_port), 79);
    s.setPort(123);
    EXPECT_EQ(s.port(), 123);
    const auto v6 = TVarSin::fromLiteral("fdfa:7e57:1ab:3::53");
    EXPECT_TRUE(v6->isIPv6());
    EXPECT_EQ(v6->length(), socklen_t(sizeof(sockaddr_in6)));
    EXPECT_EQ(v6->ipv4(), 0u);
}

TEST(PlainNames, AddressTexts)
{
    EXPECT_EQ(AddrToText(htonl(0x0AC90335)), "10.201.3.53");
    EXPECT_EQ(HostAddrToText(0x0AC90335), "10.201.3.53");
    EXPECT_EQ(HostAddrToText(0xFFFFFFFF), "255.255.255.255");
    EXPECT_EQ(AddrToText(0), "0.0.0.0");

    struct Case { const char* text; std::optional<quint32> hostOrder; };
    const Case cases[] = {
        {"10.201.3.53", 0x0AC90335},
        {"127.1", std::nullopt},               // the system's short forms are no addresses here:
        {"1.2.3", std::nullopt},               // four decimal numbers, nothing else
        {"0x7f.0.0.1", std::nullopt},
        {"0177.0.0.1", std::nullopt},
        {"1.2.3.4.5", std::nullopt},
        {"1..3.4", std::nullopt},
        {"010.1.1.1", 0x0A010101},             // decimal, not octal
        {"0.0.0.0", 0},
        {"255.255.255.255", std::nullopt},     // all ones is not an address here
        {"", std::nullopt},
        {"10.201.3.53 ", std::nullopt},
        {"10.201.3.256", std::nullopt},
        {"host.example", std::nullopt},
        {"1.2.3.4x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto a = ParseDottedAddr(c.text);
        ASSERT_EQ(a.has_value(), c.hostOrder.has_value());
        if (a) {
            EXPECT_EQ(ntohl(*a), *c.hostOrder);
        }
        // One parser: the ranges and lists read addresses the same way.
        if (std::strcmp(c.text, "255.255.255.255") != 0 && std::strcmp(c.text, "10.201.3.53 ") != 0)
            EXPECT_EQ(ParseDottedIPv4(QString::fromLatin1(c.text)), c.hostOrder);
    }
    // A text that only the old parsers take as an address is refused by name
    // resolution too, never resolved to another host (1.2.3 was 1.2.0.3).
    for (const char* loose : {"127.1", "127.0.1", "0x7f000001", "2130706433", "0177.0.0.1"}) {
        EXPECT_TRUE(platform::IsLooseIPv4Literal(loose)) << loose;
        EXPECT_EQ(platform::ResolveHost(QString::fromLatin1(loose), AF_INET).error, platform::kBadDottedAddress) << loose;
        EXPECT_FALSE(TVarSin::fromLiteral(QString::fromLatin1(loose))) << loose;
    }
    EXPECT_EQ(platform::ErrorText(platform::kBadDottedAddress),
              QStringLiteral("Invalid address (an IPv4 address is four decimal numbers 0-255)"));
    for (const char* fine : {"127.0.0.1", "localhost", "1e100.example", "10.201.3.53"})
        EXPECT_FALSE(platform::IsLooseIPv4Literal(fine)) << fine;
    // Text after a NUL is not ignored (the C parsers would stop at it).
    EXPECT_FALSE(ParseDottedAddr(QStringLiteral("1.2.3.4") + QChar(0) + QStringLiteral("x")));
    EXPECT_FALSE(TVarSin::fromLiteral(QStringLiteral("::1") + QChar(0) + QStringLiteral("x")));
    EXPECT_EQ(NameToAddr(""), INADDR_NONE);
    EXPECT_EQ(NameToAddr(" 10.0.0.7 "), htonl(0x0A000007));
}

TEST(HostDescriptions, MatchesNameThenParentDomains)
{
    const QStringList list = {
        "srv.nvlab.test   Lab service host",
        ".nvlab.test      Netvane lab",
        ".test            Reserved test domain",
        "ns1.other.example Name server",
    };
    struct Case { const char* name; const char* line; };
    const Case cases[] = {
        {"srv.nvlab.test", "srv.nvlab.test   Lab service host"},
        {"SRV.NVLAB.TEST.", "srv.nvlab.test   Lab service host"},
        {"  web.nvlab.test. ", ".nvlab.test      Netvane lab"},   // three labels, trailing dot
        {"a.b.c.test", ".test            Reserved test domain"},
        {"ns1.other.example", "ns1.other.example Name server"},
        {"ns.other.example", ""},          // a prefix of a listed name is not that name
        {"sr", ""},
        {"localhost", ""},
        {"", ""},
        {".", ""},
        {"other.example", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HostDescription(list, c.name), QString::fromLatin1(c.line));
    }
    EXPECT_EQ(HostDescription(QStringList{}, "srv.nvlab.test"), "");
}

TEST(HostDescriptions, LoadsTheListFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("HostName.lst");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("www.example.com    Example web server\r\n.example.com       Example domain\r\n");
    f.close();
    ASSERT_TRUE(LoadHostDescriptions(path));
    EXPECT_EQ(HostDescriptions().size(), 2);
    EXPECT_EQ(HostDescription("mail.example.com"), ".example.com       Example domain");
    EXPECT_EQ(HostDescription("WWW.example.com"), "www.example.com    Example web server");

    EXPECT_FALSE(LoadHostDescriptions(dir.filePath("missing.lst")));
    EXPECT_TRUE(HostDescriptions().isEmpty());
    EXPECT_EQ(HostDescription("www.example.com"), "");
}

TEST(HostDescriptions, DataFolderCopyComesFirst)
{
    const QString oldProgram = ProgramFolder(), oldData = DataFolder();
    QTemporaryDir program, data;
    auto write = [](const QString& path, const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    SetDataFolders(program.path() + "/", data.path() + "/");
    write(program.filePath("HostName.lst"), "a.example   Program folder copy\n");
    ASSERT_TRUE(LoadHostDescriptionFile());
    EXPECT_EQ(HostDescription("a.example"), "a.example   Program folder copy");
    write(data.filePath("HostName.lst"), "a.example   Data folder copy\n");
    ASSERT_TRUE(LoadHostDescriptionFile());
    EXPECT_EQ(HostDescription("a.example"), "a.example   Data folder copy");
    SetDataFolders(oldProgram, oldData);
    SetHostDescriptions({});
}

TEST(HostDescriptions, ShippedListIsWellFormed)
{
    QFile f(QStringLiteral(NETVANE_SOURCE_DIR "/data/HostName.lst"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (QString line : lines) {
        line = line.trimmed();
        const QString first = line.section(' ', 0, 0);
        EXPECT_FALSE(first.isEmpty());
        EXPECT_GT(line.size(), first.size()) << "no description: " << line.toStdString();
        EXPECT_EQ(HostDescription(lines, first.startsWith('.') ? "host" + first : first).trimmed(), line);
    }
}

TEST(DnsCache, EntriesLiveThirtyMinutes)
{
    QDateTime now = QDateTime(QDate(2026, 12, 12), QTime(20, 0), Qt::UTC);
    TDNSCache cache([&] { return now; });
    cache.Put("10.201.3.10", "srv.nvlab.test");
    cache.Put("10.201.3.53", "ns1.nvlab.test");
    now = now.addSecs(29 * 60);
    EXPECT_EQ(cache.Get("10.201.3.10"), "srv.nvlab.test");
    cache.Put("10.201.3.53", "ns1.nvlab.test"); // refreshed at 29 minutes
    now = now.addSecs(2 * 60);                  // 31 minutes after the first store
    EXPECT_EQ(cache.Get("10.201.3.10"), "");
    EXPECT_EQ(cache.Count(), 1);                // the stale entry is gone
    EXPECT_EQ(cache.Get("10.201.3.53"), "ns1.nvlab.test");
    EXPECT_EQ(cache.Get("10.201.3.99"), "");
    now = now.addSecs(28 * 60);                 // exactly 30 minutes after the refresh
    EXPECT_EQ(cache.Get("10.201.3.53"), "");
    EXPECT_EQ(cache.Count(), 0);
}

} // namespace
