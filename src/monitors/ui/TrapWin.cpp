// The Trap Watcher page: the list of received traps and status rows, its
// counters, the Start/Stop toggle (the trap tool netvane-cli drives, on the
// live filter), and the "Trap filter" dialog (TTrapForm).

#include "monitors/ui/TrapWin.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "monitors/TrapFilter.h"
#include "monitors/traptool.h"
#include "monitors/trapwatch.h"
#include "platform/localmib.h"
#include "uikit/asker.h"
#include "uikit/DlgForm.h"
#include "uikit/helpLib2.h"
#include "uikit/pagesaver.h"
#include "uikit/resultlist.h"
#include "uikit/screenfit.h"
#include "uikit/shellhooks.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <deque>
#include <optional>

namespace {

const char* const Headings[] = {"Date", "Source host", "Trap type", "Enterprise", "OID", "Value"};
const int Widths[] = {140, 120, 120, 150, 120, 180};

const char* const Conditions[] = {"is < than",          "is > than",           "is = to",
                                  "is <> from",         "contains",            "doesn't contain",
                                  "increases by .. ",   "decreases by .. ",    "changes by .. ",
                                  "increases by ..(%) ", "decreases by ..(%) ", "changes by ..(%) ",
                                  "increases /sec ",    "decreases /sec ",     "changes /sec"};
const char* const GenericNames[] = {"Cold Start", "Warm Start", "Link Down", "Link Up", "Authentication Failure",
                                    "EGP Neighbor Loss", "Enterprise Specific"};

// ---- The filter dialog ----

class TTrapForm : public TDialogForm {
public:
    // Fills the dialog, runs it, stores it on OK.
    explicit TTrapForm(QWidget* parent) : TDialogForm(parent)
    {
        setObjectName(QStringLiteral("TrapForm"));
        setWindowTitle(QStringLiteral("Trap filter"));
        auto* outer = new QGroupBox(QStringLiteral(" \"Filtered\" message must satisfy following requirements: "));
        auto* grid = new QGridLayout(outer);
        auto listGroup = [&](const char* name, const char* title, const char* gridName, QButtonGroup** group,
                             QTableWidget** table, int column) {
            auto* box = new QGroupBox(QString::fromLatin1(title));
            box->setObjectName(QLatin1String(name));
            auto* v = new QVBoxLayout(box);
            *group = new QButtonGroup(box);
            int id = 0;
            for (const char* t : {"Any", "Any from the following", "Any except the following"}) {
                auto* r = new QRadioButton(QString::fromLatin1(t));
                (*group)->addButton(r, id++);
                v->addWidget(r);
            }
            *table = new QTableWidget(12, 1);
            (*table)->setObjectName(QLatin1String(gridName));
            (*table)->horizontalHeader()->hide();
            (*table)->horizontalHeader()->setStretchLastSection(true);
            (*table)->verticalHeader()->setSectionsMovable(true);
            // Compact rows, all twelve in view.
            const int row = (*table)->fontMetrics().height() + 8;
            (*table)->verticalHeader()->setMinimumSectionSize(row);
            (*table)->verticalHeader()->setDefaultSectionSize(row);
            ShowRowsWhole(*table, 12);
            (*table)->installEventFilter(this);
            v->addWidget(*table);
            grid->addWidget(box, 0, column);
        };
        listGroup("badCompGroup", " SNMP device (address)  ", "badCompGrid", &compGroup_, &compGrid_, 0);
        auto* typeBox = new QGroupBox(QStringLiteral(" Trap type (generic)  "));
        typeBox->setObjectName(QStringLiteral("badTypeGroup"));
        auto* tv = new QVBoxLayout(typeBox);
        typeGroup_ = new QButtonGroup(typeBox);
        int id = 0;
        for (const char* t : {"Any", "Any from the following"}) {
            auto* r = new QRadioButton(QString::fromLatin1(t));
            typeGroup_->addButton(r, id++);
            tv->addWidget(r);
        }
        typeList_ = new QListWidget;
        typeList_->setObjectName(QStringLiteral("badTypeList"));
        for (const char* n : GenericNames) {
            auto* item = new QListWidgetItem(QString::fromLatin1(n), typeList_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        ShowRowsWhole(typeList_, typeList_->count());
        tv->addWidget(typeList_);
        grid->addWidget(typeBox, 0, 1);
        listGroup("badSpecGroup", " Trap type (ent. specific)  ", "badSpecGrid", &specGroup_, &specGrid_, 2);
        listGroup("badEntGroup", " Enterprise (sysObjectID)  ", "badEntGrid", &entGroup_, &entGrid_, 3);
        auto* oidRow = new QHBoxLayout;
        oidCheck_ = new QCheckBox(QStringLiteral("message contains OID "));
        oidCheck_->setObjectName(QStringLiteral("badOIDChk"));
        oidCombo_ = new QComboBox;
        oidCombo_->setObjectName(QStringLiteral("badOIDCombo"));
        oidCombo_->setEditable(true);
        oidCombo_->addItem(QStringLiteral("1.3.6.1.2.1.1.3.0"));
        oidCombo_->lineEdit()->setMaxLength(255);
        compareCombo_ = new QComboBox;
        compareCombo_->setObjectName(QStringLiteral("badCompareCombo"));
        for (const char* c : Conditions) compareCombo_->addItem(QString::fromLatin1(c));
        compareCombo_->setCurrentIndex(0);
        valueCombo_ = new QComboBox;
        valueCombo_->setObjectName(QStringLiteral("badValueCombo"));
        valueCombo_->setEditable(true);
        valueCombo_->lineEdit()->setMaxLength(126);
        oidRow->addWidget(oidCheck_);
        oidRow->addWidget(oidCombo_, 2);
        oidRow->addWidget(compareCombo_);
        oidRow->addWidget(new QLabel(QStringLiteral("that")));
        oidRow->addWidget(valueCombo_, 1);
        grid->addLayout(oidRow, 1, 0, 1, 4);
        auto* form = new QVBoxLayout;
        form->addWidget(new FittingScrollArea(outer)); // scrolls on a small screen
        setFormAndButtons(form, [this] { return check(); }, QStringLiteral("#info.htm#trapfilter"));
        applyHelpTexts();
    }

    bool edit(TTrapRec& record)
    {
        fill(record.Filter);
        if (asker().exec(*this) != QDialog::Accepted) return false;
        store(record.Filter);
        return true;
    }

protected:
    // The position is remembered while the program runs; the first time the
    // dialog is centred on the screen. It stays inside the screen's work area.
    void showEvent(QShowEvent* event) override
    {
        TDialogForm::showEvent(event);
        if (lastPosition()) {
            move(*lastPosition());
            KeepOnScreen(this, parentWidget(), sizeHint());
        } else {
            CentreOnScreen(this, parentWidget(), sizeHint());
        }
    }
    void hideEvent(QHideEvent* event) override
    {
        lastPosition() = pos();
        TDialogForm::hideEvent(event);
    }
    static std::optional<QPoint>& lastPosition()
    {
        static std::optional<QPoint> position;
        return position;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* t = qobject_cast<QTableWidget*>(watched);
        if (t && event->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Down && t->currentRow() == t->rowCount() - 1) {
                t->insertRow(t->rowCount());
            } else if (k->key() == Qt::Key_Insert) {
                t->insertRow(qMax(0, t->currentRow()));
                return true;
            } else if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
                if (t->rowCount() > 2) t->removeRow(t->currentRow());
                return true;
            }
        }
        return TDialogForm::eventFilter(watched, event);
    }

private:
    static void setLines(QTableWidget* t, const QString& text)
    {
        const QStringList lines = TrapListLines(text);
        t->clearContents();
        t->setRowCount(qMax(12, int(lines.size()) + 1));
        for (int i = 0; i < lines.size(); ++i) t->setItem(i, 0, new QTableWidgetItem(lines[i]));
    }
    static QStringList lines(QTableWidget* t)
    {
        QStringList out;
        for (int i = 0; i < t->rowCount(); ++i) {
            // Rows may have been moved: read them in their visual order.
            QTableWidgetItem* item = t->item(t->verticalHeader()->logicalIndex(i), 0);
            if (!item) continue;
            item->setText(item->text().trimmed());
            if (!item->text().isEmpty()) out.append(item->text());
        }
        return out;
    }
    void fill(const TTrapFilter& f)
    {
        compGroup_->button(qBound(0, int(f.DeviceMode), 2))->setChecked(true);
        typeGroup_->button(qBound(0, int(f.GenericMode), 1))->setChecked(true);
        specGroup_->button(qBound(0, int(f.SpecificMode), 2))->setChecked(true);
        entGroup_->button(qBound(0, int(f.EnterpriseMode), 2))->setChecked(true);
        setLines(compGrid_, f.DeviceList);
        setLines(specGrid_, f.SpecificList);
        setLines(entGrid_, f.EnterpriseList);
        for (int i = 0; i < 7; ++i)
            typeList_->item(i)->setCheckState((f.GenericSet >> i) & 1 ? Qt::Checked : Qt::Unchecked);
        oidCheck_->setChecked(f.OidCheck);
        oidCombo_->setEditText(f.Oid.isEmpty() ? oidCombo_->itemText(0) : f.Oid);
        compareCombo_->setCurrentIndex(qBound(0, int(f.Condition), 14));
        valueCombo_->setEditText(f.Value);
    }
    bool fail(QWidget* focus, const char* text)
    {
        asker().warning(this, QString::fromLatin1(text));
        focus->setFocus();
        return false;
    }
    bool check()
    {
        const QStringList devices = lines(compGrid_), codes = lines(specGrid_), oids = lines(entGrid_);
        if (compGroup_->checkedId() != 0 && devices.isEmpty()) return fail(compGrid_, "Address list is empty");
        if (specGroup_->checkedId() != 0 && codes.isEmpty()) return fail(specGrid_, "Code list is empty");
        if (entGroup_->checkedId() != 0 && oids.isEmpty()) return fail(entGrid_, "OID list is empty");
        bool anyType = false;
        for (int i = 0; i < 7; ++i) anyType |= typeList_->item(i)->checkState() == Qt::Checked;
        if (typeGroup_->checkedId() == 1 && !anyType) return fail(typeList_, "None of trap types is specified");
        static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
        for (const QString& d : devices) {
            QHostAddress a;
            if (!dotted.match(d).hasMatch() || !a.setAddress(d) || d == QLatin1String("255.255.255.255"))
                return fail(compGrid_, "Invalid IP address specified");
        }
        static const QRegularExpression code(QStringLiteral("^[-+0-9]*$"));
        for (const QString& c : codes)
            if (!code.match(c).hasMatch()) return fail(specGrid_, "Invalid number specified");
        for (const QString& o : oids) {
            try {
                localmib::ParseOid(o, localmib::MaxFilterOidComponents);
            } catch (const std::exception&) {
                return fail(entGrid_, "Invalid OID specified");
            }
        }
        oidCombo_->setEditText(oidCombo_->currentText().trimmed());
        if (oidCheck_->isChecked()) {
            if (oidCombo_->currentText().isEmpty()) return fail(oidCombo_, "Please, provide OID");
            if (valueCombo_->currentText().isEmpty()) return fail(valueCombo_, "Please, provide value to compare");
            try {
                localmib::ParseOid(oidCombo_->currentText(), localmib::MaxFilterOidComponents);
            } catch (const std::exception&) {
                return fail(oidCombo_, "Invalid OID");
            }
        }
        return true;
    }
    void store(TTrapFilter& f)
    {
        f.DeviceMode = quint8(compGroup_->checkedId());
        f.GenericMode = quint8(typeGroup_->checkedId());
        f.SpecificMode = quint8(specGroup_->checkedId());
        f.EnterpriseMode = quint8(entGroup_->checkedId());
        f.DeviceList = TrapListText(lines(compGrid_));
        f.SpecificList = TrapListText(lines(specGrid_));
        f.EnterpriseList = TrapListText(lines(entGrid_));
        f.GenericSet = 0;
        for (int i = 0; i < 7; ++i)
            if (typeList_->item(i)->checkState() == Qt::Checked) f.GenericSet |= quint8(1u << i);
        f.OidCheck = oidCheck_->isChecked();
        f.Oid = oidCombo_->currentText().trimmed();
        f.Condition = compareCombo_->currentIndex();
        f.Value = valueCombo_->currentText();
    }

