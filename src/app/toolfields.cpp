#include "app/toolfields.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"

namespace {

enum class Kind {
    Int,
    Flag,
    Bool,
    Text,
    View, // window visibility: saved with the layout, read by LoadGlobalSettings
    Page, // the active page: read only when the file has it
};

struct ToolField {
    const char* section;
    const char* key;
    Kind kind;
    const char* def;     // nullptr: a default computed at load time
    SaveGroup group;
    const char* control; // objectName of the window's control holding it ("" when none)
};

const char* const kPublicWebHost = "www.debian.org";

// Every tool field with a fixed key (column widths are handled apart). A group
// writes its keys in this order.
const QList<ToolField>& toolFields()
{
    static const QList<ToolField> table = {
        {"Environ", "ScanStartAddr", Kind::Text, "0.0.0.0", NameScanFields, "StartAddr"},
        {"Environ", "ScanEndAddr", Kind::Text, "0.0.0.0", NameScanFields, "EndAddr"},
        {"Environ", "HostScanFromList", Kind::Bool, "0", NameScanFields, "Scan1FromList"},
        {"Environ", "PortsStartAddr", Kind::Text, "0.0.0.0", PortScanFields, "PortsStartAddr"},
        {"Environ", "PortsEndAddr", Kind::Text, "0.0.0.0", PortScanFields, "PortsEndAddr"},
        {"Environ", "PortScanFromList", Kind::Bool, "0", PortScanFields, "ScanPortFromList"},
        {"Environ", "PingStartAddr", Kind::Text, "0.0.0.0", PingScanFields, "PingStartAddr"},
        {"Environ", "PingEndAddr", Kind::Text, "0.0.0.0", PingScanFields, "PingEndAddr"},
        {"Environ", "PingScanFromList", Kind::Bool, "0", PingScanFields, "PingFromList"},
        {"Environ", "TraceHost", Kind::Text, kPublicWebHost, TraceFields, "TraceHost"},
        {"Environ", "TraceUseDNS", Kind::Flag, "0", TraceFields, "UseDNSChk"},
        {"Environ", "WhoIsQuery", Kind::Text, "debian.org", WhoIsFields, "WhoIsQuery"},
        {"Environ", "WhoIsAutoServ", Kind::Flag, "1", WhoIsFields, "AutoWhoIs"},
        {"Environ", "FingerHost", Kind::Text, "", FingerFields, "FingerHost"},
        {"Environ", "LookUpHost", Kind::Text, kPublicWebHost, LookUpFields, "LookUpHost"},
        {"Environ", "LookupFromList", Kind::Bool, "0", LookUpFields, "CheckBox6"},
        {"Environ", "TimeHost", Kind::Text, "pool.ntp.org", TimeFields, "TimeHost"},
        {"Telnet", "Host", Kind::Text, "", TelnetFields, "TelnetHost"},
        {"Telnet", "Port", Kind::Text, "23", TelnetFields, "TelnetPort"},
        {"Telnet", "Echo", Kind::Flag, "1", TelnetFields, "LocalEchoBox"},
        {"Telnet", "XLat", Kind::Flag, "0", TelnetFields, "TelnetXLat"},
        {"Telnet", "AutoCR", Kind::Flag, "0", TelnetFields, "TelnetAutoCR"},
        {"Telnet", "AutoLF", Kind::Flag, "0", TelnetFields, "TelnetAutoLF"},
        {"Telnet", "Cols", Kind::Text, "80", TelnetFields, "TelnetCols"},
        {"Telnet", "Rows", Kind::Text, "25", TelnetFields, "TelnetRows"},
        {"Telnet", "FKeys", Kind::Int, "0", TelnetFields, ""},      // the selected index
        {"Telnet", "Arrow", Kind::Flag, "0", TelnetFields, "ArrowCheck1"},
        {"Telnet", "Windows", Kind::Int, "2", TelnetFields, ""},    // the terminal layout option
        {"Environ", "NetBIOSStartAddr", Kind::Text, "*", NetBIOSFields, "NetBIOSStartAddr"},
        {"Environ", "NetBIOSEndAddr", Kind::Text, "0.0.0.0", NetBIOSFields, "NetBIOSEndAddr"},
        {"Environ", "NetBIOSAdpNum", Kind::Text, "0", NetBIOSFields, "NetBIOSAdpNum"},
        {"Environ", "NetBIOSDetail", Kind::Flag, "1", NetBIOSFields, "NetBIOSDetail"},
        {"Environ", "NetBIOSFromList", Kind::Bool, "0", NetBIOSFields, "NetBIOSFromListChk"},
        {"IP_Monitor", "HProp", Kind::Int, "50000", WindowLayoutFields, ""},
        {"IP_Monitor", "VProp", Kind::Int, "50000", WindowLayoutFields, ""},
        {"Environ", "ToolbarVisible", Kind::View, "0", WindowLayoutFields, ""},
        {"Environ", "StatusbarVisible", Kind::View, "1", WindowLayoutFields, ""},
        {"Environ", "TabsVisible", Kind::View, "1", WindowLayoutFields, ""},     // the option value
        {"Environ", "ActivePage", Kind::Page, "", ActivePageField, ""},
        {"Environ", "NBScanStartAddr", Kind::Text, "0.0.0.0", NBScanFields, "NBStartAddr"},
        {"Environ", "NBScanEndAddr", Kind::Text, "0.0.0.0", NBScanFields, "NBEndAddr"},
        {"Environ", "NBScanFromList", Kind::Bool, "0", NBScanFields, "NBScanFromList"},
        {"Environ", "HttpURL", Kind::Text, nullptr, HttpFields, "URLCombo"}, // default: "HTTP"/URL
        {"Environ", "UdpTesterStartAddr", Kind::Text, "0.0.0.0", UdpScanFields, "UdpStartAddr"},
        {"Environ", "UdpTesterEndAddr", Kind::Text, "0.0.0.0", UdpScanFields, "UDPEndAddr"},
        {"Environ", "UdpTesterUseList", Kind::Bool, "0", UdpScanFields, "UdpListChk"},
        {"TrapWatcher", "Started", Kind::Bool, "0", TrapWatcherFields, "TrapStartBtn"},
        {"Environ", "snmpScanStartAddr", Kind::Text, "127.0.0.1", SnmpScanFields, "snmpStartAddr"},
        {"Environ", "snmpScanEndAddr", Kind::Text, "127.0.0.1", SnmpScanFields, "snmpEndAddr"},
        {"Environ", "snmpScanFromList", Kind::Bool, "0", SnmpScanFields, "snmpScanFromList"},
    };
    return table;
}

const QString kColumns = QStringLiteral("ColumnsWidths");
const QString kCustomColumns = QStringLiteral("ColumnsWidths_SNMPCustom");

QString fieldName(const char* section, const char* key)
{
    return QLatin1String(section) + QLatin1Char('/') + QLatin1String(key);
}

const ToolField* findField(const QString& name)
{
    for (const ToolField& f : toolFields())
        if (fieldName(f.section, f.key) == name) return &f;
    return nullptr;
}

bool isOn(const QString& v)
{
    const QString t = v.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok && n != 0;
}

} // namespace

