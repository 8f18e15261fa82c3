// Options > UDP Scanner: the scan's settings and the service checks
// ("udpcheck.lst"), which the page edits in the program's list at once.

#include "scanners/UdpCheck.h"
#include "scanners/ui/UdpSrvWin.h"
#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"
#include "uikit/screenfit.h"

#include "app/datafolder.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {" Before scanning ports  ", K::Check, "UDPTester", "GetHostName", "Get host name before scanning ports"},
    {" Before scanning ports  ", K::Check, "UDPTester", "SkipUnresolved", "Skip address if cannot be resolved", "", "UDPTester_GetHostName"},
    {" Before scanning ports  ", K::Check, "UDPTester", "PingBeforeScan", "Ping before scanning ports"},
    {" Before scanning ports  ", K::Check, "UDPTester", "SkipNonReplied", "Skip address if not responding", "", "UDPTester_PingBeforeScan"},
    {"", K::Spin, "UDPTester", "Timeout", "Timeout"},
    {"", K::Spin, "UDPTester", "Retries", "Retries"},
    {"", K::Check, "UDPTester", "ShowOpenedOnly", "Show hosts with open ports only"},
    {"", K::Check, "UDPTester", "ShowNames", "Show port names"},
    {"", K::Check, "UDPTester", "ShowReply", "Show service reply"},
    {"", K::Check, "UDPTester", "ShowDescr", "Show port descriptions"},
};

const OptionHelp kHelp[] = {
    {"UDPTester_GetHostName", "Looks up each address's host name before scanning its ports."},
    {"UDPTester_SkipUnresolved", "Skips an address whose name cannot be found."},
    {"UDPTester_PingBeforeScan", "Pings each address before scanning its ports."},
    {"UDPTester_SkipNonReplied", "Skips an address that does not answer the ping."},
    {"UDPTester_Timeout", "How long to wait for a service's answer, in milliseconds."},
    {"UDPTester_Retries", "How many times a probe is sent before the port counts as silent."},
    {"UDPTester_ShowOpenedOnly", "Lists only hosts with at least one open port."},
    {"UDPTester_ShowNames", "Shows the service name of each port."},
    {"UDPTester_ShowReply", "Shows what each service answered."},
    {"UDPTester_ShowDescr", "Shows the description of each service instead of its name and reply."},
    {"UdpListBox", "The UDP services probed, sorted by port; only ticked services are scanned. Insert adds one, a double click edits it."},
    {"udpAddBtn", "Adds a service check: its port, the packet to send and how its reply is judged."},
    {"udpEditBtn", "Edits the selected service check."},
    {"udpDelBtn", "Removes the selected service check."},
    {"udpMarkAllBtn", "Ticks every service."},
    {"udpClearAllBtn", "Unticks every service."},
    {"udpInvertBtn", "Ticks the unticked services and unticks the ticked ones."},
};
// clang-format on

QString udpLine(const TUdpCheck& c)
{
    return QString::number(c.Port).rightJustified(6, QLatin1Char(' ')) + QStringLiteral("     ")
           + c.Name.leftJustified(15, QLatin1Char(' '));
}

class UdpScanSheet : public OptionSheet {
    QListWidget* list_ = nullptr;

