#pragma once
// The Get Time page's unattended mode, started by "/SETTIME TryCount Host...".

#include <QStringList>

class ToolPage;

// Parameters of the automatic clock synchronisation.
struct AutoSync {
    bool active = false;
    int tryCount = 0;
    QStringList hosts;
    int currentHost = 1;
};
// The Get Time page's (made on first use).
AutoSync& autoSyncOf(ToolPage* page);
