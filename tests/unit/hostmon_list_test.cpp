// The Host Monitor's host list: the record bookkeeping, the texts of the list
// columns, sorting, and the host list file with its fixed columns.
#include "monitors/hmonitor.h"

#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(HostMonList, LineWithBothMarkersLoadsAndSavesTheSame)
{
    const QString line = QStringLiteral("            myhost      300        5        3 web server >RUN<1a.exe x >RUN<0");
    const THMTestRec r = THMTestList::ParseLine(line);
    EXPECT_EQ(r.Host, "myhost");
    EXPECT_EQ(r.Interval, 300);
    EXPECT_EQ(r.Timeout, 5);
    EXPECT_EQ(r.Retries, 3);
    EXPECT_EQ(r.Comment, "web server");
    EXPECT_TRUE(r.RunDead);
    EXPECT_EQ(r.RunDeadCmd, "a.exe x");
    EXPECT_FALSE(r.RunAlive);
    EXPECT_EQ(r.RunAliveCmd, "");
    EXPECT_EQ(THMTestList::FormatLine(r), line);
}

TEST(HostMonList, LineReadingRules)
{
    struct Case {
        const char* line;
        const char* host;
        int interval, timeout, retries;
        const char* comment;
        bool dead;
        const char* deadCmd;
        bool alive;
        const char* aliveCmd;
    };
    const Case cases[] = {
        // Only a host: the defaults.
        {"onlyhost", "onlyhost", 300, 5, 3, "", false, "", false, ""},
        // A word that is no number keeps its default.
        {"h x 7 y", "h", 300, 7, 3, "", false, "", false, ""},
        // A tail without a marker is the whole comment, untrimmed.
        {"h 10 1 1 just  a note  ", "h", 10, 1, 1, "just  a note  ", false, "", false, ""},
        // One marker: the rest is the dead command.
        {"h 10 1 1 note >RUN<1  run me  ", "h", 10, 1, 1, "note", true, "run me", false, ""},
        // An empty comment: the fifth word begins with the marker.
        {"h 10 1 1 >RUN<0 >RUN<1 up %HOSTNAME%", "h", 10, 1, 1, "", false, "", true, "up %HOSTNAME%"},
        // A third marker belongs to the alive command.
        {"h 10 1 1 c >RUN<1d >RUN<1a >RUN<b", "h", 10, 1, 1, "c", true, "d", true, "a >RUN<b"},
        // A host longer than its column stands whole.
        {"a-very-long-host-name.example.test 60 2 1 c", "a-very-long-host-name.example.test", 60, 2, 1, "c", false,
         "", false, ""},
    };
    for (const Case& c : cases) {
        const THMTestRec r = THMTestList::ParseLine(QString::fromUtf8(c.line));
        EXPECT_EQ(r.Host, c.host) << c.line;
        EXPECT_EQ(r.Interval, c.interval) << c.line;
        EXPECT_EQ(r.Timeout, c.timeout) << c.line;
        EXPECT_EQ(r.Retries, c.retries) << c.line;
        EXPECT_EQ(r.Comment, QString::fromUtf8(c.comment)) << c.line;
        EXPECT_EQ(r.RunDead, c.dead) << c.line;
        EXPECT_EQ(r.RunDeadCmd, QString::fromUtf8(c.deadCmd)) << c.line;
        EXPECT_EQ(r.RunAlive, c.alive) << c.line;
        EXPECT_EQ(r.RunAliveCmd, QString::fromUtf8(c.aliveCmd)) << c.line;
    }
}

