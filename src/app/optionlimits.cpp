#include "app/optionlimits.h"

#include <span>

namespace {

// Choices count from 0: a radio group or drop-down of n items is 0..n-1.
constexpr OptionLimit kLimits[] = {
    {"Environ", "Palette", 0, 3, 1},
    {"Environ", "FontSize", 2, 28, 1},
    {"Environ", "TelnetFontSize", 2, 28, 1},
    {"Environ", "DeepAddresses", 1, 30, 1},
    {"Environ", "TabPosition", 0, 1, 1},
    {"Environ", "ToolbarPosition", 0, 1, 1},
    {"Environ", "ScanListMode", 0, 1, 1},
    {"Services", "UsePortsList", 0, 1, 1},
    {"Services", "ShowPortName", 0, 1, 1},
    {"ScanPorts", "MessageTimeWait", 1, 60, 1},
    {"ConnList", "RefrehTime", 100, 10000, 500},
    {"ConnList", "ConnIPVer", 0, 2, 1},
    {"ConnList", "ConnFilterMode", 0, 2, 1},
    {"ConnList", "ConnFilterMode2", 0, 2, 1},
    {"SnmpScan", "Port", 1, 65535, 1},
    {"SnmpScan", "Timeout", 50, 60000, 500},
    {"SnmpScan", "Retries", 1, 12, 1},
    {"SnmpScan", "SnmpVer", 0, 1, 1},
    {"UDPTester", "Timeout", 50, 60000, 500},
    {"UDPTester", "Retries", 1, 12, 1},
    {"Ping_Trace", "Packets", 1, 64, 1},
    {"Ping_Trace", "PacketSize", 1, 1024, 16},
    {"Ping_Trace", "Timeout", 0, 30000, 500},
    {"Ping_Trace", "TTL", 1, 255, 1},
    {"Ping_Trace", "Hops", 1, 64, 1},
    {"Lookup", "Mode", 0, 1, 1},
    {"Lookup", "Port", 1, 65535, 1},
    {"Lookup", "Protocol", 0, 1, 1},
    {"Lookup", "Timeout", 1, 600, 1},
    {"Lookup", "Retries", 1, 64, 1},
    {"Lookup", "Query", 0, 21, 1}, // an index into kDnsQueryTypes (clients/dnsreply.h)
    {"Lookup", "ReplyMode", 0, 2, 1},
    {"GetTime", "MaxStep", 1, 2000000000, 1},
    {"HTTP", "Request", 0, 2, 1},
    {"HTTP", "ProxyPort", 1, 65535, 1},
    {"HTTP", "Timeout", 0, 3600, 1},
    {"HTTP", "BodyLimit", 1, 1024, 1},
    {"IP_Monitor", "MonTime", 10, 86400000, 500},
    {"IP_Monitor", "TCPMonX", 0, 100, 1},
    {"IP_Monitor", "TCPMonY", 0, 100, 1},
    {"IP_Monitor", "UDPMonX", 0, 100, 1},
    {"IP_Monitor", "UDPMonY", 0, 100, 1},
    {"IP_Monitor", "ICMPmonX", 0, 100, 1},
    {"IP_Monitor", "ICMPMonY", 0, 100, 1},
    {"HostMonitor", "MonitorStyle", 0, 3, 1},
    {"HostMonitor", "SortedBy", -1, 8, 1},
    {"HostMonitor", "StartStopMode", 0, 2, 1},
    {"HostMonitor", "RefreshMode", 0, 2, 1},
    {"HostMonitor", "LogNameMethod", 0, 3, 1},
    {"HostMonitor", "LogSaveMode", 0, 1, 1},
    {"HostMonitor", "LogFormat", 0, 1, 1},
    {"HostMonitor", "TestsPerTick", 1, 1000, 8},
    {"TrapWatcher", "Port", 1, 65535, 1},
    {"TrapWatcher", "MaxItems", 5, 65535, 50},
    {"TrapWatcher", "Display", 0, 2, 1},
    {"TrapWatcher", "LogMode", 0, 2, 1},
    {"TrapWatcher", "ExtMode", 0, 2, 1},
    {"TrapWatcher", "CommandsPerSecond", 1, 1000, 1},
    {"TrapWatcher", "CommandsRunning", 1, 256, 1},
    {"TrapWatcher", "CommandsWaiting", 0, 10000, 1},
};

} // namespace

const OptionLimit* FindOptionLimit(const QString& section, const QString& key)
{
    for (const OptionLimit& l : kLimits)
        if (section.compare(QLatin1String(l.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(l.key), Qt::CaseInsensitive) == 0)
            return &l;
    if (section.compare(QLatin1String("IP_Monitor"), Qt::CaseInsensitive) == 0
        && key.startsWith(QLatin1String("Color_"), Qt::CaseInsensitive)) {
        static constexpr OptionLimit colourIndex{"IP_Monitor", "Color_", 0, 15, 1};
        return &colourIndex;
    }
    return nullptr;
}

QString CheckOptionLimit(const QString& section, const QString& key, const QString& text)
{
    const OptionLimit* l = FindOptionLimit(section, key);
    if (!l) return QString();
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (ok && n >= l->min && n <= l->max) return QString();
    return QStringLiteral("%1/%2 must be between %3 and %4").arg(section, key).arg(l->min).arg(l->max);
}
