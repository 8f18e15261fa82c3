// The Name Scanner, Ping Scanner and Port Scanner pages: bindings of their
// engines to the page frame, keep-found, the continuous box, the socket monitor
// and the port hint; the start-up steps that load the scan lists and the port list.

#include "app/datafolder.h"
#include "app/settings.h"
#include "net/names.h"
#include "scanners/namescan.h"
#include "scanners/pingscan.h"
#include "scanners/portreport.h"
#include "scanners/portscan.h"
#include "scanners/PortList.h"
#include "scanners/ScanLists.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

TargetSource sourceOf(ToolPage* page, int ownList)
{
    TargetSource s;
    s.useList = page->useList() && page->useList()->isChecked();
    s.ownList = ownList;
    s.scanListMode = Options().Environ.ScanListMode;
    s.start = page->box1() ? page->box1()->currentText() : QString();
    s.end = page->box2() ? page->box2()->currentText() : QString();
    return s;
}

class ScannerBinding : public ToolBinding {
public:
    ScannerBinding(ToolPage* page, int ownList, std::function<QStringList(const QStringList&)> compact = {})
        : ToolBinding(page), ownList_(ownList), compact_(std::move(compact))
    {
        if (QAbstractButton* keep = page->keepButton()) {
            keep->setEnabled(true);
            connect(keep, &QAbstractButton::clicked, this, [this] { keepFound(); });
        }
    }

protected:
    TargetSource source() { return sourceOf(page(), ownList_); }
    // The pane's lines after "Keep only found resources".
    virtual QStringList compacted() { return compact_(page()->pane()->lines()); }
    int ownList_;

private:
    void keepFound()
    {
        TextPane* pane = page()->pane();
        if (!pane || page()->isRunning()) return;
        if (pane->lineCount() < 4) {
            asker().information(page()->widget(), QStringLiteral("Not enough data to compact."));
            return;
        }
        if (!asker().confirm(page()->widget(), QStringLiteral("Are you sure?"))) return;
        const QStringList lines = compacted();
        pane->clear();
        for (const QString& line : lines) AppendLine(*pane, line);
    }

    std::function<QStringList(const QStringList&)> compact_;
};

class NameScanBinding : public ScannerBinding {
public:
    explicit NameScanBinding(ToolPage* page) : ScannerBinding(page, ScanListNameScanner, CompactNameScan)
    {
        scanner_ = new TNameScanner(*page->pane(), this);
        bindTool(scanner_);
    }
    bool start() override
    {
        NameScanRequest request{source(), NameScanSettings::fromOptions()};
        request.settings.clearOldInfo = false;   // the frame clears the pane
        return scanner_->start(request);
    }

private:
    TNameScanner* scanner_;
};

class PingScanBinding : public ScannerBinding {
public:
    explicit PingScanBinding(ToolPage* page) : ScannerBinding(page, ScanListPingScanner, CompactPingScan)
    {
        continuous_ = new QCheckBox(QStringLiteral("Continuous testing"), page->widget());
        continuous_->setObjectName(QStringLiteral("pingContinuousChk"));
        page->stripLayout()->addWidget(continuous_);
        scanner_ = new TPingScanner(*page->pane(), this);
        bindTool(scanner_);
    }
    bool start() override
    {
        // Each pass takes the targets again, so list edits made meanwhile take effect.
        PingScanRequest request{source(), PingScanSettings::fromOptions()};
        request.settings.clearOldInfo = false;   // the frame clears the pane
        return scanner_->start(request);
    }
    // Unticking the box ends the run after the pass under way.
    int repeatDelay() const override { return continuous_->isChecked() ? ContinuousPassDelayMs : -1; }

private:
    QCheckBox* continuous_;
    TPingScanner* scanner_;
};

