// The Telnet page: TelnetTool with the terminal (EmulVT1) and the simple window
// (TelnetMemo, the page's pane), the local-echo box, the windows menu with its
// four layouts, and the bottom bar of terminal settings.

#include "app/settings.h"
#include "clients/telnet.h"
#include "clients/telnetkeys.h"
#include "clients/ui/EmulVT.h"
#include "clients/ui/telnetpage.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char* const LayoutItems[] = {"Terminal window", "Simple window", "Both (main terminal)", "Both (main simple)"};
const char* const LayoutCaptions[] = {"Terminal", "Simple", "Both1", "Both2"};
constexpr int SmallHeight = 64;

class TelnetBinding : public ToolBinding {
public:
    explicit TelnetBinding(ToolPage* page) : ToolBinding(page)
    {
        memo_ = page->pane();
        tool_ = new TelnetTool(*memo_, this);
        bindTool(tool_);
        tool_->memo().onBell = [] { QApplication::beep(); };

        // Strip: "Local Echo" and the windows button after the input boxes.
        echo_ = new QCheckBox(QStringLiteral("Local Echo"), page->widget());
        echo_->setObjectName(QStringLiteral("LocalEchoBox"));
        echo_->setChecked(true);
        windowsBtn_ = new QToolButton(page->widget());
        windowsBtn_->setObjectName(QStringLiteral("TelnetWindowsBtn"));
        windowsBtn_->setToolTip(QStringLiteral("Telnet windows"));
        windowsBtn_->setPopupMode(QToolButton::InstantPopup);
        windowsMenu_ = new QMenu(windowsBtn_);
        windowsMenu_->setObjectName(QStringLiteral("TelnetWindowsMenu"));
        auto* group = new QActionGroup(windowsMenu_);
        for (int i = 0; i < 4; ++i) {
            layoutActions_[i] = windowsMenu_->addAction(QString::fromLatin1(LayoutItems[i]));
            layoutActions_[i]->setCheckable(true);
            group->addAction(layoutActions_[i]);
            connect(layoutActions_[i], &QAction::triggered, this, [this, i] { chooseLayout(i, true); });
        }
        windowsBtn_->setMenu(windowsMenu_);
        const int at = page->stripLayout()->indexOf(page->startButton());
        page->stripLayout()->insertWidget(at < 0 ? page->stripLayout()->count() : at, echo_);
        page->stripLayout()->insertWidget(at < 0 ? page->stripLayout()->count() : at + 1, windowsBtn_);

        // Body: terminal and simple window, then the bottom bar.
        term_ = new TEmulVT;
        popup_ = new QMenu(term_);
        popup_->setObjectName(QStringLiteral("TelnetPopup"));
        pasteAction_ = popup_->addAction(QStringLiteral("&Paste"), this, [this] { paste(); });
        popup_->addAction(QStringLiteral("Change font..."), this, [this] { changeFont(); });
        term_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(term_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
            const QMimeData* mime = QApplication::clipboard()->mimeData();
            pasteAction_->setEnabled(mime && mime->hasText() && !mime->text().isEmpty());
            popup_->popup(term_->mapToGlobal(pos));
        });

        auto* body = new QWidget;
        body->setObjectName(QStringLiteral("TelnetBody"));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        page->setBody(body);
        column->addWidget(term_, 1);
        column->addWidget(memo_, 1);
        memo_->show();
        QPalette pal = memo_->palette();
        pal.setColor(QPalette::Base, Qt::black);
        pal.setColor(QPalette::Text, QColor(0, 255, 0));
        memo_->setPalette(pal);
        memo_->installEventFilter(this);
        memo_->viewport()->installEventFilter(this);

