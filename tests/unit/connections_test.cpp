#include "app/reports.h"
#include "monitors/connections.h"
#include "monitors/connlog.h"
#include "monitors/connmodel.h"
#include "scanners/PortList.h"

#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A netlink dump buffer of inet_diag messages, laid out as the kernel sends them.
std::vector<std::uint8_t> diagMessage(std::uint8_t family, std::uint8_t state, const char* src, std::uint16_t sport,
                                      const char* dst, std::uint16_t dport, std::uint32_t inode)
{
    std::vector<std::uint8_t> buf(NLMSG_LENGTH(sizeof(inet_diag_msg)));
    auto* h = reinterpret_cast<nlmsghdr*>(buf.data());
    h->nlmsg_len = static_cast<__u32>(buf.size());
    h->nlmsg_type = SOCK_DIAG_BY_FAMILY;
    auto* m = reinterpret_cast<inet_diag_msg*>(NLMSG_DATA(h));
    m->idiag_family = family;
    m->idiag_state = state;
    m->id.idiag_sport = htons(sport);
    m->id.idiag_dport = htons(dport);
    ::inet_pton(family, src, m->id.idiag_src);
    ::inet_pton(family, dst, m->id.idiag_dst);
    m->idiag_uid = 1000;
    m->idiag_inode = inode;
    return buf;
}

std::vector<std::uint8_t> controlMessage(std::uint16_t type, int code)
{
    std::vector<std::uint8_t> buf(NLMSG_LENGTH(sizeof(nlmsgerr)));
    auto* h = reinterpret_cast<nlmsghdr*>(buf.data());
    h->nlmsg_len = static_cast<__u32>(buf.size());
    h->nlmsg_type = type;
    std::memcpy(NLMSG_DATA(h), &code, sizeof code);
    return buf;
}

QString text(const std::array<std::uint8_t, 16>& a, int family)
{
    char out[INET6_ADDRSTRLEN];
    ::inet_ntop(family, a.data(), out, sizeof out);
    return QString::fromLatin1(out);
}

ConnEntry entry(const char* proto, const char* local, int lport, const char* remote, int rport, int state)
{
    ConnEntry e;
    e.info.Protocol = QString::fromLatin1(proto);
    e.info.LocalAddr = QString::fromLatin1(local);
    e.info.LocalPort = lport;
    e.info.RemoteAddr = QString::fromLatin1(remote);
    e.info.RemotePort = rport;
    e.info.State = state;
    const int family = e.info.Protocol.endsWith(QLatin1String("v6")) ? AF_INET6 : AF_INET;
    e.raw.family = static_cast<std::uint8_t>(family);
    e.raw.protocol = e.info.Protocol.startsWith(QLatin1String("TCP")) ? IPPROTO_TCP : IPPROTO_UDP;
    ::inet_pton(family, local, e.raw.local.data());
    ::inet_pton(family, QString::fromLatin1(remote).replace(QLatin1String("::0"), QLatin1String("::")).toLatin1().constData(),
                e.raw.remote.data());
    e.process = QStringLiteral("nginx");
    e.pid = 42;
    return e;
}

TEST(SockTableCodec, DiagDumpRowsThenDone)
{
    std::vector<std::uint8_t> buf = diagMessage(AF_INET, 10, "10.201.3.80", 80, "0.0.0.0", 0, 777);
    const auto v6 = diagMessage(AF_INET6, 1, "fdfa:7e57:1ab:3::80", 443, "fdfa:7e57:1ab:1::2", 50123, 778);
    const auto done = controlMessage(NLMSG_DONE, 0);
    buf.insert(buf.end(), v6.begin(), v6.end());
    buf.insert(buf.end(), done.begin(), done.end());
    std::vector<codec::SockRow> rows;
    bool isDone = false;
    std::string error;
    int code = 0;
    ASSERT_TRUE(codec::ParseInetDiagBuffer(buf, IPPROTO_TCP, rows, &isDone, &error, &code)) << error;
    EXPECT_TRUE(isDone);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text(rows[0].local, AF_INET), QStringLiteral("10.201.3.80"));
    EXPECT_EQ(rows[0].localPort, 80);
    EXPECT_EQ(rows[0].kernelState, 10);
    EXPECT_EQ(rows[0].inode, 777u);
    EXPECT_EQ(rows[1].family, AF_INET6);
    EXPECT_EQ(text(rows[1].remote, AF_INET6), QStringLiteral("fdfa:7e57:1ab:1::2"));
    EXPECT_EQ(rows[1].remotePort, 50123);
    EXPECT_EQ(rows[1].uid, 1000u);

    // A message that claims more bytes than arrived, and the kernel's error answer.
    std::vector<std::uint8_t> cut(buf.begin(), buf.begin() + 40);
    rows.clear();
    EXPECT_FALSE(codec::ParseInetDiagBuffer(cut, IPPROTO_TCP, rows, &isDone, &error, &code));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(codec::ParseInetDiagBuffer(controlMessage(NLMSG_ERROR, -EPERM), IPPROTO_TCP, rows, &isDone, &error, &code));
    EXPECT_EQ(code, -EPERM);
    EXPECT_EQ(codec::ParseNetlinkAck(controlMessage(NLMSG_ERROR, 0)), 0);
    EXPECT_EQ(codec::ParseNetlinkAck(controlMessage(NLMSG_ERROR, -EOPNOTSUPP)), -EOPNOTSUPP);
    EXPECT_EQ(codec::ParseNetlinkAck({}), 1);
}

