// The NS Lookup page on the main window in advanced mode, against a DNS server
// on the loopback interface: the host box, the "Use List" box and the pane.

#include "uitestenv.h"

#include "app/settings.h"
#include "scanners/ScanLists.h"
#include "uikit/textpane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QNetworkDatagram>
#include <QUdpSocket>

using namespace uitest;

namespace {

// Answers every query with one A record 10.201.3.80 for the name asked.
class DnsServer : public QObject {
public:
    DnsServer()
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        connect(&socket_, &QUdpSocket::readyRead, this, [this] {
            while (socket_.hasPendingDatagrams()) {
                const QNetworkDatagram d = socket_.receiveDatagram();
                QByteArray r = d.data();
                ++queries;
                r[2] = char(0x85);
                r[3] = 0;
                r[7] = 1;
                r += QByteArray::fromHex("c00c00010001000000050004" "0ac90350");
                socket_.writeDatagram(d.makeReply(r));
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    int queries = 0;

private:
    QUdpSocket socket_;
};

QStringList paneLines(ToolPage* page)
{
    QStringList out;
    for (int i = 0; i < page->pane()->lineCount(); ++i) out << page->pane()->line(i);
    return out;
}

} // namespace

class LookupPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        freshSettings();
        Options().Lookup.Mode = 1;
        Options().Lookup.Server = QStringLiteral("127.0.0.1");
        Options().Lookup.ReplyMode = 0;
        Options().Environ.ShowScanListAfterChecked = false;
    }

    void advancedLookupOfTheBox()
    {
        DnsServer server;
        Options().Lookup.Port = server.port();
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(LookUpPageIndex);
        QVERIFY(page->available());
        page->box1()->setEditText(QStringLiteral("  HTTP://web.example.lab/ "));
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(paneLines(page), (QStringList{"Query \"web.example.lab\" (type A) to the 127.0.0.1 ...",
                                               "Query results for web.example.lab:",
                                               "  DATA        : RR lists an IPv4 of [10.201.3.80]", ""}));
        // The box and its history hold the host as it was looked up.
        QCOMPARE(page->box1()->currentText(), QStringLiteral("web.example.lab"));
        QCOMPARE(page->box1()->itemText(0), QStringLiteral("web.example.lab"));
    }

    void useListTakesTheScanList()
    {
        DnsServer server;
        Options().Lookup.Port = server.port();
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(LookUpPageIndex);
        QVERIFY(page->useList());
        ScanList(ScanListGlobal) = QStringList{QStringLiteral("a.example.lab"), QStringLiteral("b.example.lab")};
        page->useList()->setChecked(true);
        QVERIFY(!page->box1()->isEnabled());
        page->start();
        QVERIFY(waitIdle(page));
        const QStringList lines = paneLines(page);
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], QStringLiteral("Query \"a.example.lab\" (type A) to the 127.0.0.1 ..."));
        QCOMPARE(lines[3], QString());
        QCOMPARE(lines[4], QStringLiteral("Query \"b.example.lab\" (type A) to the 127.0.0.1 ..."));
        QCOMPARE(server.queries, 2);

        ScanList(ScanListGlobal).clear();
        page->pane()->clear();
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(paneLines(page).first(),
                 QStringLiteral("Scan list is empty. Please, check out the \"Scan List\" page in the Options dialog."));
    }

    void stopEndsTheWait()
    {
        // Nobody answers on this port: the attempt waits for its time-out, Stop ends it.
        QUdpSocket silent;
        silent.bind(QHostAddress::LocalHost, 0);
        Options().Lookup.Port = silent.localPort();
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(LookUpPageIndex);
        page->box1()->setEditText(QStringLiteral("web.example.lab"));
        page->start();
        QVERIFY(QTest::qWaitFor([&silent] { return silent.hasPendingDatagrams(); }, 5000));
        page->stop();
        QVERIFY(waitIdle(page, 2000));
        QCOMPARE(paneLines(page), (QStringList{"Query \"web.example.lab\" (type A) to the 127.0.0.1 ...",
                                               "Canceled by user", ""}));
    }
};

NETVANE_UI_TEST_MAIN(LookupPageTest)
#include "lookup_page_test.moc"
