#include "app/ui/toolpage.h"

#include "app/settings.h"
#include "app/ui/busyindicator.h"
#include "app/ui/combohistory.h"
#include "app/ui/mainwin.h"
#include "app/ui/textpane.h"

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
#include <QTimer>
#include <QVBoxLayout>

namespace {

QMap<int, ToolBindingFactory>& factories()
{
    static QMap<int, ToolBindingFactory> map;
    return map;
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
}

void ToolBinding::clearResults()
{
    if (page_->pane()) page_->pane()->clear();
}

// ---------------------------------------------------------------------------

ToolPage::ToolPage(TMainForm* window, int index, QWidget* pageWidget)
    : QObject(window), window_(window), index_(index), widget_(pageWidget)
{
}

void ToolPage::setStrip(QHBoxLayout* layout, QCheckBox* useList, QComboBox* box1, QComboBox* box2,
                        QAbstractButton* start, QPushButton* stop, QAbstractButton* keep, BusyIndicator* busy)
{
    stripLayout_ = layout;
    useList_ = useList;
    box1_ = box1;
    box2_ = box2;
    start_ = start;
    stop_ = stop;
    keep_ = keep;
    busy_ = busy;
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

void ToolPage::start()
{
    if (running_ || !binding_) return;
    if (repeat_) repeat_->stop();
    const GlobalOptions& options = Options();
    if (options.Environ.ClearOldInfo && pane_) pane_->clear();
    if (def().saveGroup > 0 && def().strip != StripKind::Latching) window_->saveToolFieldsGroup(def().saveGroup);
    for (QComboBox* box : {box1_, box2_}) {
        if (!box || !box->isEditable()) continue;
        box->setEditText(binding_->normaliseInput(box->currentText().trimmed()));
    }
    if (def().historyGroup >= 0) {
        AddToHistory(box1_, box1_ ? box1_->currentText() : QString());
        if (def().strip == StripKind::Scanner) AddToHistory(box2_, box2_ ? box2_->currentText() : QString());
        window_->markHistoryGroup(def().historyGroup);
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
    // A stopped run, or one that never began, is not a complete one: no completion sound.
    if (!refused && outcome != ToolOutcome::Stopped && sound >= 0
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
