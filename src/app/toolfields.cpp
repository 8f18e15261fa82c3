#include "app/toolfields.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"

namespace {

enum class Kind { Int, Flag, Bool, Text };

struct ToolField {
    const char* section;
    const char* key;
    Kind kind;
    const char* def;   // nullptr: a default computed at load time
};

const char* const kPublicWebHost = "www.debian.org";

// Every tool field with a fixed key (column widths and ActivePage are handled apart).
const QList<ToolField>& toolFields()
{
    static const QList<ToolField> table = {
        {"Environ", "TimeHost", Kind::Text, "pool.ntp.org"},
        {"Environ", "LookUpHost", Kind::Text, kPublicWebHost},
        {"Environ", "FingerHost", Kind::Text, ""},
        {"Environ", "WhoIsQuery", Kind::Text, "debian.org"},
        {"Environ", "WhoIsAutoServ", Kind::Flag, "1"},
        {"Environ", "TraceHost", Kind::Text, kPublicWebHost},
        {"Environ", "PingStartAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "PingEndAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "PortsStartAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "PortsEndAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "ScanStartAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "ScanEndAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "NBScanStartAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "NBScanEndAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "UdpTesterStartAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "UdpTesterEndAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "NetBIOSStartAddr", Kind::Text, "*"},
        {"Environ", "NetBIOSEndAddr", Kind::Text, "0.0.0.0"},
        {"Environ", "NetBIOSAdpNum", Kind::Text, "0"},
        {"Environ", "NetBIOSDetail", Kind::Flag, "1"},
        {"Environ", "TraceUseDNS", Kind::Flag, "0"},
        {"Environ", "snmpScanStartAddr", Kind::Text, "127.0.0.1"},
        {"Environ", "snmpScanEndAddr", Kind::Text, "127.0.0.1"},
        {"Environ", "NetBIOSFromList", Kind::Bool, "0"},
        {"Environ", "NBScanFromList", Kind::Bool, "0"},
        {"Environ", "HostScanFromList", Kind::Bool, "0"},
        {"Environ", "PortScanFromList", Kind::Bool, "0"},
        {"Environ", "PingScanFromList", Kind::Bool, "0"},
        {"Environ", "LookupFromList", Kind::Bool, "0"},
        {"Environ", "UdpTesterUseList", Kind::Bool, "0"},
        {"Environ", "snmpScanFromList", Kind::Bool, "0"},
        {"Environ", "HttpURL", Kind::Text, nullptr}, // default: "HTTP"/URL
        {"IP_Monitor", "HProp", Kind::Int, "50000"},
        {"IP_Monitor", "VProp", Kind::Int, "50000"},
        {"TrapWatcher", "Started", Kind::Bool, "0"},
        {"Telnet", "Host", Kind::Text, ""},
        {"Telnet", "Port", Kind::Text, "23"},
        {"Telnet", "Echo", Kind::Flag, "1"},
        {"Telnet", "XLat", Kind::Flag, "0"},
        {"Telnet", "AutoCR", Kind::Flag, "0"},
        {"Telnet", "AutoLF", Kind::Flag, "0"},
        {"Telnet", "Cols", Kind::Text, "80"},
        {"Telnet", "Rows", Kind::Text, "25"},
        {"Telnet", "FKeys", Kind::Int, "0"},
        {"Telnet", "Arrow", Kind::Flag, "0"},
        {"Telnet", "Windows", Kind::Int, "2"},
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
        }
        out.insert(fieldName(f.section, f.key), value);
    }
    if (ini.valueExists(QStringLiteral("Environ"), QStringLiteral("ActivePage")))
        out.insert(QStringLiteral("Environ/ActivePage"), ini.readString(QStringLiteral("Environ"), QStringLiteral("ActivePage")));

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
    auto env = [](std::initializer_list<const char*> keys) {
        QStringList out;
        for (const char* k : keys) out.append(fieldName("Environ", k));
        return out;
    };
    switch (group) {
    case 1: return env({"ScanStartAddr", "ScanEndAddr", "HostScanFromList"});
    case 2: return env({"PortsStartAddr", "PortsEndAddr", "PortScanFromList"});
    case 3: return env({"PingStartAddr", "PingEndAddr", "PingScanFromList"});
    case 4: return env({"TraceHost", "TraceUseDNS"});
    case 5: return env({"WhoIsQuery", "WhoIsAutoServ"});
    case 6: return env({"FingerHost"});
    case 7: return env({"LookUpHost", "LookupFromList"});
    case 8: return env({"TimeHost"});
    case 9: {
        QStringList out;
        for (const char* k : {"Host", "Port", "Echo", "XLat", "AutoCR", "AutoLF", "Cols", "Rows", "FKeys", "Arrow", "Windows"})
            out.append(fieldName("Telnet", k));
        return out;
    }
    case 10: return env({"NetBIOSStartAddr", "NetBIOSEndAddr", "NetBIOSAdpNum", "NetBIOSDetail", "NetBIOSFromList"});
    case 11:
        return QStringList{fieldName("IP_Monitor", "HProp"), fieldName("IP_Monitor", "VProp")}
               + env({"ToolbarVisible", "StatusbarVisible", "TabsVisible"});
    case 12: return env({"ActivePage"});
    case 13: return env({"NBScanStartAddr", "NBScanEndAddr", "NBScanFromList"});
    case 16: return env({"HttpURL"});
    case 17: return env({"UdpTesterStartAddr", "UdpTesterEndAddr", "UdpTesterUseList"});
    case 18: return {fieldName("TrapWatcher", "Started")};
    case 19: return env({"snmpScanStartAddr", "snmpScanEndAddr", "snmpScanFromList"});
    default: return {}; // 14 writes nothing; 15 takes the column keys it is given
    }
}

bool ToolFieldsWritable(int group, bool windowReady)
{
    if (!windowReady) return false;
    return group == 12 ? Options().Environ.CurrPageSave : Options().Environ.AutoSave;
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
    if (group == 15) {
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
        const bool onOff = (f && (f->kind == Kind::Flag || f->kind == Kind::Bool))
                           || name == QLatin1String("Environ/ToolbarVisible")
                           || name == QLatin1String("Environ/StatusbarVisible");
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
