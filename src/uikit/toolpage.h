#pragma once
// How a tool binds to its page.
//
// The main window makes one ToolPage frame per row of the page table
// (pagedefs.h); the frame builds its tab page from the row: the tool strip with
// its input boxes, extra controls and "Use List" box, and the pane, list or
// tree below it. A tool attaches to its page with a ToolBinding subclass,
// registered by page index from the tool's own src/<subsystem>/ui/ file:
//
//     class TraceBinding : public ToolBinding {
//     public:
//         explicit TraceBinding(ToolPage* page) : ToolBinding(page)
//         {
//             tool_ = new TraceTool(*page->pane(), this);
//             bindTool(tool_);     // the engine's progress and finished drive the frame
//         }
//         bool start() override    // fields -> typed request
//         {
//             return tool_->start(TraceRequest{page()->box1()->currentText(), ...});
//         }
//     };
//     NETVANE_TOOL_PAGE(TracePageIndex, TraceBinding);
//
// stop() defaults to the bound tool's stop(). A binding that drives no Tool
// emits progress(percent) and finished(outcome) itself.
//
// The frame runs the steps every tool shares, so a binding does only its tool:
//   Start (Start button, or Enter in one of the page's input boxes while idle):
//     ClearOldInfo clears the pane; the tool's fields are saved (its save
//     group); the input boxes are trimmed and put into their history (history
//     group marked); Start is hidden; Stop, busy indicator and status icon are
//     shown; scanners record the start time and report progress 0; then
//     ToolBinding::start(). When start() returns false the run is over at once
//     (the binding has said why) and Finish runs.
//   Finish (on finished(outcome)): an empty line is appended to the pane, Start
//     comes back, Stop, indicator and status icon are hidden, scanners report
//     -1, the completion sound plays when the run was not stopped and the
//     tool's Sounds character is "1", and the pane scrolls to its end when
//     FinalScrollDown is on. A completed run whose binding asks for a repeat
//     (repeatDelay() >= 0, the Ping Scanner's "Continuous testing") starts
//     again after that delay; the page is idle meanwhile.
//   Stop (Stop button, close sequence): ToolBinding::stop() and Stop is hidden;
//     the run still ends with finished().
// Latching pages (Host Monitor, Trap Watcher) have one checkable Start button:
// checking it runs start(), unchecking it runs stop(); finished() releases it.
//
// "Use List" boxes (every one but a page's inactive one): while ticked, the
// page's input boxes are disabled, also when the box is set from the settings
// file; a tick by the user's click opens the options dialog when
// "ShowScanListAfterChecked" is on (setting the box from the settings never does).
// A check box extra marked disablesBox2 disables the second box the same way.
//
// A page without a binding keeps its Start button disabled, with a tooltip
// saying the tool is not available yet. A page's widgets are built when the
// page is first shown or first asked for (Workbench::toolPage); its binding is
// created with them once the start-up step "Create objects" has run (the main
// window's InitializeMainWindow), and is owned by its ToolPage.
// Everything runs on the UI thread.

#include "app/tool.h"
#include "app/toolfields.h"
#include "uikit/pagedefs.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTreeView;
class QTimer;
class QVBoxLayout;
class QWidget;
class BusyIndicator;
class Workbench;
class TextPane;
class ToolPage;

class ToolBinding : public QObject {
    Q_OBJECT
public:
    explicit ToolBinding(ToolPage* page);
    ToolPage* page() const { return page_; }

    // Begins a run after the frame's Start steps. False: the run could not start
    // (the binding reported why); the frame then finishes at once.
    virtual bool start() = 0;
    // Asks the run to end; finished() follows when it has. Default: the bound tool's stop().
    virtual void stop();

    // Optional hooks.
    // The text of an input box as the tool takes it, before it goes into the
    // box and its history (default: unchanged).
    virtual QString normaliseInput(const QString& text) const { return text; }
    // The next run is started by the program, not the user (an unattended
    // mode): Start leaves the pane and the saved fields as they are.
    virtual bool automatic() const { return false; }
    // After a completed run: milliseconds until the page starts again, or -1.
    virtual int repeatDelay() const { return -1; }
    // Whether a run that ended so plays the page's completion sound (when its
    // Sounds character is on). Default: only a completed run.
    virtual bool playsSound(ToolOutcome outcome) const { return outcome == ToolOutcome::Completed; }
    virtual void pageActivated() {}               // the page became the active page
    virtual void windowActivated() {}             // the main window became active, this page in front
    virtual void optionsAccepted() {}             // the options dialog was closed with OK
    virtual void clearResults();                  // Clear command (default: empty the pane)
    // What Find searches on a searchable page (default: the pane, else the list).
    virtual QWidget* searchTarget() const;
    // Widgets of the binding's own that take the output colours (the pane and
    // list of the page take them anyway).
    virtual QList<QWidget*> paletteWidgets() const { return {}; }
    // Tool fields held by the binding's own controls, or kept beside them
    // (controls named in the tool-field catalogue are collected and set by the
    // window; applyFields runs after that, so side effects can follow them).
    virtual void collectFields(ToolFieldMap&) {}
    virtual void applyFields(const ToolFieldMap&) {}