        auto* bar = new QWidget;
        bar->setObjectName(QStringLiteral("TelnetBar"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        xlat_ = check(row, "TelnetXLat", "XLat", "Translation chars");
        autoCR_ = check(row, "TelnetAutoCR", "AutoCR", "insert LF after CR");
        autoLF_ = check(row, "TelnetAutoLF", "AutoLF", "insert CR after LF");
        cols_ = edit(row, "TelnetCols", "Cols", QStringLiteral("80"));
        rows_ = edit(row, "TelnetRows", "Rows", QStringLiteral("25"));
        fkeys_ = new QComboBox;
        fkeys_->setObjectName(QStringLiteral("TelnetFKeys"));
        fkeys_->addItems({QStringLiteral("SCO"), QStringLiteral("VT100"), QStringLiteral("A11")});
        fkeys_->setToolTip(QStringLiteral("Keys translations"));
        row->addWidget(fkeys_);
        arrow_ = check(row, "ArrowCheck1", "Arrow", "Translation arrow keys");
        row->addStretch(1);
        column->addWidget(bar);

        connect(xlat_, &QCheckBox::toggled, this, [this](bool on) { term_->Xlat = on; });
        connect(autoCR_, &QCheckBox::toggled, this, [this](bool on) { term_->AutoCR = on; });
        connect(autoLF_, &QCheckBox::toggled, this, [this](bool on) { term_->AutoLF = on; });
        connect(fkeys_, &QComboBox::currentIndexChanged, this, [this](int i) { term_->FKeys = i + 1; });
        term_->FKeys = 1;
        connect(cols_, &QLineEdit::editingFinished, this, [this] { geometryExit(cols_, true); });
        connect(rows_, &QLineEdit::editingFinished, this, [this] { geometryExit(rows_, false); });

        connect(term_, &TEmulVT::keyPress, this, [this](QChar c) { typedInTerminal(c); });
        connect(term_, &TEmulVT::keyBuffer, this, [this](const QByteArray& b) { keyBuffer(b); });
        connect(term_, &TEmulVT::answer, tool_, &TelnetTool::send);
        connect(term_, &TEmulVT::sizeChanged, tool_, &TelnetTool::setWindowSize);
        connect(term_, &TEmulVT::bell, this, [] { QApplication::beep(); });
        connect(term_, &TEmulVT::clicked, this, [this] {
            if (layout_ == 3) chooseLayout(2, true);
        });

        connect(tool_, &TelnetTool::connected, this, [this] {
            term_->Clear();
            term_->WriteStr("Connection established\r\n");
            focusMain();
        });
        connect(tool_, &TelnetTool::received, this, [this](const QByteArray& data) { term_->WriteStr(data); });
        connect(tool_, &Tool::finished, this, [this](ToolOutcome outcome) {
            if (outcome == ToolOutcome::Failed) return;
            term_->Clear();
            term_->WriteStr(outcome == ToolOutcome::Stopped ? "Session closed by user\r\n" : "Session closed\r\n");
        });

        applyFont();
        chooseLayout(2, false);
    }

    bool start() override
    {
        TelnetRequest request;
        request.host = page()->box1() ? page()->box1()->currentText().trimmed() : QString();
        request.port = page()->box2() ? page()->box2()->currentText().trimmed() : QStringLiteral("23");
        request.cols = term_->cols();
        request.rows = term_->rows();
        return tool_->start(request);
    }

    void windowActivated() override { applyFont(); }

    void collectFields(ToolFieldMap& fields) override
    {
        fields.insert(QStringLiteral("Telnet/FKeys"), QString::number(fkeys_->currentIndex()));
        fields.insert(QStringLiteral("Telnet/Windows"), QString::number(layout_));
    }

    void applyFields(const ToolFieldMap& fields) override
    {
        if (fields.contains(QStringLiteral("Telnet/FKeys")))
            fkeys_->setCurrentIndex(std::clamp(fields.value(QStringLiteral("Telnet/FKeys")).toInt(), 0, 2));
        // Cols and Rows are in their boxes already: apply them as leaving the box does.
        applyGeometry(cols_, true, false);
        applyGeometry(rows_, false, false);
        if (fields.contains(QStringLiteral("Telnet/Windows"))) {
            const int w = fields.value(QStringLiteral("Telnet/Windows")).toInt();
            chooseLayout(w >= 0 && w <= 3 ? w : 2, false);
        }
    }

    QList<QWidget*> paletteWidgets() const override { return {}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == memo_ && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Copy and select-all stay the pane's; everything else is typed to the host.
            if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) return false;
            typedInMemo(key);
            return true;
        }
        if (watched == memo_->viewport() && event->type() == QEvent::MouseButtonPress && layout_ == 2)
            chooseLayout(3, true);
        return false;
    }

