#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {

DynLib::DynLib(const char* soname, const QString& what) : what_(what)
{
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) error_ = what_ + QStringLiteral(" not available: ") + QString::fromLocal8Bit(::dlerror());
}

void* DynLib::symbol(const char* name)
{
    void* fn = handle_ ? ::dlsym(handle_, name) : nullptr;
    if (!fn && error_.isEmpty()) error_ = what_ + QStringLiteral(" lacks ") + QLatin1String(name);
    return fn;
}

} // namespace platform
