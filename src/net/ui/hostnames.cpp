// Start-up step: the host descriptions of "HostName.lst" that decorate resolved names.

#include "app/ui/asker.h"
#include "app/ui/mainwin.h"
#include "app/ui/shellhooks.h"
#include "net/hostdesc.h"

NETVANE_SHELL_HOOK(ShellHook::HostNames, [](TMainForm& window) {
    if (!LoadHostDescriptionFile())
        asker().warning(&window, QStringLiteral("Warning: Cannot load file \"HostName.lst\""));
    return QString();
});
