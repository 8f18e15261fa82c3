// The Trace page: binds TraceTool to the page's host box, "use DNS" box and pane,
// and takes the Host Monitor's requests to trace a host.

#include "app/ui/combohistory.h"
#include "app/ui/mainwin.h"
#include "app/ui/textpane.h"
#include "app/ui/toolpage.h"
#include "clients/trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The page's pane as the trace writes to it; earlier lines can be decorated
// with the names of the hops.
class TracePane : public OutputPane {
public:
    explicit TracePane(TextPane* pane) : pane_(pane) {}
    int lineCount() const override { return pane_->lineCount(); }
    QString line(int index) const override { return pane_->line(index); }
    void pushLine(const QString& text) override { pane_->pushLine(text); }
    void setLastLine(const QString& text) override { pane_->setLastLine(text); }
    void setLine(int index, const QString& text) override
    {
        if (index == lineCount() - 1) return pane_->setLastLine(text);
        pane_->flush(); // lines still collected for insertion become blocks
        const QTextBlock block = pane_->document()->findBlockByNumber(index);
        if (!block.isValid()) return;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }
    void clear() override { pane_->clear(); }
    bool hasKeyboardFocus() const override { return pane_->hasKeyboardFocus(); }
    void requestScrollToEnd() override { pane_->requestScrollToEnd(); }
    int selectionStart() const override { return pane_->selectionStart(); }
    void select(int start, int length) override { pane_->select(start, length); }
    QString text() const override { return pane_->text(); }

private:
    TextPane* pane_;
};

class TraceBinding : public ToolBinding {
public:
    explicit TraceBinding(ToolPage* page) : ToolBinding(page), pane_(page->pane())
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
    TracePane pane_;
    TraceTool* tool_;
};

} // namespace

NETVANE_TOOL_PAGE(TracePageIndex, TraceBinding);
