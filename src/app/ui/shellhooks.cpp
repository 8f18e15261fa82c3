#include "app/ui/shellhooks.h"

#include <array>

namespace {

std::array<ShellHookFn, size_t(ShellHook::Count)>& hooks()
{
    static std::array<ShellHookFn, size_t(ShellHook::Count)> table;
    return table;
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

QString runShellHook(ShellHook hook, TMainForm& window)
{
    if (!hasShellHook(hook)) return QString();
    return hooks()[size_t(hook)](window);
}

void clearShellHook(ShellHook hook)
{
    if (hook < ShellHook::Count) hooks()[size_t(hook)] = nullptr;
}
