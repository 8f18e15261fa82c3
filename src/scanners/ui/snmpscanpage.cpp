// The SNMP Scanner page: its list bound to the scanner's rows, keep-found,
// column widths of the custom fields, and the start-up and close steps of
// "snmpfres.lst".

#include "app/datafolder.h"
#include "app/settings.h"
#include "scanners/snmpscan.h"
#include "snmp/SnmpTarget.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

namespace {

// Widths of custom-field columns, by lower-cased caption, until the program ends.
QHash<QString, int>& rememberedWidths()
{
    static QHash<QString, int> widths;
    return widths;
}

class SnmpScanBinding : public ToolBinding {
public:
    explicit SnmpScanBinding(ToolPage* page) : ToolBinding(page)
    {
        model_ = new TSnmpScanModel(this);
        scanner_ = new TSnmpScanner(model_, &ProgramSnmpTargets(), this);
        bindTool(scanner_);
        if (QTreeView* list = page->list()) {
            list->setModel(model_);
            const int widths[] = {190, 90, 120, 180, 90, 60, 60, -1, 90};
            for (int c = 0; c < SnmpFixedColumns; ++c)
                if (widths[c] > 0) list->header()->resizeSection(c, widths[c]);
            // Custom columns take their remembered width, else 90.
            connect(model_, &QAbstractItemModel::columnsInserted, this, [this, list](const QModelIndex&, int first, int last) {
                for (int c = first; c <= last; ++c)
                    list->header()->resizeSection(c, rememberedWidths().value(model_->captions().value(c).toLower(), 90));
            });
            connect(model_, &QAbstractItemModel::columnsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
                for (int c = first; c <= last; ++c) remember(c);
            });
        }
        if (QAbstractButton* keep = page->keepButton()) {
            keep->setEnabled(true);
            connect(keep, &QAbstractButton::clicked, this, [this] {
                if (this->page()->isRunning()) return;
                if (!model_->compact()) asker().information(this->page()->widget(), QStringLiteral("Not enough data to compact."));
            });
        }
    }

    QList<ResultRecord> pageRecords() const override { return SnmpScanListRecords(*model_); }

    bool start() override
    {
        QString warning;
        if (!SaveProgramSnmpTargets(&warning)) asker().warning(page()->widget(), warning);
        TargetSource s;
        s.useList = page()->useList() && page()->useList()->isChecked();
        s.ownList = ScanListSnmpScanner;
        s.scanListMode = Options().Environ.ScanListMode;
        s.start = page()->box1() ? page()->box1()->currentText() : QString();
        s.end = page()->box2() ? page()->box2()->currentText() : QString();
        SnmpScanRequest request{s, SnmpScanSettings::fromOptions()};
        if (!scanner_->start(request)) {
            asker().information(page()->widget(), scanner_->errorText());
            return false;
        }
        return true;
    }

    void clearResults() override
    {
        if (!page()->isRunning()) model_->clearRows();
    }

    // Close: the rows go, the custom columns' widths are remembered.
    void closeList()
    {
        model_->clearRows();
        model_->removeUserColumns();
    }

private:
    void remember(int column)
    {
        QTreeView* list = page()->list();
        if (!list || column < SnmpFixedColumns) return;
        const int w = list->header()->sectionSize(column);
        rememberedWidths().insert(model_->captions().value(column).toLower(), w < 5 ? 90 : w);
    }

    TSnmpScanModel* model_;
    TSnmpScanner* scanner_;
};

SnmpScanBinding* currentBinding = nullptr;

class SnmpScanPageBinding : public SnmpScanBinding {
public:
    explicit SnmpScanPageBinding(ToolPage* page) : SnmpScanBinding(page) { currentBinding = this; }
    ~SnmpScanPageBinding() override
    {
        if (currentBinding == this) currentBinding = nullptr;
    }
};

} // namespace

NETVANE_TOOL_PAGE(SnmpScanPageIndex, SnmpScanPageBinding);

// The text report caps the description column at its on-screen width in
// average characters, plus 4.
static int snmpDescriptionLimit(const QTreeView* view)
{
    const QFontMetrics fm(view->font());
    const int average = std::max(1, fm.horizontalAdvance(QStringLiteral("Connection closed by the Windows")) / 32);
    return view->header()->sectionSize(3) / average + 4;
}

static const bool snmpScanSaver = RegisterPageSaver(SnmpScanPageIndex, PageSaver{
    .row = {"snmpScanChk", "SNMP Scanner", "SnmpScanFile", "SnmpScanFile", "SnmpScan.Log", "SnmpScanCheck", 0, 16},
    .listPage = true,
    .printsList = true,
    .htmlReport = [](ToolPage* tp, const ReportContext& ctx) {
        return ListViewHtmlReport(reportListOf(tp->list()), QStringLiteral("SNMP Scanner Report"), {0, 3}, ctx);
    },
    .textLines = [](ToolPage* tp) {
        return SnmpScanTextReport(reportListOf(tp->list()), snmpDescriptionLimit(tp->list()));
    }});

NETVANE_SHELL_HOOK(ShellHook::SnmpTargets, [](Workbench&) -> QString {
    ProgramSnmpTargets().setCapacity(Options().Environ.SnmpHistorySize);
    QString warning;
    if (!LoadProgramSnmpTargets(&warning)) asker().warning(nullptr, warning);
    return QString();
});

// Close: the list is cleared (custom widths remembered) before the column
// widths are saved; "snmpfres.lst" is saved after the fields.
NETVANE_CLOSE_STEP(CloseStage::BeforeColumnWidths, QStringLiteral("snmp list"), [](Workbench&) {
    if (currentBinding) currentBinding->closeList();
});

NETVANE_CLOSE_STEP(CloseStage::AfterFields, QStringLiteral("snmp targets"), [](Workbench& window) {
    if (ProgramSnmpTargets().Count() == 0) return;
    QString error;
    if (ProgramSnmpTargets().SaveToFile(QDir(DataFolder()).filePath(QStringLiteral("snmpfres.lst")), 0, &error))
        return;
    asker().warning(&window, QStringLiteral("Cannot save snmpfres.lst file.\r\n")
                                 + (error.isEmpty() ? QStringLiteral("Unknown error") : error));
});
