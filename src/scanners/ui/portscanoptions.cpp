// Options > Port Scanner and its Port List: what the scanner does around the
// scan, which ports it scans, and the list of known ports ("services.lst").

#include "scanners/PortList.h"
#include "scanners/portscan.h"
#include "scanners/ui/PortEdit.h"
#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"
#include "uikit/screenfit.h"

#include "app/datafolder.h"
#include "app/history.h"
#include "app/settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {" Before scanning ports  ", K::Check, "ScanPorts", "LookUpBeforeScanPorts", "Get host name before scanning ports"},
    {" Before scanning ports  ", K::Check, "ScanPorts", "SkipIfNotResolve", "Skip address if cannot be resolved", "", "ScanPorts_LookUpBeforeScanPorts"},
    {" Before scanning ports  ", K::Check, "ScanPorts", "PingBeforeScan", "Ping before scanning ports"},
    {" Before scanning ports  ", K::Check, "ScanPorts", "SkipIfNoReply", "Skip address if not responding", "", "ScanPorts_PingBeforeScan"},
    {" When detecting an open port  ", K::Check, "ScanPorts", "ShowHostMessages", "Show remote service messages"},
    {" When detecting an open port  ", K::Spin, "ScanPorts", "MessageTimeWait", "Time to wait for messages (sec)", "", "ScanPorts_ShowHostMessages"},
    {" When detecting an open port  ", K::Text, "ScanPorts", "SendStrToService", "String to send to remote port", "", "ScanPorts_ShowHostMessages"},
    {"", K::Check, "ScanPorts", "ShowOpenPortsOnly", "Show open ports only"},
    {"", K::Check, "Services", "ShowPortName", "Show port names"},
    {"", K::Check, "Services", "ShowPortDescription", "Show port descriptions"},
};

const OptionHelp kScanHelp[] = {
    {"ScanPorts_LookUpBeforeScanPorts", "Looks up each address's host name before scanning its ports."},
    {"ScanPorts_SkipIfNotResolve", "Skips an address whose name cannot be found."},
    {"ScanPorts_PingBeforeScan", "Pings each address before scanning its ports."},
    {"ScanPorts_SkipIfNoReply", "Skips an address that does not answer the ping."},
    {"ScanPorts_ShowHostMessages", "Shows what a service sends after the connection is made (its banner)."},
    {"ScanPorts_MessageTimeWait", "How many seconds to wait for a service's message."},
    {"ScanPorts_SendStrToService", "Text sent to an open port to make the service answer; ^M and ^J stand for carriage return and line feed."},
    {"ScanPorts_ShowOpenPortsOnly", "Lists open ports only, not the closed ones."},
    {"Services_ShowPortName", "Shows the service name of each port."},
    {"Services_ShowPortDescription", "Shows the description of each port from the port list."},
    {"PortsFromListRadio", "Scans the ports ticked on the Port List page."},
    {"SelectPortsBtn", "Opens the Port List page to tick the ports to scan."},
    {"PortsFromBoxRadio", "Scans the ports typed in the box."},
    {"PortListCombo", "Ports to scan: numbers and ranges separated by commas, for example 21-25, 80, 110."},
};

const OptionHelp kListHelp[] = {
    {"PortListBox", "The known ports. Tick the ports to scan. Insert adds a port, Delete removes one, a double click edits it."},
    {"AddPortBtn", "Adds a port before the selected line."},
    {"EditPortBtn", "Edits the selected port's number, name and description."},
    {"DelPortBtn", "Removes the selected port from the list."},
    {"MarkAllBtn", "Ticks every port."},
    {"ClearAllBtn", "Unticks every port."},
    {"InvertPortsBtn", "Ticks the unticked ports and unticks the ticked ones."},
    {"SelectedPortsEdit", "The ticked ports, which the Port Scanner scans when the Port List is chosen."},
};
// clang-format on

// History group of the ports box.
constexpr int kPortsHistoryGroup = 0;

class PortScanSheet : public OptionSheet {
    QButtonGroup* source_ = nullptr;
    QComboBox* ports_ = nullptr;