TEST(HostMonList, OddCommentsRoundTripThroughTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hmonitor.lst");
    const QStringList comments = {
        "x; touch y",
        "quotes \"double\" and 'single'",
        "tab\there and  two blanks",
        "<b>html</b> & %HOSTNAME% 100%",
        "\u00fcml\u00e4ut \u65e5\u672c",
        "  300   5   3  ",
        ">RUN", "RUN<", "",
    };
    THMTestList list;
    for (int i = 0; i < comments.size(); ++i) {
        THMTestRec r;
        r.Host = i % 2 ? QStringLiteral("10.201.4.%1").arg(i + 1) : QStringLiteral("host%1::ipv6").arg(i);
        r.Interval = 10 + i;
        r.Timeout = 1 + i;
        r.Retries = 1 + i % 3;
        r.Comment = comments[i].trimmed();
        r.RunDead = i % 2;
        r.RunDeadCmd = i % 3 ? QStringLiteral("notify-send \"%HOSTNAME% dead\" '%HOSTCOMMENT%'") : QString();
        r.RunAlive = i % 3 == 0;
        r.RunAliveCmd = QStringLiteral("/usr/bin/logger -t nv \"%DATETIME%\" up >RUN<");
        list.Add(r);
    }
    QString error;
    ASSERT_TRUE(list.SaveToFile(path, &error)) << error.toStdString();
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(bytes.count("\r\n"), comments.size());
    EXPECT_EQ(bytes.count('\n'), comments.size()); // CR LF only

    THMTestList loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path));
    ASSERT_EQ(loaded.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const THMTestRec& a = *list[i];
        const THMTestRec& b = *loaded[i];
        EXPECT_EQ(b.Id, i + 1);
        EXPECT_EQ(b.Host, a.Host);
        EXPECT_EQ(b.Interval, a.Interval);
        EXPECT_EQ(b.Timeout, a.Timeout);
        EXPECT_EQ(b.Retries, a.Retries);
        EXPECT_EQ(b.Comment, a.Comment) << i;
        EXPECT_EQ(b.RunDead, a.RunDead);
        EXPECT_EQ(b.RunDeadCmd, a.RunDeadCmd);
        EXPECT_EQ(b.RunAlive, a.RunAlive);
        EXPECT_EQ(b.RunAliveCmd, a.RunAliveCmd);
        EXPECT_EQ(b.Status, HMUnknown); // statistics are never stored
    }
    // Saving the loaded list gives the same bytes.
    const QString again = dir.filePath("again.lst");
    ASSERT_TRUE(loaded.SaveToFile(again, &error));
    EXPECT_EQ(readAll(again), bytes);
}

TEST(HostMonList, RecordsThatWouldCorruptTheFileAreRefusedAndTheOldFileKept)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hmonitor.lst");
    writeAll(path, "old 300 5 3 kept\r\n");
    struct Case {
        QString host, comment, deadCmd, aliveCmd;
    };
    const Case cases[] = {
        {"two words", "", "", ""},
        {"h", "has >RUN<1 marker", "", ""},
        {"h", "", "cmd >RUN<0 x", ""},
        {"h", "line\r\nbreak", "", ""},
        {"h", "", "", "a\nb"},
        {"", "empty host", "", ""},
    };
    for (const Case& c : cases) {
        THMTestRec r;
        r.Host = c.host;
        r.Comment = c.comment;
        r.RunDeadCmd = c.deadCmd;
        r.RunAliveCmd = c.aliveCmd;
        EXPECT_FALSE(HMRecordProblem(r).isEmpty()) << c.host.toStdString() << c.comment.toStdString();
        THMTestList list;
        list.Add(r);
        QString error;
        EXPECT_FALSE(list.SaveToFile(path, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(path), "old 300 5 3 kept\r\n");
    }
    // What the file can hold passes: the marker in the alive command is the rest of the line.
    THMTestRec fine;
    fine.Host = "h";
    fine.RunAliveCmd = "x >RUN<1 y";
    EXPECT_TRUE(HMRecordProblem(fine).isEmpty());
}

