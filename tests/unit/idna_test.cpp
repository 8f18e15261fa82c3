#include "clients/nslookup.h"
#include "platform/idna.h"
#include "platform/resolver.h"
#include "platform/sockerr.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

// IDNA 2008 with the UTS #46 mapping, non-transitional: what dig and curl send.
TEST(InternationalNames, AsciiFormOfEachName)
{
    const struct {
        const char* name; // UTF-8
        const char* ascii;
        bool converted;
    } cases[] = {
        {"web.nvlab.test", "web.nvlab.test", false},
        {"WEB.nvlab.test", "WEB.nvlab.test", false},         // ASCII is sent as typed
        {"_sip._udp.nvlab.test", "_sip._udp.nvlab.test", false},
        {"xn--bcher-kva.example", "xn--bcher-kva.example", false},
        {"bücher.example", "xn--bcher-kva.example", true},
        {"BÜCHER.Example", "xn--bcher-kva.example", true},   // mapped to lower case
        {"bu\xcc\x88" "cher.example", "xn--bcher-kva.example", true}, // u + combining diaeresis: NFC first
        {"faß.de", "xn--fa-hia.de", true},                   // non-transitional: ß stays
        {"日本語.jp", "xn--wgv71a119e.jp", true},
        {"bücher.example.", "xn--bcher-kva.example.", true}, // the root's dot is kept
        {"_sip._udp.bücher.example", "_sip._udp.xn--bcher-kva.example", true},
    };
    for (const auto& c : cases) {
        const platform::AsciiName a = platform::ToAsciiName(QString::fromUtf8(c.name));
        EXPECT_TRUE(a.ok()) << c.name << ": " << a.error.toStdString();
        EXPECT_EQ(a.ascii, QByteArray(c.ascii)) << c.name;
        EXPECT_EQ(a.converted, c.converted) << c.name;
    }
}

TEST(InternationalNames, RefusedWithTheLibrarysReason)
{
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"☃.example", "disallowed character"},
        {"-bücher.example", "hyphen"},
        {"a\xe2\x80\x8d" "bü.example", "context-j"},         // a joiner outside its context
        {"aא.example", "bi-directional"},                     // Latin and Hebrew in one label
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        const platform::AsciiName a = platform::ToAsciiName(name);
        EXPECT_FALSE(a.ok()) << c.name;
        EXPECT_TRUE(a.error.startsWith(QStringLiteral("Invalid international name \"") + name + QStringLiteral("\": ")))
            << a.error.toStdString();
        EXPECT_TRUE(a.error.contains(QLatin1String(c.reason))) << a.error.toStdString();
        EXPECT_TRUE(a.ascii.isEmpty()) << c.name;
        // The same reason through the error code a lookup gives.
        EXPECT_GT(a.code, platform::kInvalidInternationalName) << c.name;
        EXPECT_LT(a.code, platform::kInvalidInternationalNameEnd) << c.name;
        EXPECT_TRUE(platform::ErrorText(a.code).startsWith(QLatin1String("Invalid international name: ")));
        EXPECT_TRUE(platform::ErrorText(a.code).contains(QLatin1String(c.reason))) << platform::ErrorText(a.code).toStdString();
    }
    // A label too long once encoded (63 octets at most).
    const platform::AsciiName tooLong = platform::ToAsciiName(QString(70, QChar(0xfc)) + QStringLiteral(".example"));
    EXPECT_FALSE(tooLong.ok());
    // A NUL would cut the name short for the library: refused.
    EXPECT_FALSE(platform::ToAsciiName(QStringLiteral("bü") + QChar(0) + QStringLiteral("x.example")).ok());
}

TEST(InternationalNames, UnicodeFormForShowing)
{
    EXPECT_EQ(platform::ToUnicodeName(QStringLiteral("xn--bcher-kva.example")), QStringLiteral("bücher.example"));
    EXPECT_EQ(platform::ToUnicodeName(QStringLiteral("web.nvlab.test")), QStringLiteral("web.nvlab.test"));
    EXPECT_EQ(platform::ToUnicodeName(QStringLiteral("xn--zz-.example")), QStringLiteral("xn--zz-.example"));
    EXPECT_EQ(platform::HostWithAsciiForm(QStringLiteral("bücher.example")),
              QStringLiteral("bücher.example (xn--bcher-kva.example)"));
    EXPECT_EQ(platform::HostWithAsciiForm(QStringLiteral("srv")), QStringLiteral("srv"));
    EXPECT_EQ(platform::HostWithAsciiForm(QStringLiteral("☃.example")), QStringLiteral("☃.example"));
}

// The system resolver gets the A-label; a refused name is never asked for.
TEST(InternationalNames, ResolverRefusesWithTheReason)
{
    const platform::ResolvedHost h = platform::ResolveHost(QStringLiteral("☃.invalid"), AF_INET);
    EXPECT_EQ(platform::ErrorText(h.error), QStringLiteral("Invalid international name: string contains a disallowed character"));
    EXPECT_TRUE(h.addresses.empty());
}

TEST(InternationalNames, DnsQuestionAsksTheALabel)
{
    const DnsQuestion q = QuestionFor(QStringLiteral("bücher.nvlab.test"), 1);
    EXPECT_TRUE(q.international);
    EXPECT_EQ(q.name, QStringLiteral("xn--bcher-kva.nvlab.test"));
    EXPECT_EQ(q.qtype, 1);
    EXPECT_TRUE(q.idnaError.isEmpty());
    const DnsQuestion bad = QuestionFor(QStringLiteral("☃.nvlab.test"), 1);
    EXPECT_FALSE(bad.international);
    EXPECT_TRUE(bad.idnaError.contains(QLatin1String("disallowed character"))) << bad.idnaError.toStdString();
    EXPECT_FALSE(QuestionFor(QStringLiteral("web.nvlab.test"), 1).international);
}
