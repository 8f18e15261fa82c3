#include "shell/OptDlg.h"

#include "app/datafolder.h"
#include "app/history.h"
#include "app/inifile.h"
#include "app/optionlimits.h"
#include "app/profiles.h"
#include "app/settings.h"
#include "clients/ui/whoisdlg.h"
#include "clients/whoislist.h"
#include "monitors/TrapFilter.h"
#include "monitors/ui/TrapWin.h"
#include "net/AddrList.h"
#include "platform/sound.h"
#include "scanners/PortList.h"
#include "scanners/portscan.h"
#include "scanners/ScanLists.h"
#include "scanners/UdpCheck.h"
#include "scanners/ui/PortEdit.h"
#include "scanners/ui/UdpSrvWin.h"
#include "shell/debugWin.h"
#include "shell/mainwin.h"
#include "snmp/ui/SnmpFieldWin.h"
#include "uikit/asker.h"
#include "uikit/helpLib2.h"
#include "uikit/pagedefs.h"
#include "uikit/shellhooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QToolButton>
#include <QMouseEvent>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>
#include <span>

namespace {

enum class C {
    Check,    // check box: "0"/"1"
    Spin,     // number box, limits from optionlimits
    Track,    // number box with a track bar that follows it
    Seconds,  // number box in seconds for a key in milliseconds
    Radio,    // radio group: the item index
    Combo,    // drop-down list: the item index (+ offset)
    Text,     // line edit
    Password, // masked line edit
    EditText, // editable drop-down (history and presets)
    Choice,   // drop-down list holding a text (the help language)
};

// One control bound to one settings key.
struct Row {
    int node;
    const char* group;    // caption of the group box around it ("" : none)
    C kind;
    const char* section;
    const char* key;
    const char* caption;
    const char* items = "";   // "|"-separated items of a radio group or drop-down
    const char* enabler = ""; // "Name": usable while that box is ticked; "Name=1,2" / "Name!=3": by item index
    int maxLength = 0;        // texts
    int offset = 0;           // Combo: stored value = index + offset
    int scale = 1;            // Track: the track bar counts value / scale
};

using N = TOptionsDlg::Node;

// clang-format off
const Row kRows[] = {
    // Preferences
    {N::OtherNode, "", C::Radio, "Environ", "Palette", " Color Pallette  ", "System|Black/Green|Blue/LightBlue|Blue/Yellow"},
    {N::OtherNode, "", C::EditText, "Environ", "FontName", "Output windows font", "", "", 60},
    {N::OtherNode, "", C::Spin, "Environ", "FontSize", "Size"},
    {N::OtherNode, "", C::EditText, "Environ", "TelnetFontName", "Terminal window font", "", "", 60},
    {N::OtherNode, "", C::Spin, "Environ", "TelnetFontSize", "Size"},
    {N::OtherNode, "", C::Check, "Environ", "MinToTray", "Minimize to Tray"},
    {N::OtherNode, "", C::Check, "Environ", "StayFormTop", "Always on top"},
    {N::OtherNode, "", C::Check, "Environ", "ClearOldInfo", "Clear old info"},
    {N::OtherNode, "", C::Check, "Environ", "FinalScrollDown", "Scroll down "},
    {N::OtherNode, " AutoSave options  ", C::Check, "Environ", "AutoSave", "Auto save main window options"},
    {N::OtherNode, " AutoSave options  ", C::Check, "Environ", "CurrPageSave", "Auto save current page"},
    {N::OtherNode, " AutoSave options  ", C::Check, "Environ", "KeptAddresses", "Keep recent addresses"},
    {N::OtherNode, " AutoSave options  ", C::Spin, "Environ", "DeepAddresses", "Depth", "", "Environ_KeptAddresses"},
    {N::OtherNode, "", C::Choice, "Language", "Help", "Help language"},
    // Interface (the three bar radios are built in code)
    {N::InterfaceNode, "", C::Check, "Environ", "PageMultiLine", "Use multiple rows if needed"},
    {N::InterfaceNode, "", C::Check, "Environ", "ShowScanListAfterChecked",
     "When selecting the \"Use List\" option, show the Scan List dialog"},
    // Connection Monitor
    {N::ConnNode, "", C::Check, "ConnList", "AutoRefreh", "Auto refresh every"},
    {N::ConnNode, "", C::Spin, "ConnList", "RefrehTime", "msec", "", "ConnList_AutoRefreh"},
    {N::ConnNode, "", C::Check, "ConnList", "ConnSaveLog", "Save to log file"},
    {N::ConnNode, "", C::Text, "ConnList", "ConnLogFile", "Log file", "", "ConnList_ConnSaveLog"},
    {N::ConnNode, "", C::Check, "ConnList", "ConnShowHostName", "Display host names"},
    {N::ConnNode, "", C::Check, "ConnList", "ConnShowPorts", "Display port names"},
    {N::ConnNode, " Filter  ", C::Radio, "ConnList", "ConnIPVer", "Address family", "IPv4|IPv6|IPv4 & IPv6"},
    {N::ConnNode, " Filter  ", C::Check, "ConnList", "ConnShowTCP", "Show TCP ports"},
    {N::ConnNode, " Filter  ", C::Check, "ConnList", "ConnShowUDP", "Show UDP ports"},
    {N::ConnNode, " Filter  ", C::Check, "ConnList", "ConnShowListen", "Show listening ports"},
    {N::ConnNode, " Filter  ", C::Check, "ConnList", "ConnShowConn", "Show connected ports"},
    {N::ConnNode, " Filter  ", C::Check, "ConnList", "ConnShowOther", "Show other statuses"},
    {N::ConnNode, "", C::Radio, "ConnList", "ConnFilterMode", " Address filter  ", "Not filtered|Include filter|Exclude filter"},
    {N::ConnNode, "", C::Radio, "ConnList", "ConnFilterMode2", " Apply for  ", "Local IP|Remote IP|Both", "ConnList_ConnFilterMode!=0"},
    // NB Scanner
    {N::NBScanNode, " Before scanning  ", C::Check, "NBScanner", "NBScanGetName", "Get host name before scanning resources"},
    {N::NBScanNode, " Before scanning  ", C::Check, "NBScanner", "SkipIfNotResolve", "Skip address if cannot be resolved", "", "NBScanner_NBScanGetName"},
    {N::NBScanNode, " Before scanning  ", C::Check, "NBScanner", "NBScanPing", "Ping before scanning resources"},
    {N::NBScanNode, " Before scanning  ", C::Check, "NBScanner", "SkipIfNoReply", "Skip address if not responding", "", "NBScanner_NBScanPing"},
    {N::NBScanNode, "  Scanner options  ", C::Check, "NBScanner", "NBScanDetectOS", "Detect OS"},
    {N::NBScanNode, "  Scanner options  ", C::Check, "NBScanner", "NBScanScanRes", "Scan resources"},
    {N::NBScanNode, "", C::Check, "NBScanner", "SoundIfFound", "Play sound when resource is found"},
    {N::NBScanNode, "", C::Text, "NBScanner", "FoundSound", "Sound file", "", "NBScanner_SoundIfFound"},
    {N::NBScanNode, " Share listing  ", C::Text, "NBScanner", "SmbUser", "User (empty: anonymous)", "", "", 60},
    {N::NBScanNode, " Share listing  ", C::Password, "NBScanner", "SmbPassword", "Password", "", "", 60},
    // SNMP Scanner (the community and field lists are built in code)
    {N::SnmpScanNode, " Prior to scanning  ", C::Check, "SnmpScan", "PingBeforeScan", "Ping before SNMP request"},
    {N::SnmpScanNode, " Prior to scanning  ", C::Check, "SnmpScan", "SkipNonReplied", "Skip address that is not responding", "", "SnmpScan_PingBeforeScan"},
    {N::SnmpScanNode, " Prior to scanning  ", C::Check, "SnmpScan", "GetHostName", "Get host name before SNMP requests"},
    {N::SnmpScanNode, " Prior to scanning  ", C::Check, "SnmpScan", "SkipUnresolved", "Skip address that cannot be resolved", "", "SnmpScan_GetHostName"},
    {N::SnmpScanNode, " Scan options  ", C::Spin, "SnmpScan", "Port", "Port"},
    {N::SnmpScanNode, " Scan options  ", C::Spin, "SnmpScan", "Timeout", "Timeout"},
    {N::SnmpScanNode, " Scan options  ", C::Spin, "SnmpScan", "Retries", "Retries"},
    {N::SnmpScanNode, " Scan options  ", C::Combo, "SnmpScan", "SnmpVer", "Ver", "1|2c"},
    // Port Scanner (the ports to scan are built in code)
    {N::PortScanNode, " Before scanning ports  ", C::Check, "ScanPorts", "LookUpBeforeScanPorts", "Get host name before scanning ports"},
    {N::PortScanNode, " Before scanning ports  ", C::Check, "ScanPorts", "SkipIfNotResolve", "Skip address if cannot be resolved", "", "ScanPorts_LookUpBeforeScanPorts"},
    {N::PortScanNode, " Before scanning ports  ", C::Check, "ScanPorts", "PingBeforeScan", "Ping before scanning ports"},
    {N::PortScanNode, " Before scanning ports  ", C::Check, "ScanPorts", "SkipIfNoReply", "Skip address if not responding", "", "ScanPorts_PingBeforeScan"},
    {N::PortScanNode, " When detecting an open port  ", C::Check, "ScanPorts", "ShowHostMessages", "Show remote service messages"},
    {N::PortScanNode, " When detecting an open port  ", C::Spin, "ScanPorts", "MessageTimeWait", "Time to wait for messages (sec)", "", "ScanPorts_ShowHostMessages"},
    {N::PortScanNode, " When detecting an open port  ", C::Text, "ScanPorts", "SendStrToService", "String to send to remote port", "", "ScanPorts_ShowHostMessages"},
    {N::PortScanNode, "", C::Check, "ScanPorts", "ShowOpenPortsOnly", "Show open ports only"},
    {N::PortScanNode, "", C::Check, "Services", "ShowPortName", "Show port names"},
    {N::PortScanNode, "", C::Check, "Services", "ShowPortDescription", "Show port descriptions"},
    // UDP Scanner
    {N::UdpNode, " Before scanning ports  ", C::Check, "UDPTester", "GetHostName", "Get host name before scanning ports"},
    {N::UdpNode, " Before scanning ports  ", C::Check, "UDPTester", "SkipUnresolved", "Skip address if cannot be resolved", "", "UDPTester_GetHostName"},
    {N::UdpNode, " Before scanning ports  ", C::Check, "UDPTester", "PingBeforeScan", "Ping before scanning ports"},
    {N::UdpNode, " Before scanning ports  ", C::Check, "UDPTester", "SkipNonReplied", "Skip address if not responding", "", "UDPTester_PingBeforeScan"},
    {N::UdpNode, "", C::Spin, "UDPTester", "Timeout", "Timeout"},
    {N::UdpNode, "", C::Spin, "UDPTester", "Retries", "Retries"},
    {N::UdpNode, "", C::Check, "UDPTester", "ShowOpenedOnly", "Show hosts with open ports only"},
    {N::UdpNode, "", C::Check, "UDPTester", "ShowNames", "Show port names"},
    {N::UdpNode, "", C::Check, "UDPTester", "ShowReply", "Show service reply"},
    {N::UdpNode, "", C::Check, "UDPTester", "ShowDescr", "Show port descriptions"},
    // Ping/Trace
    {N::PingNode, "", C::Track, "Ping_Trace", "Packets", "Packets to send"},
    {N::PingNode, "", C::Track, "Ping_Trace", "PacketSize", "Packet size"},
    {N::PingNode, "", C::Track, "Ping_Trace", "Timeout", "Timeout (msec)", "", "", 0, 0, 1000},
    {N::PingNode, "", C::Track, "Ping_Trace", "TTL", "Time To Live (TTL)"},
    {N::PingNode, "", C::Track, "Ping_Trace", "Hops", "Number of hops"},
    {N::PingNode, "", C::Check, "Ping_Trace", "StopTrace", "Stop tracing when a non-responding device is encountered"},
    {N::PingNode, "", C::Check, "Environ", "ShowHostsDescription", "Show host descriptions"},
    // NS Lookup
    {N::LookupNode, "", C::Radio, "Lookup", "Mode", " Lookup mode  ", "Standard lookup using the system resolver|Advanced Name Server Lookup"},
    {N::LookupNode, " DNS Server  ", C::EditText, "Lookup", "Server", "Address", "", "Lookup_Mode=1"},
    {N::LookupNode, " DNS Server  ", C::Spin, "Lookup", "Port", "Port", "", "Lookup_Mode=1"},
    {N::LookupNode, " DNS Server  ", C::Radio, "Lookup", "Protocol", "Protocol", "UDP|TCP", "Lookup_Mode=1"},
    {N::LookupNode, " Connection  ", C::Spin, "Lookup", "Timeout", "Timeout (sec)", "", "Lookup_Mode=1"},
    {N::LookupNode, " Connection  ", C::Spin, "Lookup", "Retries", "Retries", "", "Lookup_Mode=1"},
    {N::LookupNode, " DNS Query  ", C::Check, "Lookup", "Recursion", "Use recursion", "", "Lookup_Mode=1"},
    {N::LookupNode, " DNS Query  ", C::Combo, "Lookup", "Query", "Record query: ", "A|ANY|CNAME|HINFO|MX|NS|PTR|SOA|TXT|SPF|AAAA", "Lookup_Mode=1"},
    {N::LookupNode, " DNS Query  ", C::Combo, "Lookup", "ReplyMode", "Show reply:", "Compact|Medium|Full info", "Lookup_Mode=1"},
    // HTTP
    {N::HttpNode, "", C::Combo, "HTTP", "Request", "Request", "HEADER|GET|POST"},
    {N::HttpNode, "", C::EditText, "HTTP", "PostData", "Post data", "", "HTTP_Request=2"},
    {N::HttpNode, "", C::Check, "HTTP", "Redirect", "Follow redirect"},
    {N::HttpNode, " Authorization ", C::Text, "HTTP", "Username", "User name", "", "", 40},
    {N::HttpNode, " Authorization ", C::Password, "HTTP", "Password", "Password", "", "", 40},
    {N::HttpNode, " Proxy ", C::EditText, "HTTP", "ProxyHost", "Proxy address"},
    {N::HttpNode, " Proxy ", C::Spin, "HTTP", "ProxyPort", "Proxy port"},
    {N::HttpNode, " Proxy authorization ", C::Text, "HTTP", "ProxyUser", "User name", "", "", 40},
    {N::HttpNode, " Proxy authorization ", C::Password, "HTTP", "ProxyPswd", "Password", "", "", 40},
    {N::HttpNode, "", C::EditText, "HTTP", "Agent", "Agent",
     "Netvane/2.0|Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0"
     "|Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36"
     "|Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:115.0) Gecko/20100101 Firefox/115.0"
     "|Mozilla/5.0 (Macintosh; Intel Mac OS X 13_5) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/16.6 Safari/605.1.15"
     "|Mozilla/4.0 (compatible; MSIE 6.0)|Opera/9.80 (X11; Linux x86_64) Presto/2.12.388 Version/12.16"
     "|Lynx/2.9.0 libwww-FM/2.14|Wget/1.21.3|curl/7.88.1|aria2/1.36.0"},
    {N::HttpNode, "", C::Spin, "HTTP", "Timeout", "Timeout (sec)"},
    {N::HttpNode, "", C::Spin, "HTTP", "BodyLimit", "Body limit (MiB)"},
    {N::HttpNode, "", C::Check, "HTTP", "ShowTags", "Display HTTP header and HTML tags"},
    {N::HttpNode, "", C::Check, "HTTP", "CookiesOn", "Allow per-session cookies"},
    // IP Monitor
    {N::MonitorNode, "", C::Seconds, "IP_Monitor", "MonTime", "Refresh interval (sec)"},
    {N::MonitorNode, "", C::Spin, "IP_Monitor", "TCPMonX", "TCP monitor X-Grids"},
    {N::MonitorNode, "", C::Spin, "IP_Monitor", "TCPMonY", "TCP monitor Y-Grids"},
    {N::MonitorNode, "", C::Spin, "IP_Monitor", "UDPMonX", "UDP monitor X-Grids"},
    {N::MonitorNode, "", C::Spin, "IP_Monitor", "UDPMonY", "UDP monitor Y-Grids"},
    {N::MonitorNode, "", C::Spin, "IP_Monitor", "ICMPmonX", "ICMP monitor X-Grids"},
    {N::MonitorNode, "", C::Spin, "IP_Monitor", "ICMPMonY", "ICMP monitor Y-Grids"},
    {N::MonitorNode, "", C::Check, "IP_Monitor", "ShowCounters", "Show packet counters"},
    // Host Monitor
    {N::HMonitorNode, "", C::Combo, "HostMonitor", "MonitorStyle", "Style", "Report|List|Icon|Small icon"},
    {N::HMonitorNode, "", C::Check, "HostMonitor", "ShowGrid", "Show grid lines"},
    {N::HMonitorNode, "", C::Combo, "HostMonitor", "SortedBy", "Sort by",
     "Unsorted|Host name|Status|Reply Time|Last test time|Alive/Dead Ratio|Average Reply Time|Comment|Interval|Timeout", "", 0, -1},
    {N::HMonitorNode, "", C::Radio, "HostMonitor", "StartStopMode", " Start/Stop  ", "Start upon loading|Stop upon loading|Restore last status"},
    {N::HMonitorNode, "", C::Radio, "HostMonitor", "RefreshMode", " Refresh options  ",
     "Always check status when host properties are changed|Ask confirmation before checking status|Do not update status when host properties are changed"},
    {N::HMonitorNode, "", C::Spin, "HostMonitor", "TestsPerTick", "Tests started a second"},
    // Logging
    {N::HMonitorLogNode, "", C::Radio, "HostMonitor", "LogNameMethod", " Log into the file specified ",
     "Log to the file|Automatically change file name every month|Automatically change file name every day|Disable logging"},
    {N::HMonitorLogNode, "", C::Text, "HostMonitor", "LogFile", "File", "", "HostMonitor_LogNameMethod=0"},
    {N::HMonitorLogNode, "", C::Text, "HostMonitor", "LogFile2", "Template", "", "HostMonitor_LogNameMethod=1,2"},
    {N::HMonitorLogNode, "", C::Radio, "HostMonitor", "LogSaveMode", "", "Save all information|Save only if host changes status", "HostMonitor_LogNameMethod!=3"},
    {N::HMonitorLogNode, "", C::Radio, "HostMonitor", "LogFormat", " Log format  ", "TXT file|HTML file"},
    // Trap Watcher
    {N::TrapNode, "", C::Spin, "TrapWatcher", "Port", "Receive traps on UDP port #"},
    {N::TrapNode, " Display ", C::Spin, "TrapWatcher", "MaxItems", "Display latest (messages)"},
    {N::TrapNode, " Display ", C::Radio, "TrapWatcher", "Display", "", "Display all received traps|Display filtered traps only|Display all traps, mark filtered"},
    {N::TrapNode, " Log into ", C::Text, "TrapWatcher", "LogFile", "File"},
    {N::TrapNode, " Log into ", C::Radio, "TrapWatcher", "LogMode", "", "Log all traps|Log filtered traps|Disable logging"},
    {N::TrapNode, "", C::EditText, "TrapWatcher", "ExtCmd", "Execute external command",
     "logger -t netvane \"%s\"|notify-send \"Trap\" \"%s\""},
    {N::TrapNode, "", C::Radio, "TrapWatcher", "ExtMode", "", "for all traps|for filtered traps|do not execute"},
};
// clang-format on

const char* const kNodeCaptions[] = {
    "Preferences", "Interface", "HTML Colors", "Sounds", "Connections", "NB Scanner", "SNMP Scanner",
    "Port Scanner", "Port List", "UDP Scanner", "Ping/Trace", "WhoIs", "NS Lookup", "HTTP", "IP Monitor",
    "Host Monitor", "Logging", "Trap Watcher", "Scan List"};
const char* const kPageCaptions[] = {
    "Preferences", "Interface", "HTML Colors", "Sounds", "Connection Monitor", "NB Scanner", "SNMP Scanner",
    "Port Scanner", "Port List", "UDP Scanner", "Ping/Trace", "WhoIs", "NS Lookup", "HTTP", "IP Monitor",
    "Host Monitor", "Logging", "Trap Watcher", "Scan List"};
const char* const kPageNames[] = {
    "OtherPage", "InterfacePage", "HTMLPage", "SoundPage", "ConnPage", "NBScanPage", "SnmpScanPage",
    "PortScanPage", "PortsPage", "UDPPage", "PingPage", "WhoIsPage", "LookupPage", "HttpPage", "MonitorOptPage",
    "HMonitorPage", "HMonitorLogPage", "TrapPage", "ScanListPage"};
const char* const kAnchors[] = {
    "#Preferences", "#Interface", "#HTMLColors", "#Sound", "#Connections", "#NBScanner", "#SnmpScanner",
    "#PortScanner", "#Ports", "#UDPScanner", "#PingTrace", "#WhoIs", "#Lookup", "#HTTP", "#IPMonitor",
    "#HostMon", "#HostMonLog", "#traps", "#ScanList"};
// Children and their parents in the tree.
int parentNode(int node)
{
    switch (node) {
    case N::InterfaceNode:
    case N::HtmlNode:
    case N::SoundNode: return N::OtherNode;
    case N::PortsNode: return N::PortScanNode;
    case N::HMonitorLogNode: return N::HMonitorNode;
    default: return -1;
    }
}

const char* const kScanListItems[] = {"NetBIOS", "NB Scanner", "Name Scanner", "Port Scanner",
                                      "Ping Scanner", "NS Lookup", "UDP Tester", "SNMP Scanner"};

QString controlName(const Row& r)
{
    return QLatin1String(r.section) + QLatin1Char('_') + QLatin1String(r.key);
}

QStringList items(const char* text)
{
    return *text ? QString::fromLatin1(text).split(QLatin1Char('|')) : QStringList();
}

TOptionsDlg*& theDialog()
{
    static TOptionsDlg* dialog = nullptr;
    return dialog;
}

} // namespace

