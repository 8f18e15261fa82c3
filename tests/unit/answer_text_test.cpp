// Server answers as text: UTF-8 and CR LF split between reads, the byte cap.
#include "app/outputpane.h"
#include "clients/answertext.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Feeds the chunks one read at a time into a pane that holds a connect line
// and its empty line; returns the lines after those two.
QStringList feedAll(const QList<QByteArray>& chunks, qint64 cap = AnswerLimits::DefaultMaxBytes,
                    AnswerText** keep = nullptr)
{
    static MemoryPane pane;
    pane.clear();
    pane.pushLine(QStringLiteral("connect to ..."));
    pane.pushLine(QString());
    static std::unique_ptr<AnswerText> answer;
    answer = std::make_unique<AnswerText>(pane, cap);
    for (const QByteArray& c : chunks)
        if (!answer->feed(c)) break;
    answer->finish();
    if (keep) *keep = answer.get();
    return pane.lines().mid(2);
}

} // namespace

TEST(AnswerText, CompleteUtf8Prefix)
{
    const struct {
        QByteArray bytes;
        qsizetype complete;
    } cases[] = {
        {"abc", 3},
        {"a\xc3", 1},                 // first byte of a two-byte character
        {"a\xc3\xa4", 3},
        {"\xe2\x82", 0},              // two of three bytes
        {"\xe2\x82\xac", 3},
        {"x\xf0\x9f\x98", 1},         // three of four bytes
        {"x\xf0\x9f\x98\x80", 5},
        {"\x80\x80\x80\x80\x80", 5},  // stray continuation bytes: nothing to wait for
        {"a\xff", 2},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CompleteUtf8Length(c.bytes), c.complete) << c.bytes.toHex().constData();
}

TEST(AnswerText, SplitsBetweenReads)
{
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        QStringList lines;
    } cases[] = {
        {"one read", {"Domain: b\xc3\xbc" "cher.de\r\nStatus: connect\r\n"},
         {"Domain: bücher.de", "Status: connect"}},
        {"a character split over two reads", {"Domain: b\xc3", "\xbc" "cher.de\r\n"}, {"Domain: bücher.de"}},
        {"a four-byte character over three reads", {"x\xf0\x9f", "\x98", "\x80y"}, {"x\U0001F600y"}},
        {"CR and LF in two reads make one line break", {"first\r", "\nsecond\r\n"}, {"first", "second"}},
        {"bare LF lines as CR LF lines", {"first\nsecond\n"}, {"first", "second"}},
        {"a lone CR breaks the line", {"first\r", "second"}, {"first", "second"}},
        {"the answer's own empty line stays", {"first\r\n", "\r\n"}, {"first", ""}},
        {"an answer without a final line break", {"first\r\nsecond"}, {"first", "second"}},
        {"an incomplete character at the end is not lost", {"end \xc3"}, {"end \xEF\xBF\xBD"}},
        {"invalid bytes become replacement characters", {"a\xff" "b\r\n"}, {"a\xEF\xBF\xBD" "b"}},
        {"nothing received: no line", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(feedAll(c.chunks), c.lines) << c.name;
}

TEST(AnswerText, RecordText)
{
    AnswerText* answer = nullptr;
    feedAll({"a\r", "\nb\nc\r\n"}, AnswerLimits::DefaultMaxBytes, &answer);
    EXPECT_EQ(answer->text(), QStringLiteral("a\nb\nc\n"));
    EXPECT_EQ(answer->bytes(), 8);
    EXPECT_FALSE(answer->cut());
}

TEST(AnswerText, ByteCap)
{
    AnswerText* answer = nullptr;
    // Ten bytes allowed: the eleventh and later are dropped, and a character cut
    // by the cap is not shown half.
    const QStringList lines = feedAll({"12345\r\n", "78\xc3\xbc" "more", "never"}, 10, &answer);
    EXPECT_TRUE(answer->cut());
    EXPECT_EQ(answer->bytes(), 10);
    EXPECT_EQ(lines, (QStringList{"12345", "78"}));
    EXPECT_EQ(answer->text(), QStringLiteral("12345\n78"));
    // Exactly the cap is not a cut.
    feedAll({"12345", "67890"}, 10, &answer);
    EXPECT_FALSE(answer->cut());
    EXPECT_EQ(answer->bytes(), 10);
}

TEST(AnswerText, CutLines)
{
    EXPECT_EQ(AnswerCapLine(1048576), QStringLiteral("Error: Answer cut after 1048576 bytes: the server sent more."));
    EXPECT_EQ(AnswerIdleLine(30000), QStringLiteral("Error: No data from the server for 30 s; answer cut."));
    EXPECT_EQ(AnswerIdleLine(250), QStringLiteral("Error: No data from the server for 250 ms; answer cut."));
}

// A server's control bytes are shown, not passed on: TAB, CR and LF stay, every
// other C0 control becomes its U+2400 symbol, DEL U+2421, a C1 control "M-^x".
TEST(AnswerText, ControlBytesShownVisibly)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("plain\ttext"), QStringLiteral("plain\ttext")},
        {QStringLiteral("a\x1b[2J\x1b]0;title\x07z"), QStringLiteral("a\u241b[2J\u241b]0;title\u2407z")},
        {QString::fromUtf8("nul\0bs\x08", 7), QStringLiteral("nul\u2400bs\u2408")},
        {QStringLiteral("del\x7f"), QStringLiteral("del\u2421")},
        {QStringLiteral("csi\u009b1m"), QStringLiteral("csiM-^[1m")},
        {QStringLiteral("caf\u00e9"), QStringLiteral("caf\u00e9")},
    };
    for (const auto& c : cases) EXPECT_EQ(VisibleControls(c.in), c.out) << c.in.toStdString();
    // In the pane the answer is shown so; its record keeps the exact text.
    AnswerText* answer = nullptr;
    const QStringList lines = feedAll({QByteArray("line 1\r\n\x1b[1AInjected\x07\r\nend\r\n")}, 1024, &answer);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("line 1"), QStringLiteral("\u241b[1AInjected\u2407"), QStringLiteral("end")}));
    EXPECT_EQ(answer->text(), QStringLiteral("line 1\n\x1b[1AInjected\x07\nend\n"));
}
