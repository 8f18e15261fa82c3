// Start-up step of the echo engine: the ping mode is chosen once, named on the
// status line, and its absence reported in a message box.

#include "net/icmp.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/workbench.h"

NETVANE_SHELL_HOOK(ShellHook::IcmpStatus, [](Workbench& window) {
    const int mode = LoadEchoService();
    if (mode == PingModeNone) asker().error(&window, NoIcmpMessage());
    // The status line reads "ICMP status .. " + the mode's text.
    return QStringLiteral(" ") + PingModeText(mode);
});
