#include "net/socketlayer.h"

#include "platform/sockerr.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

SocketLayerStart& status()
{
    static SocketLayerStart value;
    return value;
}

// 0 when a socket of this kind can be created, else errno.
int trySocket(int family, int type)
{
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

bool servicesReadable()
{
    // getservent_r keeps its position per process: only start-up walks it.
    servent entry{};
    servent* found = nullptr;
    char buf[1024];
    setservent(0);
    const bool ok = getservent_r(&entry, buf, sizeof buf, &found) == 0 && found;
    endservent();
    return ok;
}

} // namespace

SocketLayerStart StartSocketLayer()
{
    SocketLayerStart s;
    for (int type : {SOCK_STREAM, SOCK_DGRAM}) {
        if (const int err = trySocket(AF_INET, type)) {
            s.error = platform::SocketErrorFromErrno(err);
            break;
        }
    }
    s.ipv6 = trySocket(AF_INET6, SOCK_DGRAM) == 0;
    s.servicesReadable = servicesReadable();
    status() = s;
    return s;
}

const SocketLayerStart& SocketLayerStatus()
{
    return status();
}

QString SocketLayerFailureMessage()
{
    return QStringLiteral("Cannot initialize sockets. Program functionality will be broken.\r\n"
                          "Please, make sure the TCP/IP protocol is installed on your computer.");
}

QString ServicesUnreadableMessage()
{
    return QStringLiteral("Warning: Cannot read the services database, service names will not be resolved");
}
