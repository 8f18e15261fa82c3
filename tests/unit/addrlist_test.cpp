#include "net/AddrList.h"

#include "qtprint.h"

#include <gtest/gtest.h>

namespace {

QStringList drain(TAddrList& list, QString first)
{
    QStringList out;
    for (QString t = first; !t.isEmpty(); t = list.Next()) {
        out << t;
        if (out.size() > 100000) break;
    }
    return out;
}

TEST(AddrList, Ranges)
{
    const struct { const char* start; const char* end; QStringList expected; } cases[] = {
        {"192.168.1.250", "192.168.2.3",
         {"192.168.1.250", "192.168.1.251", "192.168.1.252", "192.168.1.253", "192.168.1.254", "192.168.1.255",
          "192.168.2.0", "192.168.2.1", "192.168.2.2", "192.168.2.3"}},
        {"10.0.0.5", "10.0.0.5", {"10.0.0.5"}},
        {"10.0.0.9", "10.0.0.1", {"10.0.0.9"}},                    // reversed: start only
        {"010.0.0.1", "10.0.0.2", {"010.0.0.1", "10.0.0.2"}},     // leading zeros accepted
        {"10.0.0.1", "host.lab", {"10.0.0.1"}},                    // end not an address
        {"my-host", "0.0.0.0", {"my-host"}},
        {"255.255.255.254", "255.255.255.255", {"255.255.255.254", "255.255.255.255"}},
        {"", "10.0.0.1", {}},
        {"10.1.2.0/30", "0.0.0.0", {"10.1.2.0", "10.1.2.1", "10.1.2.2", "10.1.2.3"}},
        {"10.1.2.6/31", "", {"10.1.2.6", "10.1.2.7"}},
        {"10.1.2.1", "10.1.2.0/30", {"10.1.2.1", "10.1.2.2", "10.1.2.3"}},   // block as end: its last address
        {"10.1.2.0/33", "", {"10.1.2.0/33"}},                     // not a block: one name-like target
    };
    for (const auto& c : cases) {
        TAddrList list;
        const QStringList got = drain(list, list.SetRange(c.start, c.end));
        EXPECT_EQ(got, c.expected) << c.start << " - " << c.end;
        list.SetRange(c.start, c.end);
        EXPECT_EQ(list.Count(), c.expected.size()) << c.start << " - " << c.end;
    }
}

TEST(AddrList, ListLinesCommentsAndHyphenatedNames)
{
    TAddrList list;
    const QStringList lines{"web-server-01", "10.1.1.1 - 10.1.1.3 ; lab hosts", "   ; only a comment", "",
                            "10.2.0.1-10.2.0.2", "alpha-one - beta-two", "10.9.9.0/31"};
    const QStringList got = drain(list, list.SetList(lines));
    EXPECT_EQ(got, (QStringList{"web-server-01", "10.1.1.1", "10.1.1.2", "10.1.1.3", "10.2.0.1", "10.2.0.2",
                                "alpha-one", "10.9.9.0", "10.9.9.1"}));
    list.SetList(lines);
    EXPECT_EQ(list.Count(), got.size());
    EXPECT_EQ(list.Current(), "web-server-01");   // Count does not move the cursor
}

TEST(AddrList, LineStartRule)
{
    const struct { const char* line; const char* start; const char* end; } cases[] = {
        {"a-b-c", "a-b-c", "b-c"},
        {"host-a - host-b", "host-a", "a - host-b"},   // end: after the first "-"
        {"-10.0.0.1", "", "10.0.0.1"},
        {"10.0.0.1-host-x", "10.0.0.1", "host-x"},
        {"  spaced  ", "spaced", "spaced"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TAddrList::LineStart(c.line), QString(c.start)) << c.line;
        EXPECT_EQ(TAddrList::LineEnd(c.line), QString(c.end)) << c.line;
    }
}

TEST(AddrList, EmptyListsAndPortScannerStart)
{
    TAddrList list;
    EXPECT_EQ(list.SetList({"; comment", "   ", ";"}), QString());
    EXPECT_FALSE(list.HasMore());
    EXPECT_EQ(list.Count(), 0);

    list.SetRange("10.0.0.1", "10.0.0.2");
    list.SetLineIndex(-1);
    EXPECT_EQ(list.Next(), "10.0.0.1");
    EXPECT_EQ(list.Next(), "10.0.0.2");
    EXPECT_EQ(list.Next(), QString());
    EXPECT_EQ(list.Next(), QString());   // stays exhausted
}

TEST(AddrList, WholeBlockCountIsBounded)
{
    TAddrList list;
    list.SetRange("0.0.0.0/0", "");
    EXPECT_EQ(list.Count(), std::numeric_limits<int>::max());
    list.SetRange("10.0.0.0/8", "");
    EXPECT_EQ(list.Count(), 1 << 24);
}

TEST(AddrList, ScanListSections)
{
    EXPECT_EQ(ScanListSection(ScanListNBScanner), "NBScanner`s List");
    EXPECT_EQ(ScanListSection(ScanListGlobal), "Global ScanList");
    EXPECT_EQ(ScanListSection(9), QString());
}

} // namespace