struct TOptionsDlg::Bound {
    const Row* row;
    QWidget* widget = nullptr;      // the control (a group box for radios)
    QLabel* label = nullptr;
    QButtonGroup* radios = nullptr;
    QSlider* slider = nullptr;
};

struct TOptionsDlg::Private {
    QList<Bound> bound;
    // Interface radios.
    QButtonGroup* toolbar = nullptr;
    QButtonGroup* tabs = nullptr;
    QButtonGroup* statusbar = nullptr;
    // Port Scanner: ports to scan.
    QButtonGroup* portsSource = nullptr;
    QComboBox* portsCombo = nullptr;
    // Port List.
    QListWidget* portList = nullptr;
    QLineEdit* selectedPorts = nullptr;
    // Scan List.
    QButtonGroup* scanMode = nullptr;
    QComboBox* scanCombo = nullptr;
    QPlainTextEdit* scanMemo = nullptr;
    QStringList lists[ScanListCount];
    int shownList = ScanListGlobal;
    // SNMP.
    QListWidget* communities = nullptr;
    QTreeWidget* fields = nullptr;
    // UDP checks (edited in the program's list at once).
    QListWidget* udp = nullptr;
    // Sounds.
    QListWidget* sounds = nullptr;
    QLineEdit* soundFile = nullptr;
    QCheckBox* aliveOn = nullptr;
    QLineEdit* aliveFile = nullptr;
    QCheckBox* deadOn = nullptr;
    QLineEdit* deadFile = nullptr;
    // Connection filter lines.
    QPlainTextEdit* connFilter = nullptr;
    // WhoIs working copy.
    WhoisListModel whois;
    QTableView* whoisView = nullptr;
    // HTML colours: the working values (blue in the high byte) and the preview's parts.
    std::array<int, 15> html{};
    QFrame* htmlPanel = nullptr;
    struct HtmlPart { QWidget* widget; int text; int background; }; // -1: none
    QList<HtmlPart> htmlParts;
    // IP Monitor colours: indexes into the 16-colour grid.
    std::array<int, 15> monitor{};
    QTreeWidget* monitorTree = nullptr;
    QWidget* colorGrid = nullptr;
    QButtonGroup* colorButtons = nullptr;
    // The trap filter's working copy (replaces the live one on OK).
    TTrapRec trap;
    // The Trap Watcher's mark colour (blue in the high byte).
    int markColor = 0;
    QToolButton* markButton = nullptr;
    // Fonts are listed on first entering the Preferences page.
    bool fontsListed = false;
    // The settings file when the dialog was shown (restored on Cancel after a profile switch).
    QString pathAtShow;
    int profileIndex = -1;
    bool loading = false;
};

TOptionsDlg* OptionsDlg()
{
    return theDialog();
}