    void build() override
    {
        addRows(kRows);
        // Descriptions exclude names and replies.
        auto* names = control<QCheckBox>("UDPTester_ShowNames");
        auto* reply = control<QCheckBox>("UDPTester_ShowReply");
        auto* descr = control<QCheckBox>("UDPTester_ShowDescr");
        connect(descr, &QCheckBox::clicked, this, [names, reply](bool on) {
            if (on) {
                names->setChecked(false);
                reply->setChecked(false);
            }
        });
        for (QCheckBox* other : {names, reply})
            connect(other, &QCheckBox::clicked, this, [descr](bool on) {
                if (on) descr->setChecked(false);
            });

        auto* box = new QGroupBox(QStringLiteral(" Services to scan  "));
        auto* row = new QHBoxLayout(box);
        list_ = new QListWidget;
        list_->setObjectName(QStringLiteral("UdpListBox"));
        list_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        GiveCheckBoxesRoom(list_);
        list_->setSortingEnabled(true); // the port stands right-aligned first: text order is port order
        list_->installEventFilter(this);
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { editCheck(); });
        connect(list_, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
            const int i = UdpChecks().IndexOfId(item->data(Qt::UserRole).toInt());
            if (i >= 0) UdpChecks().At(i).Enabled = item->checkState() == Qt::Checked;
        });
        row->addWidget(list_, 1);
        auto* buttons = new QVBoxLayout;
        auto setAll = [this](int how) {
            for (int i = 0; i < list_->count(); ++i) {
                QListWidgetItem* item = list_->item(i);
                const bool on = how == 2 ? item->checkState() != Qt::Checked : how == 1;
                item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
        };
        columnButton(buttons, "udpAddBtn", "Add service", [this] { addCheck(); });
        columnButton(buttons, "udpEditBtn", "Edit item", [this] { editCheck(); });
        columnButton(buttons, "udpDelBtn", "Remove service", [this] {
            QListWidgetItem* item = list_->currentItem();
            if (!item) {
                asker().warning(dialog(), QStringLiteral("Please, select a service"));
                return;
            }
            UdpChecks().Delete(UdpChecks().IndexOfId(item->data(Qt::UserRole).toInt()));
            delete item;
        });
        columnButton(buttons, "udpMarkAllBtn", "Mark all", [setAll] { setAll(1); });
        columnButton(buttons, "udpClearAllBtn", "Unmark all", [setAll] { setAll(0); });
        columnButton(buttons, "udpInvertBtn", "Invert", [setAll] { setAll(2); });
        buttons->addStretch();
        row->addLayout(buttons);
        column()->addWidget(box);
    }

    void load() override
    {
        loadRows();
        fill();
    }

    void store(QStringList&) override
    {
        storeRows();
        // Sorted by port; a failure is reported and the rest goes on.
        UdpChecks().SortByPort();
        QString error;
        if (!UdpChecks().Save(DataFolder() + QStringLiteral("udpcheck.lst"), &error))
            asker().error(dialog(), QStringLiteral("Error: Cannot save file ") + DataFolder() + QStringLiteral("udpcheck.lst\r\n") + error);
    }

    void cancel() override
    {
        // The checks were edited in place: back to the file.
        QString error;
        TUdpCheckList reread;
        if (reread.Load(FindDataFile(QStringLiteral("udpcheck.lst")), &error)) UdpChecks() = reread;
        else asker().error(dialog(), QStringLiteral("Cannot load udpcheck.lst\r\n") + error);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_ && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
            addCheck();
            return true;
        }
        return OptionSheet::eventFilter(watched, event);
    }

    void fill()
    {
        const QSignalBlocker block(list_);
        list_->clear();
        for (const TUdpCheck& c : UdpChecks().Items()) {
            auto* item = new QListWidgetItem(udpLine(c));
            item->setData(Qt::UserRole, c.Id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(c.Enabled ? Qt::Checked : Qt::Unchecked);
            list_->addItem(item);
        }
    }

    void addCheck()
    {
        TUdpSrvForm form(dialog());
        if (asker().exec(form) != QDialog::Accepted) return;
        const int id = UdpChecks().AddNew(form.check());
        fill();
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->data(Qt::UserRole).toInt() == id) list_->setCurrentRow(i);
    }

    void editCheck()
    {
        QListWidgetItem* item = list_->currentItem();
        const int index = item ? UdpChecks().IndexOfId(item->data(Qt::UserRole).toInt()) : -1;
        if (index < 0) {
            asker().warning(dialog(), QStringLiteral("Please, select a service"));
            return;
        }
        TUdpSrvForm form(dialog());
        form.setCheck(UdpChecks().At(index));
        if (asker().exec(form) != QDialog::Accepted) return;
        UdpChecks().At(index) = form.check();
        const QSignalBlocker block(list_);
        item->setText(udpLine(UdpChecks().At(index)));
        list_->sortItems();
    }
};

} // namespace

NETVANE_OPTION_SHEET(UdpNode, {.caption = "UDP Scanner", .title = "UDP Scanner", .pageName = "UDPPage",
                               .anchor = "#UDPScanner", .pages = {UdpScanPageIndex}, .help = kHelp,
                               .make = [] { return new UdpScanSheet; }});