    void build() override
    {
        addRows(kRows);
        auto* box = new QGroupBox(QStringLiteral("  Ports to scan  "));
        auto* grid = new QFormLayout(box);
        source_ = new QButtonGroup(box);
        auto* fromList = new QRadioButton(QStringLiteral("Ports selected on the Port List page"));
        fromList->setObjectName(QStringLiteral("PortsFromListRadio"));
        auto* select = new QPushButton(QStringLiteral("Select ports to scan"));
        select->setObjectName(QStringLiteral("SelectPortsBtn"));
        auto* fromBox = new QRadioButton(QStringLiteral("Ports"));
        fromBox->setObjectName(QStringLiteral("PortsFromBoxRadio"));
        source_->addButton(fromList, 0);
        source_->addButton(fromBox, 1);
        ports_ = new QComboBox;
        ports_->setObjectName(QStringLiteral("PortListCombo"));
        ports_->setEditable(true);
        ports_->setInsertPolicy(QComboBox::NoInsert);
        ports_->lineEdit()->installEventFilter(this);
        connect(select, &QPushButton::clicked, this, [this, fromList] {
            fromList->setChecked(true);
            host().selectNode(PortsNode);
        });
        grid->addRow(fromList, select);
        grid->addRow(fromBox, ports_);
        column()->addWidget(box);
    }

    void load() override
    {
        loadRows();
        const GlobalOptions& o = Options();
        source_->button(o.Services.UsePortsList == 1 ? 1 : 0)->setChecked(true);
        ports_->setCurrentText(o.Services.PortsList);
    }

    void store(QStringList&) override
    {
        GlobalOptions& o = Options();
        o.Services.UsePortsList = source_->checkedId() == 1 ? 1 : 0;
        o.Services.PortsList = ports_->currentText().trimmed();
        storeRows();
        // The ports box's text goes into its history always.
        pushHistory(ports_, o.Services.PortsList);
        SetHistoryGroup(kPortsHistoryGroup);
    }

    QList<QPair<QString, QComboBox*>> historyBoxes() const override
    {
        return {{QStringLiteral("PortsListHistory"), ports_}};
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn && watched == ports_->lineEdit()) source_->button(1)->setChecked(true);
        return OptionSheet::eventFilter(watched, event);
    }
};

class PortListSheet : public OptionSheet {
    QListWidget* list_ = nullptr;
    QLabel* header_ = nullptr;
    QLineEdit* selected_ = nullptr;

    void build() override
    {
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // The captions over the fields of a line (TPortList::BuildLine): the
        // number ends in column 5, the name starts in column 14, the description in 34.
        header_ = new QLabel(QStringLiteral("Port").rightJustified(5) + QString(9, QLatin1Char(' '))
                             + QStringLiteral("Name").leftJustified(20) + QStringLiteral("Description"));
        header_->setObjectName(QStringLiteral("PortListHeader"));
        header_->setFont(fixed);
        column()->addWidget(header_);
        auto* row = new QHBoxLayout;
        list_ = new QListWidget;
        list_->setObjectName(QStringLiteral("PortListBox"));
        list_->setFont(fixed);
        GiveCheckBoxesRoom(list_);
        list_->installEventFilter(this);
        connect(list_, &QListWidget::itemDoubleClicked, this, [this] { editPort(); });
        connect(list_, &QListWidget::itemChanged, this, [this] { updateSelected(); });
        row->addWidget(list_, 1);
        auto* buttons = new QVBoxLayout;
        auto setAll = [this](int how) {
            const QSignalBlocker block(list_);
            for (int i = 0; i < list_->count(); ++i) {
                QListWidgetItem* item = list_->item(i);
                const bool on = how == 2 ? item->checkState() != Qt::Checked : how == 1;
                item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            }
            updateSelected();
        };
        columnButton(buttons, "AddPortBtn", "Add item", [this] { addPort(); });
        columnButton(buttons, "EditPortBtn", "Edit item", [this] { editPort(); });
        columnButton(buttons, "DelPortBtn", "Remove item", [this] { removePort(); });
        columnButton(buttons, "MarkAllBtn", "Mark all", [setAll] { setAll(1); });
        columnButton(buttons, "ClearAllBtn", "Unmark all", [setAll] { setAll(0); });
        columnButton(buttons, "InvertPortsBtn", "Invert", [setAll] { setAll(2); });
        buttons->addStretch();
        row->addLayout(buttons);
        column()->addLayout(row, 1);
        auto* selected = new QHBoxLayout;
        selected->addWidget(new QLabel(QStringLiteral("Selected for scanning:")));
        selected_ = new QLineEdit;
        selected_->setObjectName(QStringLiteral("SelectedPortsEdit"));
        selected_->setReadOnly(true);
        selected->addWidget(selected_, 1);
        column()->addLayout(selected);
    }

