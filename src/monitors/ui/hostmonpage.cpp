// The Host Monitor page: the list of hosts with their status and statistics,
// the buttons and pop-up commands, the properties dialog, the scheduler's
// on/off button (the Host Monitor tool netvane-cli drives, on the page's list)
// and the start-up step that loads the host list.

#include "app/datafolder.h"
#include "app/outputpane.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "clients/trace.h"
#include "clients/ui/telnetpage.h"
#include "monitors/hostmon.h"
#include "monitors/ui/host1dlg.h"
#include "net/AddrList.h"
#include "uikit/asker.h"
#include "uikit/pagesaver.h"
#include "uikit/resultlist.h"
#include "uikit/shellhooks.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QStatusTipEvent>
#include <QTreeView>
#include <QUrl>

namespace {

const char* const Headings[] = {"Host", "Status", "Reply time", "Last test time", "Alive ratio", "Average Reply",
                                "Comment", "Interval", "Timeout"};
const int Widths[] = {180, 120, 80, 140, 90, 90, 200, 60, 60};

QIcon statusIcon(int status)
{
    static QHash<int, QIcon> cache;
    if (auto it = cache.find(status); it != cache.end()) return *it;
    static const QColor colors[] = {QColor(0x2b9348), QColor(0xd62828), QColor(0x9e9e9e), QColor(0xf77f00),
                                    QColor(0x3a86ff), QColor(0x7b2cbf)};
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colors[status >= 0 && status < 6 ? status : 2]);
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 10, 10);
    p.end();
    return cache[status] = QIcon(pm);
}

// Rows over the host list, in display order; each row's data is its record.
class HostMonModel : public QAbstractTableModel {
public:
    HostMonModel(THMTestList& list, THostMonitor& mon, QObject* parent)
        : QAbstractTableModel(parent), list_(list), mon_(mon)
    {
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 9; }

    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || section < 0 || section >= 9) return {};
        if (role == Qt::DisplayRole) return QString::fromLatin1(Headings[section]);
        if (role == Qt::DecorationRole && section == sortColumn_)
            return QIcon::fromTheme(ascending_ ? QStringLiteral("go-up") : QStringLiteral("go-down"));
        return {};
    }

    int statusOf(const THMTestRec& r) const { return mon_.isTesting(r.Id) ? int(HMChecking) : r.Status; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rows_.size()) return {};
        const THMTestRec& r = *rows_[index.row()];
        if (role == Qt::DecorationRole && index.column() == 0) return statusIcon(statusOf(r));
        if (role == Qt::TextAlignmentRole && (index.column() == 2 || index.column() == 7 || index.column() == 8))
            return int(Qt::AlignCenter);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
        case 0: return r.Host;
        case 1: return HMStatusText(statusOf(r));
        case 2: return mon_.isTesting(r.Id) ? QString() : HMReplyText(r);
        case 3: return r.LastTest.isValid() ? HMDateTimeText(r.LastTest) : QString();
        case 4: return HMAliveRatioText(r);
        case 5: return HMAverageText(r);
        case 6: return r.Comment;
        case 7: return QString::number(r.Interval);
        case 8: return QString::number(r.Timeout);
        }
        return {};
    }

    void reset()
    {
        beginResetModel();
        rows_.clear();
        for (int i = 0; i < list_.Count(); ++i) rows_.append(list_[i]);
        endResetModel();
    }
    void append(THMTestRec* r)
    {
        beginInsertRows({}, int(rows_.size()), int(rows_.size()));
        rows_.append(r);
        endInsertRows();
    }
    void removeRecord(THMTestRec* r)
    {
        const int row = int(rows_.indexOf(r));
        if (row < 0) return;
        beginRemoveRows({}, row, row);
        rows_.removeAt(row);
        endRemoveRows();
    }
    int rowOfId(qint32 id) const
    {
        for (int i = 0; i < rows_.size(); ++i)
            if (rows_[i]->Id == id) return i;
        return -1;
    }
    THMTestRec* record(int row) const { return row >= 0 && row < rows_.size() ? rows_[row] : nullptr; }
    void rowChanged(int row)
    {
        if (row >= 0) emit dataChanged(index(row, 0), index(row, 8));
    }

    void setSort(int column, bool ascending)
    {
        sortColumn_ = column;
        ascending_ = ascending;
        emit headerDataChanged(Qt::Horizontal, 0, 8);
    }
    int sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    void resort()
    {
        if (sortColumn_ < 0) return;
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QList<THMTestRec*> old;
        for (const QModelIndex& i : before) old.append(record(i.row()));
        const int column = sortColumn_;
        const bool asc = ascending_;
        std::stable_sort(rows_.begin(), rows_.end(), [&](THMTestRec* a, THMTestRec* b) {
            int c;
            if (column == 1) {
                c = HMStatusSortWeight(statusOf(*a)) - HMStatusSortWeight(statusOf(*b));
            } else {
                c = HMCompare(*a, *b, column);
            }
            return asc ? c < 0 : c > 0;
        });
        QModelIndexList after;
        for (int i = 0; i < before.size(); ++i)
            after.append(index(int(rows_.indexOf(old[i])), before[i].column()));
        changePersistentIndexList(before, after);
        emit layoutChanged();
    }

