// The SNMP Scanner page against a loopback agent (rows, custom columns,
// keep-found, the agent remembered) and the "Sysinfo target" dialog.

#include "uitestenv.h"

#include "../unit/fake_snmp_agent.h"
#include "app/datafolder.h"
#include "scanners/snmpscan.h"
#include "snmp/SnmpTarget.h"
#include "snmp/ui/SnmpTargetWin.h"
#include "uikit/helpLib2.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QUrl>
#include <QTreeView>

using namespace uitest;

class SnmpPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { freshSettings(); }

    void scannerPageFillsItsListAndCompacts()
    {
        FakeMib mib;
        mib.emplace("1.3.6.1.2.1.1.1.0", codec::snmp::VarBind{"1.3.6.1.2.1.1.1.0", codec::ber::tag::OctetString, "Page agent"});
        mib.emplace("1.3.6.1.2.1.1.5.0", codec::snmp::VarBind{"1.3.6.1.2.1.1.5.0", codec::ber::tag::OctetString, "pagehost"});
        FakeSnmpAgent agent(FakeSnmpAgent::table(mib, "public"));
        QVERIFY(agent.bound());
        Options().SnmpScan.Port = agent.port();
        Options().SnmpScan.PingBeforeScan = false;
        Options().SnmpScan.Timeout = 1000;
        Options().SnmpScan.Retries = 1;
        Options().SnmpUserFields = {SnmpUserField{QStringLiteral("1.3.6.1.2.1.1.5.0"), QStringLiteral("Name"), true}};
        ProgramSnmpTargets().Clear();

        FakeAsker ask;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(SnmpScanPageIndex);
        QVERIFY(page->available());
        page->box1()->setEditText("");
        page->box2()->setEditText("");
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(ask.texts("information"), QStringList{"Address range not specified."});

        page->box1()->setEditText("127.0.0.1");
        page->box2()->setEditText("127.0.0.2");
        page->start();
        QVERIFY(waitIdle(page));
        QAbstractItemModel* m = page->list()->model();
        QCOMPARE(m->columnCount(), 10);
        QCOMPARE(m->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(m->rowCount(), 5);
        QVERIFY(m->index(1, 1).data().toString().startsWith("Reply time: "));
        QCOMPARE(m->index(1, 3).data().toString(), QStringLiteral("Page agent"));
        QCOMPARE(m->index(1, 8).data().toString(), QStringLiteral("public"));
        QCOMPARE(m->index(1, 9).data().toString(), QStringLiteral("pagehost"));
        QCOMPARE(m->index(2, 1).data().toString(), QStringLiteral("Connection closed by the remote host"));
        QCOMPARE(ProgramSnmpTargets().Count(), 1);

        // Keep only found resources: the agent's row and the last row stay.
        page->keepButton()->click();
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("127.0.0.1"));
    }

    void targetDialogListsAgentsAndChecksItsFields()
    {
        FakeAsker ask;
        TSnmpTargetRec a;
        a.address = 0x0A000001;
        a.version = 0;
        a.community = "first";
        TSnmpTargetRec b;
        b.address = 0x0AC903A2;
        b.port = 1161;
        b.community = "lab2ro";
        TSnmpTargetForm form;
        form.setTargets({a, b});
        QCOMPARE(form.hostCombo()->count(), 2);
        QCOMPARE(form.hostCombo()->itemText(0), QStringLiteral("10.201.3.162:1161"));  // newest first
        QCOMPARE(form.versionCombo()->currentText(), QStringLiteral("version 2c"));
        form.hostCombo()->setEditText(QStringLiteral("10.0.0.1"));
        QCOMPARE(form.versionCombo()->currentText(), QStringLiteral("version 1"));
        QCOMPARE(form.communityCombo()->currentText(), QStringLiteral("first"));

        form.hostCombo()->setEditText(QStringLiteral("  "));
        QVERIFY(!form.OkBtnClick());
        form.hostCombo()->setEditText(QStringLiteral("127.0.0.1:1161"));
        form.communityCombo()->setEditText(QString());
        QVERIFY(!form.OkBtnClick());
        QCOMPARE(ask.texts("warning"), (QStringList{"Please provide target host name or IP", "Please provide community string"}));
        form.communityCombo()->setEditText(QStringLiteral(" private "));
        QVERIFY(form.OkBtnClick());
        QCOMPARE(form.target().address, 0x7F000001u);
        QCOMPARE(form.target().port, 1161);
        QCOMPARE(form.target().community, QByteArray("private"));
        QVERIFY(form.target().hostName.isEmpty());
        QVERIFY(form.communityCombo()->findText(QStringLiteral("private")) >= 0);

        // "&Help" opens the help at the System Info topic.
        QDir().mkpath(DataFolder() + QStringLiteral("DOC/English"));
        QFile start(DataFolder() + QStringLiteral("DOC/English/mframe.htm"));
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.close();
        QList<QUrl> opened;
        setUrlOpener([&opened](const QUrl& url) {
            opened << url;
            return true;
        });
        auto* help = form.findChild<QPushButton*>(QStringLiteral("HelpBtn"));
        QVERIFY(help);
        QCOMPARE(help->text(), QStringLiteral("&Help"));
        help->click();
        setUrlOpener(nullptr);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().fragment(), QStringLiteral("info.htm#sysinfo"));
    }
};

NETVANE_UI_TEST_MAIN(SnmpPagesTest)
#include "snmp_pages_test.moc"
