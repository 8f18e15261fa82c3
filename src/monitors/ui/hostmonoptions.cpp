// Options > Host Monitor and its Logging page.

#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kRows[] = {
    {"", K::Combo, "HostMonitor", "MonitorStyle", "Style", "Report|List|Icon|Small icon"},
    {"", K::Check, "HostMonitor", "ShowGrid", "Show grid lines"},
    {"", K::Combo, "HostMonitor", "SortedBy", "Sort by",
     "Unsorted|Host name|Status|Reply Time|Last test time|Alive/Dead Ratio|Average Reply Time|Comment|Interval|Timeout", "", 0, -1},
    {"", K::Radio, "HostMonitor", "StartStopMode", " Start/Stop  ", "Start upon loading|Stop upon loading|Restore last status"},
    {"", K::Radio, "HostMonitor", "RefreshMode", " Refresh options  ",
     "Always check status when host properties are changed|Ask confirmation before checking status|Do not update status when host properties are changed"},
    {"", K::Spin, "HostMonitor", "TestsPerTick", "Tests started a second"},
};

const OptionRow kLogRows[] = {
    {"", K::Radio, "HostMonitor", "LogNameMethod", " Log into the file specified ",
     "Log to the file|Automatically change file name every month|Automatically change file name every day|Disable logging"},
    {"", K::Text, "HostMonitor", "LogFile", "File", "", "HostMonitor_LogNameMethod=0"},
    {"", K::Text, "HostMonitor", "LogFile2", "Template", "", "HostMonitor_LogNameMethod=1,2"},
    {"", K::Radio, "HostMonitor", "LogSaveMode", "", "Save all information|Save only if host changes status", "HostMonitor_LogNameMethod!=3"},
    {"", K::Radio, "HostMonitor", "LogFormat", " Log format  ", "TXT file|HTML file"},
};

const OptionHelp kHelp[] = {
    {"HostMonitor_MonitorStyle", "How the monitored hosts are shown."},
    {"HostMonitor_ShowGrid", "Draws grid lines in the report view."},
    {"HostMonitor_SortedBy", "The column the host list is sorted by."},
    {"HostMonitor_StartStopMode", "Whether monitoring starts when the program starts, stays stopped, or resumes as it was."},
    {"HostMonitor_RefreshMode", "Whether a host's status is checked again when its properties change."},
    {"HostMonitor_TestsPerTick", "How many tests the monitor starts each second. When the list needs more to "
                                 "test every host at its interval, the Host Monitor page and its log say so "
                                 "and name the number it needs."},
};

const OptionHelp kLogHelp[] = {
    {"HostMonitor_LogNameMethod", "One log file, a new file every month or every day, or no log."},
    {"HostMonitor_LogFile", "The log file."},
    {"HostMonitor_LogFile2", "The name template of monthly or daily log files; the date replaces its %...% part."},
    {"HostMonitor_LogSaveMode", "Logs every test, or only changes of a host's status."},
    {"HostMonitor_LogFormat", "Writes the log as text or as HTML."},
};
// clang-format on

class HostMonitorSheet : public OptionSheet {
    void build() override { addRows(kRows); }
};

class HostMonitorLogSheet : public OptionSheet {
    void build() override
    {
        addRows(kLogRows);
        auto* file = control<QLineEdit>("HostMonitor_LogFile");
        auto* templ = control<QLineEdit>("HostMonitor_LogFile2");
        auto* method = control<QGroupBox>("HostMonitor_LogNameMethod")->findChild<QButtonGroup*>();
        // The format's extension question.
        auto* format = control<QGroupBox>("HostMonitor_LogFormat")->findChild<QButtonGroup*>();
        connect(format, &QButtonGroup::idToggled, this, [this, file, templ, method](int id, bool on) {
            if (!on || host().loading() || !dialog()->isVisible()) return;
            const QString ext = id == 1 ? QStringLiteral(".htm") : QStringLiteral(".txt");
            const QString name = method->checkedId() == 0 ? file->text() : templ->text();
            const QString suffix = QFileInfo(name).suffix();
            if (suffix.isEmpty() || QLatin1Char('.') + suffix.toLower() == ext) return;
            if (!asker().confirm(dialog(), QStringLiteral("Change file extension to ") + ext + QLatin1Char('?'))) return;
            for (QLineEdit* edit : {file, templ}) {
                const QString text = edit->text();
                const int dot = text.lastIndexOf(QLatin1Char('.'));
                const int slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
                edit->setText((dot > slash ? text.left(dot) : text) + ext);
            }
        });
        // The month and day items set the template's file-name part, keeping its folder.
        connect(method, &QButtonGroup::idClicked, this, [templ](int id) {
            if (id != 1 && id != 2) return;
            const QString text = templ->text();
            const int slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
            templ->setText(text.left(slash + 1) + (id == 1 ? QStringLiteral("%mmyyyy%.log") : QStringLiteral("%ddmmyyyy%.log")));
        });
    }
};

} // namespace

NETVANE_OPTION_SHEET(HMonitorNode, {.caption = "Host Monitor", .title = "Host Monitor", .pageName = "HMonitorPage",
                                    .anchor = "#HostMon", .pages = {HostMonPageIndex}, .help = kHelp,
                                    .make = [] { return new HostMonitorSheet; }});
NETVANE_OPTION_SHEET(HMonitorLogNode, {.caption = "Logging", .title = "Logging", .pageName = "HMonitorLogPage",
                                       .anchor = "#HostMonLog", .parent = HMonitorNode, .pages = {HostMonPageIndex},
                                       .help = kLogHelp, .make = [] { return new HostMonitorLogSheet; }});
