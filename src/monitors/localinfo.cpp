#include "monitors/localinfo.h"

#include "app/outputpane.h"
#include "monitors/modemlist.h"
#include "net/socketlayer.h"
#include "platform/sockerr.h"
#include "platform/localmib.h"
#include "platform/workers.h"
#include "scanners/netbios.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>

#include <cstring>
#include <map>
#include <vector>

#include <arpa/inet.h>
#include <gnu/libc-version.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

using namespace localmib;

namespace localinfo {

const char* const TopicOsCpuMemory = "OS, CPU, Memory";
const char* const TopicMoreCpu = "More about CPU";
const char* const TopicSockets = "Sockets";
const char* const TopicStatistic = "Statistic";
const char* const TopicIP = "IP";
const char* const TopicTCP = "TCP";
const char* const TopicUDP = "UDP";
const char* const TopicICMP = "ICMP";
const char* const TopicRoutes = "Route Table";
const char* const TopicInterfaces = "Network Interfaces";
const char* const TopicModems = "Modems";
const char* const TopicAll = "All information";

namespace {

const QString Dashes = QStringLiteral("-----------------------------------------------------------");

void line(OutputPane& pane, const QString& text = QString()) { AppendLine(pane, text); }

QString u32(std::int32_t v) { return QString::number(std::uint32_t(v)); }

Oid mib(std::initializer_list<std::uint32_t> tail)
{
    Oid o = {1, 3, 6, 1, 2, 1};
    o.insert(o.end(), tail);
    return o;
}

// Loads the provider; false after writing its message as the only line.
bool loaded(OutputPane& pane)
{
    try {
        LoadAgent();
        return true;
    } catch (const EConnListError& e) {
        line(pane, e.message());
        return false;
    }
}

QMap<QString, QString> keyValues(const QString& path, QChar separator)
{
    QMap<QString, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(raw);
        const int at = l.indexOf(separator);
        if (at <= 0) continue;
        QString value = l.mid(at + 1).trimmed();
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        out.insert(l.left(at).trimmed(), value);
    }
    return out;
}

// The first processor's fields of /proc/cpuinfo.
QMap<QString, QString> cpuInfo()
{
    QMap<QString, QString> out;
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(raw);
        if (l.trimmed().isEmpty() && !out.isEmpty()) break;
        const int at = l.indexOf(QLatin1Char(':'));
        if (at > 0 && !out.contains(l.left(at).trimmed())) out.insert(l.left(at).trimmed(), l.mid(at + 1).trimmed());
    }
    return out;
}

QString machine()
{
    utsname u{};
    return uname(&u) == 0 ? QString::fromLatin1(u.machine) : QString();
}

bool isX86() { return machine() == QLatin1String("x86_64") || QRegularExpression(QStringLiteral("^i[3-6]86$")).match(machine()).hasMatch(); }

QString architectureText()
{
    const QString m = machine();
    if (isX86()) return QStringLiteral("Intel");
    if (m.startsWith(QLatin1String("mips"))) return QStringLiteral("MIPS");
    if (m.startsWith(QLatin1String("alpha"))) return QStringLiteral("Alpha");
    if (m.startsWith(QLatin1String("ppc"))) return QStringLiteral("PPC");
    return QStringLiteral("Unknown");
}

long pageSize() { return sysconf(_SC_PAGESIZE); }
long cpuCount() { return sysconf(_SC_NPROCESSORS_ONLN); }

std::uint64_t minimumAddress()
{
    QFile f(QStringLiteral("/proc/sys/vm/mmap_min_addr"));
    if (f.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qulonglong n = f.readAll().trimmed().toULongLong(&ok);
        if (ok) return n;
    }
    return std::uint64_t(pageSize());
}

// The highest user address of this process's address space.
std::uint64_t maximumAddress()
{
    if (sizeof(void*) == 4) return 0xBFFFFFFFull;
    if (machine() == QLatin1String("x86_64")) return (1ull << 47) - std::uint64_t(pageSize()) - 1;
    return (1ull << 48) - 1;
}

QString address(std::uint64_t a) { return QString::asprintf("%08llX", static_cast<unsigned long long>(a)); }