private:
    THMTestList& list_;
    THostMonitor& mon_;
    QList<THMTestRec*> rows_;
    int sortColumn_ = 0;
    bool ascending_ = true;
};

THMTestList& hostList()
{
    static THMTestList list; // one for the program
    return list;
}

class HostMonBinding : public ToolBinding {
public:
    explicit HostMonBinding(ToolPage* page)
        : ToolBinding(page), tool_(new THostMonTool(pane_, hostList(), this)), monitor_(tool_->monitor()),
          dialog_(new THostMonDlg(page->widget()))
    {
        bindTool(tool_);
        // The list shows the results; the records keep the latest, one per host at most.
        connect(tool_, &Tool::record, this, [this] { keepLastRecords(int(hostList().Count())); });
        view_ = page->list();
        model_ = new HostMonModel(hostList(), *monitor_, this);
        view_->setModel(model_);
        view_->setContextMenuPolicy(Qt::CustomContextMenu);
        view_->setMouseTracking(true);
        view_->header()->setSectionsClickable(true);
        for (int i = 0; i < 9; ++i) view_->header()->resizeSection(i, Widths[i]);
        resultlist::fitDateColumn(view_, 3, HMDateTimeText);
        view_->installEventFilter(this);

        Workbench* window = page->window();
        monitor_->playSound = [window](const QString& file) { window->PlaySoundFile(file); };
        monitor_->loggingSuppressed = [window] { return window->phase() == 2; };
        monitor_->log.onHint = [window](const QString& hint) {
            QStatusTipEvent tip(hint);
            QCoreApplication::sendEvent(window, &tip);
        };
        connect(monitor_, &THostMonitor::testStarted, this, [this](qint32 id) { model_->rowChanged(model_->rowOfId(id)); });
        connect(monitor_, &THostMonitor::resultApplied, this, [this](qint32 id) {
            model_->rowChanged(model_->rowOfId(id));
            const int sorted = Options().HostMonitor.SortedBy;
            if (sorted >= 1 && sorted <= 5) model_->resort();
        });

        auto button = [&](const char* name, const char* text, void (HostMonBinding::*slot)()) {
            auto* b = new QPushButton(QString::fromLatin1(text));
            b->setObjectName(QLatin1String(name));
            page->stripLayout()->insertWidget(page->stripLayout()->count() - 1, b);
            connect(b, &QPushButton::clicked, this, slot);
            return b;
        };
        button("AddHostBtn", "&Add", &HostMonBinding::AddHostBtnClick);
        button("EditHostBtn", "&Edit", &HostMonBinding::EditHostBtnClick);
        button("DelHostBtn", "Remove", &HostMonBinding::DelHostBtnClick);
        button("RefreshHostMon", "&Refresh", &HostMonBinding::RefreshAllClick);
        // Says when the list cannot be tested at its intervals (how late, and the
        // TestsPerTick it needs); hidden while it is on schedule.
        schedule_ = new QLabel;
        schedule_->setObjectName(QStringLiteral("ScheduleLabel"));
        schedule_->setStyleSheet(QStringLiteral("color: #c00000"));
        schedule_->setVisible(false);
        page->stripLayout()->insertWidget(page->stripLayout()->count() - 1, schedule_);
        connect(monitor_, &THostMonitor::scheduleChanged, this, &HostMonBinding::showSchedule);
        connect(monitor_, &THostMonitor::testStarted, this, &HostMonBinding::showSchedule);
        colourButton(false);
        buildPopup();

        connect(view_, &QTreeView::doubleClicked, this, [this] { EditHostBtnClick(); });
        connect(view_, &QWidget::customContextMenuRequested, this, &HostMonBinding::popup);
        connect(view_->header(), &QHeaderView::sectionClicked, this, &HostMonBinding::ColumnClick);
        connect(view_, &QAbstractItemView::entered, this, [this](const QModelIndex& i) { hint(i); });
        connect(page, &ToolPage::runStarted, this, [this] { colourButton(true); });
        connect(page, &ToolPage::runFinished, this, [this] { colourButton(false); });
    }

