// The Host Monitor engine: the scheduler's passes and per-tick limit, the
// results with their transitions, actions started without a shell, the bounded
// action pool, and real echoes to loopback hosts on one engine.
#include "monitors/hostmon.h"
#include "net/icmp.h"
#include "platform/detachedpool.h"

#include "eventloop_support.h"
#include "qtprint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Monitor {
    THMTestList list;
    THostMonitor mon{list};
    qint64 now = 1000000;
    Monitor()
    {
        EnsureCoreApp();
        mon.clock = [this] { return now; };
        mon.log.settings.nameMethod = 3;
        mon.playSound = nullptr;
    }
    THMTestRec& add(const QString& host, int interval = 10)
    {
        THMTestRec r;
        r.Host = host;
        r.Interval = interval;
        return *list[list.Add(r)];
    }
};

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList out = QString::fromUtf8(f.readAll()).split('\n');
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// A program that appends "<count>|<arg1>|<arg2>..." to $1's file.
QString writeRecorder(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("record.sh");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nout=\"$1\"; shift\nline=\"$#\"\nfor a in \"$@\"; do line=\"$line|$a\"; done\n"
            "printf '%s\\n' \"$line\" >> \"$out\"\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

TEST(HostMonActions, ArgumentsAndMacros)
{
    THMTestRec r;
    r.Host = "web 1";
    r.Comment = "x; touch y $(id) `id` \"q\"";
    const QDateTime t(QDate(2026, 12, 11), QTime(10, 20, 30));
    struct Case {
        QString line;
        QStringList args;
    };
    const QString when = HMDateTimeText(t);
    const Case cases[] = {
        {"notify-send \"%HOSTNAME% is dead\" %HOSTCOMMENT%", {"notify-send", "web 1 is dead", r.Comment}},
        {"/bin/echo %hostname%-%HostComment%", {"/bin/echo", "web 1-" + r.Comment}},
        // Only the first occurrence of a macro is replaced.
        {"p %HOSTNAME% %HOSTNAME% \"[%DateTime%]\"", {"p", "web 1", "%HOSTNAME%", "[" + when + "]"}},
        {"  p  ", {"p"}},
        {"", {}},
        // The mail sample gets its start switch.
        {"samples/SendMail x StartAfterLoad", {"samples/SendMail", "x", "StartAfterLoad", "/Tick=77"}},
    };
    for (const Case& c : cases) EXPECT_EQ(HMActionArguments(c.line, r, t, 77), c.args) << c.line.toStdString();
}

TEST(HostMonScheduler, AtMostEightTestsPerTick)
{
    Monitor m;
    for (int i = 1; i <= 30; ++i) m.add(QStringLiteral("127.0.0.%1").arg(i));
    QList<qint32> started;
    QObject::connect(&m.mon, &THostMonitor::testStarted, [&](qint32 id) { started << id; });
    EXPECT_EQ(m.mon.tick(), 8);
    EXPECT_EQ(m.mon.tick(), 8);
    EXPECT_EQ(m.mon.tick(), 8);
    EXPECT_EQ(m.mon.tick(), 6);
    EXPECT_EQ(m.mon.tick(), 0); // all under way
    ASSERT_EQ(started.size(), 30);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(started[i], i + 1); // in list order
    m.mon.cancelAll();
    m.mon.settings.testsPerTick = 100;
    EXPECT_EQ(m.mon.tick(), 30);
    m.mon.cancelAll();
}

TEST(HostMonScheduler, DueTestsLongestOverdueFirstOnTheMonotonicClock)
{
    Monitor m;
    for (int i = 0; i < 20; ++i) {
        THMTestRec& r = m.add(QStringLiteral("127.0.0.%1").arg(i + 1), 10);
        r.LastTestTick = m.now - 10000 - (i + 1) * 100; // all due; the last most overdue
        // A clock set back: the wall-clock time of the last test lies in the future.
        r.LastTest = QDateTime::currentDateTime().addDays(1);
        r.Status = HMAlive;
    }
    THMTestRec& fresh = m.add("127.0.0.99", 10);
    fresh.LastTestTick = m.now - 5000; // not due yet
    fresh.Status = HMAlive;
    QList<qint32> started;
    QObject::connect(&m.mon, &THostMonitor::testStarted, [&](qint32 id) { started << id; });
    EXPECT_EQ(m.mon.tick(), 8);
    EXPECT_EQ(started, (QList<qint32>{20, 19, 18, 17, 16, 15, 14, 13}));
    started.clear();
    EXPECT_EQ(m.mon.tick(), 8);
    EXPECT_EQ(m.mon.tick(), 4);
    EXPECT_FALSE(m.mon.isTesting(fresh.Id));
    m.now += 5001;
    EXPECT_EQ(m.mon.tick(), 1);
    EXPECT_TRUE(m.mon.isTesting(fresh.Id));
    m.mon.cancelAll();
}

TEST(HostMonScheduler, RefreshAndStaleTests)
{
    Monitor m;
    THMTestRec& r = m.add("127.0.0.1", 300);
    r.LastTestTick = m.now;
    r.Status = HMAlive;
    EXPECT_EQ(m.mon.tick(), 0);
    r.RefreshRequested = true;
    EXPECT_EQ(m.mon.tick(), 1);
    EXPECT_FALSE(r.RefreshRequested);
    EXPECT_TRUE(m.mon.isTesting(r.Id));
    // Under way: a new request waits, unless the test has run for over a minute.
    r.RefreshRequested = true;
    m.now += 60000;
    EXPECT_EQ(m.mon.tick(), 0);
    m.now += 1;
    EXPECT_EQ(m.mon.tick(), 1);
    // Due but under way: started again only after ten minutes.
    m.now += 300000;
    EXPECT_EQ(m.mon.tick(), 0);
    m.now += 300001;
    EXPECT_EQ(m.mon.tick(), 1);
    m.mon.cancelAll();
}

TEST(HostMonResults, TransitionsRunEachActionOnceWithMacrosAsArguments)
{
    QTemporaryDir dir;
    const QString recorder = writeRecorder(dir);
    const QString out = dir.filePath("calls.txt");
    Monitor m;
    m.mon.log.settings.nameMethod = 0;
    m.mon.log.settings.logFile = dir.filePath("hm.log");
    m.mon.settings.logSaveMode = 1;
    QStringList sounds;
    m.mon.playSound = [&](const QString& s) { sounds << s; };
    m.mon.settings.aliveSoundOn = m.mon.settings.deadSoundOn = true;
    THMTestRec& r = m.add("host-a");
    r.Comment = "x; touch " + dir.filePath("pwned") + " $(touch " + dir.filePath("pwned2") + ")";
    r.RunDead = r.RunAlive = true;
    r.RunDeadCmd = recorder + " " + out + " dead %HOSTNAME% \"%HOSTCOMMENT%\"";
    r.RunAliveCmd = recorder + " " + out + " alive \"%HostName% up\"";
    QList<QStringList> queued;
    QObject::connect(&m.mon, &THostMonitor::actionQueued,
                     [&](qint32, bool dead, const QStringList& a) { queued << (QStringList{dead ? "D" : "A"} + a); });

    const int steps[] = {HMNoAnswer, HMAlive, HMAlive, HMUnknownHost, HMNoAnswer, HMAlive};
    for (int s : steps) ASSERT_TRUE(m.mon.applyResult(r.Id, s, s == HMAlive ? 3 : -1));
    // unknown -> dead: nothing; dead -> alive: alive; alive -> unknown host: dead; -> alive: alive.
    ASSERT_EQ(queued.size(), 3);
    EXPECT_EQ(queued[0].first(), "A");
    EXPECT_EQ(queued[1].first(), "D");
    EXPECT_EQ(queued[2].first(), "A");
    EXPECT_EQ(sounds, (QStringList{"alive.wav", "dead.wav", "alive.wav"}));
    ASSERT_TRUE(RunUntil([&] { return readLines(out).size() >= 3; }, 10000));
    RunFor(200);
    QStringList calls = readLines(out);
    calls.sort();
    EXPECT_EQ(calls, (QStringList{"2|alive|host-a up", "2|alive|host-a up", "3|dead|host-a|" + r.Comment}));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned2")));
    // Changes only: dead, alive, unknown host, dead, alive (the second alive is no change).
    m.mon.drainLog();
    EXPECT_EQ(readLines(dir.filePath("hm.log")).size(), 5);
    EXPECT_EQ(r.AliveCount, 3);
    EXPECT_EQ(r.DeadCount, 2);
}

TEST(HostMonResults, AFailedActionIsASystemMessage)
{
    QTemporaryDir dir;
    Monitor m;
    m.mon.log.settings.nameMethod = 0;
    m.mon.log.settings.logFile = dir.filePath("hm.log");
    THMTestRec& r = m.add("h");
    r.Status = HMAlive;
    r.RunDead = true;
    r.RunDeadCmd = dir.filePath("no-such-program") + " %HOSTNAME%";
    ASSERT_TRUE(m.mon.applyResult(r.Id, HMNoAnswer, -1));
    m.mon.drainLog();
    ASSERT_EQ(readLines(dir.filePath("hm.log")).size(), 2); // the failure is known at once
    const QStringList lines = readLines(dir.filePath("hm.log"));
    EXPECT_TRUE(lines.join('\n').contains("\tSys\tError: cannot execute external program (")) << lines.join('\n').toStdString();
}

TEST(HostMonActions, PoolBoundsRunningPrograms)
{
    EnsureCoreApp();
    platform::DetachedPool pool(2, 3);
    int started = 0;
    QStringList failures;
    QObject::connect(&pool, &platform::DetachedPool::started, [&](qint64, const QStringList&) { ++started; });
    QObject::connect(&pool, &platform::DetachedPool::failed,
                     [&](const QString& e, const QStringList&) { failures << e; });
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(pool.launch({"/bin/sleep", "0.3"}));
    EXPECT_FALSE(pool.launch({"/bin/sleep", "0.3"})); // 2 running, 3 waiting: full
    EXPECT_EQ(started, 2);
    EXPECT_EQ(pool.running(), 2);
    EXPECT_EQ(pool.queued(), 3);
    ASSERT_TRUE(RunUntil([&] { return started == 5 && pool.running() == 0; }, 10000));
    EXPECT_TRUE(pool.launch({"/nonexistent/program"}));
    EXPECT_EQ(failures.size(), 1);
}

TEST(HostMonPing, ManyLoopbackHostsOnOneEngine)
{
    if (PingMode() == PingModeNone) GTEST_SKIP() << "no ICMP sockets here";
    Monitor m;
    m.mon.clock = nullptr;
    QElapsedTimer t;
    t.start();
    m.mon.clock = [&] { return t.elapsed() + 1; };
    m.mon.settings.testsPerTick = 200;
    for (int i = 1; i <= 100; ++i) {
        THMTestRec& r = m.add(QStringLiteral("127.0.%1.%2").arg(i / 50).arg(i % 50 + 1));
        r.Timeout = 2;
        r.Retries = 1;
    }
    m.add("127.0.0.1::ipv4").Timeout = 2;
    QList<int> replies;
    QObject::connect(&m.mon, &THostMonitor::resultApplied,
                     [&](qint32, int status, const QDateTime&, int reply) { replies << (status == HMAlive ? reply : -100); });
    EXPECT_EQ(m.mon.tick(), 101);
    EXPECT_EQ(m.mon.testsRunning(), 101);
    ASSERT_TRUE(RunUntil([&] { return replies.size() == 101; }, 10000));
    for (int reply : replies) EXPECT_GE(reply, 0);
    EXPECT_EQ(m.mon.testsRunning(), 0);
    for (int i = 0; i < m.list.Count(); ++i) {
        EXPECT_EQ(m.list[i]->Status, HMAlive);
        EXPECT_GT(m.list[i]->LastTestTick, 0);
        EXPECT_TRUE(m.list[i]->LastTest.isValid());
    }
}

TEST(HostMonPing, ARemovedHostsResultIsDropped)
{
    if (PingMode() == PingModeNone) GTEST_SKIP() << "no ICMP sockets here";
    Monitor m;
    THMTestRec& r = m.add("127.0.0.1");
    const qint32 id = r.Id;
    int results = 0;
    QObject::connect(&m.mon, &THostMonitor::resultApplied, [&] { ++results; });
    m.mon.startTest(r);
    m.list.Delete(m.list.IndexOfId(id));
    THMTestRec other;
    other.Host = "127.0.0.2";
    m.list.Add(other);
    RunFor(300);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(m.mon.testsRunning(), 0);
}
