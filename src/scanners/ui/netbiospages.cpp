// The NetBIOS and NB Scanner pages: bindings of their engines to the page frame,
// the adapter box and Detail box, the share list and keep-found on both.

#include "app/settings.h"
#include "scanners/nbscan.h"
#include "scanners/netbios.h"
#include "scanners/ScanLists.h"
#include "uikit/asker.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeView>
#include <QWidget>

namespace {

TargetSource PageSource(ToolPage* page, int ownList)
{
    TargetSource s;
    s.useList = page->useList() && page->useList()->isChecked();
    s.ownList = ownList;
    s.scanListMode = Options().Environ.ScanListMode;
    s.start = page->box1() ? page->box1()->currentText() : QString();
    s.end = page->box2() ? page->box2()->currentText() : QString();
    return s;
}

class NetBIOSBinding : public ToolBinding {
public:
    explicit NetBIOSBinding(ToolPage* page) : ToolBinding(page)
    {
        tool_ = new TNetBIOSTool(*page->pane(), this);
        bindTool(tool_);
        if (QAbstractButton* keep = page->keepButton()) {
            keep->setEnabled(true);
            connect(keep, &QAbstractButton::clicked, this, [this] { keepFound(); });
        }
    }
    bool start() override
    {
        NetBIOSRequest request;
        request.targets = PageSource(page(), ScanListNetBIOS);
        request.settings = NetBIOSSettings::fromOptions();
        request.settings.clearOldInfo = false; // the frame clears the pane
        if (auto* detail = page()->widget()->findChild<QCheckBox*>(QStringLiteral("NetBIOSDetail")))
            request.settings.detail = detail->isChecked();
        if (auto* adapters = page()->widget()->findChild<QLineEdit*>(QStringLiteral("NetBIOSAdpNum"))) {
            adapters->setText(adapters->text().trimmed());
            request.adapters = adapters->text();
        }
        if (tool_->start(request)) return true;
        asker().error(page()->widget(), tool_->errorText());
        return false;
    }

private:
    void keepFound()
    {
        TextPane* pane = page()->pane();
        if (!pane || page()->isRunning()) return;
        if (pane->lineCount() < 2) {
            asker().information(page()->widget(), QStringLiteral("Not enough data to compact."));
            return;
        }
        if (!asker().confirm(page()->widget(), QStringLiteral("Are you sure?"))) return;
        const QStringList lines = CompactNetBIOS(pane->lines());
        pane->clear();
        for (const QString& line : lines) AppendLine(*pane, line);
    }

    TNetBIOSTool* tool_;
};

class NBScanBinding : public ToolBinding {
public:
    explicit NBScanBinding(ToolPage* page) : ToolBinding(page), pane_(new MemoryPane)
    {
        tool_ = new TNBScanTool(*pane_, this);
        bindTool(tool_);
        if (QTreeView* list = page->list()) {
            list->setModel(tool_->model());
            const int widths[] = {190, 200, 180, 60, 180, 120, 60, 60};
            for (int c = 0; c < 8; ++c) list->header()->resizeSection(c, widths[c]);
        }
        if (QAbstractButton* keep = page->keepButton()) {
            keep->setEnabled(true);
            connect(keep, &QAbstractButton::clicked, this, [this] { keepFound(); });
        }
    }
    ~NBScanBinding() override { delete pane_; }

    bool start() override
    {
        NBScanRequest request{PageSource(page(), ScanListNBScanner), NBScanSettings::fromOptions()};
        if (tool_->start(request)) return true;
        asker().information(page()->widget(), tool_->errorText());
        return false;
    }
    void clearResults() override
    {
        tool_->model()->clear();
        clearRecords();
    }
    QList<ResultRecord> pageRecords() const override { return NBScanListRecords(*tool_->model()); }

private:
    void keepFound()
    {
        TNBScanModel* m = tool_->model();
        if (m->rowCount() <= 2) {
            asker().information(page()->widget(), QStringLiteral("Not enough data to compact."));
            return;
        }
        QList<QString> statuses;
        for (int r = 0; r < m->rowCount(); ++r) statuses.append(m->cell(r, 1));
        const QList<int> rows = NBCompactRows(statuses);
        for (int i = int(rows.size()) - 1; i >= 0; --i) m->removeRows(rows.at(i), 1);
    }

    MemoryPane* pane_;
    TNBScanTool* tool_;
};

} // namespace

NETVANE_TOOL_PAGE(NetBIOSPageIndex, NetBIOSBinding);

static const bool netbiosSaver = RegisterPageSaver(NetBIOSPageIndex, PageSaver{.row = {"NetBIOS", "NetBIOS Info", "NetBIOSFile", "NetBIOSFile", "NetBIOS.Log", "NetBIOSFileCheck", 0, 10}});
NETVANE_TOOL_PAGE(NBScanPageIndex, NBScanBinding);

static const bool nbScanSaver = RegisterPageSaver(NBScanPageIndex, PageSaver{
    .row = {"NBScanChk", "NB Scanner", "NBScanFile", "NBScanFile", "NBScan.Log", "NBScanCheck", 0, 11},
    .listPage = true,
    .printsList = true,
    .htmlReport = [](ToolPage* tp, const ReportContext& ctx) { return NBScanHtmlReport(reportListOf(tp->list()), ctx); },
    .textLines = [](ToolPage* tp) { return NBScanTextReport(reportListOf(tp->list())); }});