TOptionsDlg::TOptionsDlg(QWidget* parent)
    : TDialogForm(parent), d_(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("OptionsDlg"));
    setWindowTitle(QStringLiteral("Options"));
    THelpSystem::addTexts(objectName(), OptionsHelpTexts());
    THelpSystem::addTexts(QString(), {
        {QStringLiteral("OkBtn"), QStringLiteral("Closes the dialog box and saves any changes you have made.")},
        {QStringLiteral("CancelBtn"), QStringLiteral("Closes the dialog without saving any changes you have made.")},
    });

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("NavigationTree"));
    tree_->setHeaderHidden(true);
    tree_->setMaximumWidth(170);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));

    QList<QTreeWidgetItem*> nodes;
    for (int n = 0; n < NodeCount; ++n) {
        const int parentIndex = parentNode(n);
        auto* item = parentIndex < 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(nodes.at(parentIndex));
        item->setText(0, QString::fromLatin1(kNodeCaptions[n]));
        item->setData(0, Qt::UserRole, n);
        nodes.append(item);
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(kPageNames[n]));
        auto* column = new QVBoxLayout(page);
        auto* title = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(kPageCaptions[n])));
        column->addWidget(title);
        pages_->addWidget(page);
    }
    tree_->expandAll();
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) pages_->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    connect(pages_, &QStackedWidget::currentChanged, this, [this, nodes](int index) {
        if (index >= 0 && index < nodes.size() && tree_->currentItem() != nodes.at(index))
            tree_->setCurrentItem(nodes.at(index));
        if (index == OtherNode) listFontsOnce();
    });

    buildTable();

    // Profiles and buttons.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Profile")));
    profiles_ = new QComboBox;
    profiles_->setObjectName(QStringLiteral("ProfilesCombo"));
    profiles_->setMinimumWidth(160);
    bottom->addWidget(profiles_);
    auto* saveAs = new QPushButton(QStringLiteral("Save as.."));
    saveAs->setObjectName(QStringLiteral("SaveProfileBtn"));
    saveAs->setToolTip(QStringLiteral("Save settings into new (or exists) profile"));
    auto* del = new QPushButton(QStringLiteral("Delete"));
    del->setObjectName(QStringLiteral("DeleteProfileBtn"));
    del->setToolTip(QStringLiteral("Delete selected profile"));
    bottom->addWidget(saveAs);
    bottom->addWidget(del);
    bottom->addStretch();
    auto* ok = new QPushButton(QStringLiteral("Ok"));
    ok->setObjectName(QStringLiteral("OkBtn"));
    ok->setToolTip(QStringLiteral("Save all settings"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    cancel->setToolTip(QStringLiteral("Cancel changes"));
    auto* help = new QPushButton(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("HelpBtn"));
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    bottom->addWidget(help);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (OkClick()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [this] { ShowHelpAt(this, QStringLiteral("#zaz_opt.htm") + pageAnchor(currentNode())); });
    connect(profiles_, &QComboBox::activated, this, &TOptionsDlg::ProfileChosen);
    connect(saveAs, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, QString(), DataFolder(), QStringLiteral("Ini files (*.ini);;All files (*)"));
        dialog.setObjectName(QStringLiteral("ProfileSaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ini"));
        if (asker().exec(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            SaveProfileAs(dialog.selectedFiles().first());
    });
    connect(del, &QPushButton::clicked, this, &TOptionsDlg::DeleteProfile);

    auto* body = new QHBoxLayout;
    body->addWidget(tree_);
    body->addWidget(pages_, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(body, 1);
    column->addLayout(bottom);
    column->setSizeConstraint(QLayout::SetFixedSize); // as large as the largest page

    tree_->setCurrentItem(nodes.first());
    tree_->setFocus();
}

TTrapRec& TOptionsDlg::trapFilterCopy()
{
    return d_->trap;
}

TOptionsDlg::~TOptionsDlg()
{
    if (theDialog() == this) theDialog() = nullptr;
}

// ---------------------------------------------------------------- building

void TOptionsDlg::showEvent(QShowEvent* event)
{
    TDialogForm::showEvent(event);
    // Parts of a control (the items of a radio group, a number box's track
    // bar) explain themselves with the control's text.
    static const QRegularExpression part(QStringLiteral("(_\\d+|Track)$"));
    for (QWidget* child : findChildren<QWidget*>()) {
        if (!child->whatsThis().isEmpty() || !child->objectName().contains(part)) continue;
        QString base = child->objectName();
        base.remove(part);
        child->setWhatsThis(THelpSystem::text(objectName(), base));
    }
    if (currentNode() == OtherNode) listFontsOnce();
}

void TOptionsDlg::listFontsOnce()
{
    if (d_->fontsListed) return;
    d_->fontsListed = true;
    // Listing the families can take a moment: the note shows until the lists
    // are filled on the next turn of the event loop.
    auto* note = new QLabel(QStringLiteral("Enumerating fonts. Wait please.."));
    note->setObjectName(QStringLiteral("FontsNote"));
    static_cast<QVBoxLayout*>(pages_->widget(OtherNode)->layout())->insertWidget(1, note);
    QTimer::singleShot(0, this, [this, note] {
        QStringList fixed, proportional;
        for (const QString& f : QFontDatabase::families()) (QFontDatabase::isFixedPitch(f) ? fixed : proportional).append(f);
        for (const char* key : {"Environ_FontName", "Environ_TelnetFontName"}) {
            auto* box = findChild<QComboBox*>(QLatin1String(key));
            const QString text = box->currentText();
            const QSignalBlocker block(box);
            box->clear();
            box->addItems(fixed + proportional);
            box->setCurrentText(text);
        }
        delete note;
    });
}

void TOptionsDlg::buildTable()
{
    // Rows go into the page's current container: a group box for rows with a
    // group caption, else a plain form; a change of group starts a new one.
    QHash<int, QString> lastId;
    QHash<int, QFormLayout*> lastForm;
    auto pageColumn = [this](int node) { return static_cast<QVBoxLayout*>(pages_->widget(node)->layout()); };
    auto formFor = [&](const Row& r) -> QFormLayout* {
        const QString id = QLatin1String(r.group);
        if (lastForm.contains(r.node) && lastId.value(r.node) == id) return lastForm.value(r.node);
        QFormLayout* form;
        if (*r.group) {
            auto* box = new QGroupBox(QString::fromLatin1(r.group));
            form = new QFormLayout(box);
            pageColumn(r.node)->addWidget(box);
        } else {
            auto* holder = new QWidget;
            form = new QFormLayout(holder);
            form->setContentsMargins(0, 0, 0, 0);
            pageColumn(r.node)->addWidget(holder);
        }
        lastId.insert(r.node, id);
        lastForm.insert(r.node, form);
        return form;
    };

    for (const Row& r : kRows) {
        if (r.node == N::SnmpScanNode && r.kind == C::Spin && QLatin1String(r.key) == QLatin1String("Port")) {
        }
        Bound b{&r};
        const QString name = controlName(r);
        const QString caption = QString::fromLatin1(r.caption);
        QFormLayout* form = formFor(r);
        switch (r.kind) {
        case C::Check: {
            auto* box = new QCheckBox(caption);
            box->setObjectName(name);
            connect(box, &QCheckBox::toggled, this, &TOptionsDlg::updateEnabling);
            form->addRow(box);
            b.widget = box;
            break;
        }
        case C::Spin:
        case C::Track: {
            auto* spin = new QSpinBox;
            spin->setObjectName(name);
            if (const OptionLimit* l = FindOptionLimit(QLatin1String(r.section), QLatin1String(r.key))) {
                spin->setRange(l->min, l->max);
                spin->setSingleStep(l->step);
            } else {
                spin->setRange(0, 0x7FFFFFFF);
            }
            b.label = new QLabel(caption);
            if (r.kind == C::Track) {
                auto* slider = new QSlider(Qt::Horizontal);
                slider->setObjectName(name + QStringLiteral("Track"));
                slider->setRange(spin->minimum() / r.scale, spin->maximum() / r.scale);
                connect(slider, &QSlider::valueChanged, spin, [spin, slider, scale = r.scale](int v) {
                    if (spin->value() / scale != v) spin->setValue(v * scale);
                    slider->setToolTip(QString::number(v));
                });
                connect(spin, &QSpinBox::valueChanged, slider, [slider, scale = r.scale](int v) {
                    if (slider->value() != v / scale) slider->setValue(v / scale);
                });
                auto* row = new QHBoxLayout;
                row->addWidget(slider, 1);
                row->addWidget(spin);
                form->addRow(b.label, row);
                b.slider = slider;
            } else {
                form->addRow(b.label, spin);
            }
            b.widget = spin;
            break;
        }
        case C::Seconds: {
            auto* spin = new QDoubleSpinBox;
            spin->setObjectName(name);
            spin->setDecimals(2);
            spin->setRange(0.01, 86400);
            spin->setSingleStep(0.5);
            b.label = new QLabel(caption);
            form->addRow(b.label, spin);
            b.widget = spin;
            break;
        }
        case C::Radio: {
            auto* box = new QGroupBox(caption);
            box->setObjectName(name);
            auto* column = new QVBoxLayout(box);
            b.radios = new QButtonGroup(box);
            const QStringList texts = items(r.items);
            for (int i = 0; i < texts.size(); ++i) {
                auto* radio = new QRadioButton(texts.at(i));
                radio->setObjectName(name + QLatin1Char('_') + QString::number(i));
                b.radios->addButton(radio, i);
                column->addWidget(radio);
            }
            connect(b.radios, &QButtonGroup::idToggled, this, [this](int, bool on) {
                if (on) updateEnabling();
            });
            form->addRow(box);
            b.widget = box;
            break;
        }
        case C::Combo: {
            auto* combo = new QComboBox;
            combo->setObjectName(name);
            combo->addItems(items(r.items));
            connect(combo, &QComboBox::currentIndexChanged, this, &TOptionsDlg::updateEnabling);
            b.label = new QLabel(caption);
            form->addRow(b.label, combo);
            b.widget = combo;
            break;
        }
        case C::Text:
        case C::Password: {
            auto* edit = new QLineEdit;
            edit->setObjectName(name);
            if (r.maxLength > 0) edit->setMaxLength(r.maxLength);
            if (r.kind == C::Password) edit->setEchoMode(QLineEdit::Password);
            b.label = new QLabel(caption);
            form->addRow(b.label, edit);
            b.widget = edit;
            break;
        }
        case C::Choice:
        case C::EditText: {
            auto* combo = new QComboBox;
            combo->setObjectName(name);
            combo->setEditable(r.kind == C::EditText);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(items(r.items));
            if (r.maxLength > 0) combo->lineEdit()->setMaxLength(r.maxLength);
            b.label = new QLabel(caption);
            form->addRow(b.label, combo);
            b.widget = combo;
            break;
        }
        }
        if (b.label) b.label->setBuddy(b.widget);
        d_->bound.append(b);
    }

    // The UDP page's exclusive ticks: descriptions exclude names and replies.
    auto* names = findChild<QCheckBox*>(QStringLiteral("UDPTester_ShowNames"));
    auto* reply = findChild<QCheckBox*>(QStringLiteral("UDPTester_ShowReply"));
    auto* descr = findChild<QCheckBox*>(QStringLiteral("UDPTester_ShowDescr"));
    connect(descr, &QCheckBox::clicked, this, [names, reply](bool on) {
        if (on) {
            names->setChecked(false);
            reply->setChecked(false);
        }
    });
    for (QCheckBox* other : {names, reply})
        connect(other, &QCheckBox::clicked, this, [descr](bool on) {
            if (on) descr->setChecked(false);
        });

    // The log format's extension question.
    auto* format = findChild<QGroupBox*>(QStringLiteral("HostMonitor_LogFormat"));
    auto* formatGroup = format->findChild<QButtonGroup*>();
    connect(formatGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on || d_->loading || !isVisible()) return;
        const QString ext = id == 1 ? QStringLiteral(".htm") : QStringLiteral(".txt");
        auto* file = findChild<QLineEdit*>(QStringLiteral("HostMonitor_LogFile"));
        auto* templ = findChild<QLineEdit*>(QStringLiteral("HostMonitor_LogFile2"));
        const QString name = findChild<QGroupBox*>(QStringLiteral("HostMonitor_LogNameMethod"))
                                     ->findChild<QButtonGroup*>()->checkedId() == 0 ? file->text() : templ->text();
        const QString suffix = QFileInfo(name).suffix();
        if (suffix.isEmpty() || QLatin1Char('.') + suffix.toLower() == ext) return;
        if (!asker().confirm(this, QStringLiteral("Change file extension to ") + ext + QLatin1Char('?'))) return;
        for (QLineEdit* edit : {file, templ}) {
            const QString text = edit->text();
            const int dot = text.lastIndexOf(QLatin1Char('.'));
            const int slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
            edit->setText((dot > slash ? text.left(dot) : text) + ext);
        }
    });
    // The month and day items set the template's file-name part, keeping its folder.
    auto* method = findChild<QGroupBox*>(QStringLiteral("HostMonitor_LogNameMethod"))->findChild<QButtonGroup*>();
    connect(method, &QButtonGroup::idClicked, this, [this](int id) {
        if (id != 1 && id != 2) return;
        auto* templ = findChild<QLineEdit*>(QStringLiteral("HostMonitor_LogFile2"));
        const QString text = templ->text();
        const int slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
        templ->setText(text.left(slash + 1) + (id == 1 ? QStringLiteral("%mmyyyy%.log") : QStringLiteral("%ddmmyyyy%.log")));
    });

    buildInterfacePage();
    buildHtmlPage();
    buildMarkColor();
    buildMonitorColors();
    buildSoundPage();
    buildUdpPage();
    buildConnFilter(pages_->widget(ConnNode));
    buildSnmpPage();
    buildPortScanPage();
    buildPortsPage();
    buildWhoIsPage();
    buildScanListPage();
    for (int n = 0; n < NodeCount; ++n) static_cast<QVBoxLayout*>(pages_->widget(n)->layout())->addStretch();
}

