#include "monitors/connections.h"

#include "app/boundedread.h"
#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "net/AddrList.h"
#include "net/varsin.h"
#include "scanners/PortList.h"

#include <QFile>

#include <algorithm>
#include <tuple>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

QString addressText(const std::array<std::uint8_t, 16>& a, int family)
{
    if (family == AF_INET) {
        quint32 v;
        std::memcpy(&v, a.data(), 4);
        return AddrToText(v);
    }
    return IPv6Text(a.data());
}

bool isZero(const std::array<std::uint8_t, 16>& a)
{
    return std::all_of(a.begin(), a.end(), [](std::uint8_t b) { return b == 0; });
}

ConnEntry makeEntry(const SockRow& r, const std::unordered_map<std::uint64_t, SocketOwner>& owners)
{
    ConnEntry e;
    e.raw = r;
    const bool v6 = r.family == AF_INET6;
    TQxCONNINFO& c = e.info;
    c.LocalAddr = addressText(r.local, r.family);
    c.LocalPort = r.localPort;
    if (r.protocol == IPPROTO_TCP) {
        c.Protocol = v6 ? QStringLiteral("TCPv6") : QStringLiteral("TCP");
        c.State = MibTcpState(r.kernelState);
        c.RemoteAddr = addressText(r.remote, r.family);
        c.RemotePort = isZero(r.remote) ? 0 : r.remotePort;
    } else if (!isZero(r.remote) || r.remotePort != 0) {
        // A connected datagram socket: its peer, as ss shows it (ESTAB).
        c.Protocol = v6 ? QStringLiteral("UDPv6") : QStringLiteral("UDP");
        c.State = 5;
        c.RemoteAddr = addressText(r.remote, r.family);
        c.RemotePort = r.remotePort;
    } else {
        c.Protocol = v6 ? QStringLiteral("UDPv6") : QStringLiteral("UDP");
        c.State = 2;
        c.RemoteAddr = v6 ? QStringLiteral("::0") : QStringLiteral("0.0.0.0");
        c.RemotePort = 0;
        e.raw.remote.fill(0);
        e.raw.remotePort = 0;
    }
    const auto it = r.inode ? owners.find(r.inode) : owners.end();
    if (it != owners.end()) {
        e.pid = it->second.pid;
        e.process = it->second.name;
    } else {
        e.process = QStringLiteral("???");
    }
    return e;
}

// The order of a sorted table: local address, local port, remote address, remote port.
bool tupleLess(const SockRow& a, const SockRow& b)
{
    return std::tie(a.local, a.localPort, a.remote, a.remotePort) < std::tie(b.local, b.localPort, b.remote, b.remotePort);
}

std::optional<std::array<std::uint8_t, 16>> parseV6(const QString& text)
{
    std::array<std::uint8_t, 16> a{};
    const QByteArray t = text.trimmed().toLatin1();
    if (::inet_pton(AF_INET6, t.constData(), a.data()) != 1) return std::nullopt;
    return a;
}

} // namespace

ConnSnapshot TakeConnSnapshot(int familyMode)
{
    ConnSnapshot snap;
    QString v4Error, v6Error;
    std::vector<SockRow> groups[4]; // TCPv4, TCPv6, UDPv4, UDPv6
    if (familyMode == 0 || familyMode == 2) {
        QString e;
        if (!ReadSockets(IPPROTO_TCP, AF_INET, groups[0], &e)) v4Error += QStringLiteral("Cannot snapshot TCP endpoints. ") + e;
        if (!ReadSockets(IPPROTO_UDP, AF_INET, groups[2], &e)) v4Error += QStringLiteral("Cannot snapshot UDP endpoints. ") + e;
    }
    if (familyMode == 1 || familyMode == 2) {
        QString e;
        if (!ReadSockets(IPPROTO_TCP, AF_INET6, groups[1], &e)) v6Error += QStringLiteral("Cannot snapshot TCP endpoints. ") + e;
        ReadSockets(IPPROTO_UDP, AF_INET6, groups[3], &e); // not reported, as the table source does not
    }
    if (familyMode == 0 && !v4Error.isEmpty()) snap.error = QStringLiteral("IPv4 :") + v4Error;
    else if (familyMode == 1 && !v6Error.isEmpty()) snap.error = QStringLiteral("IPv6 :") + v6Error;
    else if (familyMode == 2 && !v4Error.isEmpty() && !v6Error.isEmpty()) snap.error = v4Error;
    if (!snap.error.isEmpty()) return snap;
    if (familyMode == 0) {
        // Not shown, but counted: dual-stack listeners are IPv6 sockets.
        std::vector<SockRow> hidden;
        QString e;
        if (ReadSockets(IPPROTO_TCP, AF_INET6, hidden, &e)) snap.hiddenIPv6 += int(hidden.size());
        hidden.clear();
        if (ReadSockets(IPPROTO_UDP, AF_INET6, hidden, &e)) snap.hiddenIPv6 += int(hidden.size());
    }

    const auto owners = SocketOwners();
    std::size_t total = 0;
    for (auto& g : groups) {
        std::sort(g.begin(), g.end(), tupleLess);
        total += g.size();
    }
    snap.entries.reserve(total);
    for (const auto& g : groups)
        for (const SockRow& r : g) snap.entries.push_back(makeEntry(r, owners));
    return snap;
}

