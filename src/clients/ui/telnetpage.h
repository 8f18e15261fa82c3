#pragma once
// The Telnet page as other pages use it.

#include <QString>

class Workbench;

// Puts `host` into the Telnet page's host box, switches to the page and starts a
// connection when the page is idle. False when the window has no Telnet page.
bool OpenHostInTelnet(Workbench& window, const QString& host);
