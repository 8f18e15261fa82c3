#include "uikit/toolpage.h"

#include "app/history.h"
#include "app/settings.h"
#include "uikit/busyindicator.h"
#include "uikit/combohistory.h"
#include "uikit/shellhooks.h"
#include "uikit/striplayout.h"
#include "uikit/textpane.h"
#include "uikit/workbench.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QMap<int, ToolBindingFactory>& factories()
{
    static QMap<int, ToolBindingFactory> map;
    return map;
}

QString latin1(const char* text)
{
    return QString::fromLatin1(text);
}

void setHint(QWidget* w, const QString& hint)
{
    if (hint.isEmpty()) return;
    w->setToolTip(hint);
    w->setStatusTip(hint);
}

QComboBox* makeBox(const char* name, const char* hint)
{
    auto* box = new QComboBox;
    box->setObjectName(latin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(15);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setHint(box, latin1(hint));
    return box;
}

QLabel* makeLabel(const char* text, QWidget* buddy)
{
    auto* label = new QLabel(latin1(text));
    label->setBuddy(buddy);
    return label;
}

// While `button` is ticked the widgets are disabled, however it got ticked.
void disableWhileTicked(QAbstractButton* button, QList<QWidget*> widgets, QObject* context)
{
    widgets.removeAll(nullptr);
    auto sync = [widgets](bool ticked) {
        for (QWidget* w : widgets) w->setEnabled(!ticked);
    };
    sync(button->isChecked());
    QObject::connect(button, &QAbstractButton::toggled, context, sync);
}

} // namespace

bool RegisterToolBinding(int pageIndex, ToolBindingFactory factory)
{
    if (pageIndex < 0 || pageIndex >= PageCount || !factory) return false;
    factories().insert(pageIndex, std::move(factory));
    return true;
}

ToolBindingFactory toolBindingFactory(int pageIndex)
{
    return factories().value(pageIndex);
}

QString ToolNotAvailableText(int pageIndex)
{
    return QStringLiteral("The %1 tool is not available yet").arg(QLatin1String(pageDef(pageIndex).caption));
}

// ---------------------------------------------------------------------------

ToolBinding::ToolBinding(ToolPage* page)
    : QObject(page), page_(page)
{
}

void ToolBinding::stop()
{
    if (tool_) tool_->stop();
}

void ToolBinding::bindTool(Tool* tool)
{
    tool_ = tool;
    connect(tool, &Tool::progress, this, [this](double p) {
        if (p >= 0) Q_EMIT progress(p);
    });
    connect(tool, &Tool::finished, this, &ToolBinding::finished);
    connect(tool, &Tool::record, this, [this](const ResultRecord& r) { records_.append(r); });
    connect(tool, &Tool::runEvent, this, [this](const ResultRecord& e) { events_.append(e); });
}

void ToolBinding::clearResults()
{
    if (page_->pane()) page_->pane()->clear();
    clearRecords();
}

QWidget* ToolBinding::searchTarget() const
{
    if (page_->pane()) return page_->pane();
    return page_->list();
}

// ---------------------------------------------------------------------------

ToolPage::ToolPage(Workbench* window, int index, QWidget* pageWidget)
    : QObject(window), window_(window), index_(index), widget_(pageWidget)
{
}

void ToolPage::build()
{
    if (built_) return;
    built_ = true;
    auto* column = new QVBoxLayout(widget_);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(3);
    buildStrip(column);
    buildBody(column);
    connectFrame();
}

