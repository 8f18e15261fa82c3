#include "platform/localmib.h"

#include "codec/rtnetlink.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <map>

// <net/if.h> before the kernel headers, which then leave its definitions alone.
#include <net/if.h>
#include <arpa/inet.h>
#include <linux/ethtool.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace localmib {

namespace {

const Oid Mib2 = {1, 3, 6, 1, 2, 1};

Oid mib(std::initializer_list<std::uint32_t> tail)
{
    Oid o = Mib2;
    o.insert(o.end(), tail);
    return o;
}

Oid ipIndex(Oid prefix, std::uint32_t hostOrderAddr)
{
    for (int shift = 24; shift >= 0; shift -= 8) prefix.push_back((hostOrderAddr >> shift) & 0xFF);
    return prefix;
}

QByteArray ipBytes(std::uint32_t hostOrderAddr)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((hostOrderAddr >> (24 - 8 * i)) & 0xFF);
    return b;
}

std::uint32_t maskOf(int prefixLength)
{
    if (prefixLength <= 0) return 0;
    if (prefixLength >= 32) return 0xFFFFFFFFu;
    return 0xFFFFFFFFu << (32 - prefixLength);
}

bool readFile(const char* path, QByteArray* out)
{
    QFile f(QString::fromLatin1(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll(); // /proc files report size 0: read to the end
    return true;
}

// ---- netlink dumps ----

static_assert(codec::rtnl::NewLink == RTM_NEWLINK && codec::rtnl::NewAddr == RTM_NEWADDR
              && codec::rtnl::NewRoute == RTM_NEWROUTE);
static_assert(codec::rtnl::IflaAddress == IFLA_ADDRESS && codec::rtnl::IflaIfname == IFLA_IFNAME
              && codec::rtnl::IflaMtu == IFLA_MTU && codec::rtnl::IflaStats == IFLA_STATS
              && codec::rtnl::IflaStats64 == IFLA_STATS64);
static_assert(codec::rtnl::IfaAddress == IFA_ADDRESS && codec::rtnl::IfaLocal == IFA_LOCAL
              && codec::rtnl::IfaBroadcast == IFA_BROADCAST);
static_assert(codec::rtnl::RtaDst == RTA_DST && codec::rtnl::RtaOif == RTA_OIF && codec::rtnl::RtaGateway == RTA_GATEWAY
              && codec::rtnl::RtaPriority == RTA_PRIORITY && codec::rtnl::RtaTable == RTA_TABLE);
static_assert(codec::rtnl::FamilyInet == AF_INET && codec::rtnl::TableMain == RT_TABLE_MAIN
              && codec::rtnl::RouteCloned == RTM_F_CLONED);

class NetlinkSocket {
public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {}
    ~NetlinkSocket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;

    // Sends one dump request and decodes the answer into *out.
    bool dump(std::uint16_t type, const void* body, std::size_t bodyLength, codec::rtnl::Dump* out, QString* error)
    {
        if (fd_ < 0) return fail(error, "netlink socket", errno);
        struct {
            nlmsghdr header;
            char body[64];
        } request{};
        if (bodyLength > sizeof request.body) return fail(error, "netlink request", EINVAL);
        request.header.nlmsg_len = NLMSG_LENGTH(bodyLength);
        request.header.nlmsg_type = type;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = ++seq_;
        std::memcpy(request.body, body, bodyLength);
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd_, &request, request.header.nlmsg_len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
            return fail(error, "netlink send", errno);
        std::vector<std::uint8_t> buffer(1 << 16);
        for (;;) {
            const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(error, "netlink receive", errno);
            }
            bool done = false;
            std::string why;
            int code = 0;
            if (!codec::rtnl::ParseDumpBuffer({buffer.data(), std::size_t(n)}, seq_, *out, &done, &why, &code)) {
                if (error)
                    *error = QStringLiteral("netlink dump: %1")
                                 .arg(code < 0 ? QString::fromLocal8Bit(std::strerror(-code)) : QString::fromStdString(why));
                return false;
            }
            if (done) return true;
        }
    }

private:
    static bool fail(QString* error, const char* what, int code)
    {
        if (error) *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(code)));
        return false;
    }
    int fd_;
    std::uint32_t seq_ = 0;
};