ToolFieldMap LoadToolFields(const IniFile& ini)
{
    ToolFieldMap out;
    for (const ToolField& f : toolFields()) {
        const QString section = QLatin1String(f.section);
        const QString key = QLatin1String(f.key);
        const QString def = f.def ? QString::fromLatin1(f.def) : Options().HTTP.URL;
        QString value;
        switch (f.kind) {
        case Kind::Int: value = QString::number(ini.readInteger(section, key, def.toInt())); break;
        case Kind::Flag: value = ini.readFlag(section, key, def == QLatin1String("1")) ? QStringLiteral("1") : QStringLiteral("0"); break;
        case Kind::Bool: value = ini.readBool(section, key, def == QLatin1String("1")) ? QStringLiteral("1") : QStringLiteral("0"); break;
        case Kind::Text: value = ini.readString(section, key, def); break;
        case Kind::View: continue; // the option values hold them
        case Kind::Page:
            if (!ini.valueExists(section, key)) continue; // the window's default is its active page
            value = ini.readString(section, key);
            break;
        }
        out.insert(fieldName(f.section, f.key), value);
    }

    for (const QString& section : {kColumns, kCustomColumns})
        for (const auto& [key, value] : ini.sectionEntries(section)) {
            bool ok = false;
            int width = value.toInt(&ok);
            if (!ok) continue; // the column keeps its current width
            const QString name = section + QLatin1Char('/') + key;
            if (out.contains(name)) continue; // first of equal keys wins
            if (section == kColumns && key.startsWith(QLatin1String("HostmonCol"), Qt::CaseInsensitive) && width < 5)
                width = 10;
            out.insert(name, QString::number(width));
        }
    return out;
}

