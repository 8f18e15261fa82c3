#pragma once
// The Telnet page as other pages use it.

#include <QString>

class TMainForm;

// Puts `host` into the Telnet page's host box, switches to the page and starts a
// connection when the page is idle. False when the window has no Telnet page.
bool OpenHostInTelnet(TMainForm& window, const QString& host);