using Link = codec::rtnl::Link;
using Address = codec::rtnl::Address;

bool readLinks(std::vector<Link>* links, QString* error)
{
    NetlinkSocket nl;
    ifinfomsg request{};
    request.ifi_family = AF_UNSPEC;
    codec::rtnl::Dump dump;
    if (!nl.dump(RTM_GETLINK, &request, sizeof request, &dump, error)) return false;
    *links = std::move(dump.links);
    return true;
}

bool readAddresses(std::vector<Address>* out, QString* error)
{
    NetlinkSocket nl;
    ifaddrmsg request{};
    request.ifa_family = AF_INET;
    codec::rtnl::Dump dump;
    if (!nl.dump(RTM_GETADDR, &request, sizeof request, &dump, error)) return false;
    *out = std::move(dump.addresses);
    return true;
}

// Link speed in Mb/s from the driver, or -1 when it does not say.
long long linkSpeedMbps(const QByteArray& name)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, name.constData(), IFNAMSIZ - 1);
    ethtool_cmd cmd{};
    cmd.cmd = ETHTOOL_GSET;
    ifr.ifr_data = reinterpret_cast<char*>(&cmd);
    const int rc = ::ioctl(fd, SIOCETHTOOL, &ifr);
    ::close(fd);
    if (rc < 0) return -1;
    const std::uint32_t speed = ethtool_cmd_speed(&cmd);
    if (speed == 0 || speed == std::uint32_t(SPEED_UNKNOWN)) return -1;
    return speed;
}

// IANA ifType of a link-layer type.
int ifTypeOf(unsigned arpType)
{
    switch (arpType) {
    case ARPHRD_ETHER: return 6;     // ethernetCsmacd
    case ARPHRD_LOOPBACK: return 24; // softwareLoopback
    case ARPHRD_PPP: return 23;      // ppp
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP: return 71; // ieee80211
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE: return 131;   // tunnel
    case ARPHRD_INFINIBAND: return 199;
    default: return 1;               // other
    }
}

using Table = std::map<Oid, Value>;

bool buildInterfaces(Table* t, QString* error)
{
    std::vector<Link> links;
    if (!readLinks(&links, error)) return false;
    std::sort(links.begin(), links.end(), [](const Link& a, const Link& b) { return a.index < b.index; });
    (*t)[mib({2, 1, 0})] = Value::integer(std::int32_t(links.size()));
    for (const Link& l : links) {
        const auto i = std::uint32_t(l.index);
        auto col = [&](std::uint32_t c, Value v) { (*t)[mib({2, 2, 1, c, i})] = std::move(v); };
        const bool loopback = l.arpType == ARPHRD_LOOPBACK;
        const QByteArray name = QByteArray::fromStdString(l.name);
        const QByteArray address(reinterpret_cast<const char*>(l.address.data()), qsizetype(l.address.size()));
        const long long mbps = linkSpeedMbps(name);
        // ifSpeed is a Gauge32: a faster link reads as its maximum.
        const std::uint64_t bps = mbps > 0 ? std::min<std::uint64_t>(std::uint64_t(mbps) * 1000000u, 0xFFFFFFFFu)
                                           : (loopback ? 10000000u : 0u);
        const bool zeroAddress = std::all_of(l.address.begin(), l.address.end(), [](std::uint8_t c) { return c == 0; });
        const auto& s = l.stats;
        col(1, Value::integer(l.index));
        col(2, Value::octets(name));
        col(3, Value::integer(ifTypeOf(l.arpType)));
        col(4, Value::integer(std::int32_t(l.mtu)));
        col(5, Value::unsigned32(ValueType::Gauge32, bps));
        col(6, Value::octets(zeroAddress ? QByteArray() : address));
        col(7, Value::integer((l.flags & IFF_UP) ? 1 : 2));
        col(8, Value::integer((l.flags & IFF_RUNNING) ? 1 : 2));
        col(9, Value::unsigned32(ValueType::TimeTicks, 0)); // no record of the last change
        col(10, Value::unsigned32(ValueType::Counter32, s.rxBytes));
        col(11, Value::unsigned32(ValueType::Counter32, s.rxPackets - std::min(s.multicast, s.rxPackets)));
        col(12, Value::unsigned32(ValueType::Counter32, s.multicast));
        col(13, Value::unsigned32(ValueType::Counter32, s.rxDropped));
        col(14, Value::unsigned32(ValueType::Counter32, s.rxErrors));
        col(15, Value::unsigned32(ValueType::Counter32, 0));
        col(16, Value::unsigned32(ValueType::Counter32, s.txBytes));
        col(17, Value::unsigned32(ValueType::Counter32, s.txPackets));
        col(18, Value::unsigned32(ValueType::Counter32, 0));
        col(19, Value::unsigned32(ValueType::Counter32, s.txDropped));
        col(20, Value::unsigned32(ValueType::Counter32, s.txErrors));
        col(21, Value::unsigned32(ValueType::Gauge32, 0));
        col(22, Value::objectId({0, 0}));
    }
    return true;
}

