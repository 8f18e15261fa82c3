// The Local Info page: the topic tree beside the pane; picking a topic clears
// the pane and has the Local Info tool (the one netvane-cli drives) write it;
// the refresh button writes it again. At start-up the page gets the OS version
// line and the "CPU Info" and "Memory Status" blocks.

#include "app/settings.h"
#include "monitors/localinfo.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QEvent>
#include <QSysInfo>
#include <QToolButton>
#include <QTreeWidget>

namespace {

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
    if (TextPane* pane = window.toolPage(InfoPageIndex) ? window.toolPage(InfoPageIndex)->pane() : nullptr)
        localinfo::WriteSockets(*pane, localinfo::LookUpLocalHost()); // once, before the window shows
    return QString();
});
NETVANE_SHELL_HOOK(ShellHook::MemoryInfo, [](Workbench& window) {
    if (TextPane* pane = window.toolPage(InfoPageIndex) ? window.toolPage(InfoPageIndex)->pane() : nullptr)
        localinfo::WriteMemoryStatus(*pane);
    return QString();
});