void pageLines(OutputPane& pane)
{
    line(pane, QStringLiteral("Page Size                   : ") + QString::number(pageSize()));
    line(pane, QStringLiteral("Allocation Granularity      : ") + QString::number(pageSize()));
    line(pane, QStringLiteral("Minimum application Address : ") + address(minimumAddress()));
    line(pane, QStringLiteral("Maximum application Address : ") + address(maximumAddress()));
}

// Value text of a walked object.
QString valueText(const Value& v)
{
    switch (v.type) {
    case ValueType::Integer: return QString::number(std::int32_t(v.number));
    case ValueType::UInteger32:
    case ValueType::Counter32:
    case ValueType::Gauge32: return QString::number(std::uint32_t(v.number));
    case ValueType::OctetString:
    case ValueType::Opaque: {
        const int zero = v.bytes.indexOf('\0');
        return QString::fromLatin1(zero < 0 ? v.bytes : v.bytes.left(zero));
    }
    case ValueType::ObjectId: {
        QString s;
        for (std::uint32_t c : v.oid) s += QString::number(c) + QLatin1Char(' ');
        return s;
    }
    case ValueType::IpAddress: {
        QStringList parts;
        for (char c : v.bytes) parts.append(QString::number(quint8(c)));
        return parts.join(QLatin1Char('.'));
    }
    case ValueType::TimeTicks: return TimeTicksText(std::uint32_t(v.number));
    default: return QString();
    }
}

QString hardwareText(const Value& v)
{
    if (v.type != ValueType::OctetString || v.bytes.size() != 6) return QString();
    QStringList parts;
    for (char c : v.bytes) parts.append(QString::asprintf("%02X", quint8(c)));
    return parts.join(QLatin1Char(':'));
}

// Walks a table column: index (the OID's part after the column) -> value.
std::map<Oid, Value> column(const Oid& col)
{
    std::map<Oid, Value> out;
    VarBind b{col, {}};
    while (GetNext(b)) {
        if (b.oid.size() <= col.size() || !std::equal(col.begin(), col.end(), b.oid.begin())) break;
        out.emplace(Oid(b.oid.begin() + std::ptrdiff_t(col.size()), b.oid.end()), b.value);
    }
    return out;
}

struct Labelled {
    const char* label;
    std::uint32_t group, item;
};

void statistics(OutputPane& pane, const char* title, std::initializer_list<std::initializer_list<Labelled>> blocks)
{
    if (!loaded(pane)) return;
    line(pane, QLatin1String(title));
    bool first = true;
    for (const auto& block : blocks) {
        if (!first) line(pane);
        first = false;
        for (const Labelled& l : block) line(pane, QLatin1String(l.label) + u32(ReadInteger(mib({l.group, l.item}))));
    }
    line(pane, Dashes);
    line(pane);
}

QString pad(const QString& s, int width) { return s.leftJustified(width, QLatin1Char(' ')); }

void osLine(OutputPane& pane)
{
    const QString name = OsName();
    line(pane, QStringLiteral("OS Version : ") + (name.isEmpty() ? QStringLiteral("GetOSVersion Error") : name));
    line(pane);
}

} // namespace

QList<TopicNode> TopicTree()
{
    return {
        {TopicOsCpuMemory, 0, {{TopicMoreCpu, 0, {}}}},
        {TopicSockets, 1, {}},
        {TopicStatistic, 2, {{TopicIP, -1, {}}, {TopicTCP, -1, {}}, {TopicUDP, -1, {}}, {TopicICMP, -1, {}}}},
        {TopicRoutes, 3, {}},
        {TopicInterfaces, 4, {}},
        {TopicModems, 5, {}},
        {TopicAll, 6, {}},
    };
}

namespace {
const std::pair<const char*, const char*> Words[] = {
    {"os", TopicOsCpuMemory}, {"cpu", TopicMoreCpu}, {"sockets", TopicSockets}, {"statistic", TopicStatistic},
    {"ip", TopicIP}, {"tcp", TopicTCP}, {"udp", TopicUDP}, {"icmp", TopicICMP}, {"routes", TopicRoutes},
    {"interfaces", TopicInterfaces}, {"modems", TopicModems}, {"all", TopicAll},
};
} // namespace