bool procSnmp(std::vector<NamedCounter>* counters, QString* error)
{
    QByteArray text;
    if (!readFile("/proc/net/snmp", &text)) {
        if (error) *error = QStringLiteral("/proc/net/snmp cannot be read");
        return false;
    }
    *counters = ParseProcSnmp(text);
    return true;
}

bool buildScalars(Table* t, QString* error)
{
    std::vector<NamedCounter> counters;
    if (!procSnmp(&counters, error)) return false;
    for (VarBind& b : ScalarBindings(counters)) (*t)[std::move(b.oid)] = std::move(b.value);
    return true;
}

bool buildAddresses(Table* t, QString* error)
{
    std::vector<Address> addresses;
    if (!readAddresses(&addresses, error)) return false;
    for (const Address& a : addresses) {
        const Oid key = ipIndex(mib({4, 20, 1, 1}), a.addr);
        if (t->count(key)) continue; // one row per address
        auto col = [&](std::uint32_t c, Value v) { (*t)[ipIndex(mib({4, 20, 1, c}), a.addr)] = std::move(v); };
        col(1, Value::ipAddress(ipBytes(a.addr)));
        col(2, Value::integer(a.ifIndex));
        col(3, Value::ipAddress(ipBytes(maskOf(a.prefixLength))));
        col(4, Value::integer(a.broadcast ? 1 : 0));
    }
    return true;
}

bool buildRoutes(Table* t, QString* error)
{
    std::vector<Route> routes;
    if (!ReadRoutes(&routes, error)) return false;
    for (const Route& r : routes) {
        const std::uint32_t dest = r.dest & maskOf(r.prefixLength);
        if (t->count(ipIndex(mib({4, 21, 1, 1}), dest))) continue; // the table is indexed by destination only
        auto col = [&](std::uint32_t c, Value v) { (*t)[ipIndex(mib({4, 21, 1, c}), dest)] = std::move(v); };
        col(1, Value::ipAddress(ipBytes(dest)));
        col(2, Value::integer(r.ifIndex));
        col(3, Value::integer(r.gateway ? 1 : 0)); // hops: 0 direct, 1 through a gateway
        col(7, Value::ipAddress(ipBytes(r.gateway)));
        col(8, Value::integer(r.gateway ? 4 : 3)); // indirect / direct
        col(9, Value::integer(r.protocol == RTPROT_REDIRECT ? 4 : 2)); // icmp / local
        col(11, Value::ipAddress(ipBytes(maskOf(r.prefixLength))));
        col(13, Value::objectId({0, 0}));
    }
    return true;
}