    Tool* tool() const { return tool_; }
    // The records the bound tool emitted since the page's results were last cleared.
    const QList<ResultRecord>& records() const { return records_; }
    // The records of what the page shows now, for its CSV and JSON: those
    // above, unless the page is a list that gives one per row it holds.
    virtual QList<ResultRecord> pageRecords() const { return records_; }
    // Its run events (the course of the runs, for reports), kept alike.
    const QList<ResultRecord>& events() const { return events_; }
    void clearRecords()
    {
        records_.clear();
        events_.clear();
    }

Q_SIGNALS:
    void progress(double percent); // scanners: 0..100
    void finished(ToolOutcome outcome);

protected:
    // Forwards the tool's progress and finished to the frame; stop() stops it.
    void bindTool(Tool* tool);
    // Drops all but the newest `count` records (a page whose list is capped).
    void keepLastRecords(int count)
    {
        if (records_.size() > count) records_.remove(0, records_.size() - qMax(0, count));
    }
    // Replaces the records and run events (a page that compacts its results).
    void setResults(const QList<ResultRecord>& records, const QList<ResultRecord>& events)
    {
        records_ = records;
        events_ = events;
    }

private:
    ToolPage* page_;
    Tool* tool_ = nullptr;
    QList<ResultRecord> records_;
    QList<ResultRecord> events_;
};

class ToolPage : public QObject {
    Q_OBJECT
public:
    ToolPage(Workbench* window, int index, QWidget* pageWidget);

    int index() const { return index_; }
    const PageDef& def() const { return pageDef(index_); }
    Workbench* window() const { return window_; }

    // The tab page, its tool strip (add own controls to stripLayout()) and the
    // area below it (holds the pane or list; setBody replaces it).
    QWidget* widget() const { return widget_; }
    QHBoxLayout* stripLayout() const { return stripLayout_; }
    QWidget* body() const { return body_; }
    void setBody(QWidget* body);

    TextPane* pane() const { return pane_; }
    QTreeView* list() const { return list_; }
    QWidget* tree() const { return tree_; }
    QCheckBox* useList() const { return useList_; }
    QComboBox* box1() const { return box1_; }
    QComboBox* box2() const { return box2_; }
    QAbstractButton* startButton() const { return start_; }
    QPushButton* stopButton() const { return stop_; }
    QAbstractButton* keepButton() const { return keep_; }
    BusyIndicator* busyIndicator() const { return busy_; }
    QLabel* statusIcon() const { return statusIcon_; }

    ToolBinding* binding() const { return binding_; }
    bool available() const { return binding_ != nullptr; }
    bool isRunning() const { return running_; }
    QDateTime startTime() const { return startTime_; }

    // Shared commands as the page table and the binding say.
    QWidget* searchTarget() const; // null when the page is not searchable
    void clearResults();           // nothing when the page is not cleared
    QList<QWidget*> paletteWidgets() const;
    // The bound tool's records (as its pane shows them) and their field names.
    QList<ResultRecord> records() const;
    QList<ResultRecord> events() const;
    QStringList recordFields() const;

    // Boxes whose Enter key starts the tool (box1/box2 are registered already).
    void addInputBox(QWidget* box);
    bool isInputBox(const QWidget* widget) const;

    // The frame's steps (see the header comment).
    void start();
    void stop();
    void finish(ToolOutcome outcome = ToolOutcome::Completed);
    // Shows or hides the status-bar icon (monitors that run without the frame).
    void setStatusIconVisible(bool on);

    // Used by the main window while it builds the page.
    void build();   // the strip and the body, from the page's row (once)
    bool isBuilt() const { return built_; }
    void setStatusIcon(QLabel* icon) { statusIcon_ = icon; }
    void attach(ToolBinding* binding);

Q_SIGNALS:
    void runStarted(int index);
    void runFinished(int index);
    // The completion sound of the page is played now.
    void completionSound(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildStrip(QVBoxLayout* column);
    void buildBody(QVBoxLayout* column);
    void addExtras(QHBoxLayout* strip);
    void bindUseList();
    void connectFrame();
    void showRunning(bool running);
    void end(ToolOutcome outcome, bool refused);
    void onBindingProgress(double percent);

    Workbench* window_;
    int index_;
    QWidget* widget_;
    QHBoxLayout* stripLayout_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
    QWidget* body_ = nullptr;
    TextPane* pane_ = nullptr;
    QTreeView* list_ = nullptr;
    QWidget* tree_ = nullptr;
    QCheckBox* useList_ = nullptr;
    QComboBox* box1_ = nullptr;
    QComboBox* box2_ = nullptr;
    QAbstractButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QAbstractButton* keep_ = nullptr;
    BusyIndicator* busy_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QList<QPointer<QWidget>> inputBoxes_;
    ToolBinding* binding_ = nullptr;
    bool built_ = false;
    bool running_ = false;
    bool finishing_ = false;
    QDateTime startTime_;
    QTimer* repeat_ = nullptr;
};

// Registry of page bindings: one factory per page index (a later registration
// for the same page replaces the earlier one). Factories run when a main
// window builds its pages.
using ToolBindingFactory = std::function<ToolBinding*(ToolPage*)>;
bool RegisterToolBinding(int pageIndex, ToolBindingFactory factory);
ToolBindingFactory toolBindingFactory(int pageIndex);

#define NETVANE_TOOL_PAGE_CAT2(a, b) a##b
#define NETVANE_TOOL_PAGE_CAT(a, b) NETVANE_TOOL_PAGE_CAT2(a, b)
#define NETVANE_TOOL_PAGE(PageIndexValue, BindingClass)                                                     \
    static const bool NETVANE_TOOL_PAGE_CAT(netvaneToolPage_, __LINE__) = RegisterToolBinding(               \
        PageIndexValue, [](ToolPage* page) -> ToolBinding* { return new BindingClass(page); })

// Text of the tooltip of a Start button whose tool does not exist yet.
QString ToolNotAvailableText(int pageIndex);