TEST(SockTableCodec, ProcNetLines)
{
    // Addresses as the kernel prints them: each 32-bit word of the network-order
    // address as a native integer in hex (little-endian here).
    const char tcp[] =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 4242 1 0 100 0 0 10 0\n"
        "   1: 5003C90A:0050 0201C90A:C3AB 01 00000000:00000000 02:00000A1B 00000000    33        0 4243 1\n"
        "   2: garbage line\n";
    std::vector<codec::SockRow> rows;
    codec::ParseProcNetTable(tcp, IPPROTO_TCP, AF_INET, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(text(rows[0].local, AF_INET), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows[0].localPort, 22);
    EXPECT_EQ(rows[0].kernelState, 10);
    EXPECT_EQ(rows[0].inode, 4242u);
    EXPECT_EQ(text(rows[1].local, AF_INET), QStringLiteral("10.201.3.80"));
    EXPECT_EQ(text(rows[1].remote, AF_INET), QStringLiteral("10.201.1.2"));
    EXPECT_EQ(rows[1].remotePort, 0xC3AB);
    EXPECT_EQ(rows[1].uid, 33u);

    const char tcp6[] =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000001000000:0277 00000000000000000000000000000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 99 1\n";
    rows.clear();
    codec::ParseProcNetTable(tcp6, IPPROTO_TCP, AF_INET6, rows);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(text(rows[0].local, AF_INET6), QStringLiteral("::1"));
    EXPECT_EQ(rows[0].localPort, 631);
}

TEST(Connections, StatesAndNames)
{
    // Kernel state -> tcpConnState -> text.
    const struct { int kernel; int mib; const char* name; } cases[] = {
        {1, 5, "ESTABLISHED"}, {2, 3, "SYN_SENT"},   {3, 4, "SYN_RECEIVED"}, {4, 6, "FIN_WAIT_1"},
        {5, 7, "FIN_WAIT_2"},  {6, 11, "TIME_WAIT"}, {7, 1, "CLOSED"},       {8, 8, "CLOSE_WAIT"},
        {9, 9, "LAST_ACK"},    {10, 2, "LISTENING"}, {11, 10, "CLOSING"},    {12, 4, "SYN_RECEIVED"},
        {13, 0, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MibTcpState(c.kernel), c.mib) << c.kernel;
        EXPECT_EQ(ConnStateName(c.mib), QString::fromLatin1(c.name)) << c.kernel;
    }
    EXPECT_EQ(ConnStateName(12), QStringLiteral("TCB_DISCARD"));
    EXPECT_EQ(ConnStateName(13), QStringLiteral("UNKNOWN"));
}

TEST(Connections, PortSideAndRowLine)
{
    const struct { int local, remote, side; } sides[] = {
        {1025, 80, 2}, {80, 1025, 1}, {80, 80, 0}, {0, 0, 0}, {53, 0, 1}, {0, 53, 2},
    };
    for (const auto& s : sides) EXPECT_EQ(NamedPortSide(s.local, s.remote), s.side) << s.local << " " << s.remote;

    const ConnEntry e = entry("TCP", "10.201.1.2", 1025, "10.201.3.80", 80, 5);
    EXPECT_EQ(ConnRowLine(e), QStringLiteral("  TCP        10.201.1.2     :1025              10.201.3.80    :80"
                                             "                ESTABLISHED   nginx:42"));
    TPortList ports;
    ports.SetLines({TPortList::BuildLine(80, QStringLiteral("tcp"), QStringLiteral("http"), QStringLiteral("web"))});
    EXPECT_EQ(ConnRowLine(e, &ports), QStringLiteral("  TCP        10.201.1.2     :1025              10.201.3.80    :http"
                                                     "              ESTABLISHED   nginx:42"));
}

TEST(Connections, RowFilter)
{
    const std::vector<ConnEntry> all = {
        entry("TCP", "10.201.3.80", 80, "0.0.0.0", 0, 2),
        entry("TCP", "10.201.3.80", 80, "10.201.1.2", 40000, 5),
        entry("TCP", "10.201.3.80", 80, "10.201.1.9", 40001, 11),
        entry("UDP", "10.201.3.80", 53, "0.0.0.0", 0, 2),
        entry("TCPv6", "fdfa:7e57:1ab:3::80", 80, "fdfa:7e57:1ab:1::2", 40002, 5),
    };
    auto shown = [&](const ConnFilter& f) {
        QList<int> out;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (f.Passes(all[i])) out << static_cast<int>(i);
        return out;
    };
    ConnFilter f;
    EXPECT_EQ(shown(f), (QList<int>{0, 1, 2, 3, 4}));
    f.showUDP = false;
    EXPECT_EQ(shown(f), (QList<int>{0, 1, 2, 4}));
    f.showListen = false;
    f.showOther = false;
    EXPECT_EQ(shown(f), (QList<int>{1, 4}));

    const struct { QStringList lines; int mode, appliesTo; QList<int> rows; } cases[] = {
        {{}, 1, 0, {}},                                        // include, empty list: nothing
        {{}, 2, 0, {0, 1, 2, 3, 4}},                           // exclude, empty list: everything
        {{"10.201.1.1 - 10.201.1.5"}, 1, 1, {1}},              // a range of remote addresses
        {{"10.201.1.1 - 10.201.1.5"}, 1, 0, {}},               // not local ones
        {{"10.201.1.0/24"}, 1, 2, {1, 2}},                     // a block, either side
        {{"10.201.1.9", "fdfa:7e57:1ab:1::2"}, 2, 1, {0, 1, 3}},
        {{"fdfa:7e57:1ab:1::1 - fdfa:7e57:1ab:1::ff"}, 1, 1, {4}},
        {{"10.201.1.5 - 10.201.1.1"}, 1, 1, {}},               // an end below the start: the start alone
        {{"web.lab"}, 1, 2, {}},                               // a name never equals an address
    };
    for (const auto& c : cases) {
        ConnFilter g;
        g.mode = c.mode;
        g.appliesTo = c.appliesTo;
        g.addresses = std::make_shared<ConnAddressFilter>(c.lines);
        EXPECT_EQ(shown(g), c.rows) << c.lines.join(QLatin1Char(',')).toStdString() << " mode " << c.mode;
    }
}

TEST(Connections, ChangeLogOneLinePerNewConnection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Connects.log"));
    const ConnEntry a = entry("TCP", "10.201.1.2", 40000, "10.201.3.80", 80, 5);
    const ConnEntry b = entry("TCP", "10.201.1.2", 40001, "10.201.3.80", 80, 5);
    const ConnEntry c = entry("UDP", "10.201.1.2", 53, "0.0.0.0", 0, 2);
    ConnFilter f;
    ConnLog log;
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
    // The page's refresh: write the log, then keep the shown lines for the next one.
    auto refresh = [&](const std::vector<ConnEntry>& rows) {
        EXPECT_EQ(log.Write(path, rows, f, nullptr, t), QString());
        QSet<QString> shown;
        for (const ConnEntry& e : rows)
            if (f.Passes(e)) shown.insert(ConnRowLine(e));
        log.SetShown(shown);
    };
    refresh({a, b});
    refresh({a, b});          // nothing new
    refresh({a, b, c});       // c once
    refresh({a, c});          // b gone
    refresh({a, b, c});       // b back: written again
    f.showUDP = false;
    log.Disable();            // logging off and on again: a full listing of what passes
    refresh({a, b, c});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 4);
    // The maker's address, as the trap and host logs and the report footers give it.
    EXPECT_EQ(lines[0].trimmed(),
              QStringLiteral("Connections Log File.   Created by Netvane.   ") + QLatin1String(MakerHomePage));
    EXPECT_TRUE(ReportFooter().contains(QLatin1String(MakerHomePage)));
    EXPECT_EQ(lines[1], QString(133, QLatin1Char('-')));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("| Status            | Process:PID"))) << lines[2].toStdString();
    const QString stamp = ConnDateTimeText(t);
    auto count = [&](const ConnEntry& e) {
        return std::count(lines.begin(), lines.end(), stamp + ConnRowLine(e));
    };
    EXPECT_EQ(std::count(lines.begin(), lines.end(), stamp + QStringLiteral("- Log Enabled -")), 2);
    EXPECT_EQ(count(a), 2);
    EXPECT_EQ(count(b), 3);
    EXPECT_EQ(count(c), 1);
    EXPECT_EQ(lines.size(), 4 + 2 + 2 + 3 + 1);

    // A file that cannot be written: the hint text, and the refresh goes on.
    ConnLog bad;
    EXPECT_EQ(bad.Write(dir.filePath(QStringLiteral("no/such/dir/x.log")), {a}, f, nullptr, t),
              QStringLiteral("Error: cannot write to log file \"") + dir.filePath(QStringLiteral("no/such/dir/x.log"))
                  + QStringLiteral("\" !"));
}

