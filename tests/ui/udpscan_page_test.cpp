// The UDP Scanner page on the main window against loopback responders: the
// checks of the program's list, the final host order in the real pane,
// keep-found.

#include "uitestenv.h"

#include "app/settings.h"
#include "scanners/UdpCheck.h"
#include "shell/mainwin.h"
#include "uikit/textpane.h"
#include "scanners/udpscan.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QNetworkDatagram>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QUdpSocket>

using namespace uitest;

namespace {

// Answers every datagram with `reply` after `delayMs`.
class Responder : public QObject {
public:
    Responder(const QString& address, quint16 port, QByteArray reply, int delayMs) : reply_(std::move(reply))
    {
        ok = socket_.bind(QHostAddress(address), port);
        connect(&socket_, &QUdpSocket::readyRead, this, [this, delayMs] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                QTimer::singleShot(delayMs, this, [this, d] {
                    socket_.writeDatagram(reply_, d.senderAddress(), quint16(d.senderPort()));
                });
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    bool ok = false;

private:
    QByteArray reply_;
    QUdpSocket socket_;
};

} // namespace

class UdpScanPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    // Hosts answer in the reverse of their order; the pane ends with the blocks
    // in address order, the silent host absent, the reply bytes From..Till.
    void hostsInAddressOrderAndKeepFound()
    {
        FakeAsker ask;
        Responder first(QStringLiteral("127.0.0.1"), 0, QByteArray("\x00\x05" "first", 7), 500);
        QVERIFY(first.ok);
        Responder second(QStringLiteral("127.0.0.2"), first.port(), QByteArray("\x00\x05second", 8), 250);
        Responder third(QStringLiteral("127.0.0.3"), first.port(), QByteArray("\x00\x05third", 7), 0);
        if (!second.ok || !third.ok) QSKIP("the port is taken on 127.0.0.2/3");
        Options().UDPTester.PingBeforeScan = false;
        Options().UDPTester.ShowReply = true;
        Options().UDPTester.ShowOpenedOnly = true;
        auto w = initialisedWindow();
        TUdpCheck c;
        c.Port = first.port();
        c.Name = QStringLiteral("probe");
        c.Packet = QStringLiteral("hello");
        c.FilterMode = 1;
        c.FilterText = QStringLiteral("%05");
        c.DisplayMode = 1;
        c.From = 2;    // dialog 3..5
        c.Till = 4;
        UdpChecks().Clear();
        UdpChecks().AddNew(c);

        ToolPage* page = w->toolPage(UdpScanPageIndex);
        QVERIFY(page->available());
        page->keepButton()->click();
        QCOMPARE(ask.texts("information"), QStringList{"Nothing to compact"});

        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("127.0.0.4");
        page->start();
        QVERIFY(waitIdle(page));
        const QStringList lines = page->pane()->lines();
        QStringList blocks;
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("IP: ")) || line.startsWith(QLatin1String(" Port #"))) blocks << line;
        const QString port = QString::number(first.port());
        QCOMPARE(blocks, (QStringList{
            "IP: 127.0.0.1    Ports detected: 1 (*)", " Port #" + port + " (probe) .. Reply: fir",
            "IP: 127.0.0.2    Ports detected: 1 (*)", " Port #" + port + " (probe) .. Reply: sec",
            "IP: 127.0.0.3    Ports detected: 1 (*)", " Port #" + port + " (probe) .. Reply: thi"}));
        QVERIFY2(lines.last().isEmpty() && lines.at(lines.size() - 2).startsWith("Done (at "), qPrintable(lines.join('|')));
        // The document holds what the pane reports (earlier lines were rewritten in place).
        TextPane* pane = page->pane();
        pane->flush();
        const int row = int(lines.indexOf("IP: 127.0.0.1    Ports detected: 1 (*)"));
        QCOMPARE(pane->document()->findBlockByNumber(row).text(), lines.at(row));

        ask.answers = {true};
        page->keepButton()->click();
        QCOMPARE(ask.texts("confirm"), QStringList{"All information except list of detected ports will be removed.\r\nContinue?"});
        for (const QString& line : page->pane()->lines()) {
            QVERIFY(!line.startsWith("Started"));
            QVERIFY(!line.startsWith("Scanning"));
        }
        QVERIFY(page->pane()->lines().contains(" Port #" + port + " (probe) .. Reply: thi"));

        // The report's entries come from the scanner in the pane's final order;
        // a broken pane leaves the report as it was.
        const QList<UdpReportItem> items = UdpReportItemsOf(page->events());
        QCOMPARE(items.size(), 4);
        QCOMPARE(items.at(0).address, QStringLiteral("127.0.0.1"));
        QCOMPARE(items.at(1).address, QStringLiteral("127.0.0.2"));
        QCOMPARE(items.at(2).ports, QStringList{"Port #" + port + " (probe) .. Reply: thi"});
        QVERIFY(items.at(3).closing && items.at(3).text.startsWith("Done (at "));
        const ReportContext ctx = ReportContext::fromOptions();
        const QStringList html = UdpHtmlReport(items, QStringLiteral("UDP Scanner Report"), ctx);
        pane->clear();
        AppendLine(*pane, QStringLiteral("IP 10.9.9.9 Name: broken Reply time: 1 ms"));
        AppendLine(*pane, QStringLiteral(" Port 1"));
        QCOMPARE(UdpHtmlReport(UdpReportItemsOf(page->events()), QStringLiteral("UDP Scanner Report"), ctx), html);
    }
};

NETVANE_UI_TEST_MAIN(UdpScanPageTest)
#include "udpscan_page_test.moc"