QString ConnStateName(int state)
{
    static const char* const names[] = {"CLOSED",     "LISTENING", "SYN_SENT",   "SYN_RECEIVED",
                                        "ESTABLISHED", "FIN_WAIT_1", "FIN_WAIT_2", "CLOSE_WAIT",
                                        "LAST_ACK",   "CLOSING",   "TIME_WAIT",  "TCB_DISCARD"};
    if (state < 1 || state > 12) return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[state - 1]);
}

void TQxConnectionList::SetFamily(int mode)
{
    const bool changed = mode != family_;
    family_ = mode;
    if (changed && taken_) Refresh();
}

QString TQxConnectionList::Refresh()
{
    ConnSnapshot snap = TakeConnSnapshot(family_);
    const QString error = snap.error;
    Apply(std::move(snap));
    return error;
}

void TQxConnectionList::Apply(ConnSnapshot snapshot)
{
    entries_ = std::move(snapshot.entries);
    taken_ = true;
}

bool TQxConnectionList::GetEntry(int i, TQxCONNINFO& out) const
{
    if (i < 0 || i >= GetCount()) return false;
    out = Entry(i).info;
    return true;
}

int TQxConnectionList::GetPid(int i) const
{
    return i >= 0 && i < GetCount() ? Entry(i).pid : 0;
}

QString TQxConnectionList::GetProcessName(int i) const
{
    return i >= 0 && i < GetCount() ? Entry(i).process : QStringLiteral("???");
}

bool TQxConnectionList::Drop(int i, QString* error) const
{
    if (i < 0 || i >= GetCount()) {
        *error = QStringLiteral("IPConnList: Index out of range");
        return false;
    }
    return DropConnection(Entry(i), error);
}

bool DropConnection(const ConnEntry& entry, QString* error)
{
    if (entry.raw.protocol != IPPROTO_TCP) {
        error->clear();
        return false;
    }
    if (DestroyTcpSocket(entry.raw, error)) return true;
    if (error->compare(QString::fromLocal8Bit(std::strerror(EPERM))) == 0)
        *error += QStringLiteral(" (dropping a connection needs the CAP_NET_ADMIN capability)");
    return false;
}

ConnAddressFilter::ConnAddressFilter(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const QString start = TAddrList::LineStart(line);
        const QString end = TAddrList::LineEnd(line);
        if (const auto a = ParseDottedIPv4(start)) {
            const auto b = ParseDottedIPv4(end);
            // A line yields its start, then every address up to its end when that is higher.
            v4_.emplace_back(*a, b && *b > *a ? *b : *a);
            continue;
        }
        if (const auto a = parseV6(start)) {
            const auto b = parseV6(end);
            v6_.emplace_back(*a, b && *b > *a ? *b : *a);
        }
        // A host name never equals an address text: it matches nothing.
    }
}

QString ConnAddressFilter::FirstInvalidLine(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const QString start = TAddrList::LineStart(line), end = TAddrList::LineEnd(line);
        const bool v4 = ParseDottedIPv4(start) && ParseDottedIPv4(end);
        const bool v6 = parseV6(start) && parseV6(end);
        if (!v4 && !v6) return line.trimmed();
    }
    return {};
}