    QButtonGroup *compGroup_, *typeGroup_, *specGroup_, *entGroup_;
    QTableWidget *compGrid_, *specGrid_, *entGrid_;
    QListWidget* typeList_;
    QCheckBox* oidCheck_;
    QComboBox *oidCombo_, *compareCombo_, *valueCombo_;
};

// ---- The list ----

struct TrapRow {
    QStringList texts; // six; status rows: date and message
    bool passed = false;
};

class TrapListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= 6) return {};
        if (role == Qt::DisplayRole) return QString::fromLatin1(Headings[section]);
        if (role == Qt::DecorationRole && section == 0)
            return QIcon::fromTheme(addToEnd ? QStringLiteral("go-down") : QStringLiteral("go-up"));
        return {};
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(rows_.size())) return {};
        const TrapRow& r = rows_[std::size_t(index.row())];
        if (role == Qt::DisplayRole) return r.texts.value(index.column());
        if (role == Qt::ForegroundRole && display == 2 && r.passed) return QColor(HtmlColorText(markColor));
        if (role == Qt::UserRole) return r.passed ? 1 : 0;
        return {};
    }

    // Adds rows at the new end, then trims the old end to maxItems.
    void add(std::vector<TrapRow> rows)
    {
        if (rows.empty()) return;
        const int n = int(rows.size());
        if (addToEnd) {
            beginInsertRows({}, int(rows_.size()), int(rows_.size()) + n - 1);
            for (TrapRow& r : rows) rows_.push_back(std::move(r));
        } else {
            beginInsertRows({}, 0, n - 1);
            for (TrapRow& r : rows) rows_.push_front(std::move(r));
        }
        endInsertRows();
        trim();
    }
    void trim()
    {
        while (int(rows_.size()) > maxItems) {
            const int count = int(rows_.size());
            const int n = qMin(count, count >= 30 ? count / 10 : 1);
            if (addToEnd) {
                beginRemoveRows({}, 0, n - 1);
                rows_.erase(rows_.begin(), rows_.begin() + n);
            } else {
                beginRemoveRows({}, count - n, count - 1);
                rows_.erase(rows_.end() - n, rows_.end());
            }
            endRemoveRows();
        }
    }
    void reverse()
    {
        beginResetModel();
        std::reverse(rows_.begin(), rows_.end());
        endResetModel();
        emit headerDataChanged(Qt::Horizontal, 0, 0);
    }
    void clear()
    {
        beginResetModel();
        rows_.clear();
        endResetModel();
    }
    void refresh() { emit dataChanged(index(0, 0), index(rowCount() - 1, 5)); }
    QList<QStringList> texts() const
    {
        QList<QStringList> out;
        for (const TrapRow& r : rows_) out.append(r.texts);
        return out;
    }

    bool addToEnd = true;
    int maxItems = 200;
    int display = 2;
    int markColor = 16711935;

