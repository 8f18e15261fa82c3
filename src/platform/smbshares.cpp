#include "platform/smbshares.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef NETVANE_HAVE_SMBCLIENT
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

void Copy(char* to, int len, const QByteArray& from)
{
    if (len <= 0) return;
    const int n = std::min<int>(len - 1, int(from.size()));
    std::memcpy(to, from.constData(), size_t(n));
    to[n] = 0;
}

void Auth(SMBCCTX* c, const char*, const char*, char* wg, int wglen, char* un, int unlen, char* pw, int pwlen)
{
    const auto* creds = static_cast<const SmbContext::Credentials*>(smbc_getOptionUserData(c));
    Copy(wg, wglen, QByteArray());
    Copy(un, unlen, creds ? creds->user : QByteArray());
    Copy(pw, pwlen, creds ? creds->password : QByteArray());
}

} // namespace

bool SmbAvailable() { return true; }

SmbContext::SmbContext(const QString& user, const QString& password, int timeoutMs)
    : creds_{user.toUtf8(), password.toUtf8()}
{
    QMutexLocker hold(&LibraryLock());
    SMBCCTX* c = smbc_new_context();
    if (!c) return;
    smbc_setDebug(c, 0);
    smbc_setOptionUserData(c, &creds_);
    smbc_setFunctionAuthDataWithContext(c, Auth);
    smbc_setTimeout(c, timeoutMs);
    smbc_setOptionUseKerberos(c, false);
    smbc_setOptionFallbackAfterKerberos(c, true);
    smbc_setOptionNoAutoAnonymousLogin(c, !creds_.user.isEmpty());
    if (!smbc_init_context(c)) {
        smbc_free_context(c, 1);
        return;
    }
    ctx_ = c;
}

SmbContext::~SmbContext()
{
    QMutexLocker hold(&LibraryLock());
    if (ctx_) smbc_free_context(static_cast<SMBCCTX*>(ctx_), 1);
}

SmbListing SmbContext::listShares(const QString& host)
{
    SmbListing out;
    auto* c = static_cast<SMBCCTX*>(ctx_);
    if (!c) {
        out.error = ENOSYS;
        out.errorText = QString::fromLocal8Bit(std::strerror(ENOSYS));
        return out;
    }
    const QByteArray url = "smb://" + host.toUtf8() + "/";
    QMutexLocker hold(&LibraryLock());
    errno = 0;
    SMBCFILE* dir = smbc_getFunctionOpendir(c)(c, url.constData());
    if (!dir) {
        out.error = errno ? errno : EIO;
        out.errorText = QString::fromLocal8Bit(std::strerror(out.error));
        return out;
    }
    while (smbc_dirent* e = smbc_getFunctionReaddir(c)(c, dir)) {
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
    smbc_getFunctionClosedir(c)(c, dir);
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
