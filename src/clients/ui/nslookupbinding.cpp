// The NS Lookup page: binds NsLookupTool to the host box, the "Use List" box and
// the pane; the mode and the server come from the "Lookup" settings.

#include "app/settings.h"
#include "clients/nslookup.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

class NsLookupBinding : public ToolBinding {
public:
    explicit NsLookupBinding(ToolPage* page) : ToolBinding(page)
    {
        tool_ = new NsLookupTool(*page->pane(), this);
        bindTool(tool_);
    }

    // The lookup's finish step plays the sound however the run ended.
    bool playsSound(ToolOutcome) const override { return true; }

    // The box and its history get the host as it is looked up.
    QString normaliseInput(const QString& text) const override { return NormaliseLookupHost(text); }

    bool start() override
    {
        NsLookupRequest request;
        request.useList = page()->useList() && page()->useList()->isChecked();
        request.scanListMode = Options().Environ.ScanListMode;
        if (!request.useList && page()->box1()) request.targets.append({page()->box1()->currentText(), 0});
        request.settings = NsLookupSettings::fromOptions();
        return tool_->start(request);
    }

private:
    NsLookupTool* tool_;
};

} // namespace

NETVANE_TOOL_PAGE(LookUpPageIndex, NsLookupBinding);

static const bool lookUpSaver = RegisterPageSaver(LookUpPageIndex, PageSaver{.row = {"LookUp", "LookUp", "LookUpFile", "LookUpFile", "LookUp.Log", "LookUpFileCheck", 0, 7}});
