#include "app/tool.h"

#include <QTimer>

const char* OutcomeName(ToolOutcome outcome)
{
    switch (outcome) {
    case ToolOutcome::Completed: return "completed";
    case ToolOutcome::Stopped: return "stopped";
    case ToolOutcome::Failed: return "failed";
    }
    return "failed";
}

void Tool::finishLater(ToolOutcome outcome)
{
    QTimer::singleShot(0, this, [this, outcome] { Q_EMIT finished(outcome); });
}