void ToolPage::buildStrip(QVBoxLayout* column)
{
    const PageDef& d = def();
    stripLayout_ = new StripLayout;
    stripLayout_->setSpacing(4);
    column->addLayout(stripLayout_);
    if (d.strip == StripKind::None) return; // the layout stays for a binding's own controls
    QHBoxLayout* strip = stripLayout_;
    if (*d.useList) {
        useList_ = new QCheckBox(QStringLiteral("Use List"));
        useList_->setObjectName(latin1(d.useList));
    }
    if (d.strip == StripKind::Scanner || d.strip == StripKind::Single) {
        const bool scanner = d.strip == StripKind::Scanner;
        if (scanner && useList_) strip->addWidget(useList_);
        box1_ = makeBox(d.box1, d.box1Hint);
        strip->addWidget(makeLabel(d.box1Label, box1_));
        strip->addWidget(box1_, scanner ? 1 : 2);
        if (*d.box2) {
            box2_ = makeBox(d.box2, d.box2Hint);
            const bool fixedItems = *d.box2Items;
            if (fixedItems) {
                box2_->addItems(latin1(d.box2Items).split(QLatin1Char(' '), Qt::SkipEmptyParts));
                box2_->setMinimumContentsLength(5);
            }
            strip->addWidget(makeLabel(d.box2Label, box2_));
            strip->addWidget(box2_, fixedItems ? 0 : 1);
        }
        addExtras(strip);
        if (scanner) {
            auto* wait = new QLabel(QStringLiteral("Wait"));
            wait->setObjectName(latin1(d.pageName) + QStringLiteral("WaitLabel"));
            wait->hide();
            strip->addWidget(wait);
            auto* keep = new QToolButton;
            keep->setObjectName(latin1(d.keepName));
            keep->setText(QStringLiteral("Keep"));
            setHint(keep, latin1(d.keepHint));
            keep->setEnabled(false);
            strip->addWidget(keep);
            keep_ = keep;
        } else if (useList_) {
            strip->addWidget(useList_);
        }
    }
    if (d.strip == StripKind::Latching) {
        auto* latch = new QPushButton(latin1(d.startText));
        latch->setObjectName(latin1(d.startName));
        latch->setCheckable(true);
        QFont f = latch->font();
        f.setBold(true);
        latch->setFont(f);
        start_ = latch;
        strip->addWidget(start_);
    } else {
        auto* startButton = new QPushButton(latin1(d.startText));
        startButton->setObjectName(latin1(d.startName));
        start_ = startButton;
        stop_ = new QPushButton(QStringLiteral("Stop"));
        stop_->setObjectName(latin1(d.stopName));
        stop_->hide();
        busy_ = new BusyIndicator;
        busy_->setObjectName(latin1(d.busyName));
        busy_->hide();
        strip->addWidget(start_);
        strip->addWidget(stop_);
        strip->addWidget(busy_);
    }
    strip->addStretch();
    bindUseList();
}

void ToolPage::addExtras(QHBoxLayout* strip)
{
    for (const StripExtra& x : def().extras) {
        switch (x.kind) {
        case StripExtra::HiddenBox: {
            QComboBox* box = makeBox(x.name, x.hint);
            box->setEnabled(false);
            box->hide();
            strip->addWidget(box);
            break;
        }
        case StripExtra::LineEdit: {
            auto* edit = new QLineEdit;
            edit->setObjectName(latin1(x.name));
            setHint(edit, latin1(x.hint));
            if (x.maxWidth > 0) edit->setMaximumWidth(x.maxWidth);
            strip->addWidget(makeLabel(x.caption, edit));
            strip->addWidget(edit);
            addInputBox(edit);
            break;
        }
        case StripExtra::CheckBox: {
            auto* box = new QCheckBox(latin1(x.caption));
            box->setObjectName(latin1(x.name));
            setHint(box, latin1(x.hint));
            box->setChecked(x.checked);
            if (x.disablesBox2 && box2_) disableWhileTicked(box, {box2_}, this);
            strip->addWidget(box);
            break;
        }
        }
    }
}

void ToolPage::bindUseList()
{
    if (!useList_) return;
    if (def().useListInactive) {
        useList_->setEnabled(false);
        return;
    }
    const QString hint = QStringLiteral("Use scan list (see Menu->Options->ScanList)");
    useList_->setToolTip(hint);
    useList_->setStatusTip(hint);
    disableWhileTicked(useList_, {box1_, box2_}, this);
    // clicked, not toggled: setting the box from the settings file opens nothing.
    connect(useList_, &QCheckBox::clicked, this, [this](bool ticked) {
        if (ticked && Options().Environ.ShowScanListAfterChecked && hasShellHook(ShellHook::ScanListDialog))
            runShellHook(ShellHook::ScanListDialog, *window_);
    });
}

