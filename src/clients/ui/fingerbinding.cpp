// The Finger page: binds FingerTool to the "[User@]Host" box and the pane. The
// window disables the page's "Use List" box; it has no effect here.

#include "clients/finger.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"

#include <QComboBox>

namespace {

class FingerBinding : public ToolBinding {
public:
    explicit FingerBinding(ToolPage* page) : ToolBinding(page)
    {
        tool_ = new FingerTool(*page->pane(), this);
        bindTool(tool_);
    }

    bool start() override
    {
        FingerRequest request;
        request.text = page()->box1() ? page()->box1()->currentText() : QString();
        return tool_->start(request);
    }

private:
    FingerTool* tool_;
};

} // namespace

NETVANE_TOOL_PAGE(FingerPageIndex, FingerBinding);

static const bool fingerSaver = RegisterPageSaver(FingerPageIndex, PageSaver{.row = {"Finger", "Finger", "FingerFile", "FingerFile", "Finger.Log", "FingerFileCheck", 0, 6}});