TEST(Connections, ModelUpdatesRowsInPlace)
{
    ConnectionsModel model;
    int resets = 0, inserted = 0, removed = 0;
    QList<QPair<int, int>> changed;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int f, int l) { inserted += l - f + 1; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int f, int l) { removed += l - f + 1; });
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { changed.append({a.row(), b.row()}); });
    std::vector<ConnEntry> rows;
    for (int i = 0; i < 6; ++i) rows.push_back(entry("TCP", "10.201.1.2", 40000 + i, "10.201.3.80", 80, 5));
    model.Update(rows, nullptr, nullptr);
    EXPECT_EQ(inserted, 6);
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(model.Text(2, ConnectionsModel::LocalPort), QStringLiteral("40002"));
    EXPECT_EQ(model.Text(2, ConnectionsModel::Process), QStringLiteral("nginx:42"));
    EXPECT_EQ(model.headerData(9, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Process:ID"));

    // Rows 1-2 and 4 change, the last one goes: two runs of changes, one removal, no reset.
    rows[1].info.State = 11;
    rows[2].info.State = 11;
    rows[4].info.RemotePort = 1;
    rows.pop_back();
    model.Update(rows, nullptr, nullptr);
    EXPECT_EQ(changed, (QList<QPair<int, int>>{{1, 2}, {4, 4}}));
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model.Text(1, ConnectionsModel::Status), QStringLiteral("TIME_WAIT"));
    ASSERT_NE(model.EntryAt(4), nullptr);
    EXPECT_EQ(model.EntryAt(4)->info.LocalPort, 40004);
    EXPECT_EQ(model.EntryAt(5), nullptr);

    // A name replaces every cell showing the address.
    changed.clear();
    model.NameResolved(QStringLiteral("10.201.3.80"), QStringLiteral("web.nvlab.test"));
    EXPECT_EQ(changed.size(), 5);
    EXPECT_EQ(model.Text(0, ConnectionsModel::RemoteAddress), QStringLiteral("web.nvlab.test"));

    // Port names: one side only; the report's dash lines are 100 and 110 wide.
    TPortList ports;
    ports.SetLines({TPortList::BuildLine(80, QStringLiteral("tcp"), QStringLiteral("http"), QStringLiteral("web"))});
    model.Update({entry("TCP", "10.201.1.2", 1025, "10.201.3.80", 80, 5), entry("TCP", "10.201.1.2", 80, "10.201.3.80", 80, 5)},
                 nullptr, &ports);
    EXPECT_EQ(model.Text(0, ConnectionsModel::LocalPort), QStringLiteral("1025"));
    EXPECT_EQ(model.Text(0, ConnectionsModel::RemotePort), QStringLiteral("http"));
    EXPECT_EQ(model.Text(1, ConnectionsModel::RemotePort), QStringLiteral("80"));
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QStringList plain = ConnReportLines(model, false, t);
    EXPECT_EQ(plain[1], QString(100, QLatin1Char('-')));
    EXPECT_EQ(plain[2], QStringLiteral("| Protocol | Local Address   Port  | Remote Address  Port            | Status            | Process:PID"));
    EXPECT_EQ(plain.size(), 4 + 2 + 2);
    EXPECT_EQ(ConnReportLines(model, true, t)[1], QString(110, QLatin1Char('-')));
    EXPECT_TRUE(plain.last().startsWith(QStringLiteral(" Created by Netvane (")));

    model.ShowError();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.Text(0, 0), QStringLiteral("Error"));
    EXPECT_EQ(model.Text(0, 1), QStringLiteral("Cannot get connection information"));
}