void ToolPage::buildBody(QVBoxLayout* column)
{
    const PageDef& d = def();
    if (*d.paneName) {
        pane_ = new TextPane;
        pane_->setObjectName(latin1(d.paneName));
        if (d.paneLimit > 0) pane_->setTextLimit(d.paneLimit);
        body_ = pane_;
        if (*d.treeName) {
            auto* splitter = new QSplitter;
            auto* tree = new QTreeWidget;
            tree->setObjectName(latin1(d.treeName));
            tree->setHeaderHidden(true);
            splitter->addWidget(tree);
            splitter->addWidget(pane_);
            splitter->setStretchFactor(1, 1);
            splitter->setSizes({170, 600});
            tree_ = tree;
            body_ = splitter;
        }
    } else if (*d.listName) {
        list_ = new QTreeView;
        list_->setObjectName(latin1(d.listName));
        list_->setRootIsDecorated(false);
        list_->setUniformRowHeights(true);
        list_->setSelectionBehavior(QAbstractItemView::SelectRows);
        list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list_->setAllColumnsShowFocus(true);
        body_ = list_;
    } else {
        body_ = new QWidget;
    }
    column->addWidget(body_, 1);
    bodyLayout_ = column;
}

void ToolPage::connectFrame()
{
    if (box1_) addInputBox(box1_);
    if (box2_) addInputBox(box2_);
    if (!start_) return;
    if (def().strip == StripKind::Latching) {
        connect(start_, &QAbstractButton::clicked, this, [this](bool checked) {
            if (checked && !running_)
                this->start();
            else if (!checked && running_)
                this->stop();
        });
    } else {
        connect(start_, &QAbstractButton::clicked, this, [this] { this->start(); });
    }
    if (stop_) connect(stop_, &QAbstractButton::clicked, this, [this] { this->stop(); });
    start_->setEnabled(false);
    start_->setToolTip(ToolNotAvailableText(index_));
}

QWidget* ToolPage::searchTarget() const
{
    if (!def().searchable) return nullptr;
    if (binding_) return binding_->searchTarget();
    if (pane_) return pane_;
    return list_;
}

void ToolPage::clearResults()
{
    if (!def().cleared) return;
    if (binding_)
        binding_->clearResults();
    else if (pane_)
        pane_->clear();
}

QList<QWidget*> ToolPage::paletteWidgets() const
{
    QList<QWidget*> out;
    for (QWidget* w : {static_cast<QWidget*>(pane_), static_cast<QWidget*>(list_), tree_})
        if (w) out.append(w);
    if (binding_) out += binding_->paletteWidgets();
    return out;
}

void ToolPage::setBody(QWidget* body)
{
    if (!bodyLayout_ || body == body_) return;
    if (body_) {
        bodyLayout_->removeWidget(body_);
        body_->hide();
    }
    body_ = body;
    bodyLayout_->addWidget(body_, 1);
    body_->show();
}

void ToolPage::attach(ToolBinding* binding)
{
    binding_ = binding;
    if (!binding_) return;
    connect(binding_, &ToolBinding::progress, this, &ToolPage::onBindingProgress);
    connect(binding_, &ToolBinding::finished, this, &ToolPage::finish);
    if (start_) {
        start_->setEnabled(true);
        start_->setToolTip(QString());
    }
    if (keep_) keep_->setEnabled(true);
}

void ToolPage::addInputBox(QWidget* box)
{
    if (!box) return;
    inputBoxes_.append(box);
    box->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
}

bool ToolPage::isInputBox(const QWidget* widget) const
{
    for (const QPointer<QWidget>& box : inputBoxes_) {
        if (!box) continue;
        if (box == widget) return true;
        if (auto* combo = qobject_cast<QComboBox*>(box.data()); combo && combo->lineEdit() == widget) return true;
    }
    return false;
}

