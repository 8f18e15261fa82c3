// The Trap Watcher page on the main window: Start/Stop with its status rows,
// traps from a loopback sender in the list with counters and marking, the
// display modes and MaxItems, the Date column's order flip, a listen error that
// releases the button, and the filter dialog's OK checks and storing.

#include "uitestenv.h"

#include "shell/OptDlg.h"
#include "shell/saveprint.h"

#include "codec/snmp.h"
#include "monitors/TrapFilter.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace uitest;
using namespace codec;

namespace {

QString cell(QAbstractItemModel* m, int row, int column)
{
    return m->data(m->index(row, column)).toString();
}

int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

void sendTrap(int port, const std::string& trapOid, const std::string& value)
{
    snmp::Message m;
    m.version = snmp::kVersion2c;
    m.pduType = ber::tag::TrapV2;
    m.varbinds = {{"1.3.6.1.2.1.1.3.0", ber::tag::TimeTicks, "100"},
                  {"1.3.6.1.6.3.1.1.4.1.0", ber::tag::Oid, trapOid},
                  {"1.3.6.1.2.1.1.5.0", ber::tag::OctetString, value}};
    const auto bytes = *snmp::encode(m).value;
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

} // namespace

class TrapsPageTest : public QObject {
    Q_OBJECT

private:
    QString folder_;
    FakeAsker asker_;
    int port_ = 0;

    static QAbstractButton* startButton(ToolPage* page) { return page->startButton(); }

private Q_SLOTS:
    void init()
    {
        folder_ = freshSettings();
        asker_.records.clear();
        asker_.answers.clear();
        InstallTrapFilterHooks(); // as start-up does: the filter is saved with the settings
        LiveTrapFilter() = TTrapRec();
        port_ = freePort();
        Options().TrapWatcher.Port = port_;
    }

    void startReceiveMarkAndStop()
    {
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TrapPageIndex);
        QVERIFY(page->available());
        LiveTrapFilter().Filter.GenericMode = 1;
        LiveTrapFilter().Filter.GenericSet = 1 << 2; // link down passes
        QAbstractItemModel* model = page->list()->model();
        startButton(page)->click();
        QVERIFY(page->isRunning());
        QCOMPARE(startButton(page)->text(), QStringLiteral("Stop"));
        QVERIFY(!page->statusIcon()->isHidden());
        QCOMPARE(cell(model, 0, 1), QStringLiteral("Started (port #%1)").arg(port_));
        sendTrap(port_, "1.3.6.1.6.3.1.1.5.3", " down ");
        sendTrap(port_, "1.3.6.1.6.3.1.1.5.4", "up");
        QVERIFY(QTest::qWaitFor([&] { return model->rowCount() == 3; }, 5000));
        QCOMPARE(cell(model, 1, 1), QStringLiteral("127.0.0.1"));
        QCOMPARE(cell(model, 1, 2), QStringLiteral("Link Down (2.0)"));
        QCOMPARE(cell(model, 1, 4), QStringLiteral("1.3.6.1.2.1.1.5.0"));
        QCOMPARE(cell(model, 1, 5), QStringLiteral("down"));
        QCOMPARE(model->data(model->index(1, 0), Qt::UserRole).toInt(), 1);
        QCOMPARE(model->data(model->index(2, 0), Qt::UserRole).toInt(), 0);
        QVERIFY(model->data(model->index(1, 0), Qt::ForegroundRole).isValid());  // marked (display mode 2)
        QVERIFY(!model->data(model->index(2, 0), Qt::ForegroundRole).isValid());
        QCOMPARE(w->findChild<QLineEdit*>("TrapsReceivedEdit")->text(), QStringLiteral("2"));
        QCOMPARE(w->findChild<QLineEdit*>("TrapsFilteredEdit")->text(), QStringLiteral("1"));
        // Save as Text writes the list's text export: captions, a rule, a line a row.
        const QStringList text = pageSaver(TrapPageIndex).textLines(page);
        QCOMPARE(text.size(), 2 + model->rowCount());
        QVERIFY(text[0].startsWith(QStringLiteral("Date")));
        QCOMPARE(text[1], QString(133, QLatin1Char('-')));
        QVERIFY(text[3].contains(QStringLiteral("Link Down (2.0)")));

        // Clicking "Date" twice restores the order.
        QHeaderView* header = page->list()->header();
        emit header->sectionClicked(0);
        QCOMPARE(cell(model, 0, 5), QStringLiteral("up"));
        QVERIFY(!Options().TrapWatcher.AddToEnd);
        emit header->sectionClicked(0);
        QCOMPARE(cell(model, 2, 5), QStringLiteral("up"));
        QVERIFY(Options().TrapWatcher.AddToEnd);

        startButton(page)->click();
        QVERIFY(waitIdle(page));
        QCOMPARE(startButton(page)->text(), QStringLiteral("Start"));
        QVERIFY(page->statusIcon()->isHidden());
        QCOMPARE(cell(model, model->rowCount() - 1, 1), QStringLiteral("Watcher stopped"));
    }

