// Start-up step of the socket layer: sockets can be created and service names
// can be looked up; either failure is reported and start-up goes on.

#include "net/socketlayer.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/workbench.h"

NETVANE_SHELL_HOOK(ShellHook::WinSock, [](Workbench& window) {
    const SocketLayerStart s = StartSocketLayer();
    // The failure's code stays in SocketLayerStatus() for the Local Info "Winsock" topic.
    if (!s.started())
        asker().error(&window, SocketLayerFailureMessage());
    else if (!s.servicesReadable)
        asker().warning(&window, ServicesUnreadableMessage());
    return QString();
});