namespace {
QColor fromBgr(int bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
int toBgr(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// A command button added to a page's button column.
template <typename Context, typename Slot>
void columnButton(QBoxLayout* column, Context* context, const char* name, const char* text, Slot slot,
                  const char* hint = "")
{
    auto* b = new QPushButton(QString::fromLatin1(text));
    b->setObjectName(QString::fromLatin1(name));
    if (*hint) b->setToolTip(QString::fromLatin1(hint));
    QObject::connect(b, &QPushButton::clicked, context, slot);
    column->addWidget(b);
}
} // namespace

QWidget* TOptionsDlg::buildHtmlPage()
{
    QWidget* page = pages_->widget(HtmlNode);
    auto* hint = new QLabel(QStringLiteral("Click a text to change its colour, right-click it to change its background; "
                                           "click the page to change the page colour."));
    hint->setWordWrap(true);
    d_->htmlPanel = new QFrame;
    d_->htmlPanel->setObjectName(QStringLiteral("HtmlPreview"));
    d_->htmlPanel->setAutoFillBackground(true);
    d_->htmlPanel->setFrameShape(QFrame::StyledPanel);
    d_->htmlPanel->installEventFilter(this);
    d_->htmlPanel->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* column = new QVBoxLayout(d_->htmlPanel);
    auto part = [&](QWidget* w, const char* name, int text, int background) {
        w->setObjectName(QString::fromLatin1(name));
        w->setAutoFillBackground(background >= 0);
        w->setFocusPolicy(Qt::StrongFocus); // Space: text colour, Shift+Space: background
        w->setContextMenuPolicy(Qt::PreventContextMenu); // right-click edits the background
        w->installEventFilter(this);
        d_->htmlParts.append({w, text, background});
        return w;
    };
    auto label = [&](const char* name, const char* text, int fg, int bg) {
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setMargin(3);
        return part(l, name, fg, bg);
    };
    column->addWidget(label("HtmlTitle", "<b>Port Scanner report</b>", 1, -1));
    auto* links = new QHBoxLayout;
    links->addWidget(label("HtmlLink", "<u>Link</u>", 2, -1));
    links->addWidget(label("HtmlVisitedLink", "<u>Visited link</u>", 3, -1));
    links->addWidget(label("HtmlActiveLink", "<u>Active link</u>", 4, -1));
    links->addStretch();
    column->addLayout(links);
    auto row = [&](const char* name, const QString& a, const QString& b, int fg, int bg) {
        auto* cells = new QWidget;
        auto* line = new QHBoxLayout(cells);
        line->setContentsMargins(4, 1, 4, 1);
        for (const QString& text : {a, b}) {
            auto* cell = new QLabel(text);
            cell->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(cell, 1);
        }
        column->addWidget(part(cells, name, fg, bg));
    };
    row("HtmlHeaderRow", QStringLiteral("Address"), QStringLiteral("Result"), 6, 5);
    row("HtmlGoodRow", QStringLiteral("127.0.0.1"), QStringLiteral("Port 22 ... Ok !"), 9, 11);
    row("HtmlBadRow", QStringLiteral("127.0.0.2"), QStringLiteral("No response"), 10, 12);
    row("HtmlSystemRow", QStringLiteral("Done"), QString(), 13, 14);
    row("HtmlPlainRow", QStringLiteral("127.0.0.3"), QStringLiteral("Port 25 ... closed"), 8, 7);
    column->addWidget(label("HtmlFooter", "Created by Netvane", 1, -1));
    static_cast<QVBoxLayout*>(page->layout())->addWidget(hint);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(d_->htmlPanel);
    return page;
}

void TOptionsDlg::showHtmlColors()
{
    QPalette panel = d_->htmlPanel->palette();
    panel.setColor(QPalette::Window, fromBgr(d_->html[0]));
    d_->htmlPanel->setPalette(panel);
    for (const auto& p : d_->htmlParts) {
        QPalette pal = p.widget->palette();
        pal.setColor(QPalette::WindowText, fromBgr(d_->html[p.text]));
        pal.setColor(QPalette::Window, fromBgr(d_->html[p.background >= 0 ? p.background : 0]));
        p.widget->setPalette(pal);
        for (QLabel* cell : p.widget->findChildren<QLabel*>()) cell->setPalette(pal);
    }
}

void TOptionsDlg::editHtmlColor(int index)
{
    QColorDialog dialog(fromBgr(d_->html[index]), this);
    dialog.setObjectName(QStringLiteral("HtmlColorDialog"));
    if (asker().exec(dialog) != QDialog::Accepted) return;
    d_->html[index] = toBgr(dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor());
    showHtmlColors();
}

QStringList HelpLanguages()
{
    QStringList languages;
    const QDir doc(ProgramFolder() + QStringLiteral("DOC"));
    for (const QString& folder : doc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir d(doc.filePath(folder));
        if (d.exists(QStringLiteral("mframe.htm")) && d.exists(QStringLiteral("info.htm")) && d.exists(QStringLiteral("zaz_opt.htm")))
            languages.append(folder);
    }
    return languages;
}

QRgb MonitorPaletteColor(int index)
{
    static const QRgb colors[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return qRgb(qRed(colors[index & 15]), qGreen(colors[index & 15]), qBlue(colors[index & 15]));
}

QWidget* TOptionsDlg::buildMonitorColors()
{
    QWidget* page = pages_->widget(MonitorNode);
    auto* box = new QGroupBox(QStringLiteral("Colors"));
    auto* row = new QHBoxLayout(box);
    d_->monitorTree = new QTreeWidget;
    d_->monitorTree->setObjectName(QStringLiteral("MonitorColorTree"));
    d_->monitorTree->setHeaderHidden(true);
    const QList<QPair<const char*, QStringList>> groups = {
        {"TCP Monitor", {"Background", "Grid", "In Packets", "Out Packets"}},
        {"UDP Monitor", {"Background", "Grid", "In Packets", "Out Packets", "Error"}},
        {"ICMP Monitor", {"BackGround", "Grid", "In", "Out", "Error"}},
    };
    for (int g = 0; g < groups.size(); ++g) {
        auto* top = new QTreeWidgetItem(d_->monitorTree, {QString::fromLatin1(groups.at(g).first)});
        top->setData(0, Qt::UserRole, -1);
        for (int i = 0; i < groups.at(g).second.size(); ++i) {
            auto* item = new QTreeWidgetItem(top, {groups.at(g).second.at(i)});
            item->setData(0, Qt::UserRole, 5 * g + i); // TCP i -> i, UDP i -> 5 + i, ICMP i -> 10 + i
        }
    }
    d_->monitorTree->expandAll();
    row->addWidget(d_->monitorTree, 1);
    d_->colorGrid = new QWidget;
    d_->colorGrid->setObjectName(QStringLiteral("ColorGrid"));
    auto* grid = new QGridLayout(d_->colorGrid);
    grid->setSpacing(2);
    d_->colorButtons = new QButtonGroup(d_->colorGrid);
    for (int i = 0; i < 16; ++i) {
        auto* b = new QToolButton;
        b->setObjectName(QStringLiteral("ColorGrid_%1").arg(i));
        b->setCheckable(true);
        b->setFixedSize(22, 22);
        b->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid gray; }"
                                        "QToolButton:checked { border: 3px solid palette(highlight); }")
                             .arg(QColor(MonitorPaletteColor(i)).name()));
        d_->colorButtons->addButton(b, i);
        grid->addWidget(b, i / 8, i % 8);
    }
    d_->colorGrid->setVisible(false);
    row->addWidget(d_->colorGrid, 0, Qt::AlignTop);
    connect(d_->monitorTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        const int slot = item ? item->data(0, Qt::UserRole).toInt() : -1;
        d_->colorGrid->setVisible(slot >= 0);
        if (slot >= 0) d_->colorButtons->button(d_->monitor[slot] & 15)->setChecked(true);
    });
    connect(d_->colorButtons, &QButtonGroup::idClicked, this, [this](int id) {
        QTreeWidgetItem* item = d_->monitorTree->currentItem();
        const int slot = item ? item->data(0, Qt::UserRole).toInt() : -1;
        if (slot >= 0) d_->monitor[slot] = id;
    });
    static_cast<QVBoxLayout*>(page->layout())->addWidget(box);
    return page;
}

void TOptionsDlg::buildMarkColor()
{
    auto* display = findChild<QGroupBox*>(QStringLiteral("TrapWatcher_Display"));
    d_->markButton = new QToolButton;
    d_->markButton->setObjectName(QStringLiteral("MarkColorBtn"));
    d_->markButton->setText(QStringLiteral("Mark colour..."));
    d_->markButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(d_->markButton, &QToolButton::clicked, this, [this] {
        QColorDialog dialog(fromBgr(d_->markColor), this);
        dialog.setObjectName(QStringLiteral("MarkColorDialog"));
        if (asker().exec(dialog) != QDialog::Accepted) return;
        d_->markColor = toBgr(dialog.selectedColor().isValid() ? dialog.selectedColor() : dialog.currentColor());
        showMarkColor();
    });
    display->layout()->addWidget(d_->markButton);
    auto* filterButton = new QToolButton;
    filterButton->setObjectName(QStringLiteral("SetupTrapFilterBtn"));
    filterButton->setText(QStringLiteral("Setup filter..."));
    connect(filterButton, &QToolButton::clicked, this, [this] { EditTrapFilter(this, d_->trap); });
    display->layout()->addWidget(filterButton);
}

void TOptionsDlg::showMarkColor()
{
    d_->markButton->setStyleSheet(QStringLiteral("QToolButton { border-left: 16px solid %1; padding-left: 4px; }")
                                      .arg(fromBgr(d_->markColor).name()));
}