    void filteredOnlyAndMaxItems()
    {
        Options().TrapWatcher.Display = 1;
        Options().TrapWatcher.MaxItems = 5;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TrapPageIndex);
        LiveTrapFilter().Filter.GenericMode = 1;
        LiveTrapFilter().Filter.GenericSet = 1 << 3; // link up passes
        QAbstractItemModel* model = page->list()->model();
        startButton(page)->click();
        QVERIFY(page->isRunning());
        for (int i = 0; i < 40; ++i) {
            sendTrap(port_, "1.3.6.1.6.3.1.1.5.4", "up" + std::to_string(i));
            sendTrap(port_, "1.3.6.1.6.3.1.1.5.3", "down");
        }
        auto* received = w->findChild<QLineEdit*>("TrapsReceivedEdit");
        QVERIFY(QTest::qWaitFor([&] { return received->text() == QStringLiteral("80"); }, 5000));
        QVERIFY(model->rowCount() <= 5);
        QCOMPARE(cell(model, model->rowCount() - 1, 5), QStringLiteral("up39"));
        for (int r = 0; r < model->rowCount(); ++r) QVERIFY(cell(model, r, 5) != QStringLiteral("down"));
        QCOMPARE(w->findChild<QLineEdit*>("TrapsFilteredEdit")->text(), QStringLiteral("40"));
        startButton(page)->click();
        QVERIFY(waitIdle(page));
    }

    void aListenErrorReleasesTheButton()
    {
        // The port is taken by another socket.
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port_));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(TrapPageIndex);
        startButton(page)->click();
        QVERIFY(waitIdle(page));
        QVERIFY(!startButton(page)->isChecked());
        QAbstractItemModel* model = page->list()->model();
        QVERIFY(cell(model, model->rowCount() - 1, 1).startsWith(QStringLiteral("Listen error: ")));
        ::close(fd);
    }

    void filterDialogChecksAndStores()
    {
        auto w = initialisedWindow();
        w->toolPage(TrapPageIndex);
        QStringList steps;
        asker_.onExec = [&](QDialog& d) {
            if (d.windowTitle() != QStringLiteral("Trap filter")) return int(QDialog::Rejected);
            auto radios = [&](const char* group) {
                return d.findChild<QGroupBox*>(QLatin1String(group))->findChildren<QRadioButton*>();
            };
            auto* ok = d.findChild<QPushButton*>("OkBtn");
            // Device list mode without an address.
            radios("badCompGroup")[1]->setChecked(true);
            ok->click();
            steps.append(asker_.texts("warning").value(0));
            auto* grid = d.findChild<QTableWidget*>("badCompGrid");
            grid->setItem(0, 0, new QTableWidgetItem(" 255.255.255.255 "));
            ok->click();
            steps.append(asker_.texts("warning").value(1));
            grid->item(0, 0)->setText("10.0.0.1");
            grid->setItem(3, 0, new QTableWidgetItem("10.0.0.12"));
            auto* oid = d.findChild<QCheckBox*>("badOIDChk");
            oid->setChecked(true);
            d.findChild<QComboBox*>("badOIDCombo")->setEditText(" 1.3.6.1.2.1.2.2.1.10.1 ");
            d.findChild<QComboBox*>("badCompareCombo")->setCurrentIndex(12);
            ok->click();
            steps.append(asker_.texts("warning").value(2));
            d.findChild<QComboBox*>("badValueCombo")->setEditText("100");
            ok->click();
            return d.result();
        };
        auto* filterBtn = w->findChild<QPushButton*>("TrapFilterBtn");
        QVERIFY(filterBtn);
        filterBtn->click();
        QCOMPARE(steps, (QStringList{"Address list is empty", "Invalid IP address specified",
                                     "Please, provide value to compare"}));
        const TTrapFilter& f = LiveTrapFilter().Filter;
        QCOMPARE(int(f.DeviceMode), 1);
        QCOMPARE(f.DeviceList, QStringLiteral("\r\n10.0.0.1\r\n10.0.0.12\r\n"));
        QVERIFY(f.OidCheck);
        QCOMPARE(f.Oid, QStringLiteral("1.3.6.1.2.1.2.2.1.10.1"));
        QCOMPARE(f.Condition, 12);
        QCOMPARE(f.Value, QStringLiteral("100"));
        // Saved with the settings.
        TTrapRec back;
        QString error;
        QVERIFY2(LoadTrapFilter(folder_ + "trfilter.lst", back, &error), qPrintable(error));
        QCOMPARE(back.Filter.DeviceList, f.DeviceList);
        QCOMPARE(back.Filter.Condition, 12);
    }

    // The options dialog's "Setup filter..." edits its copy with the same dialog;
    // OK of the options dialog makes it the live filter.
    void optionsSetupFilterEditsTheCopy()
    {
        auto w = initialisedWindow();
        TOptionsDlg options;
        asker_.onExec = [&](QDialog& d) {
            if (d.windowTitle() == QStringLiteral("Trap filter")) {
                d.findChild<QGroupBox*>("badEntGroup")->findChildren<QRadioButton*>()[2]->setChecked(true);
                d.findChild<QTableWidget*>("badEntGrid")->setItem(0, 0, new QTableWidgetItem("1.3.6.1.4.1.9"));
                d.findChild<QPushButton*>("OkBtn")->click();
                return d.result();
            }
            auto* setup = options.findChild<QToolButton*>("SetupTrapFilterBtn");
            if (!setup || !setup->isEnabled()) return int(QDialog::Rejected);
            setup->click();
            [&] { QCOMPARE(int(LiveTrapFilter().Filter.EnterpriseMode), 0); }(); // the live one waits for OK
            return options.OkClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        QVERIFY(options.ShowModal(nullptr));
        QCOMPARE(int(LiveTrapFilter().Filter.EnterpriseMode), 2);
        QCOMPARE(LiveTrapFilter().Filter.EnterpriseList, QStringLiteral("\r\n1.3.6.1.4.1.9\r\n"));
    }
};

NETVANE_UI_TEST_MAIN(TrapsPageTest)
#include "traps_page_test.moc"