// Real sockets of this process: a listener, both ends of a connection and a UDP
// endpoint appear with this process as owner; a drop resets the peer.
TEST(Connections, LiveLoopbackTable)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    const int server = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(server, 0);
    sockaddr_in c{};
    len = sizeof c;
    ::getsockname(client, reinterpret_cast<sockaddr*>(&c), &len);
    const int clientPort = ntohs(c.sin_port);
    const int udp = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in u{};
    u.sin_family = AF_INET;
    u.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(udp, reinterpret_cast<sockaddr*>(&u), sizeof u), 0);
    len = sizeof u;
    ::getsockname(udp, reinterpret_cast<sockaddr*>(&u), &len);

    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    const QString me = QString::fromLocal8Bit(comm.readAll()).trimmed();

    TQxConnectionList list;
    list.SetFamily(0);
    ASSERT_EQ(list.Refresh(), QString());
    auto find = [&](const char* proto, int lport, int rport) -> int {
        for (int i = 0; i < list.GetCount(); ++i) {
            TQxCONNINFO info;
            EXPECT_TRUE(list.GetEntry(i, info));
            if (info.Protocol == QLatin1String(proto) && info.LocalAddr == QLatin1String("127.0.0.1")
                && info.LocalPort == lport && info.RemotePort == rport)
                return i;
        }
        return -1;
    };
    const int l = find("TCP", port, 0), s = find("TCP", port, clientPort), k = find("TCP", clientPort, port),
              d = find("UDP", ntohs(u.sin_port), 0);
    ASSERT_GE(l, 0);
    ASSERT_GE(s, 0);
    ASSERT_GE(k, 0);
    ASSERT_GE(d, 0);
    TQxCONNINFO info;
    list.GetEntry(l, info);
    EXPECT_EQ(info.State, 2);
    EXPECT_EQ(info.RemoteAddr, QStringLiteral("0.0.0.0"));
    list.GetEntry(k, info);
    EXPECT_EQ(info.State, 5);
    list.GetEntry(d, info);
    EXPECT_EQ(info.State, 2);
    EXPECT_EQ(info.RemoteAddr, QStringLiteral("0.0.0.0"));
    for (int i : {l, s, k, d}) {
        EXPECT_EQ(list.GetPid(i), ::getpid()) << i;
        EXPECT_EQ(list.GetProcessName(i), me) << i;
    }
    // TCP before UDP, each group sorted by its 4-tuple.
    EXPECT_LT(k, d);
    EXPECT_LT(l, s);
    TQxCONNINFO none;
    EXPECT_FALSE(list.GetEntry(list.GetCount(), none));

    // Drop the client's end by its own 4-tuple; the server end sees the reset.
    QString why;
    const ConnEntry target = list.Entry(k);
    if (DropConnection(target, &why)) {
        char byte;
        EXPECT_EQ(::recv(client, &byte, 1, 0), -1);
        EXPECT_EQ(errno, ECONNABORTED);
        pollfd p{server, POLLIN, 0};
        EXPECT_EQ(::poll(&p, 1, 2000), 1);
        EXPECT_EQ(::recv(server, &byte, 1, 0), -1);
        EXPECT_EQ(errno, ECONNRESET);
        ASSERT_EQ(list.Refresh(), QString());
        EXPECT_EQ(find("TCP", clientPort, port), -1);
    } else {
        // Without CAP_NET_ADMIN (or without SOCK_DESTROY in the kernel) it says why and nothing changes.
        EXPECT_FALSE(why.isEmpty());
        ASSERT_EQ(list.Refresh(), QString());
        EXPECT_GE(find("TCP", clientPort, port), 0);
    }
    for (int fd : {listener, client, server, udp}) ::close(fd);
}

} // namespace