private:
    std::deque<TrapRow> rows_;
};

class TrapBinding : public ToolBinding {
public:
    explicit TrapBinding(ToolPage* page)
        : ToolBinding(page), tool_(new TTrapTool(pane_, LiveTrapFilter(), this)), watcher_(tool_->watcher()),
          form_(new TTrapForm(page->widget()))
    {
        bindTool(tool_);
        // The records follow the list: as many as it may hold.
        connect(watcher_, &TTrapWatcher::traps, this, [this] { keepLastRecords(model_->maxItems); });
        view_ = page->list();
        model_ = new TrapListModel(this);
        view_->setModel(model_);
        view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view_->setContextMenuPolicy(Qt::CustomContextMenu);
        view_->header()->setSectionsClickable(true);
        for (int i = 0; i < 6; ++i) view_->header()->resizeSection(i, Widths[i]);
        resultlist::fitDateColumn(view_, 0, TrapTimeText);

        auto* strip = page->stripLayout();
        auto insert = [strip](QWidget* w) { strip->insertWidget(strip->count() - 1, w); };
        auto* filterBtn = new QPushButton(QStringLiteral("Filter"));
        filterBtn->setObjectName(QStringLiteral("TrapFilterBtn"));
        filterBtn->setToolTip(QStringLiteral("Filter"));
        insert(filterBtn);
        connect(filterBtn, &QPushButton::clicked, this, &TrapBinding::editFilter);
        auto* optionsBtn = new QPushButton(QStringLiteral("Options"));
        optionsBtn->setObjectName(QStringLiteral("TrapOptionsBtn"));
        optionsBtn->setToolTip(QStringLiteral("Option"));
        optionsBtn->setEnabled(hasShellHook(ShellHook::OptionsDialog));
        insert(optionsBtn);
        connect(optionsBtn, &QPushButton::clicked, this, [this] {
            runShellHook(ShellHook::OptionsDialog, *this->page()->window());
            applySettings();
        });
        auto counter = [&](const char* name, const char* label) {
            insert(new QLabel(QString::fromLatin1(label)));
            auto* e = new QLineEdit(QStringLiteral("0"));
            e->setObjectName(QLatin1String(name));
            e->setReadOnly(true);
            e->setMaximumWidth(90);
            insert(e);
            return e;
        };
        received_ = counter("TrapsReceivedEdit", "Traps received:");
        filtered_ = counter("TrapsFilteredEdit", "Traps filtered:");
        lost_ = counter("TrapsLostEdit", "Lost:");
        lost_->setToolTip(QStringLiteral("Datagrams dropped: the receive queue or buffer was full, or longer than "
                                         "65507 bytes"));
        dropped_ = counter("CommandsDroppedEdit", "Commands dropped:");
        dropped_->setToolTip(QStringLiteral("External commands not started for their limits (each one is logged "
                                            "with its trap)"));
        connect(watcher_, &TTrapWatcher::commandDropped, this,
                [this] { dropped_->setText(QString::number(watcher_->commandsDropped())); });

        Workbench* window = page->window();
        connect(watcher_, &TTrapWatcher::hint, this, [window](const QString& text) {
            QStatusTipEvent tip(text);
            QCoreApplication::sendEvent(window, &tip);
        });
        connect(watcher_, &TTrapWatcher::info, this, [this](const QDateTime& time, const QString& text, bool) {
            std::vector<TrapRow> one(1);
            one[0].texts = {TrapTimeText(time), text};
            model_->add(std::move(one));
            follow();
        });
        connect(watcher_, &TTrapWatcher::traps, this, &TrapBinding::onTraps);
        connect(view_->header(), &QHeaderView::sectionClicked, this, [this](int section) {
            if (section != 0) return;
            Options().TrapWatcher.AddToEnd = !Options().TrapWatcher.AddToEnd;
            model_->addToEnd = Options().TrapWatcher.AddToEnd;
            model_->reverse();
            SaveGlobalSettings();
        });
        auto* menu = new QMenu(view_);
        menu->addAction(QStringLiteral("Clear"), this, [this] {
            model_->clear();
            clearRecords();
        });
        menu->addAction(QStringLiteral("&Filter..."), this, &TrapBinding::editFilter);
        menu->addSeparator();
        menu->addAction(QStringLiteral("&Save as.."), this, [page] {
            if (page->window()) runShellHook(ShellHook::SaveAsText, *page->window());
        });
        menu->addAction(QStringLiteral("Save as &HTML.."), this, [page] {
            if (page->window()) runShellHook(ShellHook::SaveAsHtml, *page->window());
        });
        connect(view_, &QWidget::customContextMenuRequested, this,
                [this, menu](const QPoint& p) { menu->popup(view_->viewport()->mapToGlobal(p)); });
        connect(page, &ToolPage::runStarted, this, [this] { colourButton(true); });
        connect(page, &ToolPage::runFinished, this, [this] { colourButton(false); });
        colourButton(false);
        applySettings();
    }

