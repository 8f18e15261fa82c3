// The WhoIs page: binds WhoisTool to the query and server boxes, the
// "AutoDetect" box and the pane. The user's list ("WhoIs.Lst") is loaded when
// the page is built; the options page edits the same list.

#include "clients/whois.h"
#include "uikit/asker.h"
#include "uikit/combohistory.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>

namespace {

class WhoisBinding : public ToolBinding {
public:
    explicit WhoisBinding(ToolPage* page) : ToolBinding(page)
    {
        EnsureUserWhoisList();
        tool_ = new WhoisTool(*page->pane(), this);
        bindTool(tool_);
        autoDetect_ = page->widget()->findChild<QCheckBox*>(QStringLiteral("AutoWhoIs"));
        if (QComboBox* server = page->box2(); server && server->count() == 0) {
            appendComboItems(server, WhoisServerChoices());
            server->setEditText(QString::fromLatin1(DefaultWhoisServer));
        }
        // The query as sent: shortened to the labels the chosen server answers for.
        connect(tool_, &WhoisTool::queryChanged, this, [this](const QString& query) {
            if (this->page()->box1()) this->page()->box1()->setEditText(query);
        });
        connect(tool_, &WhoisTool::exception, this,
                [this](const QString& message) { asker().error(this->page()->window(), message); });
    }

    bool start() override
    {
        ToolPage* p = page();
        WhoisRequest request;
        request.query = p->box1() ? p->box1()->currentText() : QString();
        request.autoDetect = autoDetect_ && autoDetect_->isChecked();
        if (QComboBox* server = p->box2()) {
            // The frame keeps the query's history; the server's lasts until the program ends.
            server->setEditText(server->currentText().trimmed());
            AddToHistory(server, server->currentText());
            request.server = server->currentText();
        }
        request.userList = UserWhoisList().rows();
        request.settings = WhoisSettings::fromOptions();
        return tool_->start(request);
    }

private:
    WhoisTool* tool_;
    QPointer<QCheckBox> autoDetect_;
};

} // namespace

NETVANE_TOOL_PAGE(WhoIsPageIndex, WhoisBinding);

static const bool whoisSaver = RegisterPageSaver(WhoIsPageIndex, PageSaver{.row = {"WhoIs", "Who Is", "WhoIsFile", "WhoIsFile", "WhoIs.Log", "WhoIsFileCheck", 0, 5}});