QString TopicForWord(const QString& word)
{
    for (const auto& [w, topic] : Words)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0 || word.compare(QLatin1String(topic), Qt::CaseInsensitive) == 0)
            return QLatin1String(topic);
    return QString();
}

QStringList TopicWords()
{
    QStringList out;
    for (const auto& w : Words) out.append(QLatin1String(w.first));
    return out;
}

bool Refreshable(const QString& topic)
{
    return !topic.isEmpty() && topic != QLatin1String(TopicAll) && topic != QLatin1String(TopicMoreCpu);
}

bool NeedsLocalHost(const QString& t)
{
    return t == QLatin1String(TopicSockets) || t == QLatin1String(TopicAll);
}

void WriteTopic(OutputPane& pane, const QString& t, const LocalHost* given)
{
    LocalHost looked;
    if (!given && NeedsLocalHost(t)) looked = LookUpLocalHost();
    const LocalHost& host = given ? *given : looked;
    try {
        if (t == QLatin1String(TopicStatistic)) WriteStatisticsSummary(pane);
        else if (t == QLatin1String(TopicOsCpuMemory)) {
            osLine(pane);
            WriteCpuInfo(pane);
            WriteMemoryStatus(pane);
        } else if (t == QLatin1String(TopicMoreCpu)) WriteMoreAboutCpu(pane);
        else if (t == QLatin1String(TopicSockets)) WriteSockets(pane, host);
        else if (t == QLatin1String(TopicIP)) WriteIpStatistics(pane);
        else if (t == QLatin1String(TopicICMP)) WriteIcmpStatistics(pane);
        else if (t == QLatin1String(TopicUDP)) WriteUdpStatistics(pane);
        else if (t == QLatin1String(TopicTCP)) WriteTcpStatistics(pane);
        else if (t == QLatin1String(TopicRoutes)) WriteRouteTable(pane);
        else if (t == QLatin1String(TopicModems)) WriteModems(pane);
        else if (t == QLatin1String(TopicInterfaces)) {
            WriteNetBiosInterfaces(pane);
            WriteInterfaces(pane);
        } else if (t == QLatin1String(TopicAll)) {
            osLine(pane);
            WriteMemoryStatus(pane);
            WriteMoreAboutCpu(pane);
            WriteSockets(pane, host);
            WriteIpStatistics(pane);
            WriteIcmpStatistics(pane);
            WriteUdpStatistics(pane);
            WriteTcpStatistics(pane);
            WriteRouteTable(pane);
            WriteNetBiosInterfaces(pane);
            WriteInterfaces(pane);
            WriteModems(pane);
        }
    } catch (const std::exception& e) {
        line(pane, QStringLiteral("Error: ") + QString::fromStdString(e.what()));
    }
}

QString OsName()
{
    QMap<QString, QString> release = keyValues(QStringLiteral("/etc/os-release"), QLatin1Char('='));
    if (release.isEmpty()) release = keyValues(QStringLiteral("/usr/lib/os-release"), QLatin1Char('='));
    QString name = release.value(QStringLiteral("PRETTY_NAME"));
    if (name.isEmpty()) name = QSysInfo::productType();
    const QString kernel = QSysInfo::kernelVersion();
    if (name.isEmpty() && kernel.isEmpty()) return QString();
    return name + QStringLiteral("  Kernel ") + kernel;
}

void WriteCpuInfo(OutputPane& pane)
{
    line(pane, QStringLiteral("-------------  CPU Info  -------------"));
    line(pane, QStringLiteral("Number of CPU               : ") + QString::number(cpuCount()));
    line(pane, QStringLiteral("Processor Type              : ") + machine());
    pageLines(pane);
    line(pane, QStringLiteral("--------------------------------------"));
    line(pane);
}

