#include "app/ui/pagedefs.h"

namespace {

using K = StripKind;

// clang-format off
const PageDef Pages[PageCount] = {
    {"InfoPage", "Local Info", "Local configuration", "&Local Info", "Ctrl+1", "Local Info",
     "", "", "", K::None, "", "", "", "", "", "", "", "", "", "LocalInfoMemo", "", 0, -1, -1, false},
    {"Info2Page", "Connections", "Current network connections", "&Connections", "Ctrl+2", "Connections",
     "simgConnmonPanel", "Connectoin monitor now is working", "#info.htm#page2", K::None,
     "", "", "", "", "", "", "", "", "", "", "ConnectionsView", 0, -1, -1, false},
    {"NetBIOSPage", "NetBIOS", "Network interface scanner", "&NetBIOS", "Ctrl+3", "NetBIOS",
     "simgNetBIOSPanel", "NetBIOS utility now is working", "#info.htm#page3", K::Scanner,
     "NetBIOSFromListChk", "NetBIOSStartAddr", "", "NetBIOSStart", "&Start", "NetBIOSStop",
     "NetBIOSKeepBtn", "Keep only found resources", "Panel21", "NetBIOSMemo", "", 10, 1, 8, true},
    {"NBScanPage", "NB Scanner", "Shared resource scanner", "N&B Scanner", "Ctrl+4", "NB Scanner",
     "simgNBScanPanel", "NB Scanner now is working", "#info.htm#page15", K::Scanner,
     "NBScanFromList", "NBStartAddr", "NBEndAddr", "StartNBScan", "&Start", "StopNBScan",
     "SpeedButton1", "Keep only found resources", "Panel22", "", "NBScanList", 13, 2, 9, true},
    {"SnmpScanPage", "SNMP Scanner", "", "SNMP Scanner", "Ctrl+M", "SNMP Scanner",
     "simgSnmpPanel", "SNMP Scanner is started", "#info.htm#snmpscan", K::Scanner,
     "snmpScanFromList", "snmpStartAddr", "snmpEndAddr", "StartSnmpScan", "&Start", "StopSnmpScan",
     "snmpCompactBtn", "Keep only found resources", "Panel34", "", "snmpScanList", 19, 17, 12, true},
    {"Scan1Page", "Name Scanner", "Host name scanner", "Name &Scanner", "Ctrl+5", "Name Scanner",
     "simgHostScanPanel", "Name Scanner now is working", "#info.htm#page4", K::Scanner,
     "Scan1FromList", "StartAddr", "EndAddr", "StartNameScan", "&Start", "StopBtn",
     "KeepScan", "Keep only found resources", "Panel23", "Scan1Memo", "", 1, 3, 0, true},
    {"ScanPortsPage", "Port Scanner", "TCP port scanner", "&Port Scanner", "Ctrl+6", "Port Scanner",
     "simgPortsPanel", "Port Scanner now is working", "#info.htm#page5", K::Scanner,
     "ScanPortFromList", "PortsStartAddr", "PortsEndAddr", "PortsScanStart", "&Start", "PortsScanStop",
     "KeepScanPorts", "Keep only found resources", "Panel24", "PortsMEmo", "", 2, 4, 1, true},
    {"UDPPage", "UDP Scanner", "", "UDP Scanner", "Ctrl+7", "UDP Scanner",
     "simgUdpPanel", "UDP Scanner is working", "#info.htm#udpscanner", K::Scanner,
     "UdpListChk", "UdpStartAddr", "UDPEndAddr", "UdpStart", "&Start", "UdpStop",
     "udpCompactBtn", "Keep records about open ports only", "Panel31", "UdpMemo", "", 17, 13, 11, true},
    {"PingPage", "Ping Scanner", "Ping scanner", "P&ing Scanner", "Ctrl+8", "Ping Scanner",
     "simgPingPanel", "Ping Scanner now is working", "#info.htm#page6", K::Scanner,
     "PingFromList", "PingStartAddr", "PingEndAddr", "StartPingScan", "&Start", "StopPingScan",
     "KeepPingReplayBtn", "Keep only found resources", "Panel25", "PingScanMemo", "", 3, 5, 2, true},
    {"TracePage", "Trace", "Trace network route", "&Trace", "Ctrl+9", "Trace",
     "simgTracePanel", "Trace utility  now is working", "#info.htm#page7", K::Single,
     "", "TraceHost", "", "StartTrace", "&Start", "StopTrace", "", "", "Panel18", "TraceMemo", "", 4, 6, 3, false},
    {"WhoIsPage", "WhoIs", "Get Internet domain information from the NIC (Network Information Center)",
     "&Who Is", "Ctrl+Q", "WhoIs", "simgWhoisPanel", "WhoIs utility now is working", "#info.htm#page8", K::Single,
     "", "WhoIsQuery", "WhoIsServer", "StartWhoIs", "&Start", "StopWhoIs", "", "", "Panel17", "WhoisMemo", "", 5, 7, 4, false},
    {"FingerPage", "Finger", "Get user information from remote host via the Finger protocol",
     "&Finger", "Ctrl+W", "Finger", "simgFingerPanel", "Finger utility now is working", "#info.htm#page9", K::Single,
     "FingerFromListChk", "FingerHost", "", "StartFinger", "&Start", "StopFinger", "", "", "Panel19", "FingerMemo", "", 6, 8, 5, false},
    {"LookUpPage", "NS Lookup", "Look up DNS information by domain name/IP address", "&LookUp", "Ctrl+E",
     "NS Lookup", "simgLookupPanel", "Lookup utility now is working", "#info.htm#page10", K::Single,
     "CheckBox6", "LookUpHost", "", "LookUpStart", "&Start", "LookUpStop", "", "", "Panel20", "LookupMemo", "", 7, 9, 6, true},
    {"TimePage", "Get Time", "Get Time from TimeServers", "&Get Time", "Ctrl+R", "Get Time",
     "simgGettimePanel", "GetTime utility now is working", "#info.htm#page11", K::Single,
     "", "TimeHost", "", "GetTimeBtn", "&Get Time", "GetTimeStop", "", "", "Panel30", "GetTimeMemo", "", 8, -1, 7, false},
    {"TelnetPage", "Telnet", "Telnet client", "T&elnet", "Ctrl+T", "Telnet",
     "simgTelnetPanel", "Telnet now is working", "#info.htm#page12", K::Single,
     "", "TelnetHost", "TelnetPort", "TelnetStart", "&Start", "TelnetClose", "", "", "Panel32", "TelnetMemo", "", 9, 10, -1, false},
    {"HttpPage", "HTTP", "", "HTTP", "Ctrl+Y", "HTTP",
     "simgHttpPanel", "HTTP utility is working", "#info.htm#http", K::Single,
     "", "URLCombo", "", "HttpStart", "&Start", "HttpStop", "", "", "Panel29", "HttpMemo", "", 16, 12, 10, false},
    {"MonitorPage", "IP Monitor", "", "IP &Monitor", "Ctrl+U", "IP Monitor",
     "simgIPMonPanel", "IP Monitor now is working", "#info.htm#page13", K::None,
     "", "", "", "", "", "", "", "", "", "", "", 0, -1, -1, false},
    {"HostMonPage", "Host Monitor", "", "&Host Monitor", "Ctrl+I", "Host Monitor",
     "simgHostMonPanel", "HostMonitor now is working", "#info.htm#page14", K::Latching,
     "", "", "", "HostMonOnOffBtn", "Start", "", "", "", "", "", "HostList1", 0, -1, -1, false},
    {"TrapPage", "Trap Watcher", "", "Trap Watcher", "Ctrl+O", "SNMP Trap Watcher",
     "simgTrapPanel", "Trap Watcher is started", "#info.htm#traps", K::Latching,
     "", "", "", "TrapStartBtn", "Start", "", "", "", "", "", "TrapListView", 18, -1, -1, false},
};
// clang-format on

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

const int StatusIconOrder[18] = {
    ConnectionsPageIndex, HttpPageIndex,     UdpScanPageIndex, NetBIOSPageIndex,  NBScanPageIndex,
    NameScanPageIndex,    PortScanPageIndex, PingScanPageIndex, TracePageIndex,   WhoIsPageIndex,
    FingerPageIndex,      LookUpPageIndex,   TimePageIndex,    TelnetPageIndex,   IPMonitorPageIndex,
    HostMonPageIndex,     SnmpScanPageIndex, TrapPageIndex,
};

const int CloseStopOrder[11] = {
    NetBIOSPageIndex, WhoIsPageIndex,  NBScanPageIndex, FingerPageIndex,  NameScanPageIndex, LookUpPageIndex,
    PortScanPageIndex, TimePageIndex,  PingScanPageIndex, TelnetPageIndex, TracePageIndex,
};

bool ToolbarSeparatorAfter(int index)
{
    return index == ConnectionsPageIndex || index == PingScanPageIndex || index == TimePageIndex
        || index == HttpPageIndex;
}

bool MenuSeparatorAfter(int index)
{
    return index == NetBIOSPageIndex || index == PingScanPageIndex || index == LookUpPageIndex
        || index == HttpPageIndex || index == TrapPageIndex;
}