private:
    QCheckBox* check(QHBoxLayout* row, const char* name, const char* text, const char* hint)
    {
        auto* box = new QCheckBox(QString::fromLatin1(text));
        box->setObjectName(QString::fromLatin1(name));
        box->setToolTip(QString::fromLatin1(hint));
        row->addWidget(box);
        return box;
    }

    QLineEdit* edit(QHBoxLayout* row, const char* name, const char* label, const QString& value)
    {
        auto* e = new QLineEdit(value);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(40);
        auto* l = new QLabel(QString::fromLatin1(label));
        l->setBuddy(e);
        row->addWidget(l);
        row->addWidget(e);
        return e;
    }

    // Leaving Cols or Rows: a value in range is applied; one out of range is
    // refused with a message, the field set to the limit and focused again.
    void geometryExit(QLineEdit* field, bool columns) { applyGeometry(field, columns, true); }

    void applyGeometry(QLineEdit* field, bool columns, bool interactive)
    {
        bool ok = false;
        const int v = field->text().trimmed().toInt(&ok);
        const QString what = columns ? QStringLiteral("columns") : QStringLiteral("rows");
        const int lo = columns ? TEmulVT::MinCols : TEmulVT::MinRows;
        const int hi = columns ? TEmulVT::MaxCols : TEmulVT::MaxRows;
        QString message;
        if (!ok) {
            message = QStringLiteral("'%1' is not a valid integer value").arg(field->text());
            field->setText(QString::number(columns ? term_->cols() : term_->rows()));
        } else if (v > hi) {
            message = QStringLiteral("Number of %1 cannot exceed %2").arg(what).arg(hi);
            field->setText(QString::number(hi));
        } else if (v < lo) {
            message = QStringLiteral("Number of %1 cannot be less than %2").arg(what).arg(lo);
            field->setText(QString::number(lo));
        } else {
            if (columns) term_->setSize(v, term_->rows());
            else term_->setSize(term_->cols(), v);
            return;
        }
        if (!interactive) return;
        if (reporting_) return; // the message box itself takes the focus away
        reporting_ = true;
        asker().error(page()->widget(), message);
        field->setFocus();
        reporting_ = false;
    }

    void send(const QByteArray& bytes) { tool_->send(bytes); }

    // A character typed in the terminal: Enter sends CR LF.
    void typedInTerminal(QChar c)
    {
        const QByteArray bytes = c == QLatin1Char('\r') ? QByteArray("\r\n") : QString(c).toUtf8();
        send(bytes);
        if (!echo_->isChecked()) return;
        term_->WriteStr(bytes);
        echoToMemo(c);
    }

    void keyBuffer(const QByteArray& sequence)
    {
        const QByteArray bytes = TelnetArrowMode(sequence, arrow_->isChecked());
        send(bytes);
        if (echo_->isChecked()) term_->WriteStr(bytes);
    }

    void typedInMemo(QKeyEvent* key)
    {
        QString text = key->text();
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) text = QStringLiteral("\r");
        for (QChar c : text) {
            const QByteArray bytes = c == QLatin1Char('\r') ? QByteArray("\r\n") : QString(c).toUtf8();
            send(bytes);
            if (echo_->isChecked()) {
                term_->WriteStr(bytes);
                echoToMemo(c);
            }
        }
    }

    void echoToMemo(QChar c)
    {
        if (c == QLatin1Char('\r')) {
            memo_->pushLine(QString());
            return;
        }
        if (c.unicode() < 32) return;
        if (memo_->lineCount() == 0) memo_->pushLine(QString());
        memo_->setLastLine(memo_->line(memo_->lineCount() - 1) + c);
    }

    void paste()
    {
        const QString text = QApplication::clipboard()->text();
        for (QChar c : text) {
            send(QString(c).toUtf8());
            if (echo_->isChecked()) {
                term_->WriteStr(QString(c).toUtf8());
                echoToMemo(c);
            }
        }
    }

    // The options dialog at the page that holds the terminal font.
    void changeFont()
    {
        runShellHook(ShellHook::FontOptions, *page()->window());
        applyFont();
    }

    void applyFont()
    {
        const auto& env = Options().Environ;
        term_->setTerminalFont(env.TelnetFontName, env.TelnetFontSize);
    }

    void chooseLayout(int layout, bool byUser)
    {
        layout_ = layout;
        for (int i = 0; i < 4; ++i) layoutActions_[i]->setChecked(i == layout);
        windowsBtn_->setText(QString::fromLatin1(LayoutCaptions[layout]));
        term_->setVisible(layout != 1);
        memo_->setVisible(layout != 0);
        term_->setMinimumHeight(0);
        term_->setMaximumHeight(QWIDGETSIZE_MAX);
        memo_->setMinimumHeight(0);
        memo_->setMaximumHeight(QWIDGETSIZE_MAX);
        if (layout == 2) memo_->setFixedHeight(SmallHeight);
        if (layout == 3) term_->setFixedHeight(SmallHeight);
        Workbench* window = page()->window();
        if (!byUser || !window || window->phase() != 1) return;
        if (window->pageControl()->currentWidget() != page()->widget()) return;
        focusMain();
        window->saveToolFieldsGroup(TelnetFields);
    }

    void focusMain()
    {
        if (layout_ == 1 || layout_ == 3) memo_->setFocus();
        else term_->setFocus();
    }

    TelnetTool* tool_;
    TextPane* memo_;
    TEmulVT* term_;
    QCheckBox* echo_;
    QToolButton* windowsBtn_;
    QMenu* windowsMenu_;
    QAction* layoutActions_[4] = {};
    QMenu* popup_;
    QAction* pasteAction_;
    QCheckBox* xlat_;
    QCheckBox* autoCR_;
    QCheckBox* autoLF_;
    QCheckBox* arrow_;
    QLineEdit* cols_;
    QLineEdit* rows_;
    QComboBox* fkeys_;
    int layout_ = 2;
    bool reporting_ = false;
};

} // namespace

NETVANE_TOOL_PAGE(TelnetPageIndex, TelnetBinding);

static const bool telnetSaver = RegisterPageSaver(TelnetPageIndex, PageSaver{
    .row = {"Telnet", "Telnet", "TelnetFile", "TelnetFile", "Telnet.Log", "TelnetFileCheck", 0, 9},
    .printable = false});

bool OpenHostInTelnet(Workbench& window, const QString& host)
{
    ToolPage* page = window.toolPage(TelnetPageIndex);
    if (!page || !page->box1()) return false;
    page->box1()->setEditText(host);
    window.SelectToolPage(TelnetPageIndex);
    if (!page->isRunning()) page->start();
    return true;
}
