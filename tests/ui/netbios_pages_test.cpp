// The NetBIOS and NB Scanner pages on the main window: the adapter text's
// conversion error, the empty scan list, keep-found, and a loopback scan whose
// host has no SMB server.

#include "uitestenv.h"

#include "app/settings.h"
#include "scanners/ScanLists.h"
#include "shell/mainwin.h"
#include "uikit/textpane.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>

using namespace uitest;

class NetBIOSPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    void badAdapterTextIsAMessageBox()
    {
        FakeAsker ask;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(NetBIOSPageIndex);
        QVERIFY(page->available());
        page->box1()->setEditText("127.0.0.1");
        w->findChild<QLineEdit*>("NetBIOSAdpNum")->setText(" 1-x ");
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(ask.texts("error"), QStringList{"'x' is not a valid integer value"});
        QCOMPARE(w->findChild<QLineEdit*>("NetBIOSAdpNum")->text(), QStringLiteral("1-x")); // trimmed and written back
        QVERIFY(!page->pane()->text().contains("GetStatus"));
    }

    void emptyScanListAndKeepFound()
    {
        FakeAsker ask;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(NetBIOSPageIndex);
        page->keepButton()->click();
        QCOMPARE(ask.texts("information"), QStringList{"Not enough data to compact."});

        ScanList(ScanListGlobal).clear();
        Options().Environ.ScanListMode = 0;
        page->useList()->setChecked(true);
        page->start();
        QVERIFY(waitIdle(page));
        QVERIFY(page->pane()->lines().contains(
            "Scan list is empty. Please, check out the \"Scan List\" page in the Options dialog."));

        // Keep-found leaves only successful blocks (and the last line).
        page->pane()->clear();
        for (const char* line : {"", "GetStatus (Machine : a  Interface : 0) .. Result : command timed out", "",
                                 "GetStatus (Machine : b  Interface : 0) .. Result : Ok",
                                 "Adapter Address               : 00:00:00:00:00:00", "", "end"})
            AppendLine(*page->pane(), QString::fromLatin1(line));
        ask.answers = {true};
        page->keepButton()->click();
        QCOMPARE(ask.texts("confirm"), QStringList{"Are you sure?"});
        QCOMPARE(page->pane()->lines(), (QStringList{"GetStatus (Machine : b  Interface : 0) .. Result : Ok",
                                                     "Adapter Address               : 00:00:00:00:00:00", "", "end"}));
    }

    // 127.0.0.1 has no name server and no SMB server: OS unknown, an error row.
    void loopbackHostWithoutSmbServer()
    {
        FakeAsker ask;
        Options().NBScanner.NBScanPing = false;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(NBScanPageIndex);
        QVERIFY(page->available());
        auto* list = qobject_cast<QTreeView*>(page->list());
        QVERIFY(list);
        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("127.0.0.1");
        page->start();
        QVERIFY(waitIdle(page, 30000));
        QAbstractItemModel* m = list->model();
        QCOMPARE(m->columnCount(), 8);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Status"));
        QCOMPARE(m->rowCount(), 4);
        QVERIFY(m->index(0, 0).data().toString().startsWith("Started (at "));
        QCOMPARE(m->index(1, 0).data().toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(m->index(1, 1).data().toString(), QStringLiteral("Error: Connection refused"));
        QVERIFY(m->index(2, 0).data().toString().startsWith("Done (at "));
        QCOMPARE(m->index(3, 0).data().toString(), QString());

        // Keep-found removes the error row, keeps the start, end and last rows.
        page->keepButton()->click();
        QCOMPARE(m->rowCount(), 3);
        QVERIFY(ask.texts("confirm").isEmpty());
    }
};

NETVANE_UI_TEST_MAIN(NetBIOSPagesTest)
#include "netbios_pages_test.moc"
