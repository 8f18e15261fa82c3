// The Local Info page: the topic tree beside the pane; picking a topic clears
// the pane and has the Local Info tool (the one netvane-cli drives) write it;
// the refresh button writes it again. At start-up the page gets the OS version
// line and the "CPU Info", "Sockets Status" and "Memory Status" blocks.

#include "app/settings.h"
#include "monitors/localinfo.h"
#include "platform/workers.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QEvent>
#include <QSysInfo>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <vector>

namespace {

// The start-up sockets block: the local host is looked up on a worker; when it
// arrives, the block follows the text written before the lookup, then the blocks
// start-up held back meanwhile. Dropped with this object when the page's text is
// replaced or cleared first.
class StartupSockets : public QObject {
public:
    explicit StartupSockets(ToolPage* page) : QObject(page), pane_(*page->pane()), lines_(pane_.lineCount()) {}
    static StartupSockets* of(ToolPage* page)
    {
        return page->findChild<StartupSockets*>(QString(), Qt::FindDirectChildrenOnly);
    }
    void later(std::function<void(OutputPane&)> write) { later_.push_back(std::move(write)); }
    void arrived(const localinfo::LocalHost& host)
    {
        if (pane_.lineCount() == lines_) {
            localinfo::WriteSockets(pane_, host);
            for (const auto& write : later_) write(pane_);
        }
        setParent(nullptr); // no longer found by of()
        deleteLater();
    }

private:
    OutputPane& pane_;
    int lines_;
    std::vector<std::function<void(OutputPane&)>> later_;
};

class LocalInfoBinding : public ToolBinding {
public:
    explicit LocalInfoBinding(ToolPage* page) : ToolBinding(page)
    {
        tree_ = qobject_cast<QTreeWidget*>(page->tree());
        if (!tree_) return;
        for (const localinfo::TopicNode& node : localinfo::TopicTree()) {
            auto* item = new QTreeWidgetItem(tree_, {QLatin1String(node.text)});
            for (const localinfo::TopicNode& child : node.children)
                new QTreeWidgetItem(item, {QLatin1String(child.text)});
        }
        tree_->expandAll();
        if (page->pane()) {
            tool_ = new LocalInfoTool(*page->pane(), this);
            bindTool(tool_);
        }
        refresh_ = new QToolButton(tree_);
        refresh_->setObjectName(QStringLiteral("RefreshLInfoBtn"));
        refresh_->setText(QStringLiteral("Refresh"));
        refresh_->setToolTip(QStringLiteral("Refresh"));
        refresh_->setEnabled(false);
        tree_->installEventFilter(this);
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { LocalInfoTreeChange(); });
        connect(refresh_, &QToolButton::clicked, this, [this] {
            if (localinfo::Refreshable(topic())) write();
        });
        placeRefresh();
    }

    bool start() override { return false; } // no Start button: picking a topic writes it
    void clearResults() override
    {
        delete StartupSockets::of(page());
        ToolBinding::clearResults();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == tree_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) placeRefresh();
        return ToolBinding::eventFilter(watched, event);
    }

private:
    QString topic() const
    {
        const QTreeWidgetItem* item = tree_->currentItem();
        return item ? item->text(0) : QString();
    }
    void LocalInfoTreeChange()
    {
        write();
        refresh_->setEnabled(localinfo::Refreshable(topic()));
    }
    void write()
    {
        TextPane* pane = page()->pane();
        if (!pane || !tool_) return;
        delete StartupSockets::of(page());
        pane->setUpdatesEnabled(false);
        pane->clear();
        clearRecords();
        tool_->start(LocalInfoRequest{topic()});
        pane->setUpdatesEnabled(true);
    }
    // 3 pixels from the right and bottom edges of the tree.
    void placeRefresh()
    {
        refresh_->adjustSize();
        refresh_->move(tree_->width() - refresh_->width() - 3, tree_->height() - refresh_->height() - 3);
        refresh_->raise();
    }

    QTreeWidget* tree_ = nullptr;
    QToolButton* refresh_ = nullptr;
    LocalInfoTool* tool_ = nullptr;
};

} // namespace

NETVANE_TOOL_PAGE(InfoPageIndex, LocalInfoBinding);

static const bool localInfoSaver = RegisterPageSaver(InfoPageIndex, PageSaver{
    .row = {"LocalInfo", "Local Info", "InfoFile", "InfoFile", "Info.Log", "InfoFileCheck", 0, 0},
    .htmlReport = [](ToolPage* tp, const ReportContext& ctx) {
        return MemoHtmlReport(tp->pane()->lines(), QStringLiteral("Local Info"), ctx);
    }});

// Start-up: the page shows the OS version and the processors (shown first
// unless the last active page is restored).
NETVANE_SHELL_HOOK(ShellHook::LocalInfo, [](Workbench& window) {
    TextPane* pane = window.toolPage(InfoPageIndex) ? window.toolPage(InfoPageIndex)->pane() : nullptr;
    if (!pane) return QString();
    pane->clear();
    if (!Options().Environ.CurrPageSave) window.SelectToolPage(InfoPageIndex);
    const QString os = QSysInfo::prettyProductName();
    AppendLine(*pane, os.isEmpty() ? QStringLiteral("GetOSVersion Error")
                                   : QStringLiteral("OS Version : ") + os + QStringLiteral(" (")
                                         + QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()
                                         + QLatin1Char(')'));
    AppendLine(*pane, QString());
    localinfo::WriteCpuInfo(*pane);
    return QString();
});
NETVANE_SHELL_HOOK(ShellHook::SocketsInfo, [](Workbench& window) {
    ToolPage* page = window.toolPage(InfoPageIndex);
    if (!page || !page->pane()) return QString();
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    if (!pool) {
        localinfo::WriteSockets(*page->pane(), localinfo::LookUpLocalHost());
        return QString();
    }
    auto* block = new StartupSockets(page);
    pool->run(
        block, [](const platform::CancelToken&) { return localinfo::LookUpLocalHost(); },
        [block](const localinfo::LocalHost& host) { block->arrived(host); });
    return QString();
});
NETVANE_SHELL_HOOK(ShellHook::MemoryInfo, [](Workbench& window) {
    ToolPage* page = window.toolPage(InfoPageIndex);
    if (!page || !page->pane()) return QString();
    if (StartupSockets* block = StartupSockets::of(page)) block->later(localinfo::WriteMemoryStatus);
    else localinfo::WriteMemoryStatus(*page->pane());
    return QString();
});