QWidget* TOptionsDlg::buildInterfacePage()
{
    QWidget* page = pages_->widget(InterfaceNode);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    auto radios = [&](const char* name, const char* caption, const QStringList& texts) {
        auto* box = new QGroupBox(QString::fromLatin1(caption));
        box->setObjectName(QString::fromLatin1(name));
        auto* row = new QHBoxLayout(box);
        auto* group = new QButtonGroup(box);
        for (int i = 0; i < texts.size(); ++i) {
            auto* radio = new QRadioButton(texts.at(i));
            radio->setObjectName(QString::fromLatin1(name) + QLatin1Char('_') + QString::number(i));
            group->addButton(radio, i);
            row->addWidget(radio);
        }
        column->insertWidget(1, box);
        return group;
    };
    const QStringList three = {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Hide")};
    d_->statusbar = radios("StatusBarRadio", " Status bar  ", {QStringLiteral("Show"), QStringLiteral("Hide")});
    d_->tabs = radios("TabsRadio", "Tabs position  ", three);
    d_->toolbar = radios("ToolbarRadio", " Toolbar position  ", three);
    return page;
}

QWidget* TOptionsDlg::buildUdpPage()
{
    QWidget* page = pages_->widget(UdpNode);
    auto* box = new QGroupBox(QStringLiteral(" Services to scan  "));
    auto* row = new QHBoxLayout(box);
    d_->udp = new QListWidget;
    d_->udp->setObjectName(QStringLiteral("UdpListBox"));
    d_->udp->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    d_->udp->setSortingEnabled(true); // the port stands right-aligned first: text order is port order
    d_->udp->installEventFilter(this);
    connect(d_->udp, &QListWidget::itemDoubleClicked, this, &TOptionsDlg::editUdpCheck);
    connect(d_->udp, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
        const int i = UdpChecks().IndexOfId(item->data(Qt::UserRole).toInt());
        if (i >= 0) UdpChecks().At(i).Enabled = item->checkState() == Qt::Checked;
    });
    row->addWidget(d_->udp, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const char* text, auto slot) { columnButton(buttons, this, name, text, slot); };
    auto setAll = [this](int how) {
        for (int i = 0; i < d_->udp->count(); ++i) {
            QListWidgetItem* item = d_->udp->item(i);
            const bool on = how == 2 ? item->checkState() != Qt::Checked : how == 1;
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
    };
    button("udpAddBtn", "Add service", &TOptionsDlg::addUdpCheck);
    button("udpEditBtn", "Edit item", &TOptionsDlg::editUdpCheck);
    button("udpDelBtn", "Remove service", [this] {
        QListWidgetItem* item = d_->udp->currentItem();
        if (!item) {
            asker().warning(this, QStringLiteral("Please, select a service"));
            return;
        }
        UdpChecks().Delete(UdpChecks().IndexOfId(item->data(Qt::UserRole).toInt()));
        delete item;
    });
    button("udpMarkAllBtn", "Mark all", [setAll] { setAll(1); });
    button("udpClearAllBtn", "Unmark all", [setAll] { setAll(0); });
    button("udpInvertBtn", "Invert", [setAll] { setAll(2); });
    buttons->addStretch();
    row->addLayout(buttons);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(box);
    return page;
}

namespace {
QString udpLine(const TUdpCheck& c)
{
    return QString::number(c.Port).rightJustified(6, QLatin1Char(' ')) + QStringLiteral("     ")
           + c.Name.leftJustified(15, QLatin1Char(' '));
}
} // namespace

void TOptionsDlg::fillUdpList()
{
    const QSignalBlocker block(d_->udp);
    d_->udp->clear();
    for (const TUdpCheck& c : UdpChecks().Items()) {
        auto* item = new QListWidgetItem(udpLine(c));
        item->setData(Qt::UserRole, c.Id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.Enabled ? Qt::Checked : Qt::Unchecked);
        d_->udp->addItem(item);
    }
}

void TOptionsDlg::addUdpCheck()
{
    TUdpSrvForm dialog(this);
    if (asker().exec(dialog) != QDialog::Accepted) return;
    const int id = UdpChecks().AddNew(dialog.check());
    fillUdpList();
    for (int i = 0; i < d_->udp->count(); ++i)
        if (d_->udp->item(i)->data(Qt::UserRole).toInt() == id) d_->udp->setCurrentRow(i);
}

void TOptionsDlg::editUdpCheck()
{
    QListWidgetItem* item = d_->udp->currentItem();
    const int index = item ? UdpChecks().IndexOfId(item->data(Qt::UserRole).toInt()) : -1;
    if (index < 0) {
        asker().warning(this, QStringLiteral("Please, select a service"));
        return;
    }
    TUdpSrvForm dialog(this);
    dialog.setCheck(UdpChecks().At(index));
    if (asker().exec(dialog) != QDialog::Accepted) return;
    UdpChecks().At(index) = dialog.check();
    const QSignalBlocker block(d_->udp);
    item->setText(udpLine(UdpChecks().At(index)));
    d_->udp->sortItems();
}

QWidget* TOptionsDlg::buildSoundPage()
{
    QWidget* page = pages_->widget(SoundNode);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    auto* box = new QGroupBox(QStringLiteral("  Play sound when operation is complete  "));
    auto* inner = new QVBoxLayout(box);
    d_->sounds = new QListWidget;
    d_->sounds->setObjectName(QStringLiteral("SoundsList"));
    for (const char* tool : {"Name Scanner", "Port Scanner", "Ping", "Trace", "WhoIs", "Finger", "LookUp", "GetTime",
                             "NetBIOS", "NB Scanner", "HTTP", "UDP Scanner", "SNMP Scanner"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(tool), d_->sounds);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    inner->addWidget(d_->sounds);
    auto fileRow = [this](QVBoxLayout* into, const char* name, const char* caption) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(90);
        auto* browse = new QPushButton(QStringLiteral("..."));
        browse->setObjectName(QString::fromLatin1(name) + QStringLiteral("Btn"));
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            QFileDialog dialog(this, QStringLiteral("Sound File"), QFileInfo(edit->text()).path(),
                               QStringLiteral("Wav files (*.wav);;All files (*)"));
            dialog.setObjectName(QStringLiteral("SoundFileDialog"));
            if (asker().exec(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                edit->setText(dialog.selectedFiles().first());
        });
        auto* play = new QPushButton(QStringLiteral("Play"));
        play->setObjectName(QString::fromLatin1(name) + QStringLiteral("Play"));
        connect(play, &QPushButton::clicked, this, [this, edit] {
            const QString text = edit->text().trimmed();
            const QString path = text.isEmpty() || QFileInfo(text).isAbsolute() ? text : FindDataFile(text);
            if (!platform::playSoundFile(path))
                asker().warning(this, QStringLiteral("Cannot play the sound file \"%1\"").arg(text));
        });
        row->addWidget(new QLabel(QString::fromLatin1(caption)));
        row->addWidget(edit, 1);
        row->addWidget(browse);
        row->addWidget(play);
        into->addLayout(row);
        return edit;
    };
    d_->soundFile = fileRow(inner, "SoundFileEdit", "Sound file");
    column->addWidget(box);
    auto* host = new QGroupBox(QStringLiteral("  Host Monitor sounds  "));
    auto* hostColumn = new QVBoxLayout(host);
    d_->aliveOn = new QCheckBox(QStringLiteral("Play sound when host status changes to 'alive'"));
    d_->aliveOn->setObjectName(QStringLiteral("Environ_Sound2"));
    hostColumn->addWidget(d_->aliveOn);
    d_->aliveFile = fileRow(hostColumn, "AliveSoundEdit", "Sound file");
    d_->deadOn = new QCheckBox(QStringLiteral("Play sound when host status changes to 'dead'"));
    d_->deadOn->setObjectName(QStringLiteral("Environ_Sound3"));
    hostColumn->addWidget(d_->deadOn);
    d_->deadFile = fileRow(hostColumn, "DeadSoundEdit", "Sound file");
    column->addWidget(host);
    return page;
}

QWidget* TOptionsDlg::buildConnFilter(QWidget* page)
{
    d_->connFilter = new QPlainTextEdit;
    d_->connFilter->setObjectName(QStringLiteral("ConnFilterMemo"));
    d_->connFilter->setToolTip(QStringLiteral("One address or range per line"));
    d_->connFilter->setMaximumHeight(90);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(d_->connFilter);
    return page;
}

QWidget* TOptionsDlg::buildSnmpPage()
{
    QWidget* page = pages_->widget(SnmpScanNode);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    auto* box = new QGroupBox(QStringLiteral(" Community strings  "));
    auto* row = new QHBoxLayout(box);
    d_->communities = new QListWidget;
    d_->communities->setObjectName(QStringLiteral("CommunityList"));
    d_->communities->installEventFilter(this);
    connect(d_->communities, &QListWidget::itemDoubleClicked, this, &TOptionsDlg::editCommunity);
    row->addWidget(d_->communities, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const char* text, const char* hint, auto slot) {
        columnButton(buttons, this, name, text, slot, hint);
    };
    button("AddCommunityBtn", "Add", "", &TOptionsDlg::addCommunity);
    button("EditCommunityBtn", "Edit", "", &TOptionsDlg::editCommunity);
    button("RemoveCommunityBtn", "Remove", "", &TOptionsDlg::removeCommunity);
    button("CommunityUpBtn", "Up", "move item up", [this] {
        const int r = d_->communities->currentRow();
        if (r <= 0) return;
        d_->communities->insertItem(r - 1, d_->communities->takeItem(r));
        d_->communities->setCurrentRow(r - 1);
    });
    button("CommunityDownBtn", "Down", "Move item down", [this] {
        const int r = d_->communities->currentRow();
        if (r < 0 || r >= d_->communities->count() - 1) return;
        d_->communities->insertItem(r + 1, d_->communities->takeItem(r));
        d_->communities->setCurrentRow(r + 1);
    });
    buttons->addStretch();
    row->addLayout(buttons);
    column->addWidget(box);

    auto* fields = new QGroupBox(QStringLiteral(" Request additional information  "));
    auto* fieldsRow = new QHBoxLayout(fields);
    d_->fields = new QTreeWidget;
    d_->fields->setObjectName(QStringLiteral("UserFieldsList"));
    d_->fields->setHeaderLabels({QStringLiteral("OID"), QStringLiteral("Field name")});
    d_->fields->setRootIsDecorated(false);
    d_->fields->installEventFilter(this);
    connect(d_->fields, &QTreeWidget::itemDoubleClicked, this, [this] { editField(false); });
    fieldsRow->addWidget(d_->fields, 1);
    auto* fieldButtons = new QVBoxLayout;
    auto fieldButton = [&](const char* name, const char* text, auto slot) {
        auto* b = new QPushButton(QString::fromLatin1(text));
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, slot);
        fieldButtons->addWidget(b);
    };
    fieldButton("AddFieldBtn", "Add", [this] { editField(true); });
    fieldButton("EditFieldBtn", "Edit", [this] { editField(false); });
    fieldButton("RemoveFieldBtn", "Remove", [this] {
        QTreeWidgetItem* item = d_->fields->currentItem();
        if (!item) {
            asker().warning(this, QStringLiteral("Please, select a counter"));
            return;
        }
        delete item;
    });
    fieldButtons->addStretch();
    fieldsRow->addLayout(fieldButtons);
    column->addWidget(fields);
    return page;
}

QWidget* TOptionsDlg::buildPortScanPage()
{
    QWidget* page = pages_->widget(PortScanNode);
    auto* box = new QGroupBox(QStringLiteral("  Ports to scan  "));
    auto* grid = new QFormLayout(box);
    d_->portsSource = new QButtonGroup(box);
    auto* fromList = new QRadioButton(QStringLiteral("Ports selected on the Port List page"));
    fromList->setObjectName(QStringLiteral("PortsFromListRadio"));
    auto* select = new QPushButton(QStringLiteral("Select ports to scan"));
    select->setObjectName(QStringLiteral("SelectPortsBtn"));
    auto* fromBox = new QRadioButton(QStringLiteral("Ports"));
    fromBox->setObjectName(QStringLiteral("PortsFromBoxRadio"));
    d_->portsSource->addButton(fromList, 0);
    d_->portsSource->addButton(fromBox, 1);
    d_->portsCombo = new QComboBox;
    d_->portsCombo->setObjectName(QStringLiteral("PortListCombo"));
    d_->portsCombo->setEditable(true);
    d_->portsCombo->setInsertPolicy(QComboBox::NoInsert);
    d_->portsCombo->lineEdit()->installEventFilter(this);
    connect(select, &QPushButton::clicked, this, [this, fromList] {
        fromList->setChecked(true);
        selectNode(PortsNode);
    });
    grid->addRow(fromList, select);
    grid->addRow(fromBox, d_->portsCombo);
    static_cast<QVBoxLayout*>(page->layout())->addWidget(box);
    return page;
}

QWidget* TOptionsDlg::buildPortsPage()
{
    QWidget* page = pages_->widget(PortsNode);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto* header = new QLabel(QStringLiteral("  Port       Name"));
    header->setFont(fixed);
    column->addWidget(header);
    auto* row = new QHBoxLayout;
    d_->portList = new QListWidget;
    d_->portList->setObjectName(QStringLiteral("PortListBox"));
    d_->portList->setFont(fixed);
    d_->portList->installEventFilter(this);
    connect(d_->portList, &QListWidget::itemDoubleClicked, this, &TOptionsDlg::editPort);
    connect(d_->portList, &QListWidget::itemChanged, this, &TOptionsDlg::updateSelectedPorts);
    row->addWidget(d_->portList, 1);
    auto* buttons = new QVBoxLayout;
    auto button = [&](const char* name, const char* text, auto slot) { columnButton(buttons, this, name, text, slot); };
    auto setAll = [this](int how) {
        const QSignalBlocker block(d_->portList);
        for (int i = 0; i < d_->portList->count(); ++i) {
            QListWidgetItem* item = d_->portList->item(i);
            const bool on = how == 2 ? item->checkState() != Qt::Checked : how == 1;
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        }
        updateSelectedPorts();
    };
    button("AddPortBtn", "Add item", &TOptionsDlg::addPort);
    button("EditPortBtn", "Edit item", &TOptionsDlg::editPort);
    button("DelPortBtn", "Remove item", &TOptionsDlg::removePort);
    button("MarkAllBtn", "Mark all", [setAll] { setAll(1); });
    button("ClearAllBtn", "Unmark all", [setAll] { setAll(0); });
    button("InvertPortsBtn", "Invert", [setAll] { setAll(2); });
    buttons->addStretch();
    row->addLayout(buttons);
    column->addLayout(row, 1);
    auto* selected = new QHBoxLayout;
    selected->addWidget(new QLabel(QStringLiteral("Selected for scanning:")));
    d_->selectedPorts = new QLineEdit;
    d_->selectedPorts->setObjectName(QStringLiteral("SelectedPortsEdit"));
    d_->selectedPorts->setReadOnly(true);
    selected->addWidget(d_->selectedPorts, 1);
    column->addLayout(selected);
    return page;
}

