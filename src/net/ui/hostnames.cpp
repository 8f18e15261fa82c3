// Start-up step: the host descriptions of "HostName.lst" that decorate resolved names.

#include "net/hostdesc.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/workbench.h"

NETVANE_SHELL_HOOK(ShellHook::HostNames, [](Workbench& window) {
    if (!LoadHostDescriptionFile())
        asker().warning(&window, QStringLiteral("Warning: Cannot load file \"HostName.lst\""));
    return QString();
});