ToolFieldMap LoadToolFields()
{
    return LoadToolFields(IniFile(SettingsFilePath()));
}

QStringList ToolFieldKeys(int group)
{
    QStringList out;
    for (const ToolField& f : toolFields())
        if (f.group == group) out.append(fieldName(f.section, f.key));
    return out;
}

const QList<ToolFieldControl>& ToolFieldControls()
{
    static const QList<ToolFieldControl> controls = [] {
        QList<ToolFieldControl> out;
        for (const ToolField& f : toolFields())
            if (*f.control) out.append({fieldName(f.section, f.key), QString::fromLatin1(f.control)});
        return out;
    }();
    return controls;
}

QString ToolFieldOfControl(const QString& control)
{
    for (const ToolFieldControl& c : ToolFieldControls())
        if (c.control == control) return c.key;
    return QString();
}

bool ToolFieldsWritable(int group, bool windowReady)
{
    if (!windowReady) return false;
    return group == ActivePageField ? Options().Environ.CurrPageSave : Options().Environ.AutoSave;
}

bool SaveToolFields(int group, const ToolFieldMap& fields, bool windowReady, IniFile& ini)
{
    if (!ToolFieldsWritable(group, windowReady)) return false;
    bool wrote = false;
    auto write = [&](const QString& name, const QString& value) {
        const int slash = name.indexOf(QLatin1Char('/'));
        ini.writeString(name.left(slash), name.mid(slash + 1), value);
        wrote = true;
    };
    if (group == ColumnWidthFields) {
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (it.key().startsWith(kColumns + QLatin1Char('/')) || it.key().startsWith(kCustomColumns + QLatin1Char('/')))
                write(it.key(), it.value());
        return wrote;
    }
    for (const QString& name : ToolFieldKeys(group)) {
        if (name == QLatin1String("Environ/TabsVisible")) { // the option value, not a control
            write(name, Options().Environ.TabsVisible ? QStringLiteral("1") : QStringLiteral("0"));
            continue;
        }
        if (!fields.contains(name)) continue;
        const QString value = fields.value(name);
        const ToolField* f = findField(name);
        const bool onOff = f && (f->kind == Kind::Flag || f->kind == Kind::Bool || f->kind == Kind::View);
        write(name, onOff ? (isOn(value) ? QStringLiteral("1") : QStringLiteral("0")) : value);
    }
    return wrote;
}

bool SaveToolFields(int group, const ToolFieldMap& fields, bool windowReady, QString* error)
{
    if (!ToolFieldsWritable(group, windowReady)) return true;
    IniFile ini(SettingsFilePath());
    if (!SaveToolFields(group, fields, windowReady, ini) || !ini.modified()) return true;
    return ini.save(error);
}
