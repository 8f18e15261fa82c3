// The simple window's text rules and the terminal's key tables.
#include "app/outputpane.h"
#include "clients/telnet.h"
#include "clients/telnetkeys.h"

#include "qtprint.h"

#include <gtest/gtest.h>

#include <Qt>

namespace {

QStringList memo(const QList<QByteArray>& chunks, const QStringList& before = {}, int* bells = nullptr,
                 int maxLines = TelnetMemoText::DefaultMaxLines)
{
    MemoryPane pane;
    for (const QString& l : before) pane.pushLine(l);
    TelnetMemoText text(pane, maxLines);
    int rung = 0;
    text.onBell = [&] { ++rung; };
    for (const QByteArray& c : chunks) text.feed(c);
    if (bells) *bells = rung;
    return pane.lines();
}

} // namespace

TEST(TelnetMemoText, Rules)
{
    const struct {
        QList<QByteArray> chunks;
        QStringList before;
        QStringList lines;
    } cases[] = {
        {{"abc\td"}, {}, {"abc     d"}},                       // TAB to column 8: five blanks
        {{"\tx"}, {}, {"        x"}},                           // eight at column 0
        {{"abcdefg\tx"}, {}, {"abcdefg x"}},                    // one at column 7
        {{"one\r\ntwo\n\rthree\nfour"}, {}, {"one", "two", "three", "four"}},
        {{"a\rb"}, {}, {"ab"}},                                 // a lone CR holds no line break
        {{"abc\b\bd"}, {}, {"ad"}},                             // BS removes the last character
        {{"\b\bx"}, {""}, {"x"}},                               // BS on an empty line does nothing
        {{QByteArray("x\0y\x0b\x0cz", 6)}, {}, {"xyz"}},                       // NUL, VT, FF ignored
        {{"a^Cb"}, {}, {"ab"}},                                 // "^" and its partner hidden
        {{"a^"}, {}, {"a"}},
        {{"a^", "Xb"}, {}, {"ab"}},                             // partner in the next chunk
        {{"end\n"}, {"Connection established", ""}, {"Connection established", "end", ""}},
        {{"more"}, {"abc"}, {"abcmore"}},                       // appended to the last line
        {{"\n"}, {}, {"", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(memo(c.chunks, c.before), c.lines) << c.chunks.join("|").toStdString();
    }
}

TEST(TelnetMemoText, BellRings)
{
    int bells = 0;
    EXPECT_EQ(memo({"a\x07" "b\x07"}, {}, &bells), QStringList{"ab"});
    EXPECT_EQ(bells, 2);
}

TEST(TelnetMemoText, BoundedLines)
{
    QByteArray many;
    for (int i = 0; i < 250; ++i) many += "line " + QByteArray::number(i) + "\n";
    const QStringList lines = memo({many}, {}, nullptr, 100);
    EXPECT_LE(lines.size(), 100);
    EXPECT_GE(lines.size(), 50);
    EXPECT_EQ(lines.last(), QString());
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("line 249"));
    // Lines stay in order, without gaps.
    for (int i = 0; i + 2 < lines.size(); ++i)
        EXPECT_EQ(lines[i + 1].mid(5).toInt(), lines[i].mid(5).toInt() + 1);
}

TEST(TelnetKeys, FunctionKeys)
{
    const struct {
        int key;
        const char* sco;
        const char* vt100;
        const char* a11;
    } rows[] = {
        {Qt::Key_F1, "\x1b[M", "\x1bOP", "\x1b[[A"},
        {Qt::Key_F2, "\x1b[N", "\x1bOQ", "\x1b[[B"},
        {Qt::Key_F3, "\x1b[O", "\x1bOR", "\x1b[[C"},
        {Qt::Key_F4, "\x1b[P", "\x1bOS", "\x1b[[D"},
        {Qt::Key_F5, "\x1b[Q", "\x1b[15~", "\x1b[[E"},
        {Qt::Key_F6, "\x1b[R", "\x1b[17~", "\x1b[17~"},
        {Qt::Key_F7, "\x1b[S", "\x1b[18~", "\x1b[18~"},
        {Qt::Key_F8, "\x1b[T", "\x1b[19~", "\x1b[19~"},
        {Qt::Key_F9, "\x1b[U", "\x1b[20~", "\x1b[20~"},
        {Qt::Key_F10, "\x1b[V", "\x1b[21~", "\x1b[21~"},
        {Qt::Key_F11, "\x1b[W", "\x1b[23~", "\x1b[23~"},
        {Qt::Key_F12, "\x1b[X", "\x1b[24~", "\x1b[24~"},
        {Qt::Key_Up, "\x1b[A", "\x1b[A", "\x1b[A"},
        {Qt::Key_Down, "\x1b[B", "\x1b[B", "\x1b[B"},
        {Qt::Key_Right, "\x1b[C", "\x1b[C", "\x1b[C"},
        {Qt::Key_Left, "\x1b[D", "\x1b[D", "\x1b[D"},
        {Qt::Key_Home, "\x1b[H", "\x1b[H", "\x1b[1~"},
        {Qt::Key_End, "\x1b[F", "\x1b[F", "\x1b[4~"},
        {Qt::Key_PageUp, "\x1b[I", "\x1b[5~", "\x1b[5~"},
        {Qt::Key_PageDown, "\x1b[G", "\x1b[6~", "\x1b[6~"},
        {Qt::Key_Insert, "\x1b[L", "\x1b[2~", "\x1b[2~"},
        {Qt::Key_Delete, "\x7f", "\x1b[3~", "\x1b[3~"},
        {Qt::Key_A, "", "", ""},
        {Qt::Key_F13, "", "", ""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(TelnetKeySequence(r.key, TelnetKeysSCO), QByteArray(r.sco)) << r.key;
        EXPECT_EQ(TelnetKeySequence(r.key, TelnetKeysVT100), QByteArray(r.vt100)) << r.key;
        EXPECT_EQ(TelnetKeySequence(r.key, TelnetKeysA11), QByteArray(r.a11)) << r.key;
    }
}

TEST(TelnetKeys, ArrowMode)
{
    const struct {
        const char* in;
        const char* on;
    } rows[] = {
        {"\x1b[A", "\x1bOA"}, {"\x1b[B", "\x1bOB"}, {"\x1b[C", "\x1bOC"}, {"\x1b[D", "\x1bOD"},
        {"\x1b[F", "\x1bOF"}, {"\x1b[G", "\x1bOG"}, {"\x1b[H", "\x1bOH"}, {"\x1b[I", "\x1bOI"},
        {"\x1b[E", "\x1b[E"}, {"\x1b[J", "\x1b[J"}, {"\x1b[M", "\x1b[M"}, // outside the two ranges
        {"\x1b[5~", "\x1b[5~"}, {"\x1bOP", "\x1bOP"}, {"x[A", "x[A"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(TelnetArrowMode(r.in, true), QByteArray(r.on)) << r.in + 1;
        EXPECT_EQ(TelnetArrowMode(r.in, false), QByteArray(r.in)) << r.in + 1;
    }
    // The up-arrow key in either mode.
    EXPECT_EQ(TelnetArrowMode(TelnetKeySequence(Qt::Key_Up, TelnetKeysVT100), true), QByteArray("\x1bOA"));
    EXPECT_EQ(TelnetArrowMode(TelnetKeySequence(Qt::Key_Up, TelnetKeysVT100), false), QByteArray("\x1b[A"));
}
