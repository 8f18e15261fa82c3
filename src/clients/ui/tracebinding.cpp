// The Trace page: binds TraceTool to the page's host box, "use DNS" box and pane,
// and takes the Host Monitor's requests to trace a host.

#include "clients/trace.h"
#include "uikit/combohistory.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>

namespace {

class TraceBinding : public ToolBinding {
public:
    explicit TraceBinding(ToolPage* page) : ToolBinding(page), pane_(*page->pane())
    {
        tool_ = new TraceTool(pane_, this);
        bindTool(tool_);
        QPointer<QCheckBox> dns = page->widget()->findChild<QCheckBox*>(QStringLiteral("UseDNSChk"));
        tool_->useDns = [dns] { return dns && dns->isChecked(); };
        connect(&TraceRequests::instance(), &TraceRequests::traceRequested, this, [this](const QString& host) {
            ToolPage* p = this->page();
            if (p->box1()) p->box1()->setEditText(host);
            p->window()->SelectToolPage(p->index());
            if (!p->isRunning()) p->start();
        });
    }

    // A trace's finish step plays the sound however it ended.
    bool playsSound(ToolOutcome) const override { return true; }

    // The box and its history get the host as it is traced ("HTTP://host/" -> "host").
    QString normaliseInput(const QString& text) const override { return NormaliseTraceHost(text); }

    bool start() override
    {
        TraceRequest request;
        request.host = page()->box1() ? page()->box1()->currentText() : QString();
        request.settings = TraceSettings::fromOptions();
        return tool_->start(request);
    }

private:
    TextPane& pane_;
    TraceTool* tool_;
};

} // namespace

NETVANE_TOOL_PAGE(TracePageIndex, TraceBinding);

static const bool traceSaver = RegisterPageSaver(TracePageIndex, PageSaver{.row = {"Trace", "Trace", "TraceFile", "TraceFile", "Trace.Log", "TraceFileCheck", 1, 4}});