void WriteMemoryStatus(OutputPane& pane)
{
    const auto mem = keyValues(QStringLiteral("/proc/meminfo"), QLatin1Char(':'));
    auto mb = [&](const char* key) { return QString::number(mem.value(QLatin1String(key)).split(QLatin1Char(' ')).value(0).toULongLong() / 1024) + QStringLiteral(" Mb"); };
    const auto self = keyValues(QStringLiteral("/proc/self/status"), QLatin1Char(':'));
    const std::uint64_t totalVirtual = (maximumAddress() + 1) / 1048576;
    const std::uint64_t usedVirtual = self.value(QStringLiteral("VmSize")).split(QLatin1Char(' ')).value(0).toULongLong() / 1024;
    line(pane, QStringLiteral("-----------  Memory Status -----------"));
    line(pane, QStringLiteral("Total Physical  : ") + mb("MemTotal"));
    line(pane, QStringLiteral("Avail Physical  : ") + mb("MemAvailable"));
    line(pane, QStringLiteral("Total Page File : ") + mb("SwapTotal"));
    line(pane, QStringLiteral("Avail Page File : ") + mb("SwapFree"));
    line(pane, QStringLiteral("Total Virtual   : ") + QString::number(totalVirtual) + QStringLiteral(" Mb"));
    line(pane, QStringLiteral("Avail Virtual   : ") + QString::number(totalVirtual - std::min(usedVirtual, totalVirtual)) + QStringLiteral(" Mb"));
    line(pane, QStringLiteral("--------------------------------------"));
    line(pane);
}

void WriteMoreAboutCpu(OutputPane& pane)
{
    const auto cpu = cpuInfo();
    line(pane, QStringLiteral("--------------------   CPU   --------------------"));
    line(pane, QStringLiteral("Number of CPU               : ") + QString::number(cpuCount()));
    line(pane, QStringLiteral("Processor Architecture      : ") + architectureText());
    line(pane, QStringLiteral("Processor Type              : ") + machine());
    QString identifier;
    if (cpu.contains(QStringLiteral("cpu family")))
        identifier = QStringLiteral("%1 Family %2 Model %3 Stepping %4")
                         .arg(machine(), cpu.value(QStringLiteral("cpu family")), cpu.value(QStringLiteral("model")),
                              cpu.value(QStringLiteral("stepping")));
    line(pane, QStringLiteral("CPU Identifier              : ") + identifier);
    line(pane, QStringLiteral("CPU Vendor Identifier       : ") + cpu.value(QStringLiteral("vendor_id")));
    const QString mhz = cpu.value(QStringLiteral("cpu MHz"));
    line(pane, QStringLiteral("CPU MHz                     : ") + (mhz.isEmpty() ? QString() : QString::number(qRound(mhz.toDouble()))));
    pageLines(pane);
    line(pane, QStringLiteral("----------------  CPUID result  -----------------"));
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(0, &a, &b, &c, &d)) {
        line(pane, QStringLiteral("Only for Intel Pentium or high"));
    } else {
        const unsigned maxLeaf = a;
        char vendor[13] = {};
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        line(pane, QStringLiteral("Max value of CPUID parameter: ") + QString::number(maxLeaf));
        line(pane, QStringLiteral("CPU Identifier              : ") + QString::fromLatin1(vendor));
        __get_cpuid(1, &a, &b, &c, &d);
        const unsigned eax1 = a, edx1 = d;
        line(pane, QStringLiteral("CPU Family                  : ") + QString::number((eax1 >> 8) & 0xF));
        line(pane, QStringLiteral("CPU Model                   : ") + QString::number((eax1 >> 4) & 0xF));
        line(pane, QStringLiteral("CPU Stepping                : ") + QString::number(eax1 & 0xF));
        const std::pair<int, const char*> bits[] = {
            {0, "Floating Point Unit         : "}, {1, "Virtual 8086 Mode           : "},
            {2, "Debugging Extensions        : "}, {3, "Page Size Extention         : "},
            {4, "Time Stamp Counter          : "}, {5, "Model Specific Register     : "},
            {6, "Physical Address Extension  : "}, {7, "Machine Check Extension     : "},
            {8, "Instruction CMPXCHG8B       : "}, {9, "APIC                        : "},
            {11, "Instruction SYSENTER,SYSEXIT: "}, {12, "Memory Type Range Registers : "},
            {13, "Page Global Enable          : "}, {14, "Machine Check Architecture  : "},
            {15, "Conditional Move            : "}, {16, "Page Attribute Table        : "},
            {17, "32-bit Page Size Extension  : "}, {18, "Serial number enabled       : "},
            {23, "MMX Technology              : "}, {24, "Fast floating point save    : "},
            {25, "Streaming SIMD Extension    : "},
        };
        for (const auto& [bit, label] : bits)
            line(pane, QLatin1String(label) + ((edx1 >> bit) & 1 ? QStringLiteral("Present") : QStringLiteral(" absent")));
        if ((edx1 >> 18) & 1) {
            __get_cpuid(3, &a, &b, &c, &d);
            line(pane, QStringLiteral("Processor Serial Number     : ") + QString::asprintf("%8.8X-%8.8X-%8.8X", eax1, d, c));
        } else {
            line(pane, QStringLiteral("Processor Serial Number     : doesn`t supported"));
        }
    }