// ipNetToMediaTable from /proc/net/arp: complete entries only, permanent ones static.
bool buildNetToMedia(Table* t, QString* error)
{
    QByteArray text;
    if (!readFile("/proc/net/arp", &text)) {
        if (error) *error = QStringLiteral("/proc/net/arp cannot be read");
        return false;
    }
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        // IP address, HW type, Flags, HW address, Mask, Device
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 6) continue;
        in_addr a{};
        bool ok = false;
        const unsigned flags = f[2].toUInt(&ok, 16);
        if (!ok || !(flags & 0x2) || inet_pton(AF_INET, f[0].constData(), &a) != 1) continue; // ATF_COM
        const unsigned ifIndex = if_nametoindex(f[5].constData());
        if (ifIndex == 0) continue;
        const QByteArray mac = QByteArray::fromHex(QByteArray(f[3]).replace(':', ""));
        const std::uint32_t addr = ntohl(a.s_addr);
        auto col = [&](std::uint32_t c, Value v) { (*t)[ipIndex(mib({4, 22, 1, c, ifIndex}), addr)] = std::move(v); };
        col(1, Value::integer(std::int32_t(ifIndex)));
        col(2, Value::octets(mac));
        col(3, Value::ipAddress(ipBytes(addr)));
        col(4, Value::integer((flags & 0x4) ? 4 : 3)); // ATF_PERM: static, else dynamic
    }
    return true;
}

// ipRoutingDiscards: the kernel never drops a valid route for want of room.
bool buildRoutingDiscards(Table* t, QString*)
{
    (*t)[mib({4, 23, 0})] = Value::unsigned32(ValueType::Counter32, 0);
    return true;
}

bool buildFromFile(const char* path, std::vector<VarBind> (*parse)(const QByteArray&), Table* t, QString* error)
{
    QByteArray text;
    if (!readFile(path, &text)) {
        if (error) *error = QStringLiteral("%1 cannot be read").arg(QLatin1String(path));
        return false;
    }
    for (VarBind& b : parse(text)) (*t)[std::move(b.oid)] = std::move(b.value);
    return true;
}

// The MIB is served in ranges [first, last) of identifiers, each built from
// one source when asked. The ranges are in order and do not overlap, so a
// GETNEXT looks at them in turn.
struct Range {
    Oid first, last;
    bool (*build)(Table*, QString*);
    bool cached; // tables: a walk reuses one reading for a second
};

const std::vector<Range>& ranges()
{
    static const std::vector<Range> r = {
        {mib({2}), mib({3}), buildInterfaces, true},
        {mib({4}), mib({4, 20}), buildScalars, false},
        {mib({4, 20}), mib({4, 21}), buildAddresses, true},
        {mib({4, 21}), mib({4, 22}), buildRoutes, true},
        {mib({4, 22}), mib({4, 23}), buildNetToMedia, true},
        {mib({4, 23}), mib({4, 24}), buildRoutingDiscards, false},
        {mib({5}), mib({6}), buildScalars, false},
        {mib({6}), mib({6, 13}), buildScalars, false},
        {mib({6, 13}), mib({6, 14}),
         [](Table* t, QString* e) { return buildFromFile("/proc/net/tcp", TcpConnBindings, t, e); }, true},
        {mib({6, 14}), mib({7}), buildScalars, false},
        {mib({7}), mib({7, 5}), buildScalars, false},
        {mib({7, 5}), mib({7, 6}),
         [](Table* t, QString* e) { return buildFromFile("/proc/net/udp", UdpBindings, t, e); }, true},
    };
    return r;
}

struct Cache {
    QMutex lock;
    std::vector<Table> tables = std::vector<Table>(ranges().size());
    std::vector<qint64> readAt = std::vector<qint64>(ranges().size(), -1);
};
Cache& cache()
{
    static Cache c;
    return c;
}

qint64 nowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The range's objects within [first, last) only (the scalar builder serves several ranges).
bool rangeTable(std::size_t i, Table* out, QString* error)
{
    const Range& r = ranges()[i];
    Cache& c = cache();
    QMutexLocker locker(&c.lock);
    const qint64 now = nowMs();
    if (r.cached && c.readAt[i] >= 0 && now - c.readAt[i] < 1000) {
        *out = c.tables[i];
        return true;
    }
    Table all;
    if (!r.build(&all, error)) return false;
    out->clear();
    for (auto it = all.lower_bound(r.first); it != all.end() && it->first < r.last; ++it) out->insert(*it);
    if (r.cached) {
        c.tables[i] = *out;
        c.readAt[i] = now;
    }
    return true;
}

