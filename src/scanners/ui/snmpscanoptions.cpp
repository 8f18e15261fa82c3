// Options > SNMP Scanner: the requests, the community strings tried and the
// additional fields asked of each agent.

#include "snmp/ui/SnmpFieldWin.h"
#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include "app/settings.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {" Prior to scanning  ", K::Check, "SnmpScan", "PingBeforeScan", "Ping before SNMP request"},
    {" Prior to scanning  ", K::Check, "SnmpScan", "SkipNonReplied", "Skip address that is not responding", "", "SnmpScan_PingBeforeScan"},
    {" Prior to scanning  ", K::Check, "SnmpScan", "GetHostName", "Get host name before SNMP requests"},
    {" Prior to scanning  ", K::Check, "SnmpScan", "SkipUnresolved", "Skip address that cannot be resolved", "", "SnmpScan_GetHostName"},
};

// Beside them: the requests.
const OptionRow kRequestRows[] = {
    {" Scan options  ", K::Spin, "SnmpScan", "Port", "Port"},
    {" Scan options  ", K::Spin, "SnmpScan", "Timeout", "Timeout"},
    {" Scan options  ", K::Spin, "SnmpScan", "Retries", "Retries"},
    {" Scan options  ", K::Combo, "SnmpScan", "SnmpVer", "Ver", "1|2c"},
};

const OptionHelp kHelp[] = {
    {"SnmpScan_PingBeforeScan", "Pings each address before sending SNMP requests to it."},
    {"SnmpScan_SkipNonReplied", "Skips an address that does not answer the ping."},
    {"SnmpScan_GetHostName", "Looks up each address's host name before the SNMP requests."},
    {"SnmpScan_SkipUnresolved", "Skips an address whose name cannot be found."},
    {"SnmpScan_Port", "The UDP port of the SNMP agents (161 as a rule)."},
    {"SnmpScan_Timeout", "How long to wait for an agent's answer, in milliseconds."},
    {"SnmpScan_Retries", "How many times a request is sent before the agent counts as silent."},
    {"SnmpScan_SnmpVer", "The SNMP version of the requests: 1 or 2c."},
    {"CommunityList", "The community strings tried on each agent; only ticked ones are used. Insert adds one, a double click edits it."},
    {"AddCommunityBtn", "Adds a community string."},
    {"EditCommunityBtn", "Edits the selected community string."},
    {"RemoveCommunityBtn", "Removes the selected community string."},
    {"CommunityUpBtn", "Moves the selected community string up: strings are tried in list order."},
    {"CommunityDownBtn", "Moves the selected community string down."},
    {"UserFieldsList", "Additional values requested from each agent, by OID; ticked fields are shown as columns."},
    {"RemoveFieldBtn", "Removes the selected field."},
    {"AddFieldBtn", "Adds a field: the OID to request and the name of its column."},
    {"EditFieldBtn", "Edits the selected field's OID and name."},
};
// clang-format on

class SnmpScanSheet : public OptionSheet {
    QListWidget* communities_ = nullptr;
    QTreeWidget* fields_ = nullptr;

    void build() override
    {
        // Two rows of two: before the scan and the requests, then the two lists.
        const auto [left, right] = addTwoColumns();
        addRows(kRows, left);
        addRows(kRequestRows, right);
        left->addStretch();
        right->addStretch();
        auto* lists = new QHBoxLayout;
        column()->addLayout(lists, 1);
        auto* box = new QGroupBox(QStringLiteral(" Community strings  "));
        auto* row = new QHBoxLayout(box);
        communities_ = new QListWidget;
        communities_->setObjectName(QStringLiteral("CommunityList"));
        communities_->installEventFilter(this);
        connect(communities_, &QListWidget::itemDoubleClicked, this, [this] { editCommunity(); });
        row->addWidget(communities_, 1);
        auto* buttons = new QVBoxLayout;
        columnButton(buttons, "AddCommunityBtn", "Add", [this] { addCommunity(); });
        columnButton(buttons, "EditCommunityBtn", "Edit", [this] { editCommunity(); });
        columnButton(buttons, "RemoveCommunityBtn", "Remove", [this] { removeCommunity(); });
        columnButton(buttons, "CommunityUpBtn", "Up", [this] {
            const int r = communities_->currentRow();
            if (r <= 0) return;
            communities_->insertItem(r - 1, communities_->takeItem(r));
            communities_->setCurrentRow(r - 1);
        }, "move item up");
        columnButton(buttons, "CommunityDownBtn", "Down", [this] {
            const int r = communities_->currentRow();
            if (r < 0 || r >= communities_->count() - 1) return;
            communities_->insertItem(r + 1, communities_->takeItem(r));
            communities_->setCurrentRow(r + 1);
        }, "Move item down");
        buttons->addStretch();
        row->addLayout(buttons);
        lists->addWidget(box);

        auto* fields = new QGroupBox(QStringLiteral(" Request additional information  "));
        auto* fieldsRow = new QHBoxLayout(fields);
        fields_ = new QTreeWidget;
        fields_->setObjectName(QStringLiteral("UserFieldsList"));
        fields_->setHeaderLabels({QStringLiteral("OID"), QStringLiteral("Field name")});
        fields_->setRootIsDecorated(false);
        fields_->installEventFilter(this);
        connect(fields_, &QTreeWidget::itemDoubleClicked, this, [this] { editField(false); });
        fieldsRow->addWidget(fields_, 1);
        auto* fieldButtons = new QVBoxLayout;
        columnButton(fieldButtons, "AddFieldBtn", "Add", [this] { editField(true); });
        columnButton(fieldButtons, "EditFieldBtn", "Edit", [this] { editField(false); });
        columnButton(fieldButtons, "RemoveFieldBtn", "Remove", [this] {
            QTreeWidgetItem* item = fields_->currentItem();
            if (!item) {
                asker().warning(dialog(), QStringLiteral("Please, select a counter"));
                return;
            }
            delete item;
        });
        fieldButtons->addStretch();
        fieldsRow->addLayout(fieldButtons);
        lists->addWidget(fields);
    }