bool ConnAddressFilter::Matches(const SockRow& row, bool remote) const
{
    const auto& a = remote ? row.remote : row.local;
    if (row.family == AF_INET) {
        const std::uint32_t v = std::uint32_t(a[0]) << 24 | std::uint32_t(a[1]) << 16 | std::uint32_t(a[2]) << 8 | a[3];
        for (const auto& [lo, hi] : v4_)
            if (v >= lo && v <= hi) return true;
        return false;
    }
    for (const auto& [lo, hi] : v6_)
        if (a >= lo && a <= hi) return true;
    return false;
}

ConnFilter ConnFilter::FromOptions()
{
    const auto& o = Options().ConnList;
    ConnFilter f;
    f.showTCP = o.ConnShowTCP;
    f.showUDP = o.ConnShowUDP;
    f.showListen = o.ConnShowListen;
    f.showConn = o.ConnShowConn;
    f.showOther = o.ConnShowOther;
    f.mode = o.ConnFilterMode;
    f.appliesTo = o.ConnFilterMode2;
    if (f.mode != 0) f.addresses = std::make_shared<ConnAddressFilter>(ConnFilterLines());
    return f;
}

bool ConnFilter::Passes(const ConnEntry& e) const
{
    const QString& p = e.info.Protocol;
    if (!((p.startsWith(QLatin1String("TCP")) && showTCP) || (p.startsWith(QLatin1String("UDP")) && showUDP)))
        return false;
    const int s = e.info.State;
    if (!((s == 2 && showListen) || (s == 5 && showConn) || (s != 2 && s != 5 && showOther))) return false;
    if (mode == 0) return true;
    bool match = false;
    if (appliesTo == 0 || appliesTo == 2) match = addresses->Matches(e.raw, false);
    if (!match && (appliesTo == 1 || appliesTo == 2)) match = addresses->Matches(e.raw, true);
    return mode == 1 ? match : !match;
}

QStringList ConnFilterLines()
{
    QStringList lines;
    if (!TQxIniFile(SettingsFilePath()).ReadRawSection(QStringLiteral("ConnectionsFilterList"), lines)) {
        lines.clear();
        QByteArray bytes;
        if (ReadBoundedFile(FindDataFile(QStringLiteral("CFilter.lst")), &bytes, nullptr))
            lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    }
    return lines;
}

int NamedPortSide(int localPort, int remotePort)
{
    if (localPort > 0 && (remotePort == 0 || localPort < remotePort)) return 1;
    if (remotePort > 0 && (localPort == 0 || remotePort < localPort)) return 2;
    return 0;
}

QString ConnRowLine(const ConnEntry& entry, const TPortList* ports)
{
    const TQxCONNINFO& c = entry.info;
    const QByteArray proto = c.Protocol.toUtf8(), local = c.LocalAddr.toUtf8(), remote = c.RemoteAddr.toUtf8(),
                     state = ConnStateName(c.State).toUtf8();
    const int side = ports ? NamedPortSide(c.LocalPort, c.RemotePort) : 0;
    const QString name = side == 1 ? ports->PortName(c.LocalPort) : side == 2 ? ports->PortName(c.RemotePort) : QString();
    QString line;
    if (side == 1 && !name.isEmpty())
        line = QString::asprintf("  %-7s    %-15s:%-15.15s   %-15s:%-15d   %-12s", proto.constData(), local.constData(),
                                 name.toUtf8().constData(), remote.constData(), c.RemotePort, state.constData());
    else if (side == 2 && !name.isEmpty())
        line = QString::asprintf("  %-7s    %-15s:%-15d   %-15s:%-15.15s   %-12s", proto.constData(), local.constData(),
                                 c.LocalPort, remote.constData(), name.toUtf8().constData(), state.constData());
    else
        line = QString::asprintf("  %-7s    %-15s:%-15d   %-15s:%-15d   %-12s", proto.constData(), local.constData(),
                                 c.LocalPort, remote.constData(), c.RemotePort, state.constData());
    return line + QStringLiteral("  ") + entry.process + QLatin1Char(':') + QString::number(entry.pid);
}