std::uint32_t hexU32(const QByteArray& text, bool* ok)
{
    return text.toUInt(ok, 16);
}

// "0100007F:1F90" of /proc/net/{tcp,udp}: the address as the kernel keeps it
// (network order in memory) and the port.
bool socketAddress(const QByteArray& text, std::uint32_t* addr, std::uint32_t* port)
{
    const int colon = text.indexOf(':');
    if (colon != 8 || text.size() < 10) return false;
    bool ok1 = false, ok2 = false;
    const std::uint32_t raw = hexU32(text.left(8), &ok1);
    *port = hexU32(text.mid(9), &ok2);
    if (!ok1 || !ok2 || *port > 0xFFFF) return false;
    *addr = ntohl(raw);
    return true;
}

} // namespace

QString NotAvailableText()
{
    return QStringLiteral("Local MIB-II provider is not available (the kernel's network tables cannot be read).");
}
QString InitErrorText() { return QStringLiteral("Error initializing local MIB-II provider."); }
QString QueryFailedText() { return QStringLiteral("SNMP query failed."); }
QString UnexpectedTypeText() { return QStringLiteral("Unexpected result type"); }

namespace {
QMutex availableLock;
bool quietTried = false;
bool loaded = false;

// What loading the provider means here: its sources answer.
bool tryLoad(QString* error)
{
    std::vector<NamedCounter> counters;
    if (!procSnmp(&counters, error)) return false;
    std::vector<Link> links;
    if (!readLinks(&links, error)) return false;
    return true;
}
bool initialised(const std::vector<NamedCounter>& c)
{
    return std::any_of(c.begin(), c.end(), [](const NamedCounter& n) { return n.name == QLatin1String("Tcp.InSegs"); });
}
} // namespace

void LoadAgent()
{
    QMutexLocker locker(&availableLock);
    if (loaded) return;
    QString error;
    if (!tryLoad(&error)) throw EConnListError(NotAvailableText());
    std::vector<NamedCounter> counters;
    procSnmp(&counters, &error);
    if (!initialised(counters)) throw EConnListError(InitErrorText());
    loaded = true;
}

bool AgentAvailable()
{
    QMutexLocker locker(&availableLock);
    if (!loaded && !quietTried) {
        quietTried = true;
        QString error;
        std::vector<NamedCounter> counters;
        loaded = tryLoad(&error) && procSnmp(&counters, &error) && initialised(counters);
    }
    return loaded;
}

bool Query(RequestType type, VarBind& binding, int* errorStatus)
{
    *errorStatus = NoError;
    const auto& rs = ranges();
    if (type == RequestType::Get) {
        for (std::size_t i = 0; i < rs.size(); ++i) {
            if (binding.oid < rs[i].first || !(binding.oid < rs[i].last)) continue;
            Table t;
            QString error;
            if (!rangeTable(i, &t, &error)) return false;
            const auto it = t.find(binding.oid);
            if (it == t.end()) break;
            binding.value = it->second;
            return true;
        }
        *errorStatus = NoSuchName;
        return true;
    }
    for (std::size_t i = 0; i < rs.size(); ++i) {
        if (!(binding.oid < rs[i].last)) continue;
        Table t;
        QString error;
        if (!rangeTable(i, &t, &error)) return false;
        const auto it = t.upper_bound(binding.oid);
        if (it == t.end()) continue;
        binding.oid = it->first;
        binding.value = it->second;
        return true;
    }
    *errorStatus = NoSuchName;
    return true;
}

std::int32_t ReadInteger(Oid oid)
{
    while (!oid.empty() && oid.back() == 0) oid.pop_back();
    VarBind b{oid, {}};
    int status = 0;
    if (!Query(RequestType::Get, b, &status)) throw ENetstatError(QueryFailedText());
    b.oid = oid;
    if (!Query(RequestType::GetNext, b, &status) || status != NoError) throw ENetstatError(QueryFailedText());
    switch (b.value.type) {
    case ValueType::Integer:
    case ValueType::Counter32:
    case ValueType::Gauge32:
    case ValueType::UInteger32: return std::int32_t(std::uint32_t(b.value.number));
    default: throw ENetstatError(UnexpectedTypeText());
    }
}

