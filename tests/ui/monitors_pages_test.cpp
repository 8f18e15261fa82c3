// The IP Monitor's chart painted offscreen with known samples (pixel positions
// of points, lines and grid lines), the IP Monitor page's charts and sampling,
// and the Local Info page's tree.

#include "uitestenv.h"

#include "monitors/ui/monitor.h"
#include "shell/mainwin.h"
#include "uikit/textpane.h"

#include <QHostAddress>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QLabel>
#include <QPainter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace uitest;

namespace {

const QColor Background(0, 0, 128), Grid(0, 0, 255), Line1(0, 255, 0), Line2(0, 255, 255), Line3(255, 0, 0);

QImage paint(TQxMonitor& chart, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta); // anything not painted shows
    QPainter p(&image);
    chart.paintChart(p, w, h);
    return image;
}

void colours(TQxMonitor& chart)
{
    chart.setColor(Background);
    chart.setColorGrid(Grid);
    chart.setColorLine(0, Line1);
    chart.setColorLine(1, Line2);
    chart.setColorLine(2, Line3);
}

QList<int> rowsOfColour(const QImage& image, int x, const QColor& c)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y) == c) rows.append(y);
    return rows;
}

} // namespace

class MonitorsPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    // YGrids 6 on a 103-pixel chart: lines at 17, 34, 52, 69, 86 (103 is the bottom edge).
    void horizontalGridLines()
    {
        TQxMonitor chart;
        colours(chart);
        chart.setXGrids(0);
        chart.setYGrids(6);
        const QImage image = paint(chart, 200, 103);
        QCOMPARE(rowsOfColour(image, 100, Grid), (QList<int>{17, 34, 52, 69, 86}));
        // XGrids 0 draws no vertical line; nothing but background between the lines.
        for (int x = 0; x < 200; ++x) QCOMPARE(image.pixelColor(x, 10), Background);
    }

    // XGrids 4 on 200 pixels: x 50, 100, 150 (200 is off the right edge), none on the left edge.
    void verticalGridLines()
    {
        TQxMonitor chart;
        colours(chart);
        chart.setXGrids(4);
        chart.setYGrids(0);
        const QImage image = paint(chart, 200, 60);
        QList<int> columns;
        for (int x = 0; x < 200; ++x)
            if (image.pixelColor(x, 30) == Grid) columns.append(x);
        QCOMPARE(columns, (QList<int>{50, 100, 150}));
    }

    // ListSize 10, W 200: dx 20; with StartFrom0 off the oldest value is at x 0, the tenth at 180.
    // Heights: MaxValue 0 takes the largest value (103 on 103 pixels: one value per pixel).
    void seriesPoints()
    {
        TQxMonitor chart;
        colours(chart);
        chart.setXGrids(0);
        chart.setYGrids(0);
        chart.setStartFrom0(false);
        chart.setListSize(10);
        for (int v : {40, 40, 40, 40, 40, 103, 40, 40, 40, 60}) chart.AddValue1(v);
        const QImage image = paint(chart, 200, 103);
        QCOMPARE(image.pixelColor(0, 103 - 40), Line1);    // oldest point
        QCOMPARE(image.pixelColor(50, 103 - 40), Line1);   // flat part between points
        QCOMPARE(image.pixelColor(100, 0), Line1);         // the peak: value 103 at the top row
        QCOMPARE(image.pixelColor(180, 103 - 60), Line1);  // the tenth point
        QCOMPARE(image.pixelColor(181, 103 - 60), Background); // nothing beyond it
        QCOMPARE(image.pixelColor(50, 103 - 41), Background);
        // The eleventh value drops the first.
        chart.AddValue1(10);
        QCOMPARE(chart.series(0).size(), 10);
        QCOMPARE(chart.series(0).first(), 40);
        QCOMPARE(chart.series(0).last(), 10);
    }

    // Equal values of series 1 and 2 lie side by side: series 2 is shifted 2 pixels right.
    // StartFrom0 starts each line at the bottom-left corner; Show0Value lifts zeros into view.
    void shiftsStartAndZeroes()
    {
        TQxMonitor chart;
        colours(chart);
        chart.setXGrids(0);
        chart.setYGrids(0);
        chart.setMaxValue(100);
        chart.setStartFrom0(false);
        for (int i = 0; i < 10; ++i) {
            chart.AddValue1(50);
            chart.AddValue2(50);
        }
        QImage image = paint(chart, 200, 100);
        QCOMPARE(image.pixelColor(182, 50), Line2);
        QCOMPARE(image.pixelColor(183, 50), Background);
        QCOMPARE(image.pixelColor(10, 50), Line2); // drawn after series 1, on top of it

        TQxMonitor zero;
        colours(zero);
        zero.setXGrids(0);
        zero.setYGrids(0);
        zero.setMaxValue(10);
        for (int i = 0; i < 10; ++i) zero.AddValue1(0);
        QCOMPARE(paint(zero, 200, 100).pixelColor(100, 99), Background); // zeros lie on the edge below
        zero.setShow0Value(true);
        QCOMPARE(paint(zero, 200, 100).pixelColor(100, 99), Line1);

        TQxMonitor from0;
        colours(from0);
        from0.setXGrids(0);
        from0.setYGrids(0);
        from0.setMaxValue(100);
        from0.setShow0Value(true);
        from0.AddValue1(100); // StartFrom0 (the default): from (0, H-1) up to (20, -1)
        image = paint(from0, 200, 100);
        QCOMPARE(image.pixelColor(0, 99), Line1);
        QCOMPARE(image.pixelColor(10, 49), Line1);
    }

    // All series empty or zero: background and grid only; a zero-height chart paints nothing.
    void emptyAndZeroHeight()
    {
        TQxMonitor chart;
        colours(chart);
        chart.setXGrids(0);
        chart.setYGrids(4);
        for (int i = 0; i < 5; ++i) chart.AddValue1(0);
        const QImage image = paint(chart, 100, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; x += 7) {
                const QColor c = image.pixelColor(x, y);
                QVERIFY2(c == Background || (c == Grid && y % 10 == 0), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
        QImage empty(100, 1, QImage::Format_RGB32);
        empty.fill(Qt::magenta);
        QPainter p(&empty);
        chart.paintChart(p, 100, 0);
        QCOMPARE(empty.pixelColor(5, 0), QColor(Qt::magenta));
    }

    void listSizeAndStartFromRight()
    {
        TQxMonitor chart;
        chart.setStartFromRight(true);
        chart.AddValue1(5);
        QCOMPARE(chart.series(0), (QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 5}));
        chart.setListSize(3);
        QCOMPARE(chart.series(0), (QList<int>{0, 0, 5}));
        chart.setListSize(0); // ignored
        QCOMPARE(chart.ListSize(), 3);
    }

    // The page: three charts with their list sizes; showing the page starts sampling,
    // which fills the charts and the counter labels.
    void ipMonitorPage()
    {
        Options().IPMonitor.MonTime = 20;
        auto w = initialisedWindow();
        w->SelectToolPage(IPMonitorPageIndex);
        auto* tcp = w->findChild<TQxMonitor*>(QStringLiteral("QxMonitor1"));
        auto* udp = w->findChild<TQxMonitor*>(QStringLiteral("QxMonitor2"));
        auto* icmp = w->findChild<TQxMonitor*>(QStringLiteral("QxMonitor3"));
        QVERIFY(tcp && udp && icmp);
        QCOMPARE(tcp->ListSize(), 32);
        QCOMPARE(udp->ListSize(), 10);
        QCOMPARE(tcp->XGrids(), 0);
        QCOMPARE(tcp->YGrids(), 6);
        QCOMPARE(udp->Color(), StandardColor(4));
        QCOMPARE(icmp->ColorLine(2), StandardColor(9));
        QTRY_VERIFY_WITH_TIMEOUT(icmp->series(2).size() >= 3, 5000);
        QCOMPARE(tcp->series(2).size(), 0); // TCP has no error series
        auto* label = w->findChild<QLabel*>(QStringLiteral("TcpInLabel"));
        QVERIFY(label);
        bool number = false;
        label->text().toULongLong(&number);
        QVERIFY2(number, qPrintable(label->text()));
        QVERIFY(!label->isHidden()); // ShowCounters is on by default
        auto* timer = w->findChild<QTimer*>(QStringLiteral("MonitorTimer"));
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 20);
        // Another page in front: the sampling goes on.
        w->SelectToolPage(InfoPageIndex);
        QTest::qWait(100);
        QVERIFY(timer->isActive());
    }

    // MonTime below 10 ms is raised to 10.
    void monTimeClamp()
    {
        Options().IPMonitor.MonTime = 0;
        auto w = initialisedWindow();
        w->SelectToolPage(IPMonitorPageIndex);
        auto* timer = w->findChild<QTimer*>(QStringLiteral("MonitorTimer"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 10);
    }

    // Loopback traffic while the page samples: datagrams to a closed port count as UDP
    // errors (udpNoPorts) in the UDP chart. With NETVANE_SCREENSHOTS=FOLDER the IP Monitor
    // page (after a few seconds of traffic) and the Local Info page are saved there.
    void trafficAndScreenshots()
    {
        const QString folder = qEnvironmentVariable("NETVANE_SCREENSHOTS");
        Options().IPMonitor.MonTime = folder.isEmpty() ? 100 : 250;
        auto w = initialisedWindow();
        w->resize(900, 640);
        w->show();
        w->SelectToolPage(IPMonitorPageIndex);
        auto* udp = w->findChild<TQxMonitor*>(QStringLiteral("QxMonitor2"));
        QVERIFY(udp);
        // The chart keeps every sample of the run (however slow the machine), so that
        // its sum covers all the datagrams.
        if (folder.isEmpty()) udp->setListSize(1000000);
        QUdpSocket closed;
        QVERIFY(closed.bind(QHostAddress::LocalHost, 0));
        const quint16 closedPort = closed.localPort();
        closed.close(); // nobody listens there now
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.serverPort());
        QVERIFY(client.waitForConnected(2000));
        QTRY_VERIFY(server.hasPendingConnections());
        QTcpSocket* peer = server.nextPendingConnection();
        QUdpSocket sender;
        const int rounds = folder.isEmpty() ? 4 : 24;
        int sent = 0;
        for (int round = 0; round < rounds; ++round) {
            const int burst = 5 + (round * 7) % 23; // uneven, so the lines move
            for (int i = 0; i < burst; ++i, ++sent)
                sender.writeDatagram(QByteArray("lab"), QHostAddress::LocalHost, closedPort);
            for (int i = 0; i < burst / 3 + 1; ++i) {
                client.write(QByteArray(200, 'x'));
                client.flush();
                QTRY_VERIFY(peer->bytesAvailable() > 0);
                peer->readAll();
                peer->write("ok");
            }
            QTest::qWait(Options().IPMonitor.MonTime);
        }
        const auto errors = [udp] {
            long long sum = 0;
            for (int v : udp->series(2)) sum += v;
            return sum;
        };
        if (folder.isEmpty()) {
            // Every datagram of the run is counted once its interval has been sampled.
            QTRY_VERIFY2_WITH_TIMEOUT(errors() >= sent, qPrintable(QStringLiteral("%1 < %2").arg(errors()).arg(sent)), 10000);
            return;
        }
        QTest::qWait(3 * Options().IPMonitor.MonTime);
        QVERIFY(errors() > 0);
        QVERIFY(w->grab().save(folder + QStringLiteral("/ipmonitor.png")));
        w->SelectToolPage(InfoPageIndex);
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("LocalInfoTree"));
        tree->setCurrentItem(tree->topLevelItem(4)); // Network Interfaces
        QTest::qWait(100);
        QVERIFY(w->grab().save(folder + QStringLiteral("/localinfo.png")));
    }

    void localInfoTree()
    {
        auto w = initialisedWindow();
        auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("LocalInfoTree"));
        auto* refresh = w->findChild<QToolButton*>(QStringLiteral("RefreshLInfoBtn"));
        QVERIFY(tree && refresh);
        QCOMPARE(tree->topLevelItemCount(), 7);
        QCOMPARE(tree->topLevelItem(2)->text(0), QStringLiteral("Statistic"));
        QCOMPARE(tree->topLevelItem(2)->childCount(), 4);
        TextPane* pane = w->toolPage(InfoPageIndex)->pane();
        tree->setCurrentItem(tree->topLevelItem(2)->child(1)); // TCP
        QCOMPARE(pane->line(0), QStringLiteral("---------------------  TCP Statistics  --------------------"));
        QVERIFY(refresh->isEnabled());
        tree->setCurrentItem(tree->topLevelItem(6)); // All information
        QTRY_VERIFY(pane->line(0).startsWith(QStringLiteral("OS Version : "))); // after the host lookup
        QVERIFY(!refresh->isEnabled());
        tree->setCurrentItem(tree->topLevelItem(0)->child(0)); // More about CPU
        QVERIFY(!refresh->isEnabled());
        tree->setCurrentItem(tree->topLevelItem(3)); // Route Table
        QCOMPARE(pane->line(0), QStringLiteral("-----------------------  Route Table  ---------------------"));
        QVERIFY(pane->line(1).startsWith(QStringLiteral("Number of entries : ")));
    }
};

NETVANE_UI_TEST_MAIN(MonitorsPagesTest)
#include "monitors_pages_test.moc"
