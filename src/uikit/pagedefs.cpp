#include "uikit/pagedefs.h"

#include <algorithm>

namespace {

using K = StripKind;
using X = StripExtra;

const StripExtra NetBIOSExtras[] = {
    {.kind = X::HiddenBox, .name = "NetBIOSEndAddr"},
    {.kind = X::LineEdit, .name = "NetBIOSAdpNum", .caption = "Interface", .hint = "Interface Num", .maxWidth = 40},
    {.kind = X::CheckBox, .name = "NetBIOSDetail", .caption = "Detail", .hint = "Show detailed information", .checked = true},
};
const StripExtra TraceExtras[] = {
    {.kind = X::CheckBox, .name = "UseDNSChk", .caption = "use DNS"},
};
const StripExtra WhoIsExtras[] = {
    {.kind = X::CheckBox, .name = "AutoWhoIs", .caption = "AutoDetect", .disablesBox2 = true},
};

const char* const KeepHint = "Keep only found resources";

const PageDef Pages[PageCount] = {
    {.pageName = "InfoPage", .caption = "Local Info", .hint = "Local configuration", .menuText = "&Local Info",
     .shortcut = "Ctrl+1", .toolbarHint = "Local Info", .glyph = "i", .glyphColor = 0x2f6fd0,
     .paneName = "LocalInfoMemo", .treeName = "LocalInfoTree",
     .saveHtml = true, .clearItem = false, .cleared = false},

    {.pageName = "Info2Page", .caption = "Connections", .hint = "Current network connections",
     .menuText = "&Connections", .shortcut = "Ctrl+2", .toolbarHint = "Connections", .glyph = "Cn",
     .glyphColor = 0x2a9d8f, .statusIcon = "simgConnmonPanel", .statusHint = "Connectoin monitor now is working",
     .helpAnchor = "#info.htm#page2", .toolbarSeparator = true, .statusRank = 10,
     .listName = "ConnectionsView", .columnsKey = "ConnCol",
     .saveHtml = true, .optionsItem = true},

    {.pageName = "NetBIOSPage", .caption = "NetBIOS", .hint = "Network interface scanner", .menuText = "&NetBIOS",
     .shortcut = "Ctrl+3", .toolbarHint = "NetBIOS", .glyph = "NB", .glyphColor = 0x6d597a,
     .statusIcon = "simgNetBIOSPanel", .statusHint = "NetBIOS utility now is working", .helpAnchor = "#info.htm#page3",
     .menuSeparator = true, .statusRank = 40, .closeRank = 10,
     .strip = K::Scanner, .useList = "NetBIOSFromListChk",
     .box1 = "NetBIOSStartAddr", .box1Label = "From Addr", .box1Hint = "Start address",
     .extras = NetBIOSExtras,
     .startName = "NetBIOSStart", .stopName = "NetBIOSStop", .keepName = "NetBIOSKeepBtn", .keepHint = KeepHint,
     .busyName = "Panel21", .paneName = "NetBIOSMemo", .paneLimit = 0x7FFF0000,
     .saveGroup = NetBIOSFields, .soundIndex = 8, .scanner = true},

    {.pageName = "NBScanPage", .caption = "NB Scanner", .hint = "Shared resource scanner", .menuText = "N&B Scanner",
     .shortcut = "Ctrl+4", .toolbarHint = "NB Scanner", .glyph = "Sh", .glyphColor = 0x8d5a97,
     .statusIcon = "simgNBScanPanel", .statusHint = "NB Scanner now is working", .helpAnchor = "#info.htm#page15",
     .statusRank = 50, .closeRank = 30,
     .strip = K::Scanner, .useList = "NBScanFromList",
     .box1 = "NBStartAddr", .box1Label = "From Addr", .box1Hint = "Start address",
     .box2 = "NBEndAddr", .box2Label = "To Addr", .box2Hint = "Final address",
     .startName = "StartNBScan", .stopName = "StopNBScan", .keepName = "SpeedButton1", .keepHint = KeepHint,
     .busyName = "Panel22", .listName = "NBScanList", .columnsKey = "NBScanCol", .listMenu = true,
     .saveGroup = NBScanFields, .soundIndex = 9, .scanner = true,
     .saveHtml = true, .optionsItem = true, .copyIP = true, .adoptsPalette = true},

    {.pageName = "SnmpScanPage", .caption = "SNMP Scanner", .menuText = "SNMP Scanner", .shortcut = "Ctrl+M",
     .toolbarHint = "SNMP Scanner", .glyph = "Sn", .glyphColor = 0xb5651d, .statusIcon = "simgSnmpPanel",
     .statusHint = "SNMP Scanner is started", .helpAnchor = "#info.htm#snmpscan", .statusRank = 170,
     .strip = K::Scanner, .useList = "snmpScanFromList",
     .box1 = "snmpStartAddr", .box1Label = "From Addr", .box1Hint = "Start address",
     .box2 = "snmpEndAddr", .box2Label = "To Addr", .box2Hint = "Final address",
     .startName = "StartSnmpScan", .stopName = "StopSnmpScan", .keepName = "snmpCompactBtn", .keepHint = KeepHint,
     .busyName = "Panel34", .listName = "snmpScanList", .columnsKey = "SnmpScanCol", .listMenu = true,
     .saveGroup = SnmpScanFields, .soundIndex = 12, .scanner = true,
     .saveHtml = true, .optionsItem = true, .copyIP = true, .systemInfoItem = true, .adoptsPalette = true},

    {.pageName = "Scan1Page", .caption = "Name Scanner", .hint = "Host name scanner", .menuText = "Name &Scanner",
     .shortcut = "Ctrl+5", .toolbarHint = "Name Scanner", .glyph = "Nm", .glyphColor = 0x3a86ff,
     .statusIcon = "simgHostScanPanel", .statusHint = "Name Scanner now is working", .helpAnchor = "#info.htm#page4",
     .statusRank = 60, .closeRank = 50,
     .strip = K::Scanner, .useList = "Scan1FromList",
     .box1 = "StartAddr", .box1Label = "From Addr", .box1Hint = "Start address",
     .box2 = "EndAddr", .box2Label = "To Addr", .box2Hint = "Final address",
     .startName = "StartNameScan", .stopName = "StopBtn", .keepName = "KeepScan", .keepHint = KeepHint,
     .busyName = "Panel23", .paneName = "Scan1Memo",
     .saveGroup = NameScanFields, .soundIndex = 0, .scanner = true},

    {.pageName = "ScanPortsPage", .caption = "Port Scanner", .hint = "TCP port scanner", .menuText = "&Port Scanner",
     .shortcut = "Ctrl+6", .toolbarHint = "Port Scanner", .glyph = "P", .glyphColor = 0xd62828,
     .statusIcon = "simgPortsPanel", .statusHint = "Port Scanner now is working", .helpAnchor = "#info.htm#page5",
     .statusRank = 70, .closeRank = 70,
     .strip = K::Scanner, .useList = "ScanPortFromList",
     .box1 = "PortsStartAddr", .box1Label = "From Addr", .box1Hint = "Start address",
     .box2 = "PortsEndAddr", .box2Label = "To Addr", .box2Hint = "Final address",
     .startName = "PortsScanStart", .stopName = "PortsScanStop", .keepName = "KeepScanPorts", .keepHint = KeepHint,
     .busyName = "Panel24", .paneName = "PortsMEmo",
     .saveGroup = PortScanFields, .soundIndex = 1, .scanner = true,
     .saveHtml = true, .optionsItem = true},

    {.pageName = "UDPPage", .caption = "UDP Scanner", .menuText = "UDP Scanner", .shortcut = "Ctrl+7",
     .toolbarHint = "UDP Scanner", .glyph = "U", .glyphColor = 0xf77f00, .statusIcon = "simgUdpPanel",
     .statusHint = "UDP Scanner is working", .helpAnchor = "#info.htm#udpscanner", .statusRank = 30,
     .strip = K::Scanner, .useList = "UdpListChk",
     .box1 = "UdpStartAddr", .box1Label = "From Addr", .box1Hint = "Start address",
     .box2 = "UDPEndAddr", .box2Label = "To Addr", .box2Hint = "Final address",
     .startName = "UdpStart", .stopName = "UdpStop", .keepName = "udpCompactBtn",
     .keepHint = "Keep records about open ports only", .busyName = "Panel31", .paneName = "UdpMemo",
     .saveGroup = UdpScanFields, .soundIndex = 11, .scanner = true,
     .saveHtml = true, .optionsItem = true},

    {.pageName = "PingPage", .caption = "Ping Scanner", .hint = "Ping scanner", .menuText = "P&ing Scanner",
     .shortcut = "Ctrl+8", .toolbarHint = "Ping Scanner", .glyph = "Pi", .glyphColor = 0x2b9348,
     .statusIcon = "simgPingPanel", .statusHint = "Ping Scanner now is working", .helpAnchor = "#info.htm#page6",
     .toolbarSeparator = true, .menuSeparator = true, .statusRank = 80, .closeRank = 90,
     .strip = K::Scanner, .useList = "PingFromList",
     .box1 = "PingStartAddr", .box1Label = "From Addr", .box1Hint = "Start address",
     .box2 = "PingEndAddr", .box2Label = "To Addr", .box2Hint = "Final address",
     .startName = "StartPingScan", .stopName = "StopPingScan", .keepName = "KeepPingReplayBtn",
     .keepHint = KeepHint, .busyName = "Panel25", .paneName = "PingScanMemo",
     .saveGroup = PingScanFields, .soundIndex = 2, .scanner = true,
     .optionsItem = true},

    {.pageName = "TracePage", .caption = "Trace", .hint = "Trace network route", .menuText = "&Trace",
     .shortcut = "Ctrl+9", .toolbarHint = "Trace", .glyph = "Tr", .glyphColor = 0x1d3557,
     .statusIcon = "simgTracePanel", .statusHint = "Trace utility  now is working", .helpAnchor = "#info.htm#page7",
     .statusRank = 90, .closeRank = 110,
     .strip = K::Single, .box1 = "TraceHost", .box1Label = "Host", .extras = TraceExtras,
     .startName = "StartTrace", .stopName = "StopTrace", .busyName = "Panel18", .paneName = "TraceMemo",
     .saveGroup = TraceFields, .soundIndex = 3,
     .optionsItem = true},

    {.pageName = "WhoIsPage", .caption = "WhoIs",
     .hint = "Get Internet domain information from the NIC (Network Information Center)", .menuText = "&Who Is",
     .shortcut = "Ctrl+Q", .toolbarHint = "WhoIs", .glyph = "W", .glyphColor = 0x457b9d,
     .statusIcon = "simgWhoisPanel", .statusHint = "WhoIs utility now is working", .helpAnchor = "#info.htm#page8",
     .statusRank = 100, .closeRank = 20,
     .strip = K::Single, .box1 = "WhoIsQuery", .box1Label = "Query",
     .box2 = "WhoIsServer", .box2Label = "Server", .box2Hint = "WhoIs server", .extras = WhoIsExtras,
     .startName = "StartWhoIs", .stopName = "StopWhoIs", .busyName = "Panel17", .paneName = "WhoisMemo",
     .saveGroup = WhoIsFields, .soundIndex = 4,
     .optionsItem = true},

    {.pageName = "FingerPage", .caption = "Finger",
     .hint = "Get user information from remote host via the Finger protocol", .menuText = "&Finger",
     .shortcut = "Ctrl+W", .toolbarHint = "Finger", .glyph = "F", .glyphColor = 0x6a994e,
     .statusIcon = "simgFingerPanel", .statusHint = "Finger utility now is working", .helpAnchor = "#info.htm#page9",
     .statusRank = 110, .closeRank = 40,
     .strip = K::Single, .useList = "FingerFromListChk", .useListInactive = true,
     .box1 = "FingerHost", .box1Label = "[User@]Host",
     .startName = "StartFinger", .stopName = "StopFinger", .busyName = "Panel19", .paneName = "FingerMemo",
     .saveGroup = FingerFields, .soundIndex = 5},

    {.pageName = "LookUpPage", .caption = "NS Lookup", .hint = "Look up DNS information by domain name/IP address",
     .menuText = "&LookUp", .shortcut = "Ctrl+E", .toolbarHint = "NS Lookup", .glyph = "D", .glyphColor = 0x7b2cbf,
     .statusIcon = "simgLookupPanel", .statusHint = "Lookup utility now is working", .helpAnchor = "#info.htm#page10",
     .menuSeparator = true, .statusRank = 120, .closeRank = 60,
     .strip = K::Single, .useList = "CheckBox6",
     .box1 = "LookUpHost", .box1Label = "Host", .box1Hint = "HostName or IP address",
     .startName = "LookUpStart", .stopName = "LookUpStop", .busyName = "Panel20", .paneName = "LookupMemo",
     .saveGroup = LookUpFields, .soundIndex = 6, .scanner = true,
     .optionsItem = true},

    {.pageName = "TimePage", .caption = "Get Time", .hint = "Get Time from TimeServers", .menuText = "&Get Time",
     .shortcut = "Ctrl+R", .toolbarHint = "Get Time", .glyph = "T", .glyphColor = 0xbc6c25,
     .statusIcon = "simgGettimePanel", .statusHint = "GetTime utility now is working",
     .helpAnchor = "#info.htm#page11", .toolbarSeparator = true, .statusRank = 130, .closeRank = 80,
     .strip = K::Single, .box1 = "TimeHost", .box1Label = "Host",
     .startName = "GetTimeBtn", .startText = "&Get Time", .stopName = "GetTimeStop", .busyName = "Panel30",
     .paneName = "GetTimeMemo",
     .saveGroup = TimeFields, .soundIndex = 7},

    {.pageName = "TelnetPage", .caption = "Telnet", .hint = "Telnet client", .menuText = "T&elnet",
     .shortcut = "Ctrl+T", .toolbarHint = "Telnet", .glyph = ">_", .glyphColor = 0x222222,
     .statusIcon = "simgTelnetPanel", .statusHint = "Telnet now is working", .helpAnchor = "#info.htm#page12",
     .statusRank = 140, .closeRank = 100,
     .strip = K::Single, .box1 = "TelnetHost", .box1Label = "Host", .box1Hint = "HostName or IP address",
     .box2 = "TelnetPort", .box2Label = "Port", .box2Items = "21 23 25 43 79 119",
     .startName = "TelnetStart", .stopName = "TelnetClose", .busyName = "Panel32", .paneName = "TelnetMemo",
     .saveGroup = TelnetFields,
     .searchable = false},

    {.pageName = "HttpPage", .caption = "HTTP", .menuText = "HTTP", .shortcut = "Ctrl+Y", .toolbarHint = "HTTP",
     .glyph = "H", .glyphColor = 0x0077b6, .statusIcon = "simgHttpPanel", .statusHint = "HTTP utility is working",
     .helpAnchor = "#info.htm#http", .toolbarSeparator = true, .menuSeparator = true, .statusRank = 20,
     .strip = K::Single, .box1 = "URLCombo", .box1Label = "URL",
     .startName = "HttpStart", .stopName = "HttpStop", .busyName = "Panel29", .paneName = "HttpMemo",
     .saveGroup = HttpFields, .soundIndex = 10,
     .saveHtml = true, .optionsItem = true, .browserItem = true},

    {.pageName = "MonitorPage", .caption = "IP Monitor", .menuText = "IP &Monitor", .shortcut = "Ctrl+U",
     .toolbarHint = "IP Monitor", .glyph = "M", .glyphColor = 0x9d0208, .statusIcon = "simgIPMonPanel",
     .statusHint = "IP Monitor now is working", .helpAnchor = "#info.htm#page13", .statusRank = 150,
     .cleared = false, .searchable = false},

    {.pageName = "HostMonPage", .caption = "Host Monitor", .menuText = "&Host Monitor", .shortcut = "Ctrl+I",
     .toolbarHint = "Host Monitor", .glyph = "HM", .glyphColor = 0x386641, .statusIcon = "simgHostMonPanel",
     .statusHint = "HostMonitor now is working", .helpAnchor = "#info.htm#page14", .statusRank = 160,
     .closeRank = 120,
     .strip = K::Latching, .startName = "HostMonOnOffBtn", .startText = "Start",
     .listName = "HostList1", .columnsKey = "HostmonCol",
     .cleared = false, .adoptsPalette = true},

    {.pageName = "TrapPage", .caption = "Trap Watcher", .menuText = "Trap Watcher", .shortcut = "Ctrl+O",
     .toolbarHint = "SNMP Trap Watcher", .glyph = "Tp", .glyphColor = 0xc9184a, .statusIcon = "simgTrapPanel",
     .statusHint = "Trap Watcher is started", .helpAnchor = "#info.htm#traps", .menuSeparator = true,
     .statusRank = 180, .closeRank = 130,
     .strip = K::Latching, .startName = "TrapStartBtn", .startText = "Start",
     .listName = "TrapListView", .columnsKey = "TrapListCol",
     .saveGroup = TrapWatcherFields,
     .resumeQuestion = "TrapWatcher was active last time. Do you want to activate it now?",
     .cleared = false, .adoptsPalette = true},
};

QList<int> pagesByRank(int PageDef::*rank)
{
    QList<int> out;
    for (int i = 0; i < PageCount; ++i)
        if (Pages[i].*rank >= 0) out.append(i);
    std::stable_sort(out.begin(), out.end(), [rank](int a, int b) { return Pages[a].*rank < Pages[b].*rank; });
    return out;
}

} // namespace

const PageDef& pageDef(int index)
{
    if (index < 0 || index >= PageCount) index = 0;
    return Pages[index];
}

int pageIndexByName(const QString& pageName)
{
    for (int i = 0; i < PageCount; ++i)
        if (pageName == QLatin1String(Pages[i].pageName)) return i;
    return -1;
}

QList<int> StatusIconOrder()
{
    QList<int> out = pagesByRank(&PageDef::statusRank);
    out.removeIf([](int i) { return !*Pages[i].statusIcon; });
    return out;
}

QList<int> CloseStopOrder()
{
    return pagesByRank(&PageDef::closeRank);
}
