#include "monitors/ui/trapoptions.h"

#include "monitors/TrapFilter.h"
#include "monitors/ui/TrapWin.h"
#include "uikit/bgrcolor.h"
#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include "app/settings.h"

#include <QColor>
#include <QColorDialog>
#include <QGroupBox>
#include <QLayout>
#include <QToolButton>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {"", K::Spin, "TrapWatcher", "Port", "Receive traps on UDP port #"},
    {" Display ", K::Spin, "TrapWatcher", "MaxItems", "Display latest (messages)"},
    {" Display ", K::Radio, "TrapWatcher", "Display", "", "Display all received traps|Display filtered traps only|Display all traps, mark filtered"},
    {" Log into ", K::Text, "TrapWatcher", "LogFile", "File"},
    {" Log into ", K::Radio, "TrapWatcher", "LogMode", "", "Log all traps|Log filtered traps|Disable logging"},
    {"", K::EditText, "TrapWatcher", "ExtCmd", "Execute external command",
     "logger -t netvane \"%s\"|notify-send \"Trap\" \"%s\""},
    {"", K::Radio, "TrapWatcher", "ExtMode", "", "for all traps|for filtered traps|do not execute"},
};
// Beside them: what the watcher accepts and how many commands it runs.
const OptionRow kLimitRows[] = {
    {" Command limits ", K::Spin, "TrapWatcher", "CommandsPerSecond", "Started a second"},
    {" Command limits ", K::Spin, "TrapWatcher", "CommandsRunning", "Running at once"},
    {" Command limits ", K::Spin, "TrapWatcher", "CommandsWaiting", "Waiting"},
    {"", K::EditText, "TrapWatcher", "Communities", "Accept only communities (comma-separated; empty: all)"},
};

const OptionHelp kHelp[] = {
    {"TrapWatcher_Port", "The UDP port on which traps are received (162 as a rule)."},
    {"TrapWatcher_MaxItems", "How many of the latest traps are kept in the list."},
    {"TrapWatcher_Display", "Shows every trap, only traps that pass the filter, or every trap with filtered ones marked."},
    {"MarkColorBtn", "The colour that marks filtered traps when all traps are displayed."},
    {"SetupTrapFilterBtn", "Edits the trap filter that becomes the Trap Watcher's filter when you press OK."},
    {"TrapWatcher_LogFile", "The file traps are logged to."},
    {"TrapWatcher_LogMode", "Logs every trap, only filtered traps, or none."},
    {"TrapWatcher_ExtCmd", "A command run for each trap; %s stands for the trap's text."},
    {"TrapWatcher_ExtMode", "Runs the command for every trap, only for filtered traps, or never."},
    {"TrapWatcher_CommandsPerSecond", "How many commands may start each second. A command beyond the "
                                      "limits is not run: the log names it with its trap, and the page counts it."},
    {"TrapWatcher_CommandsRunning", "How many commands may run at once."},
    {"TrapWatcher_CommandsWaiting", "How many commands may wait for a free place; beyond that a command is dropped."},
    {"TrapWatcher_Communities", "Traps and informs are accepted only with these communities (comma-separated); "
                                "others are counted as refused and informs from them are not answered. Empty: all."},
};
// clang-format on

const QString kSheetName = QStringLiteral("TrapWatcherSheet");


class TrapSheet : public OptionSheet {
public:
    TTrapRec filter; // replaces the live one on OK

private:
    int markColor_ = 0;
    QToolButton* mark_ = nullptr;

    void build() override
    {
        setObjectName(kSheetName);
        const auto [left, right] = addTwoColumns();
        addRows(kRows, left);
        addRows(kLimitRows, right);
        right->addStretch();
        auto* display = control<QGroupBox>("TrapWatcher_Display");
        mark_ = new QToolButton;
        mark_->setObjectName(QStringLiteral("MarkColorBtn"));
        mark_->setText(QStringLiteral("Mark colour..."));
        mark_->setToolButtonStyle(Qt::ToolButtonTextOnly);
        connect(mark_, &QToolButton::clicked, this, [this] {
            QColorDialog chooser(FromBgr(markColor_), dialog());
            chooser.setObjectName(QStringLiteral("MarkColorDialog"));
            if (asker().exec(chooser) != QDialog::Accepted) return;
            markColor_ = ToBgr(chooser.selectedColor().isValid() ? chooser.selectedColor() : chooser.currentColor());
            showMarkColor();
        });
        display->layout()->addWidget(mark_);
        auto* setup = new QToolButton;
        setup->setObjectName(QStringLiteral("SetupTrapFilterBtn"));
        setup->setText(QStringLiteral("Setup filter..."));
        connect(setup, &QToolButton::clicked, this, [this] { EditTrapFilter(dialog(), filter); });
        display->layout()->addWidget(setup);
    }

    void load() override
    {
        loadRows();
        filter = LiveTrapFilter();
        markColor_ = Options().TrapWatcher.MarkColor;
        showMarkColor();
    }

    void store(QStringList&) override
    {
        storeRows();
        GlobalOptions& o = Options();
        // The log file: trimmed, one pair of surrounding quotes removed.
        QString& log = o.TrapWatcher.LogFile;
        log = log.trimmed();
        if (log.size() >= 2 && log.startsWith(QLatin1Char('"')) && log.endsWith(QLatin1Char('"')))
            log = log.mid(1, log.size() - 2);
        o.TrapWatcher.MarkColor = markColor_;
        LiveTrapFilter() = filter; // saved with the settings
    }

    void showMarkColor()
    {
        mark_->setStyleSheet(QStringLiteral("QToolButton { border-left: 16px solid %1; padding-left: 4px; }")
                                 .arg(FromBgr(markColor_).name()));
    }
};

} // namespace

TTrapRec& TrapFilterWorkingCopy(QWidget* optionsDialog)
{
    return static_cast<TrapSheet*>(optionsDialog->findChild<OptionSheet*>(kSheetName))->filter;
}

NETVANE_OPTION_SHEET(TrapNode, {.caption = "Trap Watcher", .title = "Trap Watcher", .pageName = "TrapPage",
                                .anchor = "#traps", .pages = {TrapPageIndex}, .help = kHelp,
                                .make = [] { return new TrapSheet; }});
