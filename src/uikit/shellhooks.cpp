#include "uikit/shellhooks.h"

#include <array>

namespace {

std::array<ShellHookFn, size_t(ShellHook::Count)>& hooks()
{
    static std::array<ShellHookFn, size_t(ShellHook::Count)> table;
    return table;
}

QList<CloseStep>& steps()
{
    static QList<CloseStep> list;
    return list;
}

} // namespace

bool RegisterShellHook(ShellHook hook, ShellHookFn fn)
{
    if (hook >= ShellHook::Count) return false;
    hooks()[size_t(hook)] = std::move(fn);
    return true;
}

bool hasShellHook(ShellHook hook)
{
    return hook < ShellHook::Count && bool(hooks()[size_t(hook)]);
}

QString runShellHook(ShellHook hook, Workbench& window)
{
    if (!hasShellHook(hook)) return QString();
    return hooks()[size_t(hook)](window);
}

void clearShellHook(ShellHook hook)
{
    if (hook < ShellHook::Count) hooks()[size_t(hook)] = nullptr;
}

bool RegisterCloseStep(CloseStage stage, const QString& name, CloseStepFn fn)
{
    steps().append(CloseStep{stage, name, std::move(fn)});
    return true;
}

QList<CloseStep> closeSteps(CloseStage stage)
{
    QList<CloseStep> found;
    for (const CloseStep& step : steps())
        if (step.stage == stage) found.append(step);
    return found;
}