class PortScanBinding : public ScannerBinding {
public:
    explicit PortScanBinding(ToolPage* page) : ScannerBinding(page, ScanListPortScanner)
    {
        tool_ = new TPortScanTool(*page->pane(), this);
        bindTool(tool_);

        // Socket monitor: a list beside the pane, refreshed by a timer while shown.
        monitorButton_ = new QToolButton(page->widget());
        monitorButton_->setObjectName(QStringLiteral("SpeedButton2"));
        monitorButton_->setText(QStringLiteral("Monitor"));
        monitorButton_->setToolTip(QStringLiteral("Show/Hide Monitor"));
        monitorButton_->setCheckable(true);
        page->stripLayout()->addWidget(monitorButton_);

        monitor_ = new QTreeWidget;
        monitor_->setObjectName(QStringLiteral("DebugList1"));
        monitor_->setHeaderLabels({QStringLiteral("Socket"), QStringLiteral("Status"), QStringLiteral("Port")});
        monitor_->setRootIsDecorated(false);
        monitor_->setSelectionMode(QAbstractItemView::SingleSelection);
        monitor_->setTextElideMode(Qt::ElideNone);   // states are padded with blanks
        monitor_->header()->resizeSection(0, 50);
        monitor_->header()->resizeSection(1, 60);
        monitor_->header()->resizeSection(2, 40);
        monitor_->hide();
        auto* splitter = new QSplitter(Qt::Horizontal);
        splitter->setObjectName(QStringLiteral("Splitter3"));
        TextPane* pane = page->pane();
        page->setBody(splitter);   // takes the pane's place below the strip
        splitter->addWidget(pane);
        pane->show();
        splitter->addWidget(monitor_);
        splitter->setStretchFactor(0, 1);
        timer_ = new QTimer(this);
        timer_->setObjectName(QStringLiteral("DebugTimer1"));
        connect(timer_, &QTimer::timeout, this, [this] { refreshMonitor(); });
        connect(monitorButton_, &QToolButton::toggled, this, [this](bool on) {
            monitor_->setVisible(on);
            if (on) timer_->start(); else timer_->stop();
        });

        // The pane's hint names the port whose line is under the caret.
        connect(pane, &QPlainTextEdit::cursorPositionChanged, this, [this, pane] {
            pane->setToolTip(hintFor(pane->textCursor().block().text()));
        });
    }

    bool start() override
    {
        PortScanRequest request{source(), TPortSet(ConfiguredPortText()), PortScanSettings::fromOptions()};
        request.settings.clearOldInfo = false;   // the frame clears the pane
        return tool_->start(request);
    }

    QList<QWidget*> paletteWidgets() const override { return {monitor_}; }

protected:
    // The scan's events without what was not found, and their lines; the
    // records follow.
    QStringList compacted() override
    {
        const QList<PortScanEvent> kept = KeepFoundPortEvents(PortScanEvents(events()));
        QList<ResultRecord> records, events;
        for (const PortScanEvent& e : kept) {
            events.append(e.eventRecord());
            if (e.kind == PortScanEvent::Port) records.append(MakeRecord(e.port));
        }
        setResults(records, events);
        return PortScanLines(kept);
    }

private:
    QString hintFor(const QString& line) const
    {
        if (line.isEmpty()) return QString();
        for (const ResultRecord& r : events())
            if (const auto* e = r.as<PortScanEvent>(); e && e->kind == PortScanEvent::Port && e->port.line == line)
                return PortHint(e->port.port, ProgramPortList());
        return QString();
    }

    void refreshMonitor()
    {
        if (!tool_->scanner()) return;
        const auto rows = tool_->scanner()->MonitorRows();
        for (int i = 0; i < rows.size(); ++i) {
            QTreeWidgetItem* item = monitor_->topLevelItem(i);
            if (!item) item = new QTreeWidgetItem(monitor_);
            const QString texts[3] = {QString::number(rows.at(i).socket), rows.at(i).status, rows.at(i).port};
            for (int c = 0; c < 3; ++c)
                if (item->text(c) != texts[c]) item->setText(c, texts[c]);   // write only what changed
        }
    }

    TPortScanTool* tool_;
    QToolButton* monitorButton_;
    QTreeWidget* monitor_;
    QTimer* timer_;
};

} // namespace

NETVANE_TOOL_PAGE(NameScanPageIndex, NameScanBinding);
NETVANE_TOOL_PAGE(PingScanPageIndex, PingScanBinding);
NETVANE_TOOL_PAGE(PortScanPageIndex, PortScanBinding);

static const bool nameScanSaver = RegisterPageSaver(NameScanPageIndex, PageSaver{.row = {"Scanner", "Name Scanner", "ScannerFile", "Scan1File", "Scanner.Log", "Scan1FileCheck", 1, 1}});
static const bool pingScanSaver = RegisterPageSaver(PingScanPageIndex, PageSaver{.row = {"Ping", "Ping Scanner", "PingFile", "PingFile", "Ping.Log", "PingFileCheck", 0, 3}});
static const bool portScanSaver = RegisterPageSaver(PortScanPageIndex, PageSaver{
    .row = {"ScanPorts", "Port Scanner", "PortsFile", "PortsFile", "ScanPort.Log", "PortsFileCheck", 1, 2},
    .htmlReport = [](ToolPage* tp, const ReportContext& ctx) {
        return PortHtmlReport(PortScanEvents(tp->events()), QStringLiteral("Port Scanner Report"),
                              PortReportNames::fromOptions(), ctx);
    }});

// Start-up: the port list of the Port Scanner and the options dialog.
NETVANE_SHELL_HOOK(ShellHook::InitPortDialog, [](Workbench&) -> QString {
    QString warning;
    if (!ProgramPortList().Load(FindDataFile(QStringLiteral("services.lst")), &warning)) asker().warning(nullptr, warning);
    return QString();
});