    // A run until stopped: tests under way when it stops still finish and report.
    bool start() override
    {
        pane_.clear();
        HostMonRequest request;
        request.paneLines = false;   // the page shows its list; hints go to the window
        request.firstTickNow = false;
        request.cancelOnStop = false;
        request.settings = HostMonSettings::fromOptions();
        request.logSettings = HostMonLogSettings::fromOptions();
        const bool started = tool_->start(request);
        saveList();
        return started;
    }
    void stop() override
    {
        tool_->stop();
        showSchedule();
        saveList();
    }
    bool playsSound(ToolOutcome) const override { return false; }
    void clearResults() override {}
    void windowActivated() override { applySettings(); }
    void pageActivated() override { applySettings(); }

    // Start-up: the list from the data file, then the start mode.
    // The host list loaded at start-up into the page; the monitor starts when
    // the start mode said so then.
    void showLoadedList(bool start)
    {
        for (int i = 0; i < hostList().Count(); ++i) dialog_->rememberCommands(*hostList()[i]);
        model_->reset();
        applySettings();
        if (start) page()->start();
    }

    THostMonitor* monitor() const { return monitor_; }
    QString scheduleShown() const { return schedule_->isVisible() ? schedule_->text() : QString(); }
    HostMonModel* model() const { return model_; }
    THostMonDlg* dialog() const { return dialog_; }

    // ---- commands ----

    void AddHostBtnClick()
    {
        THMTestRec rec;
        if (!dialog_->AddHost(&rec)) return;
        dialog_->rememberCommands(rec);
        TAddrList range;
        range.SetList({HMHostWithoutSuffix(rec.Host)});
        const int count = range.Count();
        if (count > 1
            && asker().confirm(page()->widget(),
                               QStringLiteral("Consider ") + rec.Host.trimmed()
                                   + QStringLiteral(" as IP address range?\r\n\r\nIf you click [Yes], Netvane will add ")
                                   + QString::number(count) + QStringLiteral(" new tests.\r\n")
                                   + QStringLiteral("Otherwise single test item will be added."))) {
            if (count > 20) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            for (QString a = range.Current(); !a.isEmpty(); a = range.Next()) {
                THMTestRec one = rec;
                one.Host = a;
                model_->append(hostList()[hostList().Add(one)]);
            }
            saveList();
            model_->resort();
            if (count > 20) QGuiApplication::restoreOverrideCursor();
            return;
        }
        if (const QString why = HMRecordProblem(rec); !why.isEmpty()) {
            asker().error(page()->widget(), why);
            return;
        }
        model_->append(hostList()[hostList().Add(rec)]);
        saveList();
        model_->resort();
    }

    void EditHostBtnClick()
    {
        THMTestRec* rec = current();
        if (!rec) {
            asker().information(page()->widget(), QStringLiteral("Select a host"));
            return;
        }
        THMTestRec edited = *rec;
        if (!dialog_->EditHost(&edited)) return;
        dialog_->rememberCommands(edited);
        rec->Host = edited.Host;
        rec->Comment = edited.Comment;
        rec->Interval = edited.Interval;
        rec->Timeout = edited.Timeout;
        rec->Retries = edited.Retries;
        rec->RunDead = edited.RunDead;
        rec->RunAlive = edited.RunAlive;
        rec->RunDeadCmd = edited.RunDeadCmd;
        rec->RunAliveCmd = edited.RunAliveCmd;
        model_->rowChanged(model_->rowOfId(rec->Id));
        saveList();
        model_->resort();
        const int mode = Options().HostMonitor.RefreshMode;
        if (mode == 0 || (mode == 1 && asker().confirm(page()->widget(), QStringLiteral("Check status now?"))))
            monitor_->startTest(*rec);
    }

    void DelHostBtnClick()
    {
        QList<int> rows = selectedRows();
        if (rows.isEmpty()) {
            asker().information(page()->widget(), QStringLiteral("Select a host, please"));
            return;
        }
        const QString question =
            rows.size() == 1 ? QStringLiteral("Test \"") + model_->record(rows[0])->Host
                                   + QStringLiteral("\" will be removed.\r\nWould you like to continue?")
                             : QString::number(rows.size()) + QStringLiteral(" test(s) will be deleted. Are you sure?");
        if (!asker().confirm(page()->widget(), question)) return;
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        for (int row : rows) {
            THMTestRec* r = model_->record(row);
            const qint32 id = r->Id;
            model_->removeRecord(r);
            hostList().Delete(hostList().IndexOfId(id));
        }
        saveList();
    }

