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

QVariant ResultRecord::value(const QString& name) const
{
    for (const auto& f : fields)
        if (f.first == name) return f.second;
    return QVariant();
}

QStringList ResultRecord::fieldNames() const
{
    QStringList names;
    for (const auto& f : fields) names.append(f.first);
    return names;
}

void Tool::finishLater(ToolOutcome outcome)
{
    QTimer::singleShot(0, this, [this, outcome] { Q_EMIT finished(outcome); });
}