bool Get(const QString& text, VarBind& binding)
{
    binding.oid = ParseOid(text);
    binding.value = Value();
    int status = 0;
    return Query(RequestType::Get, binding, &status) && status == NoError;
}

bool GetNext(VarBind& binding)
{
    int status = 0;
    return Query(RequestType::GetNext, binding, &status) && status == NoError;
}

Oid ParseOid(const QString& text, int maxComponents)
{
    Oid oid;
    if (text.isEmpty()) return oid;
    const QStringList pieces = text.split(QLatin1Char('.'));
    auto bad = [&] { return EConvertError(QStringLiteral("incorrect OID value `%1`").arg(text)); };
    if (pieces.size() > maxComponents) throw bad();
    for (const QString& p : pieces) {
        bool ok = false;
        const qulonglong v = p.toULongLong(&ok, 10);
        if (!ok || p.isEmpty() || !p.at(0).isDigit() || v > 0xFFFFFFFFull) throw bad();
        oid.push_back(std::uint32_t(v));
    }
    return oid;
}

QString OidText(const Oid& oid)
{
    QStringList parts;
    for (std::uint32_t c : oid) parts.append(QString::number(c));
    return parts.join(QLatin1Char('.'));
}

QString SnmpValueText(const Value& v)
{
    switch (v.type) {
    case ValueType::Integer: return QStringLiteral("INTEGER: %1").arg(std::int32_t(v.number));
    case ValueType::Counter32: return QStringLiteral("Counter32: %1").arg(std::uint32_t(v.number));
    case ValueType::Gauge32: return QStringLiteral("Gauge32: %1").arg(std::uint32_t(v.number));
    case ValueType::UInteger32: return QStringLiteral("UInteger32: %1").arg(std::uint32_t(v.number));
    case ValueType::Counter64: return QStringLiteral("Counter64: %1").arg(v.number);
    case ValueType::TimeTicks: {
        const std::uint32_t t = std::uint32_t(v.number);
        const std::uint32_t days = t / 8640000, rest = t % 8640000;
        const QString clock = QString::asprintf("%u:%02u:%02u.%02u", rest / 360000, rest / 6000 % 60, rest / 100 % 60, rest % 100);
        const QString dayText = days == 0 ? QString() : QStringLiteral("%1 day%2, ").arg(days).arg(days == 1 ? "" : "s");
        return QStringLiteral("Timeticks: (%1) %2%3").arg(t).arg(dayText, clock);
    }
    case ValueType::IpAddress: {
        QStringList parts;
        for (char c : v.bytes) parts.append(QString::number(quint8(c)));
        return QStringLiteral("IpAddress: ") + parts.join(QLatin1Char('.'));
    }
    case ValueType::ObjectId: return QStringLiteral("OID: .") + OidText(v.oid);
    case ValueType::Null: return QStringLiteral("NULL");
    case ValueType::OctetString:
    case ValueType::Opaque: {
        if (v.bytes.isEmpty()) return QStringLiteral("\"\"");
        const bool printable = std::all_of(v.bytes.begin(), v.bytes.end(), [](char c) {
            const auto u = quint8(c);
            return (u >= 0x20 && u < 0x7F) || u == '\t' || u == '\n' || u == '\r';
        });
        if (printable && v.type == ValueType::OctetString)
            return QStringLiteral("STRING: \"%1\"").arg(QString::fromLatin1(v.bytes));
        QString hex = v.type == ValueType::Opaque ? QStringLiteral("Opaque: ") : QStringLiteral("Hex-STRING: ");
        for (char c : v.bytes) hex += QString::asprintf("%02X ", quint8(c));
        return hex;
    }
    }
    return QString();
}