    void load() override
    {
        const QStringList lines = ProgramPortList().Lines();
        const QString marks = Options().Services.Checked;
        const QSignalBlocker block(list_);
        list_->clear();
        for (int i = 0; i < lines.size(); ++i) {
            auto* item = new QListWidgetItem(lines.at(i), list_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState((i < marks.size() && marks.at(i) == QLatin1Char('1')) ? Qt::Checked : Qt::Unchecked);
        }
        updateSelected();
        alignHeader();
    }

    void store(QStringList& errors) override
    {
        // The list's file, then its ticks.
        const QStringList lines = portLines();
        QString error;
        TPortList saved;
        saved.SetLines(lines);
        if (!saved.Save(DataFolder() + QStringLiteral("services.lst"), &error)) errors.append(error);
        ProgramPortList().SetLines(lines);
        Options().Services.Checked = portMarks();
        ProgramPortList().SetChecked(Options().Services.Checked);
    }

    // The header's text starts where the items' text does (after their check boxes).
    void alignHeader()
    {
        if (list_->count() == 0) return;
        QStyleOptionViewItem option;
        option.initFrom(list_->viewport());
        option.rect = list_->visualItemRect(list_->item(0));
        option.font = list_->font();
        option.fontMetrics = list_->fontMetrics();
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = list_->item(0)->text();
        QStyle* style = list_->style();
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, list_);
        // The delegate draws the text this far inside that rectangle.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1;
        const int items = list_->viewport()->mapTo(page(), text.topLeft()).x() + margin;
        const int words = header_->mapTo(page(), header_->contentsRect().topLeft()).x();
        header_->setIndent(std::max(0, items - words));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == list_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize
                                 || event->type() == QEvent::Move))
            alignHeader();
        if (watched == list_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Insert) { addPort(); return true; }
            if (key == Qt::Key_Delete) { removePort(); return true; }
        }
        return OptionSheet::eventFilter(watched, event);
    }

    QStringList portLines() const
    {
        QStringList lines;
        for (int i = 0; i < list_->count(); ++i) lines.append(list_->item(i)->text());
        return lines;
    }

    QString portMarks() const
    {
        QString marks;
        for (int i = 0; i < list_->count(); ++i)
            marks += list_->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
        return marks;
    }

    void updateSelected()
    {
        TPortList list;
        list.SetLines(portLines());
        list.SetChecked(portMarks());
        selected_->setText(list.SelectedPorts());
    }

    void addPort()
    {
        TPortDlg form(dialog());
        form.setLine(QString());
        if (asker().exec(form) != QDialog::Accepted) return;
        auto* item = new QListWidgetItem(form.line());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        const int at = list_->currentRow();
        list_->insertItem(at >= 0 ? at : list_->count(), item);
        list_->setCurrentItem(item);
        updateSelected();
    }

    void editPort()
    {
        QListWidgetItem* item = list_->currentItem();
        if (!item) {
            asker().warning(dialog(), QStringLiteral("Select a port, please"));
            return;
        }
        TPortDlg form(dialog());
        form.setLine(item->text());
        if (asker().exec(form) != QDialog::Accepted) return;
        item->setText(form.line());
        updateSelected();
    }

    void removePort()
    {
        const int row = list_->currentRow();
        if (row < 0) {
            asker().warning(dialog(), QStringLiteral("Select a port, please"));
            return;
        }
        if (!asker().confirm(dialog(), QStringLiteral("Are you sure you want to remove port?"))) return;
        delete list_->takeItem(row);
        updateSelected();
    }
};

} // namespace

NETVANE_OPTION_SHEET(PortScanNode, {.caption = "Port Scanner", .title = "Port Scanner", .pageName = "PortScanPage",
                                    .anchor = "#PortScanner", .pages = {PortScanPageIndex}, .help = kScanHelp,
                                    .make = [] { return new PortScanSheet; }});
NETVANE_OPTION_SHEET(PortsNode, {.caption = "Port List", .title = "Port List", .pageName = "PortsPage",
                                 .anchor = "#Ports", .parent = PortScanNode, .pages = {PortScanPageIndex},
                                 .help = kListHelp, .make = [] { return new PortListSheet; }});
