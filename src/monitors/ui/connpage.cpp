// The Connections page: the list refreshed by its timer from the connections
// tool (the snapshot on a worker thread, the filter, the change log; the same
// engine netvane-cli drives), host and port names, and the pop-up commands.

#include "app/settings.h"
#include "app/outputpane.h"
#include "monitors/connectionstool.h"
#include "monitors/connmodel.h"
#include "monitors/connnames.h"
#include "scanners/PortList.h"
#include "scanners/portscan.h"
#include "uikit/pagesaver.h"
#include "uikit/shellhooks.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QTreeView>

namespace {

class ConnectionsBinding : public ToolBinding {
public:
    explicit ConnectionsBinding(ToolPage* page) : ToolBinding(page)
    {
        view_ = page->list();
        view_->setModel(&model_);
        static const int widths[ConnectionsModel::ColumnCount] = {60, 5, 150, 90, 5, 150, 90, 5, 90, 120};
        for (int c = 0; c < ConnectionsModel::ColumnCount; ++c) view_->header()->resizeSection(c, widths[c]);
        view_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { popup(at); });
        connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { updateHint(); });
        timer_.setObjectName(QStringLiteral("Timer2"));
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        tool_ = new ConnectionsTool(pane_, this);
        bindTool(tool_);
        connect(tool_, &Tool::record, this, [this](const ResultRecord& r) {
            if (const auto* c = r.as<ConnectionRecord>()) shown_.push_back(c->entry);
        });
        connect(tool_, &Tool::finished, this, [this](ToolOutcome outcome) { snapshotDone(outcome); });
        connect(&names_, &ConnNameResolver::resolved, &model_, &ConnectionsModel::NameResolved);
    }

    bool start() override { return false; }   // no Start button: the page refreshes itself
    const ConnectionsModel& model() const { return model_; }
    void pageActivated() override { refresh(); }
    void windowActivated() override {}
    // A changed address family takes a new snapshot; the active page refreshes anyway.
    void optionsAccepted() override
    {
        const bool changed = family_ != Options().ConnList.ConnIPVer;
        const bool active = page()->window() && page()->window()->ActivePageIndex() == ConnectionsPageIndex;
        if (changed || active) refresh();
    }

    // Page refresh: the tool takes the snapshot on a worker; the rest follows when it is in.
    void refresh()
    {
        timer_.stop();
        if (tool_->isRunning()) {
            again_ = true;
            return;
        }
        family_ = Options().ConnList.ConnIPVer;
        pane_.clear();
        clearRecords();   // the records are the rows of the latest snapshot
        shown_.clear();
        ConnectionsRequest request;
        request.familyMode = family_;
        if (!tool_->start(request)) return;
        page()->setStatusIconVisible(true);
    }