QWidget* TOptionsDlg::buildWhoIsPage()
{
    QWidget* page = pages_->widget(WhoIsNode);
    auto* row = new QHBoxLayout;
    d_->whoisView = new QTableView;
    d_->whoisView->setObjectName(QStringLiteral("WhoIsListView"));
    d_->whoisView->setModel(&d_->whois);
    d_->whoisView->setSelectionBehavior(QAbstractItemView::SelectRows);
    d_->whoisView->verticalHeader()->hide();
    row->addWidget(d_->whoisView, 1);
    auto* buttons = new QVBoxLayout;
    auto selected = [this] {
        QList<int> rows;
        for (const QModelIndex& i : d_->whoisView->selectionModel()->selectedRows()) rows.append(i.row());
        return rows;
    };
    auto button = [&](const char* name, const char* text, auto slot) { columnButton(buttons, this, name, text, slot); };
    button("WhoisAddBtn", "Add", [this] { WhoisListCommands::Add(this, d_->whois); });
    button("WhoisEditBtn", "Edit", [this, selected] { WhoisListCommands::Edit(this, d_->whois, selected()); });
    button("WhoisDeleteBtn", "Delete", [this, selected] { WhoisListCommands::Delete(this, d_->whois, selected()); });
    button("WhoisUpdateBtn", "Update", [this] { WhoisListCommands::Update(this, d_->whois); });
    buttons->addStretch();
    row->addLayout(buttons);
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row, 1);
    return page;
}

QWidget* TOptionsDlg::buildScanListPage()
{
    QWidget* page = pages_->widget(ScanListNode);
    auto* column = static_cast<QVBoxLayout*>(page->layout());
    auto* modeBox = new QGroupBox;
    modeBox->setObjectName(QStringLiteral("ScanListModeRadio"));
    auto* modeColumn = new QVBoxLayout(modeBox);
    d_->scanMode = new QButtonGroup(modeBox);
    auto* global = new QRadioButton(QStringLiteral("Use one global list across all utilities"));
    global->setObjectName(QStringLiteral("ScanListModeRadio_0"));
    auto* separate = new QRadioButton(QStringLiteral("Use separate lists for utilities :"));
    separate->setObjectName(QStringLiteral("ScanListModeRadio_1"));
    d_->scanMode->addButton(global, 0);
    d_->scanMode->addButton(separate, 1);
    modeColumn->addWidget(global);
    auto* separateRow = new QHBoxLayout;
    separateRow->addWidget(separate);
    d_->scanCombo = new QComboBox;
    d_->scanCombo->setObjectName(QStringLiteral("ScanListCombo"));
    for (const char* item : kScanListItems) d_->scanCombo->addItem(QString::fromLatin1(item));
    separateRow->addWidget(d_->scanCombo, 1);
    modeColumn->addLayout(separateRow);
    column->addWidget(modeBox);
    d_->scanMemo = new QPlainTextEdit;
    d_->scanMemo->setObjectName(QStringLiteral("ScanListMemo"));
    d_->scanMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    column->addWidget(d_->scanMemo, 1);
    auto* buttons = new QHBoxLayout;
    auto* load = new QPushButton(QStringLiteral("Load from.."));
    load->setObjectName(QStringLiteral("LoadScanList"));
    auto* save = new QPushButton(QStringLiteral("Save as.."));
    save->setObjectName(QStringLiteral("SaveScanList"));
    auto* fileName = new QComboBox;
    fileName->setObjectName(QStringLiteral("ScanListFileCombo"));
    fileName->addItem(QStringLiteral("ScanList.LST"));
    fileName->setEnabled(false);
    buttons->addWidget(load);
    buttons->addWidget(save);
    buttons->addWidget(fileName);
    buttons->addStretch();
    column->addLayout(buttons);

    connect(d_->scanMode, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on || d_->loading) return;
        showScanList(id == 0 ? int(ScanListGlobal) : d_->scanCombo->currentIndex());
    });
    connect(d_->scanCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (d_->loading) return;
        if (d_->scanMode->checkedId() != 1) d_->scanMode->button(1)->setChecked(true); // shows the list
        else showScanList(index);
    });
    connect(load, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, QString(), DataFolder(), QStringLiteral("Lst files (*.lst);;All Files (*)"));
        dialog.setObjectName(QStringLiteral("ScanListLoadDialog"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (asker().exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        QFile file(dialog.selectedFiles().first());
        if (!file.open(QIODevice::ReadOnly)) {
            asker().error(this, file.errorString());
            return;
        }
        d_->scanMemo->setPlainText(QString::fromLocal8Bit(file.readAll()));
        d_->scanMemo->document()->setModified(true);
    });
    connect(save, &QPushButton::clicked, this, [this] {
        QFileDialog dialog(this, QString(), DataFolder(), QStringLiteral("Lst files (*.lst);;All files (*)"));
        dialog.setObjectName(QStringLiteral("ScanListSaveDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (asker().exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
        QFile file(dialog.selectedFiles().first());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(d_->scanMemo->toPlainText().toLocal8Bit()) < 0)
            asker().error(this, file.errorString());
    });
    return page;
}

// ---------------------------------------------------------------- loading

void TOptionsDlg::loadTableControls()
{
    const GlobalOptions& o = Options();
    for (const Bound& b : d_->bound) {
        const Row& r = *b.row;
        QString text;
        if (!GlobalOptionText(o, QLatin1String(r.section), QLatin1String(r.key), &text)) continue;
        switch (r.kind) {
        case C::Check: static_cast<QCheckBox*>(b.widget)->setChecked(text.toInt() != 0); break;
        case C::Spin:
        case C::Track: static_cast<QSpinBox*>(b.widget)->setValue(text.toInt()); break;
        case C::Seconds: static_cast<QDoubleSpinBox*>(b.widget)->setValue(text.toInt() / 1000.0); break;
        case C::Radio:
            if (QAbstractButton* button = b.radios->button(text.toInt())) button->setChecked(true);
            break;
        case C::Combo: static_cast<QComboBox*>(b.widget)->setCurrentIndex(text.toInt() - r.offset); break;
        case C::Text:
        case C::Password: static_cast<QLineEdit*>(b.widget)->setText(text); break;
        case C::EditText: static_cast<QComboBox*>(b.widget)->setCurrentText(text); break;
        case C::Choice: {
            // The help languages installed; a stored one that is not becomes the first.
            auto* combo = static_cast<QComboBox*>(b.widget);
            QStringList languages = HelpLanguages();
            if (languages.isEmpty()) languages.append(text);
            combo->clear();
            combo->addItems(languages);
            combo->setCurrentIndex(std::max(0, int(languages.indexOf(text))));
            break;
        }
        }
    }
    // IPv6 connections can be chosen only where the system lists them.
    if (QButtonGroup* family = findChild<QGroupBox*>(QStringLiteral("ConnList_ConnIPVer"))->findChild<QButtonGroup*>()) {
        const bool v6 = QFileInfo::exists(QStringLiteral("/proc/net/tcp6"));
        static_cast<QWidget*>(family->parent())->setProperty("ipv6", v6);
        if (!v6 && family->checkedId() == 1) family->button(0)->setChecked(true);
    }
}

void TOptionsDlg::storeTableControls()
{
    GlobalOptions& o = Options();
    for (const Bound& b : d_->bound) {
        const Row& r = *b.row;
        QString text;
        switch (r.kind) {
        case C::Check: text = static_cast<QCheckBox*>(b.widget)->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); break;
        case C::Spin:
        case C::Track: text = QString::number(static_cast<QSpinBox*>(b.widget)->value()); break;
        case C::Seconds: text = QString::number(qRound(static_cast<QDoubleSpinBox*>(b.widget)->value() * 1000)); break;
        case C::Radio: text = QString::number(std::max(0, b.radios->checkedId())); break;
        case C::Combo: text = QString::number(static_cast<QComboBox*>(b.widget)->currentIndex() + r.offset); break;
        case C::Text:
        case C::Password: text = static_cast<QLineEdit*>(b.widget)->text(); break;
        case C::Choice:
        case C::EditText: text = static_cast<QComboBox*>(b.widget)->currentText(); break;
        }
        SetGlobalOptionText(o, QLatin1String(r.section), QLatin1String(r.key), text, nullptr);
    }
    // The trap log file: trimmed, one pair of surrounding quotes removed.
    QString& trapLog = o.TrapWatcher.LogFile;
    trapLog = trapLog.trimmed();
    if (trapLog.size() >= 2 && trapLog.startsWith(QLatin1Char('"')) && trapLog.endsWith(QLatin1Char('"')))
        trapLog = trapLog.mid(1, trapLog.size() - 2);
    o.Lookup.Server = o.Lookup.Server.trimmed();
}

void TOptionsDlg::updateEnabling()
{
    auto state = [this](const QString& name) -> int {
        QObject* w = findChild<QObject*>(name);
        if (auto* c = qobject_cast<QCheckBox*>(w)) return c->isChecked() ? 1 : 0;
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            if (auto* group = g->findChild<QButtonGroup*>()) return group->checkedId();
        }
        if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentIndex();
        return 0;
    };
    auto usable = [&](const QString& rule) {
        if (rule.isEmpty()) return true;
        const int ne = rule.indexOf(QStringLiteral("!="));
        const int eq = rule.indexOf(QLatin1Char('='));
        if (eq < 0) return state(rule) != 0;
        const QString name = rule.left(ne >= 0 ? ne : eq);
        const QStringList values = rule.mid(eq + 1).split(QLatin1Char(','));
        const bool in = values.contains(QString::number(state(name)));
        return ne >= 0 ? !in : in;
    };
    for (const Bound& b : d_->bound) {
        const bool on = usable(QString::fromLatin1(b.row->enabler));
        b.widget->setEnabled(on);
        if (b.label) b.label->setEnabled(on);
        if (b.slider) b.slider->setEnabled(on);
    }
    if (d_->connFilter) d_->connFilter->setEnabled(usable(QStringLiteral("ConnList_ConnFilterMode!=0")));
    if (auto* family = findChild<QGroupBox*>(QStringLiteral("ConnList_ConnIPVer")); family && !family->property("ipv6").toBool())
        family->setEnabled(false);
}

void TOptionsDlg::loadLists()
{
    const GlobalOptions& o = Options();
    // Port list and the ports to scan.
    fillPortList(ProgramPortList().Lines(), o.Services.Checked);
    d_->portsSource->button(o.Services.UsePortsList == 1 ? 1 : 0)->setChecked(true);
    d_->portsCombo->setCurrentText(o.Services.PortsList);
    // Scan lists.
    for (int i = 0; i < ScanListCount; ++i) d_->lists[i] = ScanList(i);
    d_->scanCombo->setCurrentIndex(0);
    d_->scanMode->button(o.Environ.ScanListMode == 1 ? 1 : 0)->setChecked(true);
    d_->shownList = -1;
    showScanList(o.Environ.ScanListMode == 1 ? 0 : int(ScanListGlobal));
    d_->html = o.HtmlColors.Color;
    showHtmlColors();
    d_->trap = LiveTrapFilter();
    d_->markColor = o.TrapWatcher.MarkColor;
    showMarkColor();
    d_->monitor = o.IPMonitor.Color;
    if (!d_->monitorTree->currentItem()) // the first colour item, once
        d_->monitorTree->setCurrentItem(d_->monitorTree->topLevelItem(0)->child(0));
    else if (const int slot = d_->monitorTree->currentItem()->data(0, Qt::UserRole).toInt(); slot >= 0)
        d_->colorButtons->button(d_->monitor[slot] & 15)->setChecked(true);
    // Sounds.
    for (int i = 0; i < d_->sounds->count(); ++i)
        d_->sounds->item(i)->setCheckState((i < o.Environ.Sounds.size() && o.Environ.Sounds.at(i) == QLatin1Char('1')) ? Qt::Checked : Qt::Unchecked);
    d_->soundFile->setText(o.Environ.SoundFile);
    d_->aliveOn->setChecked(o.Environ.Sound2);
    d_->aliveFile->setText(o.Environ.AliveSound);
    d_->deadOn->setChecked(o.Environ.Sound3);
    d_->deadFile->setText(o.Environ.DeadSound);
    // Connection filter: the raw section, else the shipped file.
    QStringList filter;
    if (!TQxIniFile(SettingsFilePath()).ReadRawSection(QStringLiteral("ConnectionsFilterList"), filter)) {
        QFile file(FindDataFile(QStringLiteral("CFilter.lst")));
        if (file.open(QIODevice::ReadOnly)) filter = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    }
    while (!filter.isEmpty() && filter.last().trimmed().isEmpty()) filter.removeLast();
    d_->connFilter->setPlainText(filter.join(QLatin1Char('\n')));
    // WhoIs working copy.
    d_->whois.setRows(UserWhoisList().rows());
    fillUdpList();
    // Communities and custom fields.
    d_->communities->clear();
    for (const SnmpCommunity& c : o.SnmpCommunityList) {
        auto* item = new QListWidgetItem(c.name, d_->communities);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c.inUse ? Qt::Checked : Qt::Unchecked);
    }
    d_->fields->clear();
    for (const SnmpUserField& f : o.SnmpUserFields) {
        auto* item = new QTreeWidgetItem(d_->fields, {f.oid, f.name});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, f.inUse ? Qt::Checked : Qt::Unchecked);
    }
}

