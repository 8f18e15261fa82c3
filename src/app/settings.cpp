#include "app/settings.h"

#include "app/datafolder.h"
#include "app/inifile.h"

#include <QSet>

namespace {

enum class Kind { Int, Flag, Bool, Text };
enum : int { NoSave = 1, KeepHeld = 2 };

// One catalogue key bound to its option value.
struct Binding {
    const char* section;
    const char* key;
    Kind kind;
    int maxLength;                       // texts: longer values are cut (0: no limit)
    int flags;
    void* (*field)(GlobalOptions&);
};

#define NV_BIND(section, group, key, kind, maxLength, flags) \
    Binding{section, #key, Kind::kind, maxLength, flags, [](GlobalOptions& o) -> void* { return &o.group.key; }}
#define NV_INT(section, group, key) NV_BIND(section, group, key, Int, 0, 0)
#define NV_FLAG(section, group, key) NV_BIND(section, group, key, Flag, 0, 0)
#define NV_BOOL(section, group, key) NV_BIND(section, group, key, Bool, 0, 0)
#define NV_TEXT(section, group, key) NV_BIND(section, group, key, Text, 0, 0)

// Every key LoadGlobalSettings reads, in the order SaveGlobalSettings writes
// them (ScanListMode is written separately, last).
const QList<Binding>& bindings()
{
    static const QList<Binding> table = {
        NV_INT("Environ", Environ, Palette),
        NV_BIND("Environ", Environ, FontName, Text, 60, 0),
        NV_INT("Environ", Environ, FontSize),
        NV_BIND("Environ", Environ, TelnetFontName, Text, 60, 0),
        NV_INT("Environ", Environ, TelnetFontSize),
        NV_BIND("Environ", Environ, SoundFile, Text, 90, 0),
        NV_BIND("Environ", Environ, AliveSound, Text, 90, 0),
        NV_BIND("Environ", Environ, DeadSound, Text, 90, 0),
        NV_TEXT("Environ", Environ, Sounds),
        NV_FLAG("Environ", Environ, Sound2),
        NV_FLAG("Environ", Environ, Sound3),
        NV_FLAG("Environ", Environ, AutoSave),
        NV_FLAG("Environ", Environ, KeptAddresses),
        NV_INT("Environ", Environ, DeepAddresses),
        NV_FLAG("Environ", Environ, CurrPageSave),
        NV_FLAG("Environ", Environ, MinToTray),
        NV_FLAG("Environ", Environ, StayFormTop),
        NV_FLAG("Environ", Environ, PageMultiLine),
        NV_INT("Environ", Environ, TabPosition),
        NV_INT("Environ", Environ, ToolbarPosition),
        NV_BOOL("Environ", Environ, ToolbarVisible),
        NV_BOOL("Environ", Environ, TabsVisible),
        NV_BOOL("Environ", Environ, StatusbarVisible),
        NV_FLAG("Environ", Environ, ClearOldInfo),
        NV_BOOL("Environ", Environ, AutoScrollDown),
        NV_BOOL("Environ", Environ, FinalScrollDown),
        NV_FLAG("Environ", Environ, ShowHostsDescription),
        NV_BOOL("Environ", Environ, ShowScanListAfterChecked),
        NV_BIND("Environ", Environ, SnmpHistorySize, Int, 0, NoSave),
        NV_BIND("Environ", Environ, HelpViewer, Text, 0, NoSave),
        NV_BIND("Environ", Environ, ShowDateWarnMsg, Bool, 0, NoSave),
        NV_BIND("Environ", Environ, ScanListMode, Int, 0, NoSave), // written last, see below

        NV_TEXT("Language", Language, Help),

        NV_TEXT("Services", Services, Checked),
        NV_TEXT("Services", Services, PortsList),
        NV_INT("Services", Services, UsePortsList),
        NV_BIND("Services", Services, PortsScanCnt, Int, 0, NoSave),
        NV_INT("Services", Services, ShowPortName),
        NV_BOOL("Services", Services, ShowPortDescription),

        NV_FLAG("ScanPorts", ScanPorts, LookUpBeforeScanPorts),
        NV_FLAG("ScanPorts", ScanPorts, PingBeforeScan),
        NV_FLAG("ScanPorts", ScanPorts, ShowHostMessages),
        NV_INT("ScanPorts", ScanPorts, MessageTimeWait),
        NV_TEXT("ScanPorts", ScanPorts, SendStrToService),
        NV_FLAG("ScanPorts", ScanPorts, SkipIfNotResolve),
        NV_FLAG("ScanPorts", ScanPorts, SkipIfNoReply),
        NV_BOOL("ScanPorts", ScanPorts, ShowOpenPortsOnly),

        NV_FLAG("NBScanner", NBScanner, NBScanPing),
        NV_FLAG("NBScanner", NBScanner, NBScanGetName),
        NV_FLAG("NBScanner", NBScanner, SkipIfNotResolve),
        NV_FLAG("NBScanner", NBScanner, SkipIfNoReply),
        NV_FLAG("NBScanner", NBScanner, SoundIfFound),
        NV_TEXT("NBScanner", NBScanner, FoundSound),
        NV_BOOL("NBScanner", NBScanner, NBScanDetectOS),
        NV_BOOL("NBScanner", NBScanner, NBScanScanRes),
        NV_TEXT("NBScanner", NBScanner, SmbUser),
        NV_TEXT("NBScanner", NBScanner, SmbPassword),

        NV_INT("Ping_Trace", PingTrace, TTL),
        NV_INT("Ping_Trace", PingTrace, Timeout),
        NV_INT("Ping_Trace", PingTrace, PacketSize),
        NV_INT("Ping_Trace", PingTrace, Packets),
        NV_INT("Ping_Trace", PingTrace, Hops),
        NV_BOOL("Ping_Trace", PingTrace, StopTrace),
        NV_INT("Ping_Trace", PingTrace, ParallelTargets),
        NV_INT("Ping_Trace", PingTrace, SendInterval),

        NV_INT("IP_Monitor", IPMonitor, MonTime),
        NV_INT("IP_Monitor", IPMonitor, TCPMonY),
        NV_INT("IP_Monitor", IPMonitor, TCPMonX),
        NV_INT("IP_Monitor", IPMonitor, UDPMonY),
        NV_INT("IP_Monitor", IPMonitor, UDPMonX),
        NV_INT("IP_Monitor", IPMonitor, ICMPMonY),
        NV_INT("IP_Monitor", IPMonitor, ICMPmonX),
        NV_FLAG("IP_Monitor", IPMonitor, ShowCounters),

        NV_FLAG("ConnList", ConnList, AutoRefreh),
        NV_INT("ConnList", ConnList, RefrehTime),
        NV_FLAG("ConnList", ConnList, ConnShowTCP),
        NV_FLAG("ConnList", ConnList, ConnShowUDP),
        NV_FLAG("ConnList", ConnList, ConnShowListen),
        NV_FLAG("ConnList", ConnList, ConnShowConn),
        NV_FLAG("ConnList", ConnList, ConnShowOther),
        NV_FLAG("ConnList", ConnList, ConnSaveLog),
        NV_TEXT("ConnList", ConnList, ConnLogFile),
        NV_FLAG("ConnList", ConnList, ConnShowHostName),
        NV_FLAG("ConnList", ConnList, ConnShowPorts),
        NV_INT("ConnList", ConnList, ConnFilterMode),
        NV_INT("ConnList", ConnList, ConnFilterMode2),
        NV_INT("ConnList", ConnList, ConnIPVer),

        NV_INT("HostMonitor", HostMonitor, MonitorStyle),
        NV_FLAG("HostMonitor", HostMonitor, ShowGrid),
        NV_INT("HostMonitor", HostMonitor, StartStopMode),
        NV_INT("HostMonitor", HostMonitor, RefreshMode),
        NV_INT("HostMonitor", HostMonitor, LogNameMethod),
        NV_INT("HostMonitor", HostMonitor, LogSaveMode),
        NV_TEXT("HostMonitor", HostMonitor, LogFile),
        NV_TEXT("HostMonitor", HostMonitor, LogFile2),
        NV_INT("HostMonitor", HostMonitor, LogFormat),
        NV_INT("HostMonitor", HostMonitor, SortedBy),
        NV_BOOL("HostMonitor", HostMonitor, Ascending),
        NV_INT("HostMonitor", HostMonitor, TestsPerTick),

        NV_INT("Lookup", Lookup, Mode),
        NV_TEXT("Lookup", Lookup, Server),
        NV_INT("Lookup", Lookup, Port),
        NV_INT("Lookup", Lookup, Protocol),
        NV_INT("Lookup", Lookup, Retries),
        NV_INT("Lookup", Lookup, Timeout),
        NV_BOOL("Lookup", Lookup, Recursion),
        NV_INT("Lookup", Lookup, Query),
        NV_INT("Lookup", Lookup, ReplyMode),

        NV_TEXT("HTTP", HTTP, URL),
        NV_INT("HTTP", HTTP, Request),
        NV_BOOL("HTTP", HTTP, Redirect),
        NV_TEXT("HTTP", HTTP, PostData),
        NV_TEXT("HTTP", HTTP, Username),
        NV_TEXT("HTTP", HTTP, Password),
        NV_TEXT("HTTP", HTTP, ProxyHost),
        NV_INT("HTTP", HTTP, ProxyPort),
        NV_TEXT("HTTP", HTTP, ProxyUser),
        NV_TEXT("HTTP", HTTP, ProxyPswd),
        NV_TEXT("HTTP", HTTP, Agent),
        NV_INT("HTTP", HTTP, Timeout),
        NV_BOOL("HTTP", HTTP, CookiesOn),
        NV_BOOL("HTTP", HTTP, ShowTags),
        NV_INT("HTTP", HTTP, BodyLimit),
        NV_TEXT("HTTP", HTTP, Headers),
        NV_TEXT("HTTP", HTTP, CAFile),

        NV_BOOL("UDPTester", UDPTester, GetHostName),
        NV_BOOL("UDPTester", UDPTester, SkipUnresolved),
        NV_BOOL("UDPTester", UDPTester, PingBeforeScan),
        NV_BOOL("UDPTester", UDPTester, SkipNonReplied),
        NV_INT("UDPTester", UDPTester, Timeout),
        NV_INT("UDPTester", UDPTester, Retries),
        NV_BOOL("UDPTester", UDPTester, ShowOpenedOnly),
        NV_BOOL("UDPTester", UDPTester, ShowNames),
        NV_BOOL("UDPTester", UDPTester, ShowDescr),
        NV_BOOL("UDPTester", UDPTester, ShowReply),

        NV_BIND("TrapWatcher", TrapWatcher, Port, Int, 0, KeepHeld),
        NV_BIND("TrapWatcher", TrapWatcher, MaxItems, Int, 0, KeepHeld),
        NV_BIND("TrapWatcher", TrapWatcher, AddToEnd, Bool, 0, KeepHeld),
        NV_INT("TrapWatcher", TrapWatcher, Display),
        NV_INT("TrapWatcher", TrapWatcher, LogMode),
        NV_INT("TrapWatcher", TrapWatcher, ExtMode),
        NV_TEXT("TrapWatcher", TrapWatcher, LogFile),
        NV_TEXT("TrapWatcher", TrapWatcher, ExtCmd),
        NV_INT("TrapWatcher", TrapWatcher, MarkColor),
        NV_INT("TrapWatcher", TrapWatcher, CommandsPerSecond),
        NV_INT("TrapWatcher", TrapWatcher, CommandsRunning),
        NV_INT("TrapWatcher", TrapWatcher, CommandsWaiting),
        NV_TEXT("TrapWatcher", TrapWatcher, Communities),

        NV_BIND("SnmpScan", SnmpScan, Port, Int, 0, KeepHeld),
        NV_BIND("SnmpScan", SnmpScan, Timeout, Int, 0, KeepHeld),
        NV_BIND("SnmpScan", SnmpScan, Retries, Int, 0, KeepHeld),
        NV_BIND("SnmpScan", SnmpScan, SnmpVer, Int, 0, KeepHeld),
        NV_BOOL("SnmpScan", SnmpScan, PingBeforeScan),
        NV_BOOL("SnmpScan", SnmpScan, GetHostName),
        NV_BOOL("SnmpScan", SnmpScan, SkipUnresolved),
        NV_BOOL("SnmpScan", SnmpScan, SkipNonReplied),

        NV_TEXT("WhoIs", WhoIs, DirectoryZone),
        NV_TEXT("WhoIs", WhoIs, AddressServer),
        NV_BOOL("WhoIs", WhoIs, FollowReferrals),
        NV_INT("GetTime", GetTime, MaxStep),
    };
    return table;
}

#undef NV_INT
#undef NV_FLAG
#undef NV_BOOL
#undef NV_TEXT
#undef NV_BIND

const QString kHtmlColors = QStringLiteral("HTML Colors");
const QString kIpMonitor = QStringLiteral("IP_Monitor");
const QString kCommunities = QStringLiteral("SnmpCommunityList");
const QString kUserFields = QStringLiteral("SnmpUserFields");

void readBinding(const Binding& b, GlobalOptions& o, const IniFile& ini)
{
    const QString section = QLatin1String(b.section);
    const QString key = QLatin1String(b.key);
    void* f = b.field(o);
    switch (b.kind) {
    case Kind::Int: *static_cast<int*>(f) = ini.readInteger(section, key, *static_cast<int*>(f)); break;
    case Kind::Flag: *static_cast<bool*>(f) = ini.readFlag(section, key, *static_cast<bool*>(f)); break;
    case Kind::Bool: *static_cast<bool*>(f) = ini.readBool(section, key, *static_cast<bool*>(f)); break;
    case Kind::Text: {
        QString v = ini.readString(section, key, *static_cast<QString*>(f));
        if (b.maxLength > 0) v.truncate(b.maxLength);
        *static_cast<QString*>(f) = v;
        break;
    }
    }
}

QString bindingText(const Binding& b, const GlobalOptions& o)
{
    void* f = b.field(const_cast<GlobalOptions&>(o));
    switch (b.kind) {
    case Kind::Int: return QString::number(*static_cast<int*>(f));
    case Kind::Flag:
    case Kind::Bool: return *static_cast<bool*>(f) ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Text: return *static_cast<QString*>(f);
    }
    return QString();
}

// Erases the section and writes one line per entry, in order. Lines are written
// as they are, since keys that differ only in case (community names) are
// distinct entries here. A key with a --set override keeps its line from the file.
void rewriteListSection(IniFile& ini, const QString& section, const QList<QPair<QString, bool>>& entries)
{
    const QList<QPair<QString, QString>> original = ini.sectionEntries(section, false);
    QStringList lines;
    for (const auto& [key, on] : entries) {
        if (IniFile::overrideFor(section, key)) {
            for (const auto& o : original)
                if (o.first == key) {
                    lines.append(o.first + QLatin1Char('=') + o.second);
                    break;
                }
            continue;
        }
        lines.append(key + (on ? QStringLiteral("=1") : QStringLiteral("=0")));
    }
    ini.eraseSection(section);
    if (!lines.isEmpty()) ini.writeRawSection(section, lines);
}

struct TrapFilterHooks {
    TrapFilterHook load;
    TrapFilterHook save;
};

TrapFilterHooks& trapFilterHooks()
{
    static TrapFilterHooks hooks;
    return hooks;
}

} // namespace

GlobalOptions& Options()
{
    static GlobalOptions options;
    return options;
}

void LoadGlobalSettings(GlobalOptions& options, const IniFile& ini)
{
    // Absent keys take the catalogue defaults, except a few that keep what is held.
    GlobalOptions fresh;
    fresh.TrapWatcher.Port = options.TrapWatcher.Port;
    fresh.TrapWatcher.MaxItems = options.TrapWatcher.MaxItems;
    fresh.TrapWatcher.AddToEnd = options.TrapWatcher.AddToEnd;
    fresh.SnmpScan.Port = options.SnmpScan.Port;
    fresh.SnmpScan.Timeout = options.SnmpScan.Timeout;
    fresh.SnmpScan.Retries = options.SnmpScan.Retries;
    fresh.SnmpScan.SnmpVer = options.SnmpScan.SnmpVer;

    for (const Binding& b : bindings()) readBinding(b, fresh, ini);

    while (fresh.Environ.Sounds.size() < 13) fresh.Environ.Sounds += QLatin1Char('0');
    if (fresh.SnmpScan.SnmpVer < 0 || fresh.SnmpScan.SnmpVer > 1) fresh.SnmpScan.SnmpVer = 1;

    for (int i = 0; i < 15; ++i) {
        fresh.IPMonitor.Color[i] = ini.readInteger(kIpMonitor, QStringLiteral("Color_%1").arg(i + 1), fresh.IPMonitor.Color[i]);
        fresh.HtmlColors.Color[i] = ini.readInteger(kHtmlColors, QStringLiteral("Color%1").arg(i), fresh.HtmlColors.Color[i]);
    }

    // Community names are case-sensitive: every line counts, exact repeats once.
    fresh.SnmpCommunityList.clear();
    QSet<QString> seen;
    for (const auto& [name, value] : ini.sectionEntries(kCommunities)) {
        if (seen.contains(name)) continue;
        seen.insert(name);
        bool ok = false;
        const int n = value.toInt(&ok);
        fresh.SnmpCommunityList.append({name, ok ? n != 0 : true});
    }
    if (fresh.SnmpCommunityList.isEmpty()) fresh.SnmpCommunityList.append({QStringLiteral("public"), true});

    fresh.SnmpUserFields.clear();
    const auto fields = ini.sectionEntries(kUserFields);
    for (int i = 0; i < fields.size(); ++i) {
        const QString& key = fields.at(i).first;
        bool ok = false;
        const int n = fields.at(i).second.toInt(&ok);
        SnmpUserField f;
        const int caret = key.indexOf(QLatin1Char('^'));
        if (caret < 0) { // all OID: named by its 1-based position
            f.oid = key;
            f.name = QStringLiteral("custom%1").arg(i + 1);
        } else {
            f.oid = key.left(caret);
            f.name = key.mid(caret + 1);
        }
        f.inUse = ok && n != 0;
        fresh.SnmpUserFields.append(f);
    }

    options = fresh;
}

QStringList LoadGlobalSettings()
{
    QStringList errors;
    const IniFile ini(SettingsFilePath());
    if (!ini.loadError().isEmpty()) errors.append(ini.loadError());
    LoadGlobalSettings(Options(), ini);
    if (const TrapFilterHook& load = trapFilterHooks().load) {
        const QString error = load(FindDataFile(QStringLiteral("trfilter.lst")));
        if (!error.isEmpty()) errors.append(error);
    }
    return errors;
}

void SaveGlobalSettings(const GlobalOptions& options, IniFile& ini)
{
    for (const Binding& b : bindings()) {
        if (b.flags & NoSave) continue;
        const QString section = QLatin1String(b.section);
        const QString key = QLatin1String(b.key);
        ini.writeString(section, key, bindingText(b, options));
    }
    for (int i = 0; i < 15; ++i) {
        ini.writeInteger(kIpMonitor, QStringLiteral("Color_%1").arg(i + 1), options.IPMonitor.Color[i]);
        ini.writeInteger(kHtmlColors, QStringLiteral("Color%1").arg(i), options.HtmlColors.Color[i]);
    }
    QList<QPair<QString, bool>> communities;
    for (const SnmpCommunity& c : options.SnmpCommunityList) communities.append({c.name, c.inUse});
    rewriteListSection(ini, kCommunities, communities);
    QList<QPair<QString, bool>> fields;
    for (const SnmpUserField& f : options.SnmpUserFields) fields.append({f.oid + QLatin1Char('^') + f.name, f.inUse});
    rewriteListSection(ini, kUserFields, fields);
    ini.writeInteger(QStringLiteral("Environ"), QStringLiteral("ScanListMode"), options.Environ.ScanListMode);
}

bool SaveGlobalSettings(QStringList* errors)
{
    IniFile ini(SettingsFilePath());
    SaveGlobalSettings(Options(), ini);
    // The file format keeps passwords as plain text: then nobody else may read it.
    ini.setOwnerOnly(!Options().HTTP.Password.isEmpty() || !Options().HTTP.ProxyPswd.isEmpty());
    QString error;
    const bool ok = ini.save(&error);
    if (!ok && errors) errors->append(error);
    if (const TrapFilterHook& save = trapFilterHooks().save) {
        const QString filterError = save(DataFolder() + QStringLiteral("trfilter.lst"));
        if (!filterError.isEmpty() && errors) errors->append(filterError);
    }
    return ok;
}

QString HtmlColorText(int bgr)
{
    const int r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString HtmlColor(int index)
{
    if (index < 0 || index >= 15) return QString();
    return HtmlColorText(Options().HtmlColors.Color[index]);
}

void SetTrapFilterHooks(TrapFilterHook load, TrapFilterHook save)
{
    trapFilterHooks() = {std::move(load), std::move(save)};
}

bool GlobalOptionText(const GlobalOptions& options, const QString& section, const QString& key, QString* text)
{
    for (const Binding& b : bindings())
        if (section.compare(QLatin1String(b.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(b.key), Qt::CaseInsensitive) == 0) {
            *text = bindingText(b, options);
            return true;
        }
    auto indexed = [&](const QString& sec, const QString& prefix, int first, const std::array<int, 15>& values) {
        if (section.compare(sec, Qt::CaseInsensitive) != 0 || !key.startsWith(prefix, Qt::CaseInsensitive)) return false;
        bool ok = false;
        const int n = key.mid(prefix.size()).toInt(&ok);
        if (!ok || n < first || n >= first + 15 || key.mid(prefix.size()) != QString::number(n)) return false;
        *text = QString::number(values[n - first]);
        return true;
    };
    if (indexed(kHtmlColors, QStringLiteral("Color"), 0, options.HtmlColors.Color)) return true;
    if (indexed(kIpMonitor, QStringLiteral("Color_"), 1, options.IPMonitor.Color)) return true;
    return false;
}

namespace {
const Binding* findBinding(const QString& section, const QString& key)
{
    for (const Binding& b : bindings())
        if (section.compare(QLatin1String(b.section), Qt::CaseInsensitive) == 0
            && key.compare(QLatin1String(b.key), Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

// Index n of "Color<n>" ("HTML Colors", 0..14) or "Color_<n>" ("IP_Monitor", 1..15); -1 otherwise.
int colorSlot(const QString& section, const QString& key, bool* html)
{
    const QString prefix = section.compare(kHtmlColors, Qt::CaseInsensitive) == 0 ? QStringLiteral("Color")
                           : section.compare(kIpMonitor, Qt::CaseInsensitive) == 0 ? QStringLiteral("Color_")
                                                                                    : QString();
    if (prefix.isEmpty() || !key.startsWith(prefix, Qt::CaseInsensitive)) return -1;
    *html = prefix.size() == 5;
    const int first = *html ? 0 : 1;
    bool ok = false;
    const int n = key.mid(prefix.size()).toInt(&ok);
    if (!ok || n < first || n >= first + 15 || key.mid(prefix.size()) != QString::number(n)) return -1;
    return n - first;
}
} // namespace

bool SetGlobalOptionText(GlobalOptions& options, const QString& section, const QString& key, const QString& text,
                         QString* error)
{
    const QString value = text.trimmed();
    auto number = [&](int* out) {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok) {
            if (error) *error = QStringLiteral("%1/%2 takes a whole number, not \"%3\"").arg(section, key, text);
            return false;
        }
        *out = n;
        return true;
    };
    bool html = false;
    const int slot = colorSlot(section, key, &html);
    if (slot >= 0) {
        int n = 0;
        if (!number(&n)) return false;
        (html ? options.HtmlColors.Color : options.IPMonitor.Color)[slot] = n;
        return true;
    }
    const Binding* b = findBinding(section, key);
    if (!b) {
        if (error) *error = QStringLiteral("%1/%2 is not an option of the settings file").arg(section, key);
        return false;
    }
    void* f = b->field(options);
    switch (b->kind) {
    case Kind::Int: return number(static_cast<int*>(f));
    case Kind::Flag:
    case Kind::Bool:
        if (value != QLatin1String("0") && value != QLatin1String("1")) {
            if (error) *error = QStringLiteral("%1/%2 takes 0 or 1, not \"%3\"").arg(section, key, text);
            return false;
        }
        *static_cast<bool*>(f) = value == QLatin1String("1");
        return true;
    case Kind::Text: {
        QString v = text;
        if (b->maxLength > 0) v.truncate(b->maxLength);
        *static_cast<QString*>(f) = v;
        return true;
    }
    }
    return false;
}

QStringList GlobalOptionKeys()
{
    QStringList keys;
    for (const Binding& b : bindings())
        keys.append(QLatin1String(b.section) + QLatin1Char('/') + QLatin1String(b.key));
    for (int i = 0; i < 15; ++i) keys.append(kIpMonitor + QStringLiteral("/Color_%1").arg(i + 1));
    for (int i = 0; i < 15; ++i) keys.append(kHtmlColors + QStringLiteral("/Color%1").arg(i));
    return keys;
}

bool CanonicalOptionKey(const QString& section, const QString& key, QString* canonical)
{
    for (const QString& k : GlobalOptionKeys())
        if (k.compare(section + QLatin1Char('/') + key, Qt::CaseInsensitive) == 0) {
            *canonical = k;
            return true;
        }
    return false;
}
