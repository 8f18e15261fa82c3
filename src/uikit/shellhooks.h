#pragma once
// Steps of start-up and close, and main-window commands, that belong to tools
// and dialogs built elsewhere. Each is registered from its owner's file (a
// static registration, like NETVANE_TOOL_PAGE); until it is, the step is not
// run and not listed in the start-up window, and its menu command is disabled.

#include <QList>
#include <QString>

#include <functional>

class Workbench;

enum class ShellHook {
    // Start-up, in the order they run. Those with a status line show it only
    // when registered; the hook reports its own failures (asker()) and returns
    // an empty text, except IcmpStatus, whose text completes its status line.
    HelpSystem,      // "] Init help system .."
    CreateDialogs,   // host properties, SNMP field/target and WhoIs server dialogs
    LoadUdpChecks,   // "] Load UDP Checks  .."
    InitOptions,     // "] Init options win .."
    ScanLists,       // "]   Load configuration files .." (the scan lists, until the options dialog loads them)
    InitSaveDialog,  // "] Init save dialog .."
    InitPortDialog,  // "] Init port dialog .."
    LocalInfo,       // "]   Get Local Info .." (the Local Info page's start-up text)
    WinSock,         // "]   Init sockets .." (the socket layer's start-up; "WinSock" on Windows)
    IcmpStatus,      // "]   ICMP status .." + returned text
    MemoryInfo,      // "]   Get Memory Info .."
    CreateObjects,   // tool objects beyond the page bindings, after "]   Create objects .."
    HostNames,       // "HostName.lst"
    TimeServers,     // "TimeServ.lst" into TimeHost
    HostMonitor,     // host list and start mode
    TrapListener,    // the trap listener (the Trap Watcher page starts it when pressed)
    SnmpTargets,     // "snmpfres.lst"
    // The program's command line, at the first activation of the main window.
    CommandLine,     // "/SETTIME" (Get Time)
    // Commands.
    OptionsDialog,   // Options menu and the pop-up's "&Options.." (on the active page)
    FontOptions,     // the options dialog at its page of the output and terminal fonts
    ScanListDialog,  // a ticked "Use List": the options dialog on the active page's scan list
    SystemInfo,      // Tools > "System info..."
    SystemInfoFromList, // the pop-up's "System Info" on the SNMP Scanner list
    SaveAsText,      // the pop-up's save items (Part of the report writers)
    SaveAsHtml,
    LaunchBrowser,   // HTTP page
    Count
};

using ShellHookFn = std::function<QString(Workbench& window)>;

bool RegisterShellHook(ShellHook hook, ShellHookFn fn);
bool hasShellHook(ShellHook hook);
// Runs the hook; returns its text (empty when not registered).
QString runShellHook(ShellHook hook, Workbench& window);
// Removes a hook (tests).
void clearShellHook(ShellHook hook);

#define NETVANE_SHELL_HOOK_CAT2(a, b) a##b
#define NETVANE_SHELL_HOOK_CAT(a, b) NETVANE_SHELL_HOOK_CAT2(a, b)
#define NETVANE_SHELL_HOOK(Hook, Fn) \
    static const bool NETVANE_SHELL_HOOK_CAT(netvaneShellHook_, __LINE__) = RegisterShellHook(Hook, Fn)

// Steps of the close sequence that belong to tools: each runs at its stage and
// is entered in the window's close log under its name. Steps of one stage run
// in the order they were registered.
enum class CloseStage {
    BeforeColumnWidths, // after the window layout and the active page are saved
    AfterFields,        // after the column widths and the latching tools' state, before tools stop
};
using CloseStepFn = std::function<void(Workbench& window)>;
struct CloseStep {
    CloseStage stage;
    QString name;
    CloseStepFn fn;
};
bool RegisterCloseStep(CloseStage stage, const QString& name, CloseStepFn fn);
QList<CloseStep> closeSteps(CloseStage stage);

#define NETVANE_CLOSE_STEP(Stage, Name, Fn) \
    static const bool NETVANE_SHELL_HOOK_CAT(netvaneCloseStep_, __LINE__) = RegisterCloseStep(Stage, Name, Fn)