    void load() override
    {
        loadRows();
        const GlobalOptions& o = Options();
        communities_->clear();
        for (const SnmpCommunity& c : o.SnmpCommunityList) {
            auto* item = new QListWidgetItem(c.name, communities_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(c.inUse ? Qt::Checked : Qt::Unchecked);
        }
        fields_->clear();
        for (const SnmpUserField& f : o.SnmpUserFields) {
            auto* item = new QTreeWidgetItem(fields_, {f.oid, f.name});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, f.inUse ? Qt::Checked : Qt::Unchecked);
        }
    }

    bool validate() override
    {
        for (int i = 0; i < communities_->count(); ++i)
            if (communities_->item(i)->checkState() == Qt::Checked) return true;
        asker().error(dialog(), QStringLiteral("Settings validation...\r\n\r\nError: At least one community string should be selected"));
        host().selectNode(node());
        communities_->setFocus();
        return false;
    }

    void store(QStringList&) override
    {
        storeRows();
        // Communities and custom fields, in the page's order.
        GlobalOptions& o = Options();
        o.SnmpCommunityList.clear();
        for (int i = 0; i < communities_->count(); ++i)
            o.SnmpCommunityList.append({communities_->item(i)->text(), communities_->item(i)->checkState() == Qt::Checked});
        o.SnmpUserFields.clear();
        for (int i = 0; i < fields_->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = fields_->topLevelItem(i);
            o.SnmpUserFields.append({item->text(0), item->text(1), item->checkState(0) == Qt::Checked});
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Insert) {
            if (watched == communities_) { addCommunity(); return true; }
            if (watched == fields_) { editField(true); return true; }
        }
        return OptionSheet::eventFilter(watched, event);
    }

    void addCommunity()
    {
        QInputDialog input(dialog());
        input.setObjectName(QStringLiteral("CommunityInput"));
        input.setWindowTitle(QStringLiteral("New record"));
        input.setLabelText(QStringLiteral("Community string:"));
        if (asker().exec(input) != QDialog::Accepted || input.textValue().isEmpty()) return;
        const QString text = input.textValue();
        for (int i = 0; i < communities_->count(); ++i)
            if (communities_->item(i)->text() == text) {
                communities_->setCurrentRow(i);
                asker().warning(dialog(), QLatin1Char('"') + text + QStringLiteral("\" already exists in the list"));
                return;
            }
        auto* item = new QListWidgetItem(text, communities_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        communities_->setCurrentItem(item);
    }

    void editCommunity()
    {
        QListWidgetItem* item = communities_->currentItem();
        if (!item) {
            asker().warning(dialog(), QStringLiteral("Please, select a string"));
            return;
        }
        QInputDialog input(dialog());
        input.setObjectName(QStringLiteral("CommunityInput"));
        input.setWindowTitle(QStringLiteral("Edit"));
        input.setLabelText(QStringLiteral("Community string:"));
        input.setTextValue(item->text());
        if (asker().exec(input) == QDialog::Accepted && !input.textValue().isEmpty()) item->setText(input.textValue());
    }

    void removeCommunity()
    {
        const int row = communities_->currentRow();
        if (row < 0) {
            asker().warning(dialog(), QStringLiteral("Please, select a string"));
            return;
        }
        delete communities_->takeItem(row);
        if (communities_->count() == 0) {
            asker().warning(dialog(), QStringLiteral("At least one community string should be specified"));
            auto* item = new QListWidgetItem(QStringLiteral("public"), communities_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    }

    void editField(bool adding)
    {
        QTreeWidgetItem* item = fields_->currentItem();
        if (!adding && !item) {
            asker().warning(dialog(), QStringLiteral("Please, select a counter"));
            return;
        }
        TSnmpFieldDlg form(dialog());
        QStringList oids, names;
        for (int i = 0; i < fields_->topLevelItemCount(); ++i) {
            oids.append(fields_->topLevelItem(i)->text(0));
            names.append(fields_->topLevelItem(i)->text(1));
        }
        form.setChoices(oids, names);
        if (adding) form.setField(QString(), QString());
        else form.setField(item->text(0), item->text(1));
        if (asker().exec(form) != QDialog::Accepted) return;
        if (adding) {
            item = new QTreeWidgetItem(fields_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Checked); // a new field is requested
        }
        item->setText(0, form.oid());
        item->setText(1, form.name());
        fields_->setCurrentItem(item);
    }
};

} // namespace

NETVANE_OPTION_SHEET(SnmpScanNode, {.caption = "SNMP Scanner", .title = "SNMP Scanner", .pageName = "SnmpScanPage",
                                    .anchor = "#SnmpScanner", .pages = {SnmpScanPageIndex}, .help = kHelp,
                                    .make = [] { return new SnmpScanSheet; }});