    void RefreshThisClick()
    {
        const QList<int> rows = selectedRows();
        if (rows.isEmpty()) {
            asker().information(page()->widget(), QStringLiteral("Select a host"));
            return;
        }
        for (int row : rows) model_->record(row)->RefreshRequested = true;
    }

    void RefreshAllClick()
    {
        for (int i = 0; i < hostList().Count(); ++i) hostList()[i]->RefreshRequested = true;
    }

    void ColumnClick(int column)
    {
        auto& o = Options().HostMonitor;
        if (column == o.SortedBy) o.Ascending = !o.Ascending;
        o.SortedBy = column;
        model_->setSort(column, o.Ascending);
        model_->resort();
        IniFile ini(SettingsFilePath());
        ini.writeInteger(QStringLiteral("HostMonitor"), QStringLiteral("SortedBy"), o.SortedBy);
        ini.writeBool(QStringLiteral("HostMonitor"), QStringLiteral("Ascending"), o.Ascending);
        ini.save();
    }

    void HtmlReportClick()
    {
        QFileDialog dialog(page()->widget(), QString(), QDir(DataFolder()).filePath(QStringLiteral("hostmon.htm")),
                           QStringLiteral("HTML files (*.htm *.html);;All files (*)"));
        dialog.setObjectName(QStringLiteral("HostMonReportDlg"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (asker().exec(dialog) != QDialog::Accepted) return;
        const QString file = dialog.selectedFiles().value(0);
        if (!file.isEmpty()) writeReport(file);
    }

    bool writeReport(const QString& file)
    {
        QStringList headings;
        for (const char* h : Headings) headings << QString::fromLatin1(h);
        QList<QStringList> rows;
        for (int r = 0; r < model_->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 9; ++c) cells << model_->data(model_->index(r, c), Qt::DisplayRole).toString();
            rows << cells;
        }
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly)
            && out.write(HostMonHtmlReport(QStringLiteral("Host Monitor Report"), headings, rows,
                                           Options().HtmlColors.Color, QDateTime::currentDateTime())) >= 0
            && out.commit())
            return true;
        asker().error(page()->widget(), out.errorString());
        return false;
    }

    void ViewLogClick()
    {
        HostMonLog log;
        log.settings = HostMonLogSettings::fromOptions();
        const QString name = log.LogName();
        if (name.isEmpty()) {
            asker().information(page()->widget(), QStringLiteral("Logging is disabled"));
            return;
        }
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(name)))
            asker().error(page()->widget(), QStringLiteral("Error : cannot open \"") + name + QLatin1Char('"'));
    }

    void TraceClick()
    {
        THMTestRec* rec = current();
        if (!rec) return asker().information(page()->widget(), QStringLiteral("Select a host, please"));
        RequestTrace(HMHostWithoutSuffix(rec->Host));
    }

    void TelnetClick()
    {
        THMTestRec* rec = current();
        if (!rec) return asker().information(page()->widget(), QStringLiteral("Select a host, please"));
        OpenHostInTelnet(*page()->window(), HMHostWithoutSuffix(rec->Host));
    }

    void buildPopup()
    {
        menu_ = new QMenu(view_);
        menu_->setObjectName(QStringLiteral("HostMonPopup"));
        auto add = [&](const char* name, const char* text, void (HostMonBinding::*slot)(), bool needsRow) {
            QAction* a = menu_->addAction(QString::fromLatin1(text));
            a->setObjectName(QLatin1String(name));
            connect(a, &QAction::triggered, this, slot);
            if (needsRow) rowActions_.append(a);
        };
        add("RefreshThis", "Refresh this host", &HostMonBinding::RefreshThisClick, true);
        add("RefreshAll", "Refresh all", &HostMonBinding::RefreshAllClick, false);
        menu_->addSeparator();
        add("AddHost", "&Add...", &HostMonBinding::AddHostBtnClick, false);
        add("EditHost", "&Edit...", &HostMonBinding::EditHostBtnClick, true);
        add("RemoveHost", "&Remove", &HostMonBinding::DelHostBtnClick, true);
        menu_->addSeparator();
        add("HtmlReport", "&Create HTML report ...", &HostMonBinding::HtmlReportClick, false);
        add("ViewLog", "&View log file", &HostMonBinding::ViewLogClick, false);
        menu_->addSeparator();
        add("TraceHost", "&Trace", &HostMonBinding::TraceClick, true);
        add("TelnetHost", "Te&lnet", &HostMonBinding::TelnetClick, true);
        connect(menu_, &QMenu::aboutToShow, this, [this] {
            const bool selected = current() != nullptr;
            for (QAction* a : std::as_const(rowActions_)) a->setEnabled(selected);
        });
    }

    void popup(const QPoint& pos) { menu_->popup(view_->viewport()->mapToGlobal(pos)); }

    void saveList()
    {
        if (!Options().Environ.AutoSave || page()->window()->phase() != 1) return;
        QString error;
        if (!hostList().SaveToFile(QDir(DataFolder()).filePath(QStringLiteral("hmonitor.lst")), &error)) {
            asker().error(page()->widget(),
                          QStringLiteral("Cannot store test list (hmonitor.lst) ") + SharedFolderNote());
            return;
        }
        IniFile ini(SettingsFilePath());
        ini.writeInteger(QStringLiteral("HostMonitor"), QStringLiteral("Start"), monitor_->isActive() ? 1 : 0);
        ini.save();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view_ && event->type() == QEvent::KeyPress) {
            switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Insert: AddHostBtnClick(); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: EditHostBtnClick(); return true;
            case Qt::Key_Delete: DelHostBtnClick(); return true;
            case Qt::Key_Space: RefreshThisClick(); return true;
            default: break;
            }
        }
        if (watched == view_ && event->type() == QEvent::Leave) hint(QModelIndex());
        return ToolBinding::eventFilter(watched, event);
    }

