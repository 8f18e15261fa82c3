#include "platform/smbshares.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef NETVANE_HAVE_SMBCLIENT
#include "platform/dynlib.h"

#include <libsmbclient.h>
#endif

namespace platform {

#ifdef NETVANE_HAVE_SMBCLIENT

namespace {

// The library keeps global state (its configuration, talloc stack frames) that
// several threads must not touch at once, even with a context each: every call
// into it holds this lock. Lookups, echoes and node status of the workers still
// run side by side.
QMutex& LibraryLock()
{
    static QMutex lock;
    return lock;
}

// The library is loaded on first use, not at start: it brings some seventy
// libraries with it, which would double the start-up time of every run.
struct SmbLibrary {
    decltype(&smbc_new_context) newContext = nullptr;
    decltype(&smbc_free_context) freeContext = nullptr;
    decltype(&smbc_init_context) initContext = nullptr;
    decltype(&smbc_setDebug) setDebug = nullptr;
    decltype(&smbc_setOptionUserData) setUserData = nullptr;
    decltype(&smbc_getOptionUserData) getUserData = nullptr;
    decltype(&smbc_setFunctionAuthDataWithContext) setAuth = nullptr;
    decltype(&smbc_setTimeout) setTimeout = nullptr;
    decltype(&smbc_setOptionUseKerberos) setUseKerberos = nullptr;
    decltype(&smbc_setOptionFallbackAfterKerberos) setFallbackAfterKerberos = nullptr;
    decltype(&smbc_setOptionNoAutoAnonymousLogin) setNoAutoAnonymousLogin = nullptr;
    decltype(&smbc_getFunctionOpendir) opendir = nullptr;
    decltype(&smbc_getFunctionReaddir) readdir = nullptr;
    decltype(&smbc_getFunctionClosedir) closedir = nullptr;
    QString error; // empty when every function was found
};

const SmbLibrary& Smb()
{
    static const SmbLibrary lib = [] {
        SmbLibrary l;
        static DynLib so("libsmbclient.so.0", QStringLiteral("SMB client library (libsmbclient)"));
        so.bind(l.newContext, "smbc_new_context");
        so.bind(l.freeContext, "smbc_free_context");
        so.bind(l.initContext, "smbc_init_context");
        so.bind(l.setDebug, "smbc_setDebug");
        so.bind(l.setUserData, "smbc_setOptionUserData");
        so.bind(l.getUserData, "smbc_getOptionUserData");
        so.bind(l.setAuth, "smbc_setFunctionAuthDataWithContext");
        so.bind(l.setTimeout, "smbc_setTimeout");
        so.bind(l.setUseKerberos, "smbc_setOptionUseKerberos");
        so.bind(l.setFallbackAfterKerberos, "smbc_setOptionFallbackAfterKerberos");
        so.bind(l.setNoAutoAnonymousLogin, "smbc_setOptionNoAutoAnonymousLogin");
        so.bind(l.opendir, "smbc_getFunctionOpendir");
        so.bind(l.readdir, "smbc_getFunctionReaddir");
        so.bind(l.closedir, "smbc_getFunctionClosedir");
        l.error = so.error();
        return l;
    }();
    return lib;
}

void Copy(char* to, int len, const QByteArray& from)
{
    if (len <= 0) return;
    const int n = std::min<int>(len - 1, int(from.size()));
    std::memcpy(to, from.constData(), size_t(n));
    to[n] = 0;
}

void Auth(SMBCCTX* c, const char*, const char*, char* wg, int wglen, char* un, int unlen, char* pw, int pwlen)
{
    const auto* creds = static_cast<const SmbContext::Credentials*>(Smb().getUserData(c));
    Copy(wg, wglen, QByteArray());
    Copy(un, unlen, creds ? creds->user : QByteArray());
    Copy(pw, pwlen, creds ? creds->password : QByteArray());
}

} // namespace

bool SmbAvailable()
{
    return Smb().error.isEmpty();
}

SmbContext::SmbContext(const QString& user, const QString& password, int timeoutMs)
    : creds_{user.toUtf8(), password.toUtf8()}
{
    QMutexLocker hold(&LibraryLock());
    const SmbLibrary& smb = Smb();
    if (!smb.error.isEmpty()) return;
    SMBCCTX* c = smb.newContext();
    if (!c) return;
    smb.setDebug(c, 0);
    smb.setUserData(c, &creds_);
    smb.setAuth(c, Auth);
    smb.setTimeout(c, timeoutMs);
    smb.setUseKerberos(c, false);
    smb.setFallbackAfterKerberos(c, true);
    smb.setNoAutoAnonymousLogin(c, !creds_.user.isEmpty());
    if (!smb.initContext(c)) {
        smb.freeContext(c, 1);
        return;
    }
    ctx_ = c;
}

SmbContext::~SmbContext()
{
    QMutexLocker hold(&LibraryLock());
    if (ctx_) Smb().freeContext(static_cast<SMBCCTX*>(ctx_), 1);
}

SmbListing SmbContext::listShares(const QString& host)
{
    SmbListing out;
    auto* c = static_cast<SMBCCTX*>(ctx_);
    if (!c) {
        out.error = ENOSYS;
        out.errorText = SmbAvailable() ? QString::fromLocal8Bit(std::strerror(ENOSYS)) : Smb().error;
        return out;
    }
    const SmbLibrary& smb = Smb();
    const QByteArray url = "smb://" + host.toUtf8() + "/";
    QMutexLocker hold(&LibraryLock());
    errno = 0;
    SMBCFILE* dir = smb.opendir(c)(c, url.constData());
    if (!dir) {
        out.error = errno ? errno : EIO;
        out.errorText = QString::fromLocal8Bit(std::strerror(out.error));
        return out;
    }
    while (smbc_dirent* e = smb.readdir(c)(c, dir)) {
        SmbShare s;
        s.name = QString::fromUtf8(static_cast<const char*>(e->name)); // not the array overload: name[1] is a stub
        s.comment = e->comment ? QString::fromUtf8(static_cast<const char*>(e->comment)) : QString();
        switch (e->smbc_type) {
        case SMBC_FILE_SHARE: s.type = 1; break;
        case SMBC_PRINTER_SHARE: s.type = 2; break;
        case SMBC_IPC_SHARE: s.type = 3; break;
        default: continue; // workgroups, servers, files: not shares of this host
        }
        // Hidden shares stay hidden, as the network neighbourhood shows them.
        if (s.type != 3 && s.name.endsWith(QLatin1Char('$'))) continue;
        out.shares.append(s);
    }
    smb.closedir(c)(c, dir);
    return out;
}

#else

bool SmbAvailable() { return false; }
SmbContext::SmbContext(const QString&, const QString&, int) {}
SmbContext::~SmbContext() = default;
SmbListing SmbContext::listShares(const QString&)
{
    SmbListing out;
    out.error = ENOSYS;
    out.errorText = QStringLiteral("SMB client library (libsmbclient) not available");
    return out;
}

#endif

} // namespace platform