#else
    line(pane, QStringLiteral("Only for Intel Pentium or high"));
#endif
    line(pane, QStringLiteral("-------------------------------------------------"));
}

LocalHost LookUpLocalHost()
{
    LocalHost out;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0 && host[0]) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_CANONNAME;
        addrinfo* res = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &res) == 0 && res) {
            const QString name = QString::fromLocal8Bit(res->ai_canonname ? res->ai_canonname : host);
            if (!name.isEmpty()) out.name = name;
            char text[INET_ADDRSTRLEN] = {};
            if (::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(res->ai_addr)->sin_addr, text, sizeof text))
                out.address = QString::fromLatin1(text);
            freeaddrinfo(res);
        }
    }
    return out;
}

void WriteSockets(OutputPane& pane, const LocalHost& host)
{
    if (const int code = SocketLayerStatus().error) {
        line(pane, QStringLiteral("Socket init error: ") + platform::SocketErrorMessage(code));
        line(pane);
        return;
    }
    const QString& name = host.name;
    const QString& addr = host.address;
    const int probe = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) ::close(probe);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    const QString libc = QString::fromLatin1(gnu_get_libc_version());
    line(pane, QStringLiteral("----------  Sockets Status  ----------"));
    line(pane, QStringLiteral("Local Host Name   : ") + name);
    line(pane, QStringLiteral("Local Host Address: ") + addr);
    line(pane);
    line(pane, QStringLiteral("Sockets Version   : POSIX.1-2008"));
    line(pane, QStringLiteral("System IPv6 ready : ") + (probe >= 0 ? QStringLiteral("Yes") : QStringLiteral("No")));
    line(pane, QStringLiteral("Description       : POSIX sockets (GNU C Library %1)").arg(libc));
    line(pane, QStringLiteral("System Status     : Running"));
    line(pane);
    line(pane, QStringLiteral("Max Sockets       : ") + (files.rlim_cur == RLIM_INFINITY ? QStringLiteral("unlimited") : QString::number(files.rlim_cur)));
    line(pane, QStringLiteral("Max UDP Size      : 65507"));
    line(pane, QStringLiteral("--------------------------------------"));
    line(pane);
}

void WriteIpStatistics(OutputPane& pane)
{
    statistics(pane, "---------------------  IP Statistics  ---------------------",
               {{{"Default Time-To-Live value            : ", 4, 2}},
                {{"Datagrams Received                    : ", 4, 3},
                 {"Input Datagrams Delivered             : ", 4, 9},
                 {"Input Datagrams Forwarded             : ", 4, 6},
                 {"Input Datagrams Discarded             : ", 4, 8},
                 {"Input Datagrams with errors in header : ", 4, 4},
                 {"Input Datagrams with bad address      : ", 4, 5},
                 {"Input Datagrams with unknown protocol : ", 4, 7}},
                {{"Output Requests                       : ", 4, 10},
                 {"Output Datagrams Discarded            : ", 4, 11},
                 {"Output Datagrams Discarded (NoRoutes) : ", 4, 12}},
                {{"Reassembly Timeout (sec)              : ", 4, 13},
                 {"Reassembly Required                   : ", 4, 14},
                 {"Datagrams re-assembled (successfully) : ", 4, 15},
                 {"Re-assembly failures                  : ", 4, 16}},
                {{"Datagrams fragmented (successfully)   : ", 4, 17},
                 {"Fragmentation failures                : ", 4, 18},
                 {"Datagram fragments created            : ", 4, 19}}});
}