private:
    THMTestRec* current() const
    {
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty()) return model_->record(rows.first());
        return nullptr;
    }
    QList<int> selectedRows() const
    {
        QList<int> rows;
        if (!view_->selectionModel()) return rows;
        for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void hint(const QModelIndex& index)
    {
        QString text;
        if (THMTestRec* r = index.isValid() ? model_->record(index.row()) : nullptr) {
            text = QStringLiteral("Host ") + r->Host;
            if (!r->Comment.isEmpty()) text += QStringLiteral(" (") + r->Comment + QLatin1Char(')');
        } else {
            text = QStringLiteral("Hosts in list : ") + QString::number(model_->rowCount())
                   + QStringLiteral("     Click the right mouse button for popup menu");
        }
        view_->setToolTip(text);
        view_->setStatusTip(text);
    }
    void colourButton(bool running)
    {
        if (auto* b = page()->startButton())
            b->setStyleSheet(running ? QStringLiteral("color: red;") : QStringLiteral("color: green;"));
    }
    void applySettings()
    {
        const auto& o = Options().HostMonitor;
        view_->setStyleSheet(o.ShowGrid && o.MonitorStyle == 0
                                 ? QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                                  "border-bottom: 1px solid #d0d0d0; }")
                                 : QString());
        model_->setSort(o.SortedBy, o.Ascending);
        model_->resort();
    }

    void showSchedule()
    {
        const QString text = monitor_->scheduleText();
        if (text == schedule_->text() && schedule_->isVisible() == !text.isEmpty()) return;
        schedule_->setText(text);
        schedule_->setVisible(!text.isEmpty());
    }

    MemoryPane pane_;
    THostMonTool* tool_;
    THostMonitor* monitor_;
    QLabel* schedule_ = nullptr;
    THostMonDlg* dialog_;
    QTreeView* view_;
    HostMonModel* model_;
    QMenu* menu_ = nullptr;
    QList<QAction*> rowActions_;
};

} // namespace

NETVANE_TOOL_PAGE(HostMonPageIndex, HostMonBinding);

// Save as HTML on this page is the page's own "&Create HTML report ...".
static const bool hostMonSaver = RegisterPageSaver(HostMonPageIndex, PageSaver{
    .printsList = true,
    .savesText = false,
    .htmlCommand = [](ToolPage* page) {
        if (auto* binding = dynamic_cast<HostMonBinding*>(page->binding())) binding->HtmlReportClick();
    }});

// Start-up: the host list is read; the page is built now when the monitor
// starts, else when it is first shown.
NETVANE_SHELL_HOOK(ShellHook::HostMonitor, [](Workbench& window) -> QString {
    hostList().LoadFromFile(FindDataFile(QStringLiteral("hmonitor.lst")));
    const auto& o = Options().HostMonitor;
    bool on = o.StartStopMode == 0;
    if (o.StartStopMode == 2)
        on = IniFile(SettingsFilePath()).readInteger(QStringLiteral("HostMonitor"), QStringLiteral("Start"), 0) == 1;
    window.whenPageBuilt(HostMonPageIndex, [on](ToolPage* page) {
        if (auto* b = dynamic_cast<HostMonBinding*>(page->binding())) b->showLoadedList(on);
    });
    if (on) window.toolPage(HostMonPageIndex);
    return QString();
});