void TOptionsDlg::StartupLoad(const std::function<void(const QString&)>& status)
{
    // The scan lists are read once here; later loads take them from memory.
    status(QStringLiteral("]   Load configuration files .."));
    QString error;
    if (!LoadScanLists(SettingsFilePath(), &error)) asker().error(parentWidget(), error);
    status(QStringLiteral("]   Setup interface .."));
    status(QStringLiteral("]   Setup options .."));
    status(QStringLiteral("]   Load WhoIs settings .."));
    LoadControls();
}

void TOptionsDlg::LoadControls()
{
    d_->loading = true;
    loadTableControls();
    loadLists();
    const GlobalOptions& o = Options();
    d_->toolbar->button(o.Environ.ToolbarVisible ? (o.Environ.ToolbarPosition != 0 ? 1 : 0) : 2)->setChecked(true);
    d_->tabs->button(o.Environ.TabsVisible ? (o.Environ.TabPosition != 0 ? 1 : 0) : 2)->setChecked(true);
    d_->statusbar->button(o.Environ.StatusbarVisible ? 0 : 1)->setChecked(true);
    d_->loading = false;
    updateEnabling();
}

// ---------------------------------------------------------------- histories

namespace {
// The options dialog's boxes with a history, by section.
const QList<QPair<const char*, const char*>>& historyBoxes()
{
    static const QList<QPair<const char*, const char*>> boxes = {
        {"PortsListHistory", "PortListCombo"},      {"DNSServersHistory", "Lookup_Server"},
        {"HttpDataHistory", "HTTP_PostData"},       {"HttpProxyHistory", "HTTP_ProxyHost"},
        {"HttpAgentHistory", "HTTP_Agent"},
    };
    return boxes;
}
} // namespace

void TOptionsDlg::pushHistory(QComboBox* box, const QString& text)
{
    if (!box || text.trimmed().isEmpty()) return;
    const QSignalBlocker block(box);
    const int at = box->findText(text);
    if (at >= 0) box->removeItem(at);
    box->insertItem(0, text);
    const int depth = std::max(1, Options().Environ.DeepAddresses);
    while (box->count() > depth && box->objectName() != QLatin1String("HTTP_Agent")) box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}

void TOptionsDlg::applyHistories(const QMap<QString, QStringList>& histories)
{
    for (const auto& [section, name] : historyBoxes()) {
        auto* box = findChild<QComboBox*>(QLatin1String(name));
        const QStringList items = histories.value(QLatin1String(section));
        if (!box || items.isEmpty()) continue;
        const QString text = box->currentText();
        const QSignalBlocker block(box);
        for (int i = int(items.size()) - 1; i >= 0; --i) {
            const int at = box->findText(items.at(i));
            if (at >= 0) box->removeItem(at);
            box->insertItem(0, items.at(i));
        }
        box->setCurrentText(text);
    }
}

void TOptionsDlg::collectHistories(QMap<QString, QStringList>& histories) const
{
    for (const auto& [section, name] : historyBoxes()) {
        auto* box = findChild<QComboBox*>(QLatin1String(name));
        if (!box) continue;
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
        histories.insert(QLatin1String(section), items);
    }
}

// ---------------------------------------------------------------- port list