bool ToolPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && isInputBox(qobject_cast<QWidget*>(watched))) {
            // Enter starts an idle tool and nothing else.
            if (!running_ && binding_ && start_ && start_->isEnabled()) start();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ToolPage::showRunning(bool running)
{
    const bool latching = def().strip == StripKind::Latching;
    if (start_) {
        if (latching) {
            const QSignalBlocker block(start_);
            start_->setChecked(running);
            start_->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
        } else {
            start_->setVisible(!running);
        }
    }
    if (stop_) stop_->setVisible(running);
    if (busy_) busy_->setVisible(running);
    setStatusIconVisible(running);
}

void ToolPage::setStatusIconVisible(bool on)
{
    if (statusIcon_) statusIcon_->setVisible(on);
}

QList<ResultRecord> ToolPage::records() const
{
    return binding_ ? binding_->pageRecords() : QList<ResultRecord>();
}

QList<ResultRecord> ToolPage::events() const
{
    return binding_ ? binding_->events() : QList<ResultRecord>();
}

QStringList ToolPage::recordFields() const
{
    return binding_ && binding_->tool() ? binding_->tool()->recordFields() : QStringList();
}

void ToolPage::start()
{
    if (running_ || !binding_) return;
    if (repeat_) repeat_->stop();
    const GlobalOptions& options = Options();
    const bool automatic = binding_->automatic();
    if (options.Environ.ClearOldInfo && pane_ && !automatic) {
        pane_->clear();
        binding_->clearRecords();
    }
    // A latching page's state is saved at close instead.
    if (def().saveGroup != NoSaveGroup && def().strip != StripKind::Latching && !automatic)
        window_->saveToolFieldsGroup(def().saveGroup);
    for (QComboBox* box : {box1_, box2_}) {
        if (!box || !box->isEditable()) continue;
        box->setEditText(binding_->normaliseInput(box->currentText().trimmed()));
    }
    for (QComboBox* box : {box1_, box2_}) {
        if (!box) continue;
        const int group = HistoryGroupOfBox(box->objectName());
        if (group < 0) continue;
        AddToHistory(box, box->currentText());
        window_->markHistoryGroup(group);
    }
    running_ = true;
    showRunning(true);
    if (def().scanner) {
        startTime_ = QDateTime::currentDateTime();
        window_->SetPageProgress(index_, 0);
    }
    Q_EMIT runStarted(index_);
    if (!binding_->start()) end(ToolOutcome::Failed, true);
}

void ToolPage::stop()
{
    if (!running_ || !binding_) return;
    if (stop_) stop_->hide();
    binding_->stop();
}

void ToolPage::finish(ToolOutcome outcome)
{
    end(outcome, false);
}

void ToolPage::end(ToolOutcome outcome, bool refused)
{
    if (!running_ || finishing_) return;
    finishing_ = true;
    if (pane_) AppendLine(*pane_, QString());
    running_ = false;
    showRunning(false);
    if (def().scanner) window_->SetPageProgress(index_, -1);
    const GlobalOptions& options = Options();
    const int sound = def().soundIndex;
    // A run that never began plays nothing; the binding says which ends do.
    if (!refused && binding_ && binding_->playsSound(outcome) && sound >= 0
        && options.Environ.Sounds.mid(sound, 1) == QLatin1String("1")) {
        Q_EMIT completionSound(index_);
        window_->PlaySoundFile(options.Environ.SoundFile);
    }
    if (options.Environ.FinalScrollDown && pane_) ScrollToEnd(*pane_);
    finishing_ = false;
    Q_EMIT runFinished(index_);
    const int delay = !refused && outcome == ToolOutcome::Completed && binding_ ? binding_->repeatDelay() : -1;
    if (delay >= 0) {
        if (!repeat_) {
            repeat_ = new QTimer(this);
            repeat_->setSingleShot(true);
            connect(repeat_, &QTimer::timeout, this, [this] {
                if (window_->phase() != 2 && binding_ && binding_->repeatDelay() >= 0) start();
            });
        }
        repeat_->start(delay);
    }
}

void ToolPage::onBindingProgress(double percent)
{
    if (running_ && def().scanner) window_->SetPageProgress(index_, percent);
}
