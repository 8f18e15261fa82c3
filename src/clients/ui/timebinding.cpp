// The Get Time page: binds GetTimeTool to the "Host" box and the pane, with
// Synchronize, the local and remote clock labels and the page's 2-second
// timer, which also checks pending attempts while the page is shown. The
// unattended mode started by "/SETTIME" runs through the hosts here.
// "TimeServ.lst" fills the host box's list at start-up.

#include "clients/ui/timebinding.h"

#include "app/datafolder.h"
#include "app/settings.h"
#include "clients/gettime.h"
#include "platform/clock.h"
#include "uikit/asker.h"
#include "uikit/combohistory.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/pagesaver.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

namespace {

QString timeOfDay(qint64 ns)
{
    const QLocale locale = QLocale::system();
    return locale.toString(QDateTime::fromMSecsSinceEpoch(ns / 1000000).time(), locale.timeFormat(QLocale::LongFormat));
}

class TimeBinding : public ToolBinding {
public:
    explicit TimeBinding(ToolPage* page) : ToolBinding(page)
    {
        tool_ = new GetTimeTool(*page->pane(), this);
        bindTool(tool_);
        QHBoxLayout* strip = page->stripLayout();
        setTime_ = new QPushButton(QStringLiteral("&Synchronize"), page->widget());
        setTime_->setObjectName(QStringLiteral("SetTimeBtn"));
        setTime_->setToolTip(QStringLiteral("Set Remote Time as Local Time on machine"));
        setTime_->setStatusTip(setTime_->toolTip());
        setTime_->setEnabled(false);
        strip->addWidget(setTime_);
        strip->addWidget(new QLabel(QStringLiteral("Local time:"), page->widget()));
        localLbl_ = new QLabel(QStringLiteral("Unknown"), page->widget());
        localLbl_->setObjectName(QStringLiteral("LocalTimeLbl"));
        strip->addWidget(localLbl_);
        strip->addWidget(new QLabel(QStringLiteral("Remote time:"), page->widget()));
        remoteLbl_ = new QLabel(QStringLiteral("Unknown"), page->widget());
        remoteLbl_->setObjectName(QStringLiteral("RemoteTimeLbl"));
        strip->addWidget(remoteLbl_);
        timer_ = new QTimer(this);
        timer_->setObjectName(QStringLiteral("TimeTimer"));
        connect(timer_, &QTimer::timeout, this, [this] { TimeTimerTimer(); });
        timer_->start(2000);
        connect(setTime_, &QPushButton::clicked, this, [this] { SetTimeBtnClick(); });
        // After the frame's own Finish steps.
        connect(tool_, &Tool::finished, this, [this](ToolOutcome outcome) { finished(outcome); });
    }

    bool start() override
    {
        ToolPage* p = page();
        const AutoSync& sync = autoSyncOf(p);
        if (sync.active && p->box1()) p->box1()->setEditText(sync.hosts.value(sync.currentHost - 1).trimmed());
        GetTimeRequest request;
        request.text = p->box1() ? p->box1()->currentText() : QString();
        request.tickMs = 0; // the page's timer checks the attempts
        return tool_->start(request);
    }

    bool automatic() const override { return autoSyncOf(page()).active; }

    GetTimeTool* tool() const { return tool_; }

    void TimeTimerTimer()
    {
        if (page()->window()->ActivePageIndex() != page()->index()) return;
        const qint64 now = platform::systemClock().nowNs();
        localLbl_->setText(timeOfDay(now));
        if (setTime_->isEnabled()) remoteLbl_->setText(timeOfDay(now + tool_->offsetNs()));
        tool_->checkAttempt();
    }

    void SetTimeBtnClick()
    {
        const SetClockResult r = tool_->setClock();
        if (!r.ok) asker().error(page()->window(), r.error);
        else if (!r.warning.isEmpty()) asker().information(page()->window(), r.warning);
    }

private:
    void finished(ToolOutcome outcome)
    {
        if (tool_->hasReading()) setTime_->setEnabled(true);
        AutoSync& sync = autoSyncOf(page());
        if (!sync.active) return;
        if (outcome == ToolOutcome::Stopped) { // the user took over: the program stays open
            sync.active = false;
            return;
        }
        if (outcome == ToolOutcome::Completed) {
            // Errors go to the pane: nobody is there to answer a message box.
            const bool set = tool_->applyClockWithin(Options().GetTime.MaxStep);
            AppendLine(*page()->pane(), QString());
            endUnattended(set ? 0 : 1);
            return;
        }
        // The next host; after the last, the next pass. A count of 0 is one pass, as 1 is.
        if (sync.currentHost < sync.hosts.size()) {
            ++sync.currentHost;
        } else {
            sync.currentHost = 1;
            if (sync.tryCount <= 1) {
                endUnattended(1);
                return;
            }
            --sync.tryCount;
        }
        QTimer::singleShot(0, page(), [p = page()] { p->start(); });
    }

