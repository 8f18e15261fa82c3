#pragma once
// The machine's TCP and UDP sockets: netlink sock_diag dumps (the /proc/net
// tables when netlink is refused), the owning processes by socket inode from
// /proc/<pid>/fd, and SOCK_DESTROY for one connection.

#include "codec/socktable.h"

#include <QString>

#include <cstdint>
#include <unordered_map>
#include <vector>

using codec::SockRow;

struct SocketOwner {
    int pid = 0;
    QString name;                           // /proc/<pid>/comm
};

// protocol: IPPROTO_TCP or IPPROTO_UDP; family AF_INET or AF_INET6. On failure
// the /proc table is read instead; *error is set only when both failed.
bool ReadSockets(int protocol, int family, std::vector<SockRow>& rows, QString* error);

// Every socket inode that an open file of a readable process refers to, with
// the lowest pid holding it. Processes whose fd folder cannot be read (other
// users' without privilege) are left out.
std::unordered_map<std::uint64_t, SocketOwner> SocketOwners();

// The MIB-II tcpConnState number (1 closed .. 12 deleteTCB) of a kernel TCP state.
int MibTcpState(int kernelState);

// Ends the TCP connection with exactly this 4-tuple (SOCK_DESTROY). False with
// the system's text of the errno (EPERM without CAP_NET_ADMIN) in *error.
bool DestroyTcpSocket(const SockRow& row, QString* error);