void WriteIcmpStatistics(OutputPane& pane)
{
    if (!loaded(pane)) return;
    static const char* const kinds[] = {"Destination Unreachable", "Time Exceeded", "Parameter Problem", "Source Quench",
                                        "Redirect", "Echo (request)", "Echo Reply", "Timestamp (request)",
                                        "Timestamp Reply", "Address Mask Request", "Address Mask Reply"};
    line(pane, QStringLiteral("--------------------  ICMP Statistics  --------------------"));
    for (int half = 0; half < 2; ++half) {
        if (half) line(pane);
        const std::uint32_t base = half ? 14 : 1;
        const char* suffix = half ? " messages sent" : " messages received";
        line(pane, pad(QLatin1String(half ? "Messages attempted to send (total)" : "Messages received (total)"), 46)
                       + QStringLiteral(" : ") + u32(ReadInteger(mib({5, base}))));
        line(pane, pad(QLatin1String(half ? "Messages which did not send (errors)" : "Messages received (with errors)"), 46)
                       + QStringLiteral(" : ") + u32(ReadInteger(mib({5, base + 1}))));
        for (std::uint32_t k = 0; k < 11; ++k)
            line(pane, pad(QStringLiteral("ICMP ") + QLatin1String(kinds[k]) + QLatin1String(suffix), 46) + QStringLiteral(" : ")
                           + u32(ReadInteger(mib({5, base + 2 + k}))));
    }
    line(pane, Dashes);
    line(pane);
}

void WriteUdpStatistics(OutputPane& pane)
{
    statistics(pane, "---------------------  UDP Statistics  --------------------",
               {{{"Received Datagrams          : ", 7, 1},
                 {"Datagrams for which No Port : ", 7, 2},
                 {"Received Datagram Errors    : ", 7, 3},
                 {"Sent Datagrams              : ", 7, 4}}});
}

void WriteTcpStatistics(OutputPane& pane)
{
    if (!loaded(pane)) return;
    line(pane, QStringLiteral("---------------------  TCP Statistics  --------------------"));
    const Labelled before[] = {{"Retransmission timeout Min  : ", 6, 2}, {"Retransmission timeout Max  : ", 6, 3}};
    for (const Labelled& l : before) line(pane, QLatin1String(l.label) + u32(ReadInteger(mib({l.group, l.item}))));
    const std::int32_t maxConn = ReadInteger(mib({6, 4}));
    line(pane, QStringLiteral("Maximum Connections         : ") + (maxConn == -1 ? QStringLiteral("Dynamic") : QString::number(maxConn)));
    const Labelled after[] = {{"Active Opens                : ", 6, 5},  {"Passive Opens               : ", 6, 6},
                              {"Failed Attempts             : ", 6, 7},  {"Established Resets          : ", 6, 8},
                              {"Current Established         : ", 6, 9},  {"Segments Received           : ", 6, 10},
                              {"Segments Sent               : ", 6, 11}, {"Segments Retransmitted      : ", 6, 12},
                              {"Incoming Errors             : ", 6, 14}, {"Out Resets                  : ", 6, 15}};
    for (const Labelled& l : after) line(pane, QLatin1String(l.label) + u32(ReadInteger(mib({l.group, l.item}))));
    line(pane, Dashes);
    line(pane);
}