TEST(HostMonList, MissingFileGivesAnEmptyListAndBlankLinesAreSkipped)
{
    QTemporaryDir dir;
    THMTestList list;
    list.Add(THMTestRec{});
    EXPECT_FALSE(list.LoadFromFile(dir.filePath("absent.lst")));
    EXPECT_EQ(list.Count(), 0);
    const QString path = dir.filePath("l.lst");
    writeAll(path, "a 10 1 1\r\n\r\n   \r\nb\nc 20");
    ASSERT_TRUE(list.LoadFromFile(path));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2]->Host, "c");
    EXPECT_EQ(list[2]->Interval, 20);
    EXPECT_EQ(list[2]->Id, 3);
}

TEST(HostMonList, IdsAndKeepIdAdds)
{
    THMTestList list;
    THMTestRec r;
    EXPECT_EQ(list.Add(r), 0);
    EXPECT_EQ(list.Add(r), 1);
    EXPECT_EQ(list[1]->Id, 2);
    r.Id = 2;
    EXPECT_EQ(list.Add(r, true), -1); // taken
    r.Id = 10;
    EXPECT_EQ(list.Add(r, true), 2);
    EXPECT_EQ(list.NextId(), 10);
    EXPECT_EQ(list[list.Add(r)]->Id, 11);
    EXPECT_EQ(list.IndexOfId(10), 2);
    list.Delete(2);
    EXPECT_EQ(list.IndexOfId(10), -1);
    list.Clear();
    EXPECT_EQ(list[list.Add(r)]->Id, 12); // ids are never given twice
}

TEST(HostMonList, ResultsCountersAverageAndTexts)
{
    THMTestRec r;
    EXPECT_EQ(HMAliveRatioText(r), "");
    EXPECT_EQ(HMAverageText(r), "");
    const QDateTime t = QDateTime(QDate(2026, 12, 11), QTime(10, 0));
    THMTestList::UpdateResult(r, HMAlive, 10, t, 5);
    THMTestList::UpdateResult(r, HMNoAnswer, -1, t, 6);
    THMTestList::UpdateResult(r, HMAlive, 20, t, 7);
    EXPECT_EQ(r.AliveCount, 2);
    EXPECT_EQ(r.DeadCount, 1);
    EXPECT_EQ(HMAliveRatioText(r), "66.67 (2/1)");
    EXPECT_EQ(HMAverageText(r), "15 ms");
    EXPECT_EQ(HMReplyText(r), "20 ms");
    EXPECT_EQ(r.PrevStatus, HMNoAnswer);
    EXPECT_EQ(r.LastTestTick, 7);
    // An unknown host counts in neither.
    THMTestList::UpdateResult(r, HMUnknownHost, -1, t, 8);
    EXPECT_EQ(HMAliveRatioText(r), "66.67 (2/1)");
    EXPECT_EQ(HMReplyText(r), "");
    // Halves round to even.
    THMTestRec h;
    h.AvgReply = 2.5;
    EXPECT_EQ(HMAverageText(h), "2 ms");
    h.AvgReply = 3.5;
    EXPECT_EQ(HMAverageText(h), "4 ms");
    EXPECT_EQ(HMStatusText(HMChecking), "Checking..");
}

TEST(HostMonList, SortOrders)
{
    THMTestRec a, b;
    a.Host = "10.0.0.9";
    b.Host = "10.0.0.10";
    EXPECT_LT(HMCompare(a, b, 0), 0); // numerically, not as text
    a.Host = "Beta";
    b.Host = "alpha";
    EXPECT_GT(HMCompare(a, b, 0), 0); // without regard to case
    a.Status = HMNoAnswer;
    b.Status = HMAlive;
    EXPECT_LT(HMCompare(a, b, 1), 0); // "No answer" first, alive last
    b.Status = HMUnknownHost;
    EXPECT_LT(HMCompare(a, b, 1), 0);
    THMTestRec untested, tested;
    tested.AliveCount = 0;
    tested.DeadCount = 3;
    EXPECT_LT(HMCompare(untested, tested, 4), 0); // -1 before 0 %
    a.Interval = 20;
    b.Interval = 10;
    EXPECT_GT(HMCompare(a, b, 7), 0);
}