    // A run until stopped; it finishes as stopped.
    bool start() override
    {
        applySettings();
        pane_.clear();
        TrapRequest request;
        request.port = Options().TrapWatcher.Port;
        request.paneLines = false;   // the page shows its list
        request.settings = TrapWatchSettings::fromOptions();
        return tool_->start(request);
    }
    bool playsSound(ToolOutcome) const override { return false; }
    void clearResults() override
    {
        model_->clear();
        clearRecords();
    }
    // The text export of the save commands.
    QStringList textLines() const { return TrapListTextLines(model_->texts()); }
    void windowActivated() override { applySettings(); }
    void pageActivated() override { applySettings(); }

private:
    void onTraps(const QList<TrapEvent>& batch)
    {
        const TTrapListener* l = watcher_->listener();
        received_->setText(QString::number(l->received()));
        filtered_->setText(QString::number(l->filtered()));
        lost_->setText(QString::number(l->lost()));
        std::vector<TrapRow> rows;
        rows.reserve(std::size_t(batch.size()));
        for (const TrapEvent& e : batch) {
            if (model_->display == 1 && !e.passed) continue;
            rows.push_back(TrapRow{TrapRowTexts(e), e.passed});
        }
        // Only the newest MaxItems of a burst can stay in the list.
        if (int(rows.size()) > model_->maxItems) rows.erase(rows.begin(), rows.end() - model_->maxItems);
        model_->add(std::move(rows));
        follow();
    }
    void follow()
    {
        if (model_->addToEnd) view_->scrollToBottom();
        else view_->scrollToTop();
    }
    void applySettings()
    {
        const auto& o = Options().TrapWatcher;
        model_->maxItems = qMax(1, o.MaxItems);
        model_->display = o.Display;
        model_->markColor = o.MarkColor;
        if (model_->addToEnd != o.AddToEnd) {
            model_->addToEnd = o.AddToEnd;
            model_->reverse();
        }
        model_->trim();
        model_->refresh();
        watcher_->settings = TrapWatchSettings::fromOptions();
    }
    void editFilter()
    {
        TTrapRec copy = LiveTrapFilter();
        if (!form_->edit(copy)) return;
        LiveTrapFilter().Filter = copy.Filter;
        QStringList errors;
        if (!SaveGlobalSettings(&errors))
            asker().error(page()->widget(), errors.join(QLatin1Char('\n')));
    }
    void colourButton(bool running)
    {
        if (auto* b = page()->startButton()) {
            b->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
            b->setStyleSheet(running ? QStringLiteral("color: red;") : QStringLiteral("color: green; font-weight: bold;"));
        }
    }

    MemoryPane pane_;
    TTrapTool* tool_;
    TTrapWatcher* watcher_;
    TTrapForm* form_;
    QTreeView* view_;
    TrapListModel* model_;
    QLineEdit *received_, *filtered_, *lost_, *dropped_;
};

} // namespace

NETVANE_TOOL_PAGE(TrapPageIndex, TrapBinding);

// Save as Text and Save All write the list's text export.
static const bool trapSaver = RegisterPageSaver(TrapPageIndex, PageSaver{
    .row = {"Trap", "Trap Watcher", "TrapFile", "TrapFile", "Traps.txt", "TrapsCheck", 0, 15},
    .listPage = true,
    .printsList = true,
    .htmlReport = [](ToolPage* tp, const ReportContext& ctx) {
        return ListViewHtmlReport(reportListOf(tp->list()), QStringLiteral("Trap Watcher Info"), {}, ctx);
    },
    .textLines = [](ToolPage* page) {
        auto* binding = dynamic_cast<TrapBinding*>(page->binding());
        return binding ? binding->textLines() : QStringList();
    }});

bool EditTrapFilter(QWidget* parent, TTrapRec& record)
{
    TTrapForm form(parent);
    return form.edit(record);
}