void WriteStatisticsSummary(OutputPane& pane)
{
    if (!loaded(pane)) return;
    // Each block owns its rows: an initializer_list kept in a pair would point at
    // an array that is gone once the pair is built.
    struct Block {
        const char* title;
        std::vector<Labelled> rows;
    };
    const Block blocks[] = {
        {"-- IP --",
         {{"IP Datagrams Received      : ", 4, 3}, {"Input Datagrams Delivered  : ", 4, 9},
          {"Input Datagrams Forwarded  : ", 4, 6}, {"Input Datagrams Discarded  : ", 4, 8},
          {"Out Datagrams Requests     : ", 4, 10}, {"Out Datagrams Discards     : ", 4, 11},
          {"Out Datagrams No Routes    : ", 4, 12}}},
        {"-- ICMP --",
         {{"In Msgs                    : ", 5, 1}, {"In Errors                  : ", 5, 2},
          {"Out Msgs                   : ", 5, 14}, {"Out Errors                 : ", 5, 15}}},
        {"-- UDP --",
         {{"Received Datagrams         : ", 7, 1}, {"Datagrams for which No Port: ", 7, 2},
          {"Received Datagram Errors   : ", 7, 3}, {"Sent Datagrams             : ", 7, 4}}},
        {"-- TCP --",
         {{"Segments Received          : ", 6, 10}, {"Segments Sent              : ", 6, 11},
          {"Segments Retransmitted     : ", 6, 12}, {"Incoming Errors            : ", 6, 14}}},
    };
    bool first = true;
    for (const Block& b : blocks) {
        if (!first) line(pane);
        first = false;
        line(pane, QLatin1String(b.title));
        for (const Labelled& l : b.rows) line(pane, QLatin1String(l.label) + u32(ReadInteger(mib({l.group, l.item}))));
    }
}

void WriteNetBiosInterfaces(OutputPane& pane)
{
    QStringList lines;
    LocalInterfacesBlock(lines);
    for (const QString& l : lines) pane.pushLine(l);
}

void WriteInterfaces(OutputPane& pane)
{
    if (!loaded(pane)) return;
    line(pane, QStringLiteral("--------------------  Local Interfaces  -------------------"));
    try {
        const std::int32_t n = ReadInteger(mib({2, 1}));
        // Every interface is listed, however many there are.
        line(pane, QStringLiteral("Number of Interfaces : ") + QString::number(n));
        static const char* const labels[] = {"Index       : ", "Description : ", "Type        : ",
                                             "Mtu         : ", "Speed (bps) : ", "Phys Address: "};
        std::map<Oid, Value> columns[6];
        for (std::uint32_t c = 0; c < 6; ++c) columns[c] = column(mib({2, 2, 1, c + 1}));
        for (const auto& [index, ifIndex] : columns[0]) {
            line(pane);
            for (int k = 0; k < 6; ++k) {
                const auto it = columns[k].find(index);
                if (it == columns[k].end()) break;
                line(pane, QLatin1String(labels[k]) + (k == 5 ? hardwareText(it->second) : valueText(it->second)));
            }
        }
    } catch (const std::exception& e) {
        line(pane, QStringLiteral("Error: ") + QString::fromStdString(e.what()));
    }
    line(pane, Dashes);
    line(pane);
}

QString RouteAgeText(std::uint32_t s)
{
    return QString::asprintf("%2.2u:%2.2u:%2.2u", s / 3600, s / 60 % 60, s % 60);
}

QString TimeTicksText(std::uint32_t t)
{
    return QStringLiteral("%1:%2:%3").arg(t / 360000).arg((t / 100) % 3600 / 60).arg((t / 100) % 60);
}

