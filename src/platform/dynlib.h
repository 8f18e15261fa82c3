#pragma once
// A shared library opened when first needed instead of at start (every library
// linked in costs start-up time of every run), its functions bound by name.

#include <QString>

namespace platform {

class DynLib {
public:
    // `what` names the library in error texts: "HTTP client library (libcurl)".
    DynLib(const char* soname, const QString& what);
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    // Sets `fn` to the library's function `name`, or to null; the first function
    // missing is named in error().
    template <class F>
    void bind(F& fn, const char* name)
    {
        fn = reinterpret_cast<F>(symbol(name));
    }
    bool ok() const { return error_.isEmpty(); }
    // "<what> not available: <loader's reason>" or "<what> lacks <function>"; empty when fine.
    const QString& error() const { return error_; }

private:
    void* symbol(const char* name);

    void* handle_ = nullptr;
    QString what_;
    QString error_;
};

} // namespace platform
