// The Get Time page: the server list, a reading against an SNTP server on the
// loopback interface, Synchronize on a clock of the test's own (the machine's
// clock is never set), and the unattended "/SETTIME" run.

#include "uitestenv.h"

#include "clients/gettime.h"
#include "codec/timeproto.h"
#include "platform/clock.h"
#include "shell/startup.h"
#include "uikit/textpane.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QUdpSocket>
#include <QtEndian>

#include <cerrno>

using namespace uitest;

namespace {

constexpr qint64 kSec = 1000000000;

qint64 realNowNs() { return platform::SystemClock().nowNs(); }

class ShiftedClock : public platform::SystemClock {
public:
    qint64 shiftNs = 0;
    int setError = 0;
    QList<qint64> sets;
    ShiftedClock() { platform::setSystemClock(this); }
    ~ShiftedClock() override { platform::setSystemClock(nullptr); }
    std::int64_t nowNs() const override { return realNowNs() + shiftNs; }
    int setNs(std::int64_t ns) override
    {
        if (setError) return setError;
        sets << ns;
        shiftNs = ns - realNowNs();
        return 0;
    }
};

// SNTP on 127.0.0.1 with the real time; `silent` answers nothing.
class SntpServer : public QObject {
public:
    explicit SntpServer(bool silent = false)
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        connect(&socket_, &QUdpSocket::readyRead, this, [this, silent] {
            while (socket_.hasPendingDatagrams()) {
                QHostAddress from;
                quint16 port = 0;
                QByteArray req(int(socket_.pendingDatagramSize()), '\0');
                socket_.readDatagram(req.data(), req.size(), &from, &port);
                ++requests;
                if (silent || req.size() < 48) continue;
                const quint64 now = codec::NtpFromUnixNs(realNowNs());
                QByteArray reply(48, '\0');
                reply[0] = 0x24;
                reply[1] = 2;
                memcpy(reply.data() + 24, req.constData() + 40, 8);
                qToBigEndian<quint64>(now, reply.data() + 32);
                qToBigEndian<quint64>(now, reply.data() + 40);
                socket_.writeDatagram(reply, from, port);
            }
        });
    }
    QString text() const { return QStringLiteral("127.0.0.1:%1").arg(socket_.localPort()); }
    int requests = 0;

private:
    QUdpSocket socket_;
};

QStringList paneLines(ToolPage* page) { return page->pane()->lines(); }

} // namespace

class GetTimePageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    void serverListFromTheShippedFile()
    {
        auto w = initialisedWindow();
        QComboBox* host = w->toolPage(TimePageIndex)->box1();
        QVERIFY(host->findText(QStringLiteral("pool.ntp.org")) >= 0);
        QVERIFY(host->findText(QStringLiteral("time.nist.gov:37")) >= 0);
        QCOMPARE(host->currentText(), QStringLiteral("pool.ntp.org"));
        auto* setTime = w->findChild<QPushButton*>(QStringLiteral("SetTimeBtn"));
        QVERIFY(setTime && !setTime->isEnabled());
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("RemoteTimeLbl"))->text(), QStringLiteral("Unknown"));
    }

    void readingThenSynchronize()
    {
        FakeAsker ask;
        ShiftedClock clock;
        clock.shiftNs = -90 * kSec;
        SntpServer server;
        auto w = initialisedWindow();
        w->SelectToolPage(TimePageIndex);
        ToolPage* page = w->toolPage(TimePageIndex);
        page->box1()->setEditText(server.text());
        page->start();
        QVERIFY(waitIdle(page));
        const QStringList lines = paneLines(page);
        QVERIFY2(lines.contains(QStringLiteral("Difference               : +00:01:30")), qPrintable(lines.join('\n')));
        QCOMPARE(lines.last(), QString());
        auto* setTime = w->findChild<QPushButton*>(QStringLiteral("SetTimeBtn"));
        QVERIFY(setTime->isEnabled());

        // Refused: the system's text in an error box, the pane unchanged, nothing set.
        clock.setError = EPERM;
        setTime->click();
        QCOMPARE(ask.texts(QStringLiteral("error")), QStringList{platform::SetClockErrorText(EPERM)});
        QCOMPARE(paneLines(page), lines);
        QVERIFY(clock.sets.isEmpty());

        clock.setError = 0;
        const qint64 before = realNowNs();
        setTime->click();
        QCOMPARE(clock.sets.size(), 1);
        QVERIFY(qAbs(clock.sets[0] - before) < 200000000); // set to the server's (the real) time
        // A running time daemon is named; otherwise nothing is said.
        const QString warning = GetTimeTool::TimeDaemonWarning();
        QCOMPARE(ask.texts(QStringLiteral("information")),
                 warning.isEmpty() ? QStringList{} : QStringList{warning});
    }

    void unattended_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("setError");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("silent server") << true << 0 << 1;
        QTest::newRow("clock set refused") << false << int(EPERM) << 1;
        QTest::newRow("clock set") << false << 0 << 0;
    }

    void unattended()
    {
        QFETCH(bool, silent);
        QFETCH(int, setError);
        QFETCH(int, exitCode);
        FakeAsker ask;
        ShiftedClock clock;
        clock.shiftNs = -90 * kSec;
        clock.setError = setError;
        SntpServer server(silent);
        SetNetvaneExitCode(-1);
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TimePageIndex);
        w->setArguments({QStringLiteral("/SETTIME"), QStringLiteral("1"), server.text()});
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!paneLines(page).isEmpty(), 5000); // the first activation started it
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 15000);
        QCOMPARE(NetvaneExitCode(), exitCode);
        const QStringList lines = paneLines(page);
        QCOMPARE(lines.mid(0, 4), (QStringList{"Auto syncronize time mode", "TryCount  : 1", "HostCount : 1", ""}));
        if (silent) {
            QCOMPARE(server.requests, 2);
            QVERIFY(lines.contains(QStringLiteral("Timeout")));
        }
        if (setError)
            QVERIFY(lines.contains("Error: Cannot set the clock: " + platform::SetClockErrorText(setError)));
        QCOMPARE(clock.sets.size(), !silent && !setError ? 1 : 0);
        // Unattended: no message box, whatever happened.
        QVERIFY(ask.texts(QStringLiteral("error")).isEmpty());
        QVERIFY(ask.texts(QStringLiteral("information")).isEmpty());
    }
};

NETVANE_UI_TEST_MAIN(GetTimePageTest)
#include "gettime_page_test.moc"