std::vector<NamedCounter> ParseProcSnmp(const QByteArray& text)
{
    std::vector<NamedCounter> out;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const QList<QByteArray> names = lines[i].simplified().split(' ');
        const QList<QByteArray> values = lines[i + 1].simplified().split(' ');
        if (names.size() < 2 || names.size() != values.size() || names[0] != values[0] || !names[0].endsWith(':')) {
            --i; // out of step: try the next line as a header
            continue;
        }
        const QString group = QString::fromLatin1(names[0].chopped(1));
        for (int k = 1; k < names.size(); ++k) {
            bool ok = false;
            std::uint64_t v = values[k].toULongLong(&ok);
            if (!ok) { // negative values (Tcp MaxConn -1) are kept as two's complement
                const qlonglong s = values[k].toLongLong(&ok);
                if (!ok) continue;
                v = std::uint64_t(s);
            }
            out.push_back({group + QLatin1Char('.') + QString::fromLatin1(names[k]), v});
        }
    }
    return out;
}

std::vector<VarBind> ScalarBindings(const std::vector<NamedCounter>& counters)
{
    std::map<QString, std::uint64_t> byName;
    for (const NamedCounter& c : counters) byName.emplace(c.name, c.value);
    std::vector<VarBind> out;
    enum Kind { Int, Cnt, Gauge };
    auto add = [&](std::uint32_t group, std::uint32_t item, const char* name, Kind kind) {
        const auto it = byName.find(QLatin1String(name));
        if (it == byName.end()) return;
        Value v = kind == Int ? Value::integer(std::int32_t(std::uint32_t(it->second)))
                              : Value::unsigned32(kind == Cnt ? ValueType::Counter32 : ValueType::Gauge32, it->second);
        out.push_back({mib({group, item, 0}), v});
    };
    const char* const ip[] = {"Forwarding", "DefaultTTL", "InReceives", "InHdrErrors", "InAddrErrors",
                              "ForwDatagrams", "InUnknownProtos", "InDiscards", "InDelivers", "OutRequests",
                              "OutDiscards", "OutNoRoutes", "ReasmTimeout", "ReasmReqds", "ReasmOKs",
                              "ReasmFails", "FragOKs", "FragFails", "FragCreates"};
    for (std::uint32_t i = 0; i < 19; ++i) {
        const bool integer = i == 0 || i == 1 || i == 12;
        add(4, i + 1, (QByteArray("Ip.") + ip[i]).constData(), integer ? Int : Cnt);
    }
    const char* const icmpKinds[] = {"DestUnreachs", "TimeExcds", "ParmProbs", "SrcQuenchs", "Redirects", "Echos",
                                     "EchoReps", "Timestamps", "TimestampReps", "AddrMasks", "AddrMaskReps"};
    add(5, 1, "Icmp.InMsgs", Cnt);
    add(5, 2, "Icmp.InErrors", Cnt);
    for (std::uint32_t k = 0; k < 11; ++k) add(5, 3 + k, (QByteArray("Icmp.In") + icmpKinds[k]).constData(), Cnt);
    add(5, 14, "Icmp.OutMsgs", Cnt);
    add(5, 15, "Icmp.OutErrors", Cnt);
    for (std::uint32_t k = 0; k < 11; ++k) add(5, 16 + k, (QByteArray("Icmp.Out") + icmpKinds[k]).constData(), Cnt);
    add(6, 1, "Tcp.RtoAlgorithm", Int);
    add(6, 2, "Tcp.RtoMin", Int);
    add(6, 3, "Tcp.RtoMax", Int);
    add(6, 4, "Tcp.MaxConn", Int);
    add(6, 5, "Tcp.ActiveOpens", Cnt);
    add(6, 6, "Tcp.PassiveOpens", Cnt);
    add(6, 7, "Tcp.AttemptFails", Cnt);
    add(6, 8, "Tcp.EstabResets", Cnt);
    add(6, 9, "Tcp.CurrEstab", Gauge);
    add(6, 10, "Tcp.InSegs", Cnt);
    add(6, 11, "Tcp.OutSegs", Cnt);
    add(6, 12, "Tcp.RetransSegs", Cnt);
    add(6, 14, "Tcp.InErrs", Cnt);
    add(6, 15, "Tcp.OutRsts", Cnt);
    add(7, 1, "Udp.InDatagrams", Cnt);
    add(7, 2, "Udp.NoPorts", Cnt);
    add(7, 3, "Udp.InErrors", Cnt);
    add(7, 4, "Udp.OutDatagrams", Cnt);
    std::sort(out.begin(), out.end(), [](const VarBind& a, const VarBind& b) { return a.oid < b.oid; });
    return out;
}

