#include "platform/sockerr.h"

#include "platform/idna.h"

#include <QStringList>

#include <netdb.h>
#include <sys/resource.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstring>

namespace platform {

int SocketErrorFromErrno(int err)
{
    switch (err) {
    case 0: return 0;
    case EINTR: return 10004;
    case EBADF: return 10009;
    case EACCES:
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE:
    case ENFILE: return 10024;
    case EAGAIN: return 10035; // EWOULDBLOCK is the same value on Linux
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    // Writing to a connection the peer has reset.
    case EPIPE:
    case ECONNRESET: return 10054;
    case ENOBUFS:
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default: return err;
    }
}

int ResolverErrorCode(int eaiCode, int savedErrno)
{
    switch (eaiCode) {
    case 0: return 0;
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 11004;
#endif
    case EAI_FAMILY: return 10047;
    case EAI_SOCKTYPE: return 10044;
    case EAI_BADFLAGS: return 10022;
    case EAI_MEMORY: return 10055;
    case EAI_SERVICE: return 11001;
    case EAI_OVERFLOW: return 10055;
    case EAI_SYSTEM: return savedErrno ? SocketErrorFromErrno(savedErrno) : 11003;
    default: return 11003;
    }
}

QString ErrorText(int code)
{
    switch (code) {
    case 10004: return QStringLiteral("Interrupted system call");
    case 10009: return QStringLiteral("Bad file number");
    case 10013: return QStringLiteral("Permission denied");
    case 10014: return QStringLiteral("Bad address");
    case 10022: return QStringLiteral("Invalid argument");
    case 10024: return QStringLiteral("Too many open files");
    case 10035: return QStringLiteral("Operation would block");
    case 10036: return QStringLiteral("Operation now in progress");
    case 10037: return QStringLiteral("Operation already in progress");
    case 10038: return QStringLiteral("Socket operation on nonsocket");
    case 10039: return QStringLiteral("Destination address required");
    case 10040: return QStringLiteral("Message too long");
    case 10041: return QStringLiteral("Protocol wrong type for socket");
    case 10042: return QStringLiteral("Protocol not available");
    case 10043: return QStringLiteral("Protocol not supported");
    case 10044: return QStringLiteral("Socket not supported");
    case 10045: return QStringLiteral("Operation not supported on socket");
    case 10046: return QStringLiteral("Protocol family not supported");
    case 10047: return QStringLiteral("Address family not supported");
    case 10048: return QStringLiteral("Address already in use");
    case 10049: return QStringLiteral("Can't assign requested address");
    case 10050: return QStringLiteral("Network is down");
    case 10051: return QStringLiteral("Network is unreachable");
    case 10052: return QStringLiteral("Network dropped connection on reset");
    case 10053: return QStringLiteral("Software caused connection abort");
    case 10054: return QStringLiteral("Connection reset by peer");
    case 10055: return QStringLiteral("No buffer space available");
    case 10056: return QStringLiteral("Socket is already connected");
    case 10057: return QStringLiteral("Socket is not connected");
    case 10058: return QStringLiteral("Can't send after socket shutdown");
    case 10059: return QStringLiteral("Too many references:can't splice");
    case 10060: return QStringLiteral("Connection timed out");
    case 10061: return QStringLiteral("Connection refused");
    case 10062: return QStringLiteral("Too many levels of symbolic links");
    case 10063: return QStringLiteral("File name is too long");
    case 10064: return QStringLiteral("Host is down");
    case 10065: return QStringLiteral("No route to host");
    case 10066: return QStringLiteral("Directory is not empty");
    case 10067: return QStringLiteral("Too many processes");
    case 10068: return QStringLiteral("Too many users");
    case 10069: return QStringLiteral("Disk quota exceeded");
    case 10070: return QStringLiteral("Stale NFS file handle");
    case 10071: return QStringLiteral("Too many levels of remote in path");
    case 10091: return QStringLiteral("Network subsystem is unusable");
    case 10092: return QStringLiteral("Winsock DLL cannot support this application");
    case 10093: return QStringLiteral("Winsock not initialized");
    case 11001: return QStringLiteral("Host not found");
    case 11002: return QStringLiteral("Non authoritative - host not found");
    case 11003: return QStringLiteral("Non recoverable error");
    case 11004: return QStringLiteral("Valid name, no data record of requested type");
    case kBadDottedAddress: return QStringLiteral("Invalid address (an IPv4 address is four decimal numbers 0-255)");
    case kHostWithPort: return QStringLiteral("Invalid host name (a port or brackets are not part of a name)");
    default:
        if (code >= kInvalidInternationalName && code < kInvalidInternationalNameEnd)
            return InternationalNameErrorText(code);
        return QStringLiteral("Not a Winsock error");
    }
}

QString SocketErrorMessage(int code)
{
    if (code > 0 && code < 10000)
        return QString::fromLocal8Bit(std::strerror(code));
    return ErrorText(code);
}

QString SystemErrorText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err)).trimmed();
}

SocketLibraryInfo SocketLibrary()
{
    SocketLibraryInfo info;
    utsname u{};
    QString release;
    if (uname(&u) == 0) {
        release = QString::fromLatin1(u.release);
        const QStringList parts = release.split(QLatin1Char('.'));
        if (parts.size() >= 2) {
            bool okMajor = false;
            const int major = parts[0].toInt(&okMajor);
            int minor = 0;
            for (QChar c : parts[1]) { // "1-amd64" style suffixes end the number
                if (!c.isDigit()) break;
                minor = minor * 10 + c.digitValue();
            }
            if (okMajor) info.version = QStringLiteral("%1.%2").arg(major).arg(minor);
        }
    }
    info.description = release.isEmpty()
        ? QStringLiteral("Linux kernel sockets (BSD socket interface)")
        : QStringLiteral("Linux %1 kernel sockets (BSD socket interface)").arg(release);
    info.systemStatus = QStringLiteral("Running");
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) == 0)
        info.maxSockets = lim.rlim_cur == RLIM_INFINITY || lim.rlim_cur > 0x7fffffff
            ? 0x7fffffff : int(lim.rlim_cur);
    info.maxUdpDatagram = 65507; // 65535 - 20 (IPv4 header) - 8 (UDP header)
    return info;
}

} // namespace platform