private:
    void snapshotDone(ToolOutcome outcome)
    {
        const auto& o = Options().ConnList;
        if (outcome == ToolOutcome::Failed) {
            model_.Clear();
            QMessageBox::critical(view_->window(), QStringLiteral("Error"), tool_->runError());
        } else if (outcome == ToolOutcome::Completed) {
            if (!tool_->logError().isEmpty()) view_->setToolTip(tool_->logError());
            model_.Update(std::move(shown_), o.ConnShowHostName ? &names_ : nullptr,
                          o.ConnShowPorts ? &ProgramPortList() : nullptr);
            shown_.clear();
            updateHint();
        }
        if (again_) {
            again_ = false;
            refresh();
            return;
        }
        if (o.AutoRefreh) timer_.start(std::max(100, o.RefrehTime));
        page()->setStatusIconVisible(timer_.isActive());
    }

    void tick()
    {
        const auto& o = Options().ConnList;
        const bool active = page()->window() && page()->window()->ActivePageIndex() == ConnectionsPageIndex;
        if (active || (o.ConnSaveLog && !o.ConnLogFile.isEmpty())) refresh();
        else timer_.stop();
        page()->setStatusIconVisible(timer_.isActive() || tool_->isRunning());
    }

    int selectedRow() const
    {
        const QModelIndex current = view_->selectionModel()->currentIndex();
        return view_->selectionModel()->hasSelection() && current.isValid() ? current.row() : -1;
    }

    void updateHint()
    {
        const ConnEntry* e = model_.EntryAt(selectedRow());
        if (!e) return;
        const TPortList& ports = ProgramPortList();
        QString hint;
        auto part = [&](int port, const QString& lead) {
            if (port == 0) return;
            const QString name = ports.PortName(port);
            if (name.isEmpty()) {
                hint += lead + QString::number(port) + QStringLiteral(" : description unknown");
                return;
            }
            hint += lead + QString::number(port) + QStringLiteral(" (") + name + QLatin1Char(')');
            if (const QString d = ports.PortDescription(port); !d.isEmpty()) hint += QStringLiteral(" : ") + d;
        };
        part(e->info.LocalPort, QStringLiteral("Port "));
        part(e->info.RemotePort, QStringLiteral("         Port "));
        view_->setToolTip(hint);
    }

    void popup(const QPoint& at)
    {
        const int row = selectedRow();
        const ConnEntry* e = model_.EntryAt(row);
        QMenu menu(view_);
        QAction* refreshItem = menu.addAction(QStringLiteral("Refresh"));
        QAction* copyItem = menu.addAction(QStringLiteral("&Copy selected"));
        QAction* copyLocal = menu.addAction(QStringLiteral("Copy Local address"));
        QAction* copyRemote = menu.addAction(QStringLiteral("Copy Remote address"));
        menu.addSeparator();
        QAction* drop = menu.addAction(QStringLiteral("Drop connection"));
        menu.addSeparator();
        QAction* saveText = menu.addAction(QStringLiteral("&Save as Text.."));
        QAction* saveHtml = menu.addAction(QStringLiteral("Save as &HTML.."));
        const bool selected = row >= 0;
        copyItem->setEnabled(selected);
        copyLocal->setEnabled(selected);
        copyRemote->setEnabled(selected);
        drop->setEnabled(e && e->info.State == 5 && e->info.Protocol.startsWith(QLatin1String("TCP")));
        QAction* chosen = menu.exec(view_->viewport()->mapToGlobal(at));
        if (!chosen) return;
        if (chosen == refreshItem) refresh();
        if ((chosen == saveText || chosen == saveHtml) && page()->window())
            runShellHook(chosen == saveText ? ShellHook::SaveAsText : ShellHook::SaveAsHtml, *page()->window());
        if (chosen == copyLocal) QGuiApplication::clipboard()->setText(model_.Text(row, ConnectionsModel::LocalAddress));
        if (chosen == copyRemote) QGuiApplication::clipboard()->setText(model_.Text(row, ConnectionsModel::RemoteAddress));
        if (chosen == copyItem) {
            QStringList lines;
            for (const QModelIndex& i : view_->selectionModel()->selectedRows()) {
                QStringList cells;
                for (int c = 0; c < ConnectionsModel::ColumnCount; ++c) cells << model_.Text(i.row(), c);
                lines << cells.join(QLatin1Char('\t'));
            }
            QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
        }
        if (chosen == drop && e) {
            // The entry the row showed, by its own 4-tuple: rows may have moved since.
            const ConnEntry target = *e;
            QString error;
            if (!DropConnection(target, &error))
                QMessageBox::warning(view_->window(), QStringLiteral("Netvane"),
                                     QStringLiteral("Cannot drop connection\r\n") + error);
            refresh();
        }
    }

    QTreeView* view_;
    ConnectionsModel model_;
    MemoryPane pane_;                 // the tool's lines: the page shows its list instead
    ConnectionsTool* tool_ = nullptr;
    std::vector<ConnEntry> shown_;    // the rows of the snapshot being read
    int family_ = -1; // the address family of the last snapshot asked for
    ConnNameResolver names_;
    QTimer timer_;
    bool again_ = false;
};

} // namespace

NETVANE_TOOL_PAGE(ConnectionsPageIndex, ConnectionsBinding);

// Save as Text and Save All write the page's text report.
static const bool connectionsSaver = RegisterPageSaver(ConnectionsPageIndex, PageSaver{
    .row = {"Connects", "Connections", "ConnectsFile", "ConnectsFile", "Connects.Log", "ConnectsFileCheck", 0, 12},
    .listPage = true,
    .printsList = true,
    .htmlReport = [](ToolPage* tp, const ReportContext& ctx) {
        return ListViewHtmlReport(reportListOf(tp->list()), QStringLiteral("Connections report"), {}, ctx);
    },
    .textLines = [](ToolPage* page) {
        auto* binding = dynamic_cast<ConnectionsBinding*>(page->binding());
        return binding ? ConnReportLines(binding->model(), Options().ConnList.ConnShowPorts, QDateTime::currentDateTime())
                       : QStringList();
    }});