namespace {

// Rows of /proc/net/tcp or /proc/net/udp: local address, remote address, kernel state.
struct SocketRow {
    std::uint32_t localAddr, localPort, remoteAddr, remotePort, state;
};

std::vector<SocketRow> socketRows(const QByteArray& text)
{
    std::vector<SocketRow> rows;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].simplified().split(' ');
        if (f.size() < 4) continue;
        SocketRow r{};
        bool ok = false;
        r.state = f[3].toUInt(&ok, 16);
        if (!ok || !socketAddress(f[1], &r.localAddr, &r.localPort) || !socketAddress(f[2], &r.remoteAddr, &r.remotePort))
            continue;
        rows.push_back(r);
    }
    return rows;
}

std::vector<VarBind> sorted(std::map<Oid, Value>&& m)
{
    std::vector<VarBind> out;
    out.reserve(m.size());
    for (auto& [oid, value] : m) out.push_back({oid, std::move(value)});
    return out;
}

} // namespace

std::vector<VarBind> TcpConnBindings(const QByteArray& procNetTcp)
{
    // tcpConnState of each kernel TCP state (TCP_ESTABLISHED = 1 ... TCP_CLOSING = 11).
    static const int mibState[] = {0, 5, 3, 4, 6, 7, 11, 1, 8, 9, 2, 10};
    std::map<Oid, Value> m;
    for (const SocketRow& r : socketRows(procNetTcp)) {
        if (r.state == 0 || r.state > 11) continue; // TCP_NEW_SYN_RECV and other internal states
        auto key = [&](std::uint32_t col) {
            Oid o = ipIndex(mib({6, 13, 1, col}), r.localAddr);
            o.push_back(r.localPort);
            o = ipIndex(o, r.remoteAddr);
            o.push_back(r.remotePort);
            return o;
        };
        if (m.count(key(1))) continue;
        m[key(1)] = Value::integer(mibState[r.state]);
        m[key(2)] = Value::ipAddress(ipBytes(r.localAddr));
        m[key(3)] = Value::integer(std::int32_t(r.localPort));
        m[key(4)] = Value::ipAddress(ipBytes(r.remoteAddr));
        m[key(5)] = Value::integer(std::int32_t(r.remotePort));
    }
    return sorted(std::move(m));
}

std::vector<VarBind> UdpBindings(const QByteArray& procNetUdp)
{
    std::map<Oid, Value> m;
    for (const SocketRow& r : socketRows(procNetUdp)) {
        auto key = [&](std::uint32_t col) {
            Oid o = ipIndex(mib({7, 5, 1, col}), r.localAddr);
            o.push_back(r.localPort);
            return o;
        };
        m[key(1)] = Value::ipAddress(ipBytes(r.localAddr));
        m[key(2)] = Value::integer(std::int32_t(r.localPort));
    }
    return sorted(std::move(m));
}

bool ReadRoutes(std::vector<Route>* routes, QString* error)
{
    NetlinkSocket nl;
    rtmsg request{};
    request.rtm_family = AF_INET;
    codec::rtnl::Dump dump;
    if (!nl.dump(RTM_GETROUTE, &request, sizeof request, &dump, error)) return false;
    for (const codec::rtnl::Route& d : dump.routes) {
        Route r;
        r.dest = d.dest;
        r.prefixLength = d.prefixLength;
        r.gateway = d.gateway;
        r.ifIndex = d.ifIndex;
        r.metric = d.metric;
        r.protocol = d.protocol;
        r.type = d.type;
        routes->push_back(r);
    }
    return true;
}

} // namespace localmib
