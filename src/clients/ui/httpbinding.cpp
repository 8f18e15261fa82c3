// The HTTP page: binds HttpTool to the URL box and the pane, with the request
// settings of the options dialog's "HTTP" page, and the pane's "Launch browser".

#include "app/settings.h"
#include "clients/qxhttp.h"
#include "uikit/asker.h"
#include "uikit/helpLib2.h"
#include "uikit/pagesaver.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QComboBox>
#include <QUrl>

namespace {

class HttpBinding : public ToolBinding {
public:
    explicit HttpBinding(ToolPage* page) : ToolBinding(page)
    {
        tool_ = new HttpTool(*page->pane(), this);
        bindTool(tool_);
    }

    // The sound follows every reply, an error reply too; not a stopped request.
    bool playsSound(ToolOutcome outcome) const override { return outcome != ToolOutcome::Stopped; }

    bool start() override
    {
        const QString url = page()->box1() ? page()->box1()->currentText().trimmed() : QString();
        Options().HTTP.URL = url;
        THTTPRec request = THTTPRec::fromOptions();
        request.URL = url;
        return tool_->start(request);
    }

    HttpTool* httpTool() const { return tool_; }

private:
    HttpTool* tool_;
};

} // namespace

NETVANE_TOOL_PAGE(HttpPageIndex, HttpBinding);

// Save as HTML writes the last received body as it came.
static const bool httpSaver = RegisterPageSaver(HttpPageIndex, PageSaver{
    .row = {"Http", "HTTP", "HttpFile", "HttpFile", "HTTP.Log", "HTTPCheck", 0, 14},
    .htmlBytes = [](ToolPage* page) {
        auto* binding = dynamic_cast<HttpBinding*>(page->binding());
        return binding ? binding->httpTool()->lastBody() : QByteArray();
    }});

NETVANE_SHELL_HOOK(ShellHook::LaunchBrowser, [](Workbench& window) {
    auto* box = window.findChild<QComboBox*>(QStringLiteral("URLCombo"));
    const QString url = HttpBrowserUrl(box ? box->currentText() : QString());
    if (!OpenUrl(QUrl(url)))
        asker().error(&window, QStringLiteral("Error: No program could open ") + url);
    return QString();
});
