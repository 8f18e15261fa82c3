// The Get Time tool against SNTP servers on the loopback interface, with a
// local clock of the test's own (the machine's clock is never set), and the
// SNTP arithmetic and checks it rests on.
#include "app/outputpane.h"
#include "clients/gettime.h"
#include "codec/timeproto.h"
#include "platform/clock.h"

#include "eventloop_support.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>

namespace {

using codec::NtpTimestamp;

constexpr std::int64_t kSec = 1000000000;

std::int64_t realNowNs() { return platform::SystemClock().nowNs(); }

// Moves the Receive Timestamp of a reply by whole seconds.
void shiftReceive(QByteArray& reply, int seconds)
{
    qToBigEndian<quint64>(qFromBigEndian<quint64>(reply.constData() + 32) + (quint64(qint64(seconds)) << 32),
                          reply.data() + 32);
}

// ---------------------------------------------------------------- arithmetic

TEST(SntpMath, TimestampDifferencesAcrossTheEraBoundary)
{
    // 2036-02-07 06:28:16 UTC is second 0 of era 1.
    const std::int64_t wrap = ((std::int64_t(1) << 32) - codec::kSecondsFrom1900To1970) * kSec;
    struct Case { std::int64_t a, b; };
    const Case cases[] = {
        {wrap + 5 * kSec, wrap - 5 * kSec},           // across the wrap
        {wrap - kSec / 4, wrap + kSec / 4},           // negative, across the wrap
        {1780000064 * kSec + 123456789, 1780000000 * kSec},
        {0, 36 * 3600 * kSec},
    };
    for (const Case& c : cases) {
        const std::int64_t d = codec::NtpDiffNs(codec::NtpFromUnixNs(c.a), codec::NtpFromUnixNs(c.b));
        EXPECT_NEAR(double(d), double(c.a - c.b), 2.0) << c.a << " " << c.b;
    }
    // Era 1 timestamps hold small second counts.
    EXPECT_EQ(codec::NtpFromUnixNs(wrap + 7 * kSec) >> 32, 7u);
}

TEST(SntpMath, OffsetAndDelayTheNtpWay)
{
    // Client 90 s behind; 40 ms out, 10 ms in the server, 60 ms back.
    const std::int64_t t0 = 1780000000 * kSec;
    const std::int64_t skew = 90 * kSec;
    const std::int64_t t1 = t0 + skew + 40000000;
    const std::int64_t t2 = t1 + 10000000;
    const std::int64_t t3 = t2 - skew + 60000000;
    const codec::SntpMeasure m = codec::SntpClockOffset(codec::NtpFromUnixNs(t0), codec::NtpFromUnixNs(t1),
                                                        codec::NtpFromUnixNs(t2), codec::NtpFromUnixNs(t3));
    // The asymmetric path costs half its difference: 90 s - 10 ms.
    EXPECT_NEAR(double(m.offsetNs), double(skew - 10000000), 4.0);
    EXPECT_NEAR(double(m.delayNs), 100000000.0, 4.0);
}

codec::Bytes serverReply(NtpTimestamp originate)
{
    codec::Bytes b(48, 0);
    b[0] = 0x24; // leap 0, version 4, mode 4
    b[1] = 2;
    for (int i = 0; i < 8; ++i) b[24 + i] = std::uint8_t(originate >> (56 - 8 * i));
    b[32] = b[40] = 0xED; // receive and transmit 3988988864 s
    b[33] = b[41] = 0xC3;
    b[34] = b[42] = 0x23;
    b[35] = b[43] = 0xC0;
    return b;
}

TEST(SntpMath, UnicastChecks)
{
    const NtpTimestamp sent = codec::NtpFromUnixNs(1780000000 * kSec + 5);
    const codec::Bytes req = codec::BuildSntpRequest(sent);
    EXPECT_EQ(req[0], 0x1B);
    EXPECT_EQ(qFromBigEndian<quint64>(req.data() + 40), sent);

    struct Case { const char* what; std::function<void(codec::Bytes&)> mutate; std::string error; };
    const Case cases[] = {
        {"good", [](codec::Bytes&) {}, ""},
        {"broadcast", [](codec::Bytes& b) { b[0] = 0x25; }, "Not an SNTP server reply (mode 5)"},
        {"stratum 16", [](codec::Bytes& b) { b[1] = 16; }, "SNTP server is unsynchronised (stratum 16)"},
        {"stratum 15", [](codec::Bytes& b) { b[1] = 15; }, ""},
        {"other originate", [](codec::Bytes& b) { b[31] ^= 1; },
         "SNTP reply does not answer our request (originate time differs)"},
        {"no receive time", [](codec::Bytes& b) { std::fill(b.begin() + 32, b.begin() + 40, 0); },
         "SNTP reply carries no receive time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        codec::Bytes b = serverReply(sent);
        c.mutate(b);
        const auto r = codec::DecodeSntpReply(b);
        ASSERT_TRUE(r) << r.error;
        EXPECT_EQ(codec::CheckSntpServerReply(*r.value, sent), c.error);
    }
}

TEST(GetTimeText, HostSplitAndSpans)
{
    struct Split { const char* text; const char* host; const char* port; bool tcp; };
    const Split splits[] = {
        {"10.0.0.1:37", "10.0.0.1", "37", true},
        {"10.0.0.1:1234", "10.0.0.1", "1234", false},
        {"time.example", "time.example", "123", false},
        {"fdfa::10", "fdfa::10", "123", false},   // an IPv6 address has no port
        {"[fdfa::10]:37", "fdfa::10", "37", true},
        {"host:037", "host", "037", false},       // only "37" itself is the time protocol
    };
    for (const Split& s : splits) {
        const TimeTarget t = SplitTimeHost(QString::fromLatin1(s.text));
        EXPECT_EQ(t.host, QLatin1String(s.host)) << s.text;
        EXPECT_EQ(t.port, QLatin1String(s.port)) << s.text;
        EXPECT_EQ(t.tcp, s.tcp) << s.text;
    }
    // A port that is not 1..65535 is refused, never cut or sent to.
    for (const char* bad : {"host:0", "host:123001", "host:1234567", "host:65536", "host:12a", "host:+1", "host: 1"}) {
        const TimeTarget t = SplitTimeHost(QString::fromLatin1(bad));
        EXPECT_EQ(t.error, QStringLiteral("Invalid port \"%1\" (1 to 65535)").arg(QString::fromLatin1(bad).mid(5))) << bad;
    }
    for (const char* good : {"host:1", "host:65535", "host:123", "host", "host:"})
        EXPECT_TRUE(SplitTimeHost(QString::fromLatin1(good)).error.isEmpty()) << good;
    // No host before the port, or an IPv6 address with a port but no brackets: refused.
    for (const char* bad : {":37", "fdfa::10:37x", "[fdfa::10"})
        EXPECT_FALSE(SplitTimeHost(QString::fromLatin1(bad)).error.isEmpty()) << bad;
    struct Span { qint64 ms; const char* text; };
    const Span spans[] = {
        {90000, "00:01:30"},         {36 * 3600000LL - 3, "1 day 12:00:00"}, {499, "00:00:00"},
        {999, "00:00:01"},           {86399499, "23:59:59"},             {86399999, "1 day 00:00:00"},
        {2 * 86400000LL + 61000, "2 days 00:01:01"},
    };
    for (const Span& s : spans) EXPECT_EQ(DayTimeText(s.ms), QLatin1String(s.text)) << s.ms;
}

// ---------------------------------------------------------------- the tool

// The local clock of a test: the real one shifted, and a record of every set.
class ShiftedClock : public platform::SystemClock {
public:
    std::int64_t shiftNs = 0;
    int setError = 0;
    QList<std::int64_t> sets;

    std::int64_t nowNs() const override { return realNowNs() + shiftNs; }
    int setNs(std::int64_t ns) override
    {
        if (setError) return setError;
        sets << ns;
        shiftNs = ns - realNowNs();
        return 0;
    }
};

// An SNTP server on 127.0.0.1 that keeps the real time and answers through `shape`.
class SntpServer : public QObject {
public:
    // Edits the reply to one request (its index from 0); false: no answer.
    std::function<bool(int index, QByteArray& reply)> shape = [](int, QByteArray&) { return true; };
    QUdpSocket other; // answers from here are from a foreign sender
    bool fromOther = false;
    QList<QByteArray> requests;

    SntpServer()
    {
        EnsureCoreApp();
        socket_.bind(QHostAddress::LocalHost, 0);
        other.bind(QHostAddress::LocalHost, 0);
        connect(&socket_, &QUdpSocket::readyRead, this, [this] {
            while (socket_.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray req(int(socket_.pendingDatagramSize()), '\0');
                socket_.readDatagram(req.data(), req.size(), &from, &port);
                const NtpTimestamp now = codec::NtpFromUnixNs(realNowNs());
                QByteArray reply(48, '\0');
                reply[0] = 0x24;
                reply[1] = 3;
                memcpy(reply.data() + 24, req.constData() + 40, 8); // originate = the request's transmit
                qToBigEndian<quint64>(now, reply.data() + 32);
                qToBigEndian<quint64>(now, reply.data() + 40);
                requests << req;
                if (!shape(int(requests.size()) - 1, reply)) continue;
                (fromOther ? other : socket_).writeDatagram(reply, from, port);
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    QString text() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

private:
    QUdpSocket socket_;
};

struct TimeRun {
    MemoryPane pane;
    ShiftedClock clock;
    GetTimeTool tool{pane};
    QList<ResultRecord> records;
    std::optional<ToolOutcome> outcome;

    TimeRun()
    {
        EnsureCoreApp();
        platform::setSystemClock(&clock);
        QObject::connect(&tool, &Tool::record, &tool, [this](const ResultRecord& r) { records.append(r); });
        QObject::connect(&tool, &Tool::finished, &tool, [this](ToolOutcome o) { outcome = o; });
    }
    ~TimeRun() { platform::setSystemClock(nullptr); }

    bool run(const QString& text, bool set = false, bool force = false)
    {
        GetTimeRequest r;
        r.text = text;
        r.setClock = set;
        r.force = force;
        r.tickMs = 50; // attempts of 150 ms
        r.attemptMs = 150;
        outcome.reset();
        if (!tool.start(r)) return false;
        return RunUntil([this] { return outcome.has_value(); }, 5000);
    }
    QStringList lines() const { return pane.lines(); }
    QString lineStarting(const QString& head) const
    {
        for (const QString& l : lines())
            if (l.startsWith(head)) return l.mid(head.size());
        return QStringLiteral("<none>");
    }
};

TEST(GetTimeTool, OffsetLinesForAClockThatIsOff)
{
    struct Case { const char* what; std::int64_t shift; const char* difference; bool synchronized; };
    const Case cases[] = {
        {"90 s behind", -90 * kSec, "+00:01:30", false},
        {"36 h ahead", 36 * 3600 * kSec, "-1 day 12:00:00", false},
        {"within a second", 300000000, "00:00:00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SntpServer server;
        TimeRun run;
        run.clock.shiftNs = c.shift;
        ASSERT_TRUE(run.run(server.text()));
        EXPECT_EQ(*run.outcome, ToolOutcome::Completed) << run.lines().join('\n').toStdString();
        const QStringList l = run.lines();
        ASSERT_GE(l.size(), 10);
        EXPECT_EQ(l[0], "connecting to 127.0.0.1 ...");
        EXPECT_TRUE(l[1].startsWith("---------------------------"));
        EXPECT_TRUE(l[2].startsWith("UNC time on remote server: "));
        EXPECT_EQ(l[1].size(), l[2].size()); // dashes as long as the remote time line
        EXPECT_TRUE(l[3].startsWith("UNC time on local system : "));
        EXPECT_EQ(run.lineStarting("Difference               : "), QLatin1String(c.difference));
        EXPECT_TRUE(l[5].startsWith("Round-trip delay         : ") && l[5].endsWith(" ms"));
        EXPECT_EQ(l[6], "");
        EXPECT_TRUE(l[7].startsWith("Local time               : "));
        EXPECT_EQ(run.lineStarting("Can be corrected to      : ") == "SYNCHRONIZED", c.synchronized);
        EXPECT_EQ(l.last(), l[1]);
        EXPECT_EQ(run.tool.offsetNs() == 0, c.synchronized);
        if (!c.synchronized) {
            EXPECT_NEAR(double(run.tool.offsetNs()), double(-c.shift), 50e6);
        }
        // The request carried our clock, the server echoed it, one record says so.
        ASSERT_EQ(server.requests.size(), 1);
        ASSERT_EQ(run.records.size(), 1);
        EXPECT_EQ(run.records[0].value("error").toString(), "");
        EXPECT_EQ(run.records[0].value("protocol").toString(), "sntp");
        EXPECT_EQ(run.records[0].value("stratum").toInt(), 3);
        EXPECT_NEAR(run.records[0].value("offset").toDouble(), double(-c.shift) / 1e9, 0.05);
        EXPECT_GE(run.records[0].value("delay").toDouble(), 0.0);
        EXPECT_TRUE(run.clock.sets.isEmpty());
    }
}

TEST(GetTimeTool, RefusedRepliesSayWhy)
{
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> mutate;
        bool foreign;
        const char* line; // the error line, or the line of an ignored reply (then: Timeout)
    };
    const Case cases[] = {
        {"client mode", [](QByteArray& r) { r[0] = 0x23; }, false, "Error: Not an SNTP server reply (mode 3)"},
        {"broadcast", [](QByteArray& r) { r[0] = 0x25; }, false, "Error: Not an SNTP server reply (mode 5)"},
        {"kiss of death", [](QByteArray& r) { r[1] = 0; memcpy(r.data() + 12, "RATE", 4); }, false,
         "Error: SNTP server refused the request (Kiss-o'-Death \"RATE\")"},
        {"stratum 16", [](QByteArray& r) { r[1] = 16; }, false, "Error: SNTP server is unsynchronised (stratum 16)"},
        {"leap 3", [](QByteArray& r) { r[0] = char(0xE4); }, false, "Error: SNTP server clock is not synchronised"},
        {"no transmit time", [](QByteArray& r) { memset(r.data() + 40, 0, 8); }, false,
         "Error: SNTP reply carries no transmit time"},
        {"no receive time", [](QByteArray& r) { memset(r.data() + 32, 0, 8); }, false,
         "Error: SNTP reply carries no receive time"},
        {"sent before received", [](QByteArray& r) { shiftReceive(r, 10); }, false,
         "Error: SNTP reply is sent before the request was received (transmit time before receive time)"},
        {"held longer than the exchange", [](QByteArray& r) { shiftReceive(r, -10); }, false,
         "Error: SNTP reply gives a negative round-trip delay (the server held the request 10000 ms, "},
        {"not our request", [](QByteArray& r) { r[31] = char(r[31] ^ 0x40); }, false,
         "Reply ignored: it does not answer our request (originate time differs)"},
        {"foreign sender", [](QByteArray&) {}, true, "foreign"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SntpServer server;
        server.fromOther = c.foreign;
        server.shape = [&](int, QByteArray& r) {
            c.mutate(r);
            return true;
        };
        TimeRun run;
        ASSERT_TRUE(run.run(server.text()));
        const QStringList l = run.lines();
        EXPECT_EQ(*run.outcome, ToolOutcome::Failed);
        QString expected = QString::fromLatin1(c.line);
        if (c.foreign)
            expected = QStringLiteral("Reply from 127.0.0.1:%1 ignored: not the server asked (127.0.0.1:%2)")
                           .arg(server.other.localPort())
                           .arg(server.port());
        if (expected.endsWith(", ")) { // the rest of the line is measured
            ASSERT_EQ(l.size(), 2) << l.join('\n').toStdString();
            EXPECT_TRUE(l[1].startsWith(expected)) << l[1].toStdString();
            EXPECT_EQ(server.requests.size(), 1);
        } else if (expected.startsWith("Error: ")) {
            EXPECT_EQ(l, (QStringList{"connecting to 127.0.0.1 ...", expected})) << l.join('\n').toStdString();
            EXPECT_EQ(server.requests.size(), 1);
        } else {
            // Not taken: both attempts are answered the same way, then the run times out.
            EXPECT_EQ(l, (QStringList{"connecting to 127.0.0.1 ...", expected, expected, "Timeout"}))
                << l.join('\n').toStdString();
            EXPECT_EQ(server.requests.size(), 2);
        }
        EXPECT_FALSE(run.tool.hasReading());
    }
}

TEST(GetTimeTool, SecondAttemptAndLateFirstReply)
{
    // The first request goes unanswered; the second is answered.
    {
        SntpServer server;
        server.shape = [](int index, QByteArray&) { return index == 1; };
        TimeRun run;
        ASSERT_TRUE(run.run(server.text()));
        EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
        EXPECT_EQ(server.requests.size(), 2);
        // Each request its own stamp.
        EXPECT_NE(server.requests[0].mid(40, 8), server.requests[1].mid(40, 8));
    }
    // Silence: two requests, then "Timeout".
    {
        SntpServer server;
        server.shape = [](int, QByteArray&) { return false; };
        TimeRun run;
        ASSERT_TRUE(run.run(server.text()));
        EXPECT_EQ(*run.outcome, ToolOutcome::Failed);
        EXPECT_EQ(run.lines(), (QStringList{"connecting to 127.0.0.1 ...", "Timeout"}));
        EXPECT_EQ(server.requests.size(), 2);
        ASSERT_EQ(run.records.size(), 1);
        EXPECT_EQ(run.records[0].value("error").toString(), "Timeout");
    }
}

TEST(GetTimeTool, SetTimeMakesTheCallOrSaysWhyNot)
{
    SntpServer server;
    {
        TimeRun run;
        run.clock.shiftNs = -90 * kSec;
        ASSERT_TRUE(run.run(server.text()));
        const std::int64_t before = realNowNs();
        const SetClockResult r = run.tool.setClock();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        ASSERT_EQ(run.clock.sets.size(), 1);
        // The clock is set to the server's time: the real one here.
        EXPECT_NEAR(double(run.clock.sets[0] - before), 0.0, 100e6);
        EXPECT_EQ(run.tool.offsetNs(), 0);
        EXPECT_EQ(r.warning, GetTimeTool::TimeDaemonWarning());
    }
    {
        TimeRun run;
        run.clock.shiftNs = -90 * kSec;
        run.clock.setError = EPERM;
        ASSERT_TRUE(run.run(server.text()));
        const SetClockResult r = run.tool.setClock();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, platform::SetClockErrorText(EPERM));
        EXPECT_TRUE(r.error.contains("CAP_SYS_TIME"));
        EXPECT_TRUE(r.error.startsWith(QString::fromLocal8Bit(strerror(EPERM))));
        // Nothing pretends success: the offset stays.
        EXPECT_NEAR(double(run.tool.offsetNs()), 90e9, 100e6);
    }
    // --set: the same call after the reading, and its line; a refusal fails the run.
    {
        TimeRun run;
        run.clock.shiftNs = -90 * kSec;
        ASSERT_TRUE(run.run(server.text(), true));
        EXPECT_EQ(*run.outcome, ToolOutcome::Completed);
        EXPECT_EQ(run.clock.sets.size(), 1);
        EXPECT_NE(run.lineStarting("Local clock set to       : "), "<none>");
    }
    {
        TimeRun run;
        run.clock.shiftNs = -90 * kSec;
        run.clock.setError = EPERM;
        ASSERT_TRUE(run.run(server.text(), true));
        EXPECT_EQ(*run.outcome, ToolOutcome::Failed);
        EXPECT_EQ(run.lines().last(), "Error: Cannot set the clock: " + platform::SetClockErrorText(EPERM));
    }
}

// --set steps the clock only as far as GetTime/MaxStep allows (1000 s by
// default); a larger offset is shown, and set only with --force.
TEST(GetTimeTool, SetClockStepIsLimited)
{
    SntpServer server;
    struct Case { const char* what; std::int64_t shift; bool force; bool set; };
    const Case cases[] = {
        {"within the limit", -900 * kSec, false, true},
        {"over the limit", -2000 * kSec, false, false},
        {"over the limit, forced", -2000 * kSec, true, true},
        {"years off", 5LL * 365 * 86400 * kSec, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeRun run;
        run.clock.shiftNs = c.shift;
        ASSERT_TRUE(run.run(server.text(), true, c.force));
        EXPECT_EQ(*run.outcome, c.set ? ToolOutcome::Completed : ToolOutcome::Failed);
        EXPECT_EQ(run.clock.sets.size(), c.set ? 1 : 0);
        EXPECT_NE(run.lineStarting("Difference               : "), "<none>"); // shown in any case
        if (!c.set) {
            // The step as measured: the shift, give or take the round trip.
            const QString last = run.lines().last();
            EXPECT_TRUE(last == QStringLiteral("Error: The clock was not set: a step of %1 s is over the limit of 1000 s "
                                               "(GetTime/MaxStep; --force sets it)").arg(qAbs(c.shift) / kSec)
                        || last == QStringLiteral("Error: The clock was not set: a step of %1 s is over the limit of 1000 s "
                                                  "(GetTime/MaxStep; --force sets it)").arg(qAbs(c.shift) / kSec - 1))
                << last.toStdString();
        }
    }
}

// The server's time shown and recorded is its own Transmit Timestamp, not one
// made from the local clock and the measured offset.
TEST(GetTimeTool, RemoteTimeIsTheTransmitTimestamp)
{
    SntpServer server;
    NtpTimestamp sent = 0;
    server.shape = [&sent](int, QByteArray& r) {
        // A fraction just under .778 s: half the round trip added would show .778.
        const NtpTimestamp whole = qFromBigEndian<quint64>(r.constData() + 40) & ~0xffffffffULL;
        sent = whole | quint64(0.777999 * 4294967296.0);
        qToBigEndian<quint64>(sent, r.data() + 32);
        qToBigEndian<quint64>(sent, r.data() + 40);
        return true;
    };
    TimeRun run;
    ASSERT_TRUE(run.run(server.text()));
    ASSERT_EQ(*run.outcome, ToolOutcome::Completed);
    ASSERT_EQ(run.records.size(), 1);
    const qint64 ms = qint64((sent >> 32) - 2208988800ULL) * 1000 + 777;
    EXPECT_EQ(run.records[0].value("remote").toString(),
              QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs));
}

TEST(GetTimeTool, TimeDaemonsByProcessName)
{
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    auto process = [&](const QString& pid, const QByteArray& comm) {
        QDir(proc.path()).mkpath(pid);
        QFile f(proc.path() + "/" + pid + "/comm");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(comm);
    };
    process("1", "systemd\n");
    process("12", "bash\n");
    EXPECT_EQ(platform::RunningTimeDaemons(proc.path()), QStringList{});
    process("40", "chronyd\n");
    process("41", "chronyd\n");
    process("77", "systemd-timesyn\n");
    process("self", "ntpd\n"); // not a process directory
    EXPECT_EQ(platform::RunningTimeDaemons(proc.path()), (QStringList{"chronyd", "systemd-timesyncd"}));
}

} // namespace