void WriteRouteTable(OutputPane& pane)
{
    if (!loaded(pane)) return;
    line(pane, QStringLiteral("-----------------------  Route Table  ---------------------"));
    const std::map<Oid, Value> dest = column(mib({4, 21, 1, 1}));
    line(pane, QStringLiteral("Number of entries : ") + QString::number(dest.size()));
    // Columns are taken by their number, so a column the system does not keep
    // (Linux has one metric and no route age) leaves nothing out of place.
    std::map<Oid, Value> columns[11];
    for (std::uint32_t c = 2; c <= 10; ++c) columns[c] = column(mib({4, 21, 1, c}));
    for (const auto& [index, d] : dest) {
        line(pane);
        line(pane, QStringLiteral("Destination: ") + valueText(d));
        auto get = [&](int c) -> const Value* {
            const auto it = columns[c].find(index);
            return it == columns[c].end() ? nullptr : &it->second;
        };
        if (const Value* v = get(2))
            line(pane, QStringLiteral("Index      : %1 (0x%2)").arg(valueText(*v), QString::asprintf("%08X", std::uint32_t(v->number))));
        for (int m = 1; m <= 4; ++m) {
            const Value* v = get(2 + m);
            const bool unused = !v || std::int32_t(v->number) == -1; // MIB-II: an unused metric is -1
            line(pane, QStringLiteral("Metric %1   : ").arg(m) + (unused ? QStringLiteral("unused") : valueText(*v)));
        }
        if (const Value* v = get(7)) line(pane, QStringLiteral("Gateway    : ") + valueText(*v));
        if (const Value* v = get(8)) {
            static const QMap<int, QString> types = {{2, QStringLiteral("2 (invalidated route)")},
                                                     {3, QStringLiteral("3 (route to directly connected [sub-]network)")},
                                                     {4, QStringLiteral("4 (route to a non-local host/network/sub-network)")}};
            line(pane, QStringLiteral("Type       : ") + types.value(int(v->number), valueText(*v)));
        }
        if (const Value* v = get(9)) {
            static const QMap<int, QString> protocols = {
                {2, QStringLiteral("2 (non-protocol information, e.g., manually configured entries)")},
                {3, QStringLiteral("3 (set via a network management protocol)")}, {4, QStringLiteral("4 (obtained via ICMP)")},
                {5, QStringLiteral("5 (egp)")}, {6, QStringLiteral("6 (ggp)")}, {7, QStringLiteral("7 (hello)")},
                {8, QStringLiteral("8 (rip)")}, {9, QStringLiteral("9 (is-is)")}, {10, QStringLiteral("10 (es-is)")},
                {11, QStringLiteral("11 (ciscoIgrp)")}, {12, QStringLiteral("12 (bbnSpfIgp)")}, {13, QStringLiteral("13 (oigp)")}};
            line(pane, QStringLiteral("Protocol   : ") + protocols.value(int(v->number), valueText(*v)));
        }
        if (const Value* v = get(10)) line(pane, QStringLiteral("Age        : ") + RouteAgeText(std::uint32_t(v->number)));
    }
    line(pane, Dashes);
    line(pane);
}

void WriteModems(OutputPane& pane)
{
    line(pane, QStringLiteral("-------------------------  Modems  ------------------------"));
    // ModemManager on the system bus, when it runs.
    QString error;
    const QList<QVariantMap> modems = ListModems(&error);
    if (!error.isEmpty()) line(pane, QStringLiteral("Modems cannot be listed: ") + error);
    if (!modems.isEmpty()) {
        line(pane, QStringLiteral("Number of modems   : ") + QString::number(modems.size()));
        line(pane);
        bool first = true;
        for (const QVariantMap& m : modems) {
            if (!first) line(pane);
            first = false;
            auto text = [&](const char* key) { return m.value(QLatin1String(key)).toString(); };
            const QString friendly = (text("Manufacturer") + QLatin1Char(' ') + text("Model")).trimmed();
            const QString drivers = m.value(QStringLiteral("Drivers")).toStringList().join(QStringLiteral(", "));
            const std::pair<const char*, QString> rows[] = {
                {"Model              : ", text("Model")},      {"Friendly Name      : ", friendly},
                {"Attached To        : ", text("PrimaryPort")}, {"Driver Description : ", drivers},
                {"Driver Version     : ", text("Revision")}};
            for (const auto& [label, value] : rows)
                if (!value.isEmpty()) line(pane, QLatin1String(label) + value);
        }
        line(pane);
    }
    line(pane, Dashes);
    line(pane);
}

} // namespace localinfo

LocalInfoTool::LocalInfoTool(OutputPane& pane, QObject* parent) : TypedTool(parent), pane_(pane) {}

bool LocalInfoTool::start(const LocalInfoRequest& request)
{
    stop();
    const quint64 run = ++run_;
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    if (!localinfo::NeedsLocalHost(request.topic) || !pool) {
        localinfo::WriteTopic(pane_, request.topic);
        finishLater(ToolOutcome::Completed);
        return true;
    }
    running_ = true;
    pool->run(
        this, [](const platform::CancelToken&) { return localinfo::LookUpLocalHost(); },
        [this, run, topic = request.topic](const localinfo::LocalHost& host) {
            if (run != run_ || !running_) return;
            running_ = false;
            localinfo::WriteTopic(pane_, topic, &host);
            finishLater(ToolOutcome::Completed);
        });
    return true;
}

void LocalInfoTool::stop()
{
    if (!running_) return;
    running_ = false;
    ++run_;
    finishLater(ToolOutcome::Stopped);
}

