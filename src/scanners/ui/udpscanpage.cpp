// The UDP Scanner page: the engine on the page's pane (whose earlier lines the
// final sort rewrites), the checks of the program's list, keep-found.

#include "app/settings.h"
#include "scanners/UdpCheck.h"
#include "scanners/udpscan.h"
#include "uikit/asker.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>

namespace {

class UdpScanBinding : public ToolBinding {
public:
    explicit UdpScanBinding(ToolPage* page) : ToolBinding(page), pane_(*page->pane())
    {
        tool_ = new TUdpScanTool(pane_, this);
        bindTool(tool_);
        if (QAbstractButton* keep = page->keepButton()) {
            keep->setEnabled(true);
            connect(keep, &QAbstractButton::clicked, this, [this] { compact(); });
        }
    }

    bool start() override
    {
        TargetSource s;
        s.useList = page()->useList() && page()->useList()->isChecked();
        s.ownList = ScanListUdpTester;
        s.scanListMode = Options().Environ.ScanListMode;
        s.start = page()->box1() ? page()->box1()->currentText() : QString();
        s.end = page()->box2() ? page()->box2()->currentText() : QString();
        UdpScanRequest request{s, UdpChecks().Items(), UdpScanSettings::fromOptions()};
        request.settings.clearOldInfo = false;   // the frame clears the pane
        return tool_->start(request);
    }

private:
    // "Keep records about open ports only".
    void compact()
    {
        TextPane* pane = page()->pane();
        if (!pane || page()->isRunning()) return;
        if (pane->lineCount() == 0 || pane->text().isEmpty()) {
            asker().information(page()->widget(), QStringLiteral("Nothing to compact"));
            return;
        }
        if (!asker().confirm(page()->widget(), QStringLiteral("All information except list of detected ports will be "
                                                              "removed.\r\nContinue?")))
            return;
        const QStringList lines = CompactUdpScan(pane->lines());
        pane->clear();
        for (const QString& line : lines) AppendLine(*pane, line);
    }

    TextPane& pane_;
    TUdpScanTool* tool_;
};

} // namespace

NETVANE_TOOL_PAGE(UdpScanPageIndex, UdpScanBinding);

static const bool udpScanSaver = RegisterPageSaver(UdpScanPageIndex, PageSaver{
    .row = {"Udp", "UDP Scanner", "UdpFile", "UDPScanFile", "UDPScan.Log", "UDPScanCheck", 0, 13},
    .htmlReport = [](ToolPage* tp, const ReportContext& ctx) {
        return UdpHtmlReport(UdpReportItemsOf(tp->events()), QStringLiteral("UDP Scanner Report"), ctx);
    }});
