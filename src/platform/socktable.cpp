#include "platform/socktable.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

struct DiagRequest {
    nlmsghdr header;
    inet_diag_req_v2 body;
};

DiagRequest makeRequest(std::uint16_t type, std::uint16_t flags, int protocol, int family)
{
    DiagRequest r;
    std::memset(&r, 0, sizeof r);
    r.header.nlmsg_len = sizeof r;
    r.header.nlmsg_type = type;
    r.header.nlmsg_flags = flags;
    r.header.nlmsg_seq = 1;
    r.body.sdiag_family = static_cast<__u8>(family);
    r.body.sdiag_protocol = static_cast<__u8>(protocol);
    r.body.idiag_states = ~0u;
    return r;
}

bool sendRequest(int fd, const DiagRequest& request)
{
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    for (;;) {
        const ssize_t n = ::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
                                   sizeof kernel);
        if (n == static_cast<ssize_t>(sizeof request)) return true;
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

QString errnoText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }

bool dump(int protocol, int family, std::vector<SockRow>& rows, QString* error)
{
    NetlinkSocket sock;
    if (sock.fd() < 0) {
        *error = errnoText(errno);
        return false;
    }
    if (!sendRequest(sock.fd(), makeRequest(SOCK_DIAG_BY_FAMILY, NLM_F_REQUEST | NLM_F_DUMP, protocol, family))) {
        *error = errnoText(errno);
        return false;
    }
    const std::size_t start = rows.size();
    std::vector<std::uint8_t> buffer(256 * 1024);
    for (;;) {
        const ssize_t n = ::recv(sock.fd(), buffer.data(), buffer.size(), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errnoText(errno);
            rows.resize(start);
            return false;
        }
        if (n == 0) break;
        bool done = false;
        std::string why;
        int code = 0;
        if (!codec::ParseInetDiagBuffer({buffer.data(), static_cast<std::size_t>(n)}, static_cast<std::uint8_t>(protocol),
                                        rows, &done, &why, &code)) {
            *error = code < 0 ? errnoText(-code) : QString::fromStdString(why);
            rows.resize(start);
            return false;
        }
        if (done) return true;
    }
    return true;
}

bool readProc(int protocol, int family, std::vector<SockRow>& rows, QString* error)
{
    const QString name = QStringLiteral("/proc/net/%1%2")
                             .arg(protocol == IPPROTO_TCP ? QStringLiteral("tcp") : QStringLiteral("udp"),
                                  family == AF_INET6 ? QStringLiteral("6") : QString());
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray text = file.readAll();
    codec::ParseProcNetTable(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                             static_cast<std::uint8_t>(protocol), static_cast<std::uint8_t>(family), rows);
    return true;
}

bool allDigits(const char* s)
{
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

} // namespace

bool ReadSockets(int protocol, int family, std::vector<SockRow>& rows, QString* error)
{
    QString netlinkError;
    if (dump(protocol, family, rows, &netlinkError)) return true;
    QString procError;
    if (readProc(protocol, family, rows, &procError)) return true;
    *error = netlinkError;
    return false;
}

std::unordered_map<std::uint64_t, SocketOwner> SocketOwners()
{
    std::unordered_map<std::uint64_t, SocketOwner> owners;
    DIR* proc = ::opendir("/proc");
    if (!proc) return owners;
    char path[64];
    char link[64];
    while (dirent* p = ::readdir(proc)) {
        if (!allDigits(p->d_name)) continue;
        const int pid = std::atoi(p->d_name);
        std::snprintf(path, sizeof path, "/proc/%d/fd", pid);
        const int dirFd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) continue;
        DIR* fds = ::fdopendir(dirFd);
        if (!fds) {
            ::close(dirFd);
            continue;
        }
        QString name;
        bool named = false;
        while (dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            const ssize_t n = ::readlinkat(dirFd, f->d_name, link, sizeof link - 1);
            // "socket:[12345]"
            if (n < 9 || std::memcmp(link, "socket:[", 8) != 0) continue;
            link[n] = 0;
            const std::uint64_t inode = std::strtoull(link + 8, nullptr, 10);
            auto it = owners.find(inode);
            if (it != owners.end() && it->second.pid <= pid) continue;
            if (!named) {
                std::snprintf(path, sizeof path, "/proc/%d/comm", pid);
                QFile comm(QString::fromLatin1(path));
                if (comm.open(QIODevice::ReadOnly)) name = QString::fromLocal8Bit(comm.readAll()).trimmed();
                named = true;
            }
            owners[inode] = SocketOwner{pid, name};
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return owners;
}

int MibTcpState(int kernelState)
{
    // Kernel TCP_* numbers (include/net/tcp_states.h) to tcpConnState.
    static const int table[] = {
        0,  // 0 unused
        5,  // 1 ESTABLISHED
        3,  // 2 SYN_SENT
        4,  // 3 SYN_RECV
        6,  // 4 FIN_WAIT1
        7,  // 5 FIN_WAIT2
        11, // 6 TIME_WAIT
        1,  // 7 CLOSE
        8,  // 8 CLOSE_WAIT
        9,  // 9 LAST_ACK
        2,  // 10 LISTEN
        10, // 11 CLOSING
        4,  // 12 NEW_SYN_RECV (a request socket: still syn-received)
    };
    if (kernelState < 0 || kernelState >= static_cast<int>(std::size(table))) return 0;
    return table[kernelState];
}

bool DestroyTcpSocket(const SockRow& row, QString* error)
{
    NetlinkSocket sock;
    if (sock.fd() < 0) {
        *error = errnoText(errno);
        return false;
    }
    DiagRequest r = makeRequest(SOCK_DESTROY, NLM_F_REQUEST | NLM_F_ACK, IPPROTO_TCP, row.family);
    r.body.id.idiag_sport = htons(row.localPort);
    r.body.id.idiag_dport = htons(row.remotePort);
    std::memcpy(r.body.id.idiag_src, row.local.data(), 16);
    std::memcpy(r.body.id.idiag_dst, row.remote.data(), 16);
    r.body.id.idiag_if = row.ifindex;
    r.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    r.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    if (!sendRequest(sock.fd(), r)) {
        *error = errnoText(errno);
        return false;
    }
    std::uint8_t buffer[4096];
    ssize_t n;
    do n = ::recv(sock.fd(), buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        *error = errnoText(errno);
        return false;
    }
    const int code = codec::ParseNetlinkAck({buffer, static_cast<std::size_t>(n)});
    if (code == 0) return true;
    *error = code < 0 ? errnoText(-code) : QStringLiteral("No answer from the kernel");
    return false;
}
