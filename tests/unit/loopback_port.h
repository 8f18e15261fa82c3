#pragma once
// A loopback TCP socket bound to a port of its own; listening or not (then
// connects to it are refused). `backlog` 0 and a few connects fill its queue,
// after which further connects hang (a silent port).

#include <gtest/gtest.h>

#include <QString>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

class LoopbackPort {
public:
    explicit LoopbackPort(std::optional<int> backlog = std::nullopt)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        if (backlog) {
            EXPECT_EQ(::listen(fd_, *backlog), 0);
        }
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackPort() { ::close(fd_); }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    int port() const { return port_; }
    QString portText() const { return QString::number(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};
