// Start-up step of the echo engine: the ping mode is chosen once, named on the
// status line, and its absence reported in a message box.

#include "app/ui/asker.h"
#include "app/ui/mainwin.h"
#include "app/ui/shellhooks.h"
#include "net/icmp.h"

NETVANE_SHELL_HOOK(ShellHook::IcmpStatus, [](TMainForm& window) {
    const int mode = LoadEchoService();
    if (mode == PingModeNone) asker().error(&window, NoIcmpMessage());
    // The status line reads "ICMP status .. " + the mode's text.
    return QStringLiteral(" ") + PingModeText(mode);
});