void TOptionsDlg::fillPortList(const QStringList& lines, const QString& marks)
{
    const QSignalBlocker block(d_->portList);
    d_->portList->clear();
    for (int i = 0; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(lines.at(i), d_->portList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState((i < marks.size() && marks.at(i) == QLatin1Char('1')) ? Qt::Checked : Qt::Unchecked);
    }
    updateSelectedPorts();
}

QStringList TOptionsDlg::portLines() const
{
    QStringList lines;
    for (int i = 0; i < d_->portList->count(); ++i) lines.append(d_->portList->item(i)->text());
    return lines;
}

QString TOptionsDlg::portMarks() const
{
    QString marks;
    for (int i = 0; i < d_->portList->count(); ++i)
        marks += d_->portList->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return marks;
}

void TOptionsDlg::updateSelectedPorts()
{
    TPortList list;
    list.SetLines(portLines());
    list.SetChecked(portMarks());
    d_->selectedPorts->setText(list.SelectedPorts());
}

void TOptionsDlg::addPort()
{
    TPortDlg dialog(this);
    dialog.setLine(QString());
    if (asker().exec(dialog) != QDialog::Accepted) return;
    auto* item = new QListWidgetItem(dialog.line());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    const int at = d_->portList->currentRow();
    d_->portList->insertItem(at >= 0 ? at : d_->portList->count(), item);
    d_->portList->setCurrentItem(item);
    updateSelectedPorts();
}

void TOptionsDlg::editPort()
{
    QListWidgetItem* item = d_->portList->currentItem();
    if (!item) {
        asker().warning(this, QStringLiteral("Select a port, please"));
        return;
    }
    TPortDlg dialog(this);
    dialog.setLine(item->text());
    if (asker().exec(dialog) != QDialog::Accepted) return;
    item->setText(dialog.line());
    updateSelectedPorts();
}

void TOptionsDlg::removePort()
{
    const int row = d_->portList->currentRow();
    if (row < 0) {
        asker().warning(this, QStringLiteral("Select a port, please"));
        return;
    }
    if (!asker().confirm(this, QStringLiteral("Are you sure you want to remove port?"))) return;
    delete d_->portList->takeItem(row);
    updateSelectedPorts();
}

// ---------------------------------------------------------------- scan lists

void TOptionsDlg::keepScanListText()
{
    if (d_->shownList >= 0 && d_->scanMemo->document()->isModified()) {
        QStringList lines = d_->scanMemo->toPlainText().split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        d_->lists[d_->shownList] = lines;
    }
}

void TOptionsDlg::showScanList(int index)
{
    keepScanListText();
    d_->shownList = index;
    const QStringList& lines = d_->lists[index];
    d_->scanMemo->setPlainText(lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    d_->scanMemo->document()->setModified(false);
}

void TOptionsDlg::selectScanList(int tool)
{
    selectNode(ScanListNode);
    if (d_->scanMode->checkedId() == 1 && tool >= 0 && tool < ScanListGlobal) d_->scanCombo->setCurrentIndex(tool);
    d_->scanMemo->setFocus();
}

// ---------------------------------------------------------------- communities

void TOptionsDlg::addCommunity()
{
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("CommunityInput"));
    input.setWindowTitle(QStringLiteral("New record"));
    input.setLabelText(QStringLiteral("Community string:"));
    if (asker().exec(input) != QDialog::Accepted || input.textValue().isEmpty()) return;
    const QString text = input.textValue();
    for (int i = 0; i < d_->communities->count(); ++i)
        if (d_->communities->item(i)->text() == text) {
            d_->communities->setCurrentRow(i);
            asker().warning(this, QLatin1Char('"') + text + QStringLiteral("\" already exists in the list"));
            return;
        }
    auto* item = new QListWidgetItem(text, d_->communities);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    d_->communities->setCurrentItem(item);
}

void TOptionsDlg::editCommunity()
{
    QListWidgetItem* item = d_->communities->currentItem();
    if (!item) {
        asker().warning(this, QStringLiteral("Please, select a string"));
        return;
    }
    QInputDialog input(this);
    input.setObjectName(QStringLiteral("CommunityInput"));
    input.setWindowTitle(QStringLiteral("Edit"));
    input.setLabelText(QStringLiteral("Community string:"));
    input.setTextValue(item->text());
    if (asker().exec(input) == QDialog::Accepted && !input.textValue().isEmpty()) item->setText(input.textValue());
}

void TOptionsDlg::editField(bool adding)
{
    QTreeWidgetItem* item = d_->fields->currentItem();
    if (!adding && !item) {
        asker().warning(this, QStringLiteral("Please, select a counter"));
        return;
    }
    TSnmpFieldDlg dialog(this);
    QStringList oids, names;
    for (int i = 0; i < d_->fields->topLevelItemCount(); ++i) {
        oids.append(d_->fields->topLevelItem(i)->text(0));
        names.append(d_->fields->topLevelItem(i)->text(1));
    }
    dialog.setChoices(oids, names);
    if (adding) dialog.setField(QString(), QString());
    else dialog.setField(item->text(0), item->text(1));
    if (asker().exec(dialog) != QDialog::Accepted) return;
    if (adding) {
        item = new QTreeWidgetItem(d_->fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked); // a new field is requested
    }
    item->setText(0, dialog.oid());
    item->setText(1, dialog.name());
    d_->fields->setCurrentItem(item);
}

void TOptionsDlg::removeCommunity()
{
    const int row = d_->communities->currentRow();
    if (row < 0) {
        asker().warning(this, QStringLiteral("Please, select a string"));
        return;
    }
    delete d_->communities->takeItem(row);
    if (d_->communities->count() == 0) {
        asker().warning(this, QStringLiteral("At least one community string should be specified"));
        auto* item = new QListWidgetItem(QStringLiteral("public"), d_->communities);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

bool TOptionsDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && d_->htmlPanel
        && (watched == d_->htmlPanel || d_->htmlPanel->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
        const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
        int index = 0; // the page background
        for (const auto& p : d_->htmlParts)
            if (p.widget == watched) index = right ? (p.background >= 0 ? p.background : 0) : p.text;
        editHtmlColor(index);
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
        for (const auto& p : d_->htmlParts)
            if (p.widget == watched) {
                const bool shift = static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier;
                editHtmlColor(shift ? (p.background >= 0 ? p.background : 0) : p.text);
                return true;
            }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == d_->portList && key == Qt::Key_Insert) { addPort(); return true; }
        if (watched == d_->portList && key == Qt::Key_Delete) { removePort(); return true; }
        if (watched == d_->communities && key == Qt::Key_Insert) { addCommunity(); return true; }
        if (watched == d_->udp && key == Qt::Key_Insert) { addUdpCheck(); return true; }
        if (watched == d_->fields && key == Qt::Key_Insert) { editField(true); return true; }
    }
    if (event->type() == QEvent::FocusIn && d_->portsCombo && watched == d_->portsCombo->lineEdit())
        d_->portsSource->button(1)->setChecked(true);
    return TDialogForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- navigation

int TOptionsDlg::currentNode() const
{
    return pages_->currentIndex();
}

void TOptionsDlg::selectNode(int node)
{
    if (node >= 0 && node < NodeCount) pages_->setCurrentIndex(node);
}

int TOptionsDlg::nodeForPage(int pageIndex, int shownNode)
{
    switch (pageIndex) {
    case ConnectionsPageIndex: return ConnNode;
    case NBScanPageIndex: return NBScanNode;
    case SnmpScanPageIndex: return SnmpScanNode;
    case PortScanPageIndex: return shownNode == PortsNode ? PortsNode : PortScanNode;
    case UdpScanPageIndex: return UdpNode;
    case PingScanPageIndex:
    case TracePageIndex: return PingNode;
    case WhoIsPageIndex: return WhoIsNode;
    case LookUpPageIndex: return LookupNode;
    case HttpPageIndex: return HttpNode;
    case IPMonitorPageIndex: return MonitorNode;
    case HostMonPageIndex: return shownNode == HMonitorLogNode ? HMonitorLogNode : HMonitorNode;
    case TrapPageIndex: return TrapNode;
    default: return -1;
    }
}

QString TOptionsDlg::pageAnchor(int node)
{
    return node >= 0 && node < NodeCount ? QString::fromLatin1(kAnchors[node]) : QString();
}

// ---------------------------------------------------------------- OK / Cancel

bool TOptionsDlg::validate()
{
    auto* mode = findChild<QGroupBox*>(QStringLiteral("Lookup_Mode"))->findChild<QButtonGroup*>();
    auto* server = findChild<QComboBox*>(QStringLiteral("Lookup_Server"));
    if (mode->checkedId() == 1 && server->currentText().trimmed().isEmpty()) {
        asker().warning(this, QStringLiteral("Settings validation...\r\n\r\nWarning: DNS server address is not specified!"));
        selectNode(LookupNode);
        server->setFocus();
        return false;
    }
    bool anyCommunity = false;
    for (int i = 0; i < d_->communities->count(); ++i)
        anyCommunity = anyCommunity || d_->communities->item(i)->checkState() == Qt::Checked;
    if (!anyCommunity) {
        asker().error(this, QStringLiteral("Settings validation...\r\n\r\nError: At least one community string should be selected"));
        selectNode(SnmpScanNode);
        d_->communities->setFocus();
        return false;
    }
    return true;
}

bool TOptionsDlg::storeAll(QString* error)
{
    QStringList errors;
    GlobalOptions& o = Options();
    // The port list first: its file, then its ticks and the ports to scan.
    const QStringList lines = portLines();
    QString saveError;
    TPortList saved;
    saved.SetLines(lines);
    if (!saved.Save(DataFolder() + QStringLiteral("services.lst"), &saveError)) errors.append(saveError);
    ProgramPortList().SetLines(lines);
    o.Services.Checked = portMarks();
    ProgramPortList().SetChecked(o.Services.Checked);
    o.Services.UsePortsList = d_->portsSource->checkedId() == 1 ? 1 : 0;
    o.Services.PortsList = d_->portsCombo->currentText().trimmed();

    // History: the port list text always; the server, proxy, post data and
    // agent boxes when their text changed.
    const QString before[] = {o.Lookup.Server, o.HTTP.ProxyHost, o.HTTP.PostData, o.HTTP.Agent};
    storeTableControls();
    pushHistory(d_->portsCombo, o.Services.PortsList);
    SetHistoryGroup(0);
    const QString after[] = {o.Lookup.Server, o.HTTP.ProxyHost, o.HTTP.PostData, o.HTTP.Agent};
    const char* boxes[] = {"Lookup_Server", "HTTP_ProxyHost", "HTTP_PostData", "HTTP_Agent"};
    const int groups[] = {11, 14, 15, 16};
    for (int i = 0; i < 4; ++i) {
        if (after[i] == before[i]) continue;
        pushHistory(findChild<QComboBox*>(QLatin1String(boxes[i])), after[i]);
        SetHistoryGroup(groups[i]);
    }

    o.HtmlColors.Color = d_->html;
    o.IPMonitor.Color = d_->monitor;
    o.TrapWatcher.MarkColor = d_->markColor;
    LiveTrapFilter() = d_->trap; // saved with the settings below
    // Sounds.
    QString mask = o.Environ.Sounds;
    while (mask.size() < d_->sounds->count()) mask += QLatin1Char('0');
    for (int i = 0; i < d_->sounds->count(); ++i)
        mask[i] = d_->sounds->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    o.Environ.Sounds = mask;
    o.Environ.SoundFile = d_->soundFile->text().left(90);
    o.Environ.Sound2 = d_->aliveOn->isChecked();
    o.Environ.AliveSound = d_->aliveFile->text().left(90);
    o.Environ.Sound3 = d_->deadOn->isChecked();
    o.Environ.DeadSound = d_->deadFile->text().left(90);

    // Interface: "Hide" keeps the position.
    if (d_->toolbar->checkedId() == 2) o.Environ.ToolbarVisible = false;
    else {
        o.Environ.ToolbarVisible = true;
        o.Environ.ToolbarPosition = d_->toolbar->checkedId();
    }
    if (d_->tabs->checkedId() == 2) o.Environ.TabsVisible = false;
    else {
        o.Environ.TabsVisible = true;
        o.Environ.TabPosition = d_->tabs->checkedId();
    }
    o.Environ.StatusbarVisible = d_->statusbar->checkedId() != 1;

    // Connection filter lines.
    QStringList filter = d_->connFilter->toPlainText().split(QLatin1Char('\n'));
    while (!filter.isEmpty() && filter.last().trimmed().isEmpty()) filter.removeLast();
    if (!TQxIniFile(SettingsFilePath()).WriteRawSection(QStringLiteral("ConnectionsFilterList"), filter, &saveError))
        errors.append(saveError);

    // Scan lists.
    keepScanListText();
    o.Environ.ScanListMode = d_->scanMode->checkedId() == 1 ? 1 : 0;
    for (int i = 0; i < ScanListCount; ++i) ScanList(i) = d_->lists[i];
    if (!SaveScanLists(SettingsFilePath(), &saveError)) errors.append(saveError);

    // WhoIs list.
    UserWhoisList().setRows(d_->whois.rows());
    if (!SaveUserWhoisList(&saveError)) errors.append(saveError);

    // UDP checks: sorted by port; a failure is reported and the rest goes on.
    UdpChecks().SortByPort();
    if (!UdpChecks().Save(DataFolder() + QStringLiteral("udpcheck.lst"), &saveError))
        asker().error(this, QStringLiteral("Error: Cannot save file ") + DataFolder() + QStringLiteral("udpcheck.lst\r\n") + saveError);

    // Communities and custom fields, in the page's order.
    o.SnmpCommunityList.clear();
    for (int i = 0; i < d_->communities->count(); ++i)
        o.SnmpCommunityList.append({d_->communities->item(i)->text(), d_->communities->item(i)->checkState() == Qt::Checked});
    o.SnmpUserFields.clear();
    for (int i = 0; i < d_->fields->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = d_->fields->topLevelItem(i);
        o.SnmpUserFields.append({item->text(0), item->text(1), item->checkState(0) == Qt::Checked});
    }

    // The profile in use, then every option.
    if (auto registry = NetvaneRegistry()) WriteCurrentProfile(*registry, SettingsFilePath(), DataFolder());
    if (!SaveGlobalSettings(&errors)) {
        if (error) *error = QStringLiteral("Cannot store settings (") + SettingsFilePath() + QStringLiteral(") ") + SharedFolderNote();
        return false;
    }
    if (!errors.isEmpty()) {
        if (error) *error = QStringLiteral("Cannot store settings (") + SettingsFilePath() + QStringLiteral(") ") + SharedFolderNote();
        return false;
    }
    return true;
}

bool TOptionsDlg::OkClick()
{
    if (!validate()) return false;
    QString error;
    if (!storeAll(&error)) asker().error(this, error);
    return true;
}

void TOptionsDlg::CancelClick()
{
    // The UDP checks were edited in place: back to the file.
    QString error;
    TUdpCheckList reread;
    if (reread.Load(FindDataFile(QStringLiteral("udpcheck.lst")), &error)) UdpChecks() = reread;
    else asker().error(this, QStringLiteral("Cannot load udpcheck.lst\r\n") + error);
    if (!d_->pathAtShow.isEmpty() && d_->pathAtShow != SettingsFilePath()) {
        SetSettingsFilePath(d_->pathAtShow);
        reloadAfterSwitch();
    } else {
        LoadControls();
    }
}

void TOptionsDlg::reloadAfterSwitch()
{
    for (const QString& e : LoadGlobalSettings()) asker().error(this, e);
    QString error;
    if (!LoadScanLists(SettingsFilePath(), &error)) asker().error(this, error);
    LoadControls();
    refreshProfiles();
}

bool TOptionsDlg::ShowModal(TMainForm* window, int scanListTool)
{
    d_->pathAtShow = SettingsFilePath();
    // The lists may have changed since the last showing (start-up loads them after the dialog exists).
    LoadControls();
    refreshProfiles();
    if (scanListTool >= 0) selectScanList(scanListTool);
    const bool ok = asker().exec(*this) == QDialog::Accepted;
    if (ok) {
        if (window) {
            window->stayOnTop();
            if (Options().Environ.CurrPageSave) window->saveToolFieldsGroup(ActivePageField);
            window->ApplyPreferences();
            window->optionsAccepted();
        }
    } else {
        CancelClick();
    }
    return ok;
}

// ---------------------------------------------------------------- profiles

void TOptionsDlg::refreshProfiles()
{
    auto registry = NetvaneRegistry();
    TProfilesList list(DataFolder());
    const int current = FillProfilesList(list, *registry, SettingsFilePath());
    const QSignalBlocker block(profiles_);
    profiles_->clear();
    profiles_->addItems(list.items());
    profiles_->setCurrentIndex(current);
    d_->profileIndex = current;
}

void TOptionsDlg::ProfileChosen(int index)
{
    if (index == d_->profileIndex || index < 0) return;
    const QString entry = profiles_->itemText(index);
    const Asker::Answer answer = asker().yesNoCancel(this, QStringLiteral("Save all changes to the current profile?"));
    // Cancel, or a save refused by validation, keeps the current profile.
    if (answer == Asker::Cancel || (answer == Asker::Yes && !validate())) {
        const QSignalBlocker block(profiles_);
        profiles_->setCurrentIndex(d_->profileIndex);
        return;
    }
    if (answer == Asker::Yes) {
        QString error;
        if (!storeAll(&error)) asker().error(this, error);
    }
    TProfilesList list(DataFolder());
    SetSettingsFilePath(list.pathOf(entry));
    reloadAfterSwitch();
}

void TOptionsDlg::SaveProfileAs(const QString& path)
{
    if (!validate()) return;
    const QString previous = SettingsFilePath();
    SetSettingsFilePath(QFileInfo(path).absoluteFilePath());
    QString error;
    if (!storeAll(&error)) {
        asker().error(this, error);
        SetSettingsFilePath(previous);
        return;
    }
    auto registry = NetvaneRegistry();
    RegisterProfilePath(*registry, SettingsFilePath());
    WriteCurrentProfile(*registry, SettingsFilePath(), DataFolder());
    refreshProfiles();
}

void TOptionsDlg::DeleteProfile()
{
    if (profiles_->count() < 2) {
        asker().warning(this, QStringLiteral("This is the last profile. It cannot be deleted."));
        return;
    }
    if (!asker().confirm(this, QStringLiteral("Delete current profile?"))) return;
    if (!QFile::remove(SettingsFilePath())) {
        asker().error(this, QStringLiteral("I/O Error. Cannot delete profile"));
        return;
    }
    const int gone = d_->profileIndex;
    TProfilesList list(DataFolder());
    QString first;
    for (int i = 0; i < profiles_->count(); ++i)
        if (i != gone) {
            first = list.pathOf(profiles_->itemText(i));
            break;
        }
    SetSettingsFilePath(first);
    d_->pathAtShow = first; // Cancel does not return to the deleted file
    auto registry = NetvaneRegistry();
    WriteCurrentProfile(*registry, first, DataFolder());
    reloadAfterSwitch();
}

// ---------------------------------------------------------------- hooks

namespace {

int scanListOfPage(int pageIndex)
{
    switch (pageIndex) {
    case NetBIOSPageIndex: return ScanListNetBIOS;
    case NBScanPageIndex: return ScanListNBScanner;
    case NameScanPageIndex: return ScanListNameScanner;
    case PortScanPageIndex: return ScanListPortScanner;
    case PingScanPageIndex: return ScanListPingScanner;
    case LookUpPageIndex: return ScanListLookup;
    case UdpScanPageIndex: return ScanListUdpTester;
    case SnmpScanPageIndex: return ScanListSnmpScanner;
    default: return -1;
    }
}

TOptionsDlg& ensureDialog(Workbench& window)
{
    if (!theDialog()) {
        theDialog() = new TOptionsDlg(&window);
        theDialog()->LoadControls();
        window.addHistoryClient([](const QMap<QString, QStringList>& h) { if (theDialog()) theDialog()->applyHistories(h); },
                                [](QMap<QString, QStringList>& h) { if (theDialog()) theDialog()->collectHistories(h); });
    }
    return *theDialog();
}

} // namespace

// Start-up: the dialog, hidden, loaded with the scan lists and every option.
NETVANE_SHELL_HOOK(ShellHook::InitOptions, [](Workbench& window) -> QString {
    delete theDialog();
    TOptionsDlg& dialog = ensureDialog(window);
    dialog.StartupLoad(StartupStatus);
    return QString();
});

NETVANE_SHELL_HOOK(ShellHook::OptionsDialog, [](Workbench& window) -> QString {
    TOptionsDlg& dialog = ensureDialog(window);
    const int node = TOptionsDlg::nodeForPage(window.ActivePageIndex(), dialog.currentNode());
    if (node >= 0) dialog.selectNode(node);
    dialog.ShowModal(static_cast<TMainForm*>(&window));
    return QString();
});

NETVANE_SHELL_HOOK(ShellHook::FontOptions, [](Workbench& window) -> QString {
    TOptionsDlg& dialog = ensureDialog(window);
    dialog.selectNode(TOptionsDlg::OtherNode);
    dialog.ShowModal(static_cast<TMainForm*>(&window));
    return QString();
});

NETVANE_SHELL_HOOK(ShellHook::ScanListDialog, [](Workbench& window) -> QString {
    TOptionsDlg& dialog = ensureDialog(window);
    const int tool = scanListOfPage(window.ActivePageIndex());
    dialog.ShowModal(static_cast<TMainForm*>(&window), tool < 0 ? int(ScanListGlobal) : tool);
    return QString();
});