    void endUnattended(int code)
    {
        autoSyncOf(page()).active = false;
        // Nobody may be at the screen: the pane goes to standard output too.
        std::fputs(qPrintable(page()->pane()->lines().join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        SetNetvaneExitCode(code);
        QTimer::singleShot(0, page()->window(), [w = page()->window()] { w->close(); });
    }

    GetTimeTool* tool_;
    QPushButton* setTime_;
    QLabel* localLbl_;
    QLabel* remoteLbl_;
    QTimer* timer_;
};

// The page's state of the unattended mode, a child of the page (so that it
// lives as long as the page, whatever binds it).
class AutoSyncHolder : public QObject {
public:
    using QObject::QObject;
    AutoSync state;
};

const QString AutoSyncName = QStringLiteral("AutoSync");

} // namespace

AutoSync& autoSyncOf(ToolPage* page)
{
    auto* holder = static_cast<AutoSyncHolder*>(page->findChild<QObject*>(AutoSyncName, Qt::FindDirectChildrenOnly));
    if (!holder) {
        holder = new AutoSyncHolder(page);
        holder->setObjectName(AutoSyncName);
    }
    return holder->state;
}

NETVANE_TOOL_PAGE(TimePageIndex, TimeBinding);

static const bool timeSaver = RegisterPageSaver(TimePageIndex, PageSaver{.row = {"Time", "Time", "TimeFile", "TimeFile", "Time.Log", "TimeFileCheck", 0, 8}});

// "/SETTIME TryCount Host...": synchronise the clock with the first host that
// answers, unattended, and close with the outcome as exit status.
NETVANE_SHELL_HOOK(ShellHook::CommandLine, [](Workbench& window) {
    const QStringList args = window.arguments();
    if (args.size() < 3 || args.at(0).toUpper() != QLatin1String("/SETTIME")) return QString();
    window.SelectToolPage(TimePageIndex);
    ToolPage* time = window.toolPage(TimePageIndex);
    TextPane* pane = time->pane();
    AppendLine(*pane, QStringLiteral("Auto syncronize time mode"));
    bool ok = false;
    const int tries = args.at(1).toInt(&ok);
    if (!ok || tries < 0 || tries > 255) {
        AppendLine(*pane, QStringLiteral("Invalid parameter: TryCount=") + args.at(1)
                              + QStringLiteral(" (must be in the range 0..255)"));
        // An unattended start may have nobody at the screen: the lines go to standard output too.
        std::fputs(qPrintable(pane->lines().join(QLatin1Char('\n')) + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
        return QString();
    }
    AutoSync& sync = autoSyncOf(time);
    sync.active = true;
    sync.tryCount = tries;
    sync.hosts = args.mid(2);
    sync.currentHost = 1;
    AppendLine(*pane, QStringLiteral("TryCount  : ") + args.at(1));
    AppendLine(*pane, QStringLiteral("HostCount : ") + QString::number(sync.hosts.size()));
    AppendLine(*pane, QString());
    if (time->available()) {
        time->box1()->setEditText(sync.hosts.first());
        time->start();
    } else {
        AppendLine(*pane, ToolNotAvailableText(TimePageIndex));
    }
    return QString();
});

// Start-up: the servers of "TimeServ.lst" into the host box's list.
NETVANE_SHELL_HOOK(ShellHook::TimeServers, [](Workbench& window) {
    QFile file(FindDataFile(QStringLiteral("TimeServ.lst")));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        asker().warning(&window, QStringLiteral("Warning: Cannot load file \"TimeServ.lst\""));
        return QString();
    }
    QStringList hosts;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (const QString h = QString::fromLocal8Bit(line).trimmed(); !h.isEmpty()) hosts << h;
    // Read now; the box takes them when its page is built.
    window.whenPageBuilt(TimePageIndex, [hosts](ToolPage* page) {
        if (!page->box1()) return;
        const QString text = page->box1()->currentText();
        appendComboItems(page->box1(), hosts);
        page->box1()->setEditText(text);
    });
    return QString();
});
