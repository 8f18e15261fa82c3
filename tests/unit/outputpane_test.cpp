#include "app/outputpane.h"
#include "app/settings.h"

#include "qtprint.h"

#include <gtest/gtest.h>

namespace {

QStringList linesOf(const OutputPane& pane) { return pane.lines(); }

TEST(Writers, NulCharactersAreRemoved)
{
    MemoryPane pane;
    AppendLine(pane, QString::fromUtf16(u"ab\0c", 4));
    AppendToLastLine(pane, QString::fromUtf16(u"\0d", 2));
    EXPECT_EQ(linesOf(pane), QStringList{"abcd"});
    ReplaceLastLine(pane, QString::fromUtf16(u"x\0y", 3));
    EXPECT_EQ(linesOf(pane), QStringList{"xy"});
}

TEST(Writers, AppendToLastLineOnEmptyPaneBecomesContent)
{
    MemoryPane pane;
    AppendToLastLine(pane, "first");
    EXPECT_EQ(linesOf(pane), QStringList{"first"});
    ReplaceLastLine(pane, "second");
    AppendLine(pane, "third");
    EXPECT_EQ(linesOf(pane), (QStringList{"second", "third"}));
}

TEST(Writers, ReceivedTextBreaksAtLineEnds)
{
    struct Case { QStringList chunks; QStringList expected; };
    const Case cases[] = {
        {{"Login: bob\n", "Name: Bob\r\n"}, {"Login: bob", "Name: Bob", ""}},
        {{"par", "tial\nline"}, {"partial", "line"}},
        {{"a\r\n\nb"}, {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        MemoryPane pane;
        AppendLine(pane, "head");
        for (const QString& chunk : c.chunks) AppendReceivedText(pane, chunk);
        QStringList expected = c.expected;
        expected.first().prepend("head");
        EXPECT_EQ(linesOf(pane), expected) << c.chunks.join('|').toStdString();
    }
}

TEST(Writers, LinesBreakAtCrLfLfAndCr)
{
    struct Case { QString text; QStringList expected; };
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\r\nb", {"a", "", "b"}},   // CR, then CR LF
        {"a\n\rb", {"a", "", "b"}},      // LF CR is two breaks
        {"end\r\n", {"end", ""}},
        {"\r", {"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(PaneLines(c.text), c.expected) << c.text.toStdString();
}

TEST(Writers, AutoScrollOnlyWithoutFocus)
{
    MemoryPane pane;
    Options().Environ.AutoScrollDown = true;
    pane.setKeyboardFocus(true);
    AppendLine(pane, "a");
    EXPECT_EQ(pane.scrollRequests(), 0);
    pane.setKeyboardFocus(false);
    AppendLine(pane, "b");
    EXPECT_EQ(pane.scrollRequests(), 1);
    Options().Environ.AutoScrollDown = false;
    AppendLine(pane, "c");
    EXPECT_EQ(pane.scrollRequests(), 1);
}

TEST(FormatDuration, MillisecondsUnderTenSeconds)
{
    const struct { qint64 ms; const char* text; } cases[] = {
        {0, "0 ms"},
        {9999, "9999 ms"},
        {10000, "10 sec"},
        {3600 * 1000 + 5005, "5005 ms"},   // hours are not counted
        {125 * 1000 + 300, "125 sec"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDuration(c.ms), QString(c.text)) << c.ms;
}

TEST(History, TrimmedTextMovesToTop)
{
    QStringList items{"alpha", "host.lab", "beta"};
    EXPECT_TRUE(AddToHistory(items, "  host.lab  "));
    EXPECT_EQ(items, (QStringList{"host.lab", "alpha", "beta"}));
    EXPECT_TRUE(AddToHistory(items, "Alpha"));   // case-sensitive: a new entry
    EXPECT_EQ(items.size(), 4);
    EXPECT_FALSE(AddToHistory(items, "   "));
    EXPECT_EQ(items.size(), 4);
}

TEST(Search, TextRules)
{
    const struct { const char* text; const char* needle; int from; bool word; bool mcase; int hit; } cases[] = {
        {"the hostname of host", "host", 0, true, false, 16},  // whole word skips "hostname"
        {"the hostname of host", "host", 0, false, false, 4},
        {"host and Host", "Host", 0, false, true, 9},           // match case skips "host"
        {"host and Host", "Host", 0, false, false, 0},
        {"abc", "abc", 1, false, false, -1},
        {"x_host_y", "host", 0, true, false, 2},                // '_' is not a letter or digit
        {"", "a", 0, false, false, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SearchText(c.text, c.needle, c.from, c.word, c.mcase), c.hit) << c.text << " / " << c.needle;
}

TEST(Search, PaneSearchAgainContinuesPastSelection)
{
    MemoryPane pane;
    AppendLine(pane, "host one");
    AppendLine(pane, "host two");
    EXPECT_EQ(SearchPane(pane, "host", true, false, false), 0);
    EXPECT_EQ(pane.selectionLength(), 4);
    EXPECT_EQ(SearchPane(pane, "host", false, false, false), 10);  // lines joined by \r\n
    EXPECT_EQ(SearchPane(pane, "host", false, false, false), -1);
    EXPECT_EQ(SearchPane(pane, "host", true, false, false), 0);    // "start over"
}

TEST(Search, ListRowsAndColumns)
{
    SearchRows list;
    list.rows = {{"10.0.0.1", "alpha", "hidden"}, {"10.0.0.2", "beta"}, {"10.0.0.3", "alpha"}};
    list.columns = 2;
    EXPECT_EQ(SearchList(list, "hidden", true, false, false), -1);  // beyond the columns
    EXPECT_EQ(SearchList(list, "alpha", true, false, false), 0);
    list.focusedRow = 0;
    EXPECT_EQ(SearchList(list, "alpha", false, false, false), 2);
    list.focusedRow = 2;                                              // past the end: from row 0
    EXPECT_EQ(SearchList(list, "alpha", false, false, false), 0);
    list.focusedRow = -1;
    EXPECT_EQ(SearchList(list, "beta", false, false, false), 1);
}

} // namespace
