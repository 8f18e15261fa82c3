#pragma once
// The program-wide option values: one member per key of the settings file read
// by LoadGlobalSettings and written by SaveGlobalSettings. Member names are the
// keys; members hold the catalogue defaults until a load.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

class IniFile;

struct SnmpCommunity {
    QString name;
    bool inUse = true;
    bool operator==(const SnmpCommunity&) const = default;
};

struct SnmpUserField {
    QString oid;
    QString name;
    bool inUse = false;
    bool operator==(const SnmpUserField&) const = default;
};

struct GlobalOptions {
    struct {
        int Palette = 2;                   // 0..3
        QString FontName = QStringLiteral("Courier New");   // at most 60 characters
        int FontSize = 9;
        QString TelnetFontName = QStringLiteral("Terminal"); // at most 60 characters
        int TelnetFontSize = 12;
        QString SoundFile;                 // at most 90 characters
        QString AliveSound = QStringLiteral("alive.wav");    // at most 90 characters
        QString DeadSound = QStringLiteral("dead.wav");      // at most 90 characters
        QString Sounds = QStringLiteral("000000000000000");  // completion sound per tool, >= 13 characters
        bool Sound2 = false;               // flag: alive sound
        bool Sound3 = false;               // flag: dead sound
        bool AutoSave = true;              // flag
        bool KeptAddresses = true;         // flag
        int DeepAddresses = 5;
        bool CurrPageSave = false;         // flag
        bool MinToTray = true;             // flag
        bool StayFormTop = false;          // flag
        bool PageMultiLine = false;        // flag
        int TabPosition = 0;               // 0 top, 1 bottom
        int ToolbarPosition = 0;           // 0 top, 1 bottom
        bool ToolbarVisible = false;       // bool
        bool TabsVisible = true;           // bool
        bool StatusbarVisible = true;      // bool
        bool ClearOldInfo = false;         // flag
        bool AutoScrollDown = false;       // bool
        bool FinalScrollDown = true;       // bool
        bool ShowHostsDescription = true;  // flag
        bool ShowScanListAfterChecked = true; // bool
        int SnmpHistorySize = 256;         // read only
        QString HelpViewer;                // read only
        int ScanListMode = 0;              // written last
        bool ShowDateWarnMsg = true;       // bool; read here, written by the date-format warning
    } Environ;
    struct {
        QString Help = QStringLiteral("English");
    } Language;
    struct {
        QString Checked;                   // one "0"/"1" per line of the port list
        QString PortsList = QStringLiteral("21-25, 80, 110");
        int UsePortsList = 1;
        int PortsScanCnt = 64;             // read only
        int ShowPortName = 0;
        bool ShowPortDescription = false;  // bool
    } Services;
    struct {
        bool LookUpBeforeScanPorts = true; // flag
        bool PingBeforeScan = true;        // flag
        bool ShowHostMessages = false;     // flag
        int MessageTimeWait = 10;
        QString SendStrToService = QStringLiteral("help^M^J");
        bool SkipIfNotResolve = true;      // flag
        bool SkipIfNoReply = true;         // flag
        bool ShowOpenPortsOnly = true;     // bool
    } ScanPorts;
    struct {
        bool NBScanPing = true;            // flag
        bool NBScanGetName = false;        // flag
        bool SkipIfNotResolve = true;      // flag
        bool SkipIfNoReply = true;         // flag
        bool SoundIfFound = false;         // flag
        QString FoundSound;
        bool NBScanDetectOS = true;        // bool
        bool NBScanScanRes = true;         // bool
        QString SmbUser;                   // share listing as this user; empty: anonymous
        QString SmbPassword;               // its password (masked on screen)
    } NBScanner;
    struct {                               // section "Ping_Trace"
        int TTL = 255;
        int Timeout = 5;
        int PacketSize = 32;
        int Packets = 4;
        int Hops = 32;
        bool StopTrace = true;             // bool
        int ParallelTargets = 256;         // ping scanner: targets pinged at once (1 = one after another)
        int SendInterval = 250;            // ping scanner: microseconds between two echo requests (0 = no pacing)
    } PingTrace;
    struct {                               // section "IP_Monitor"
        int MonTime = 1000;
        int TCPMonY = 6;
        int TCPMonX = 0;
        int UDPMonY = 10;
        int UDPMonX = 10;
        int ICMPMonY = 10;
        int ICMPmonX = 10;
        bool ShowCounters = true;          // flag
        // "Color_1" .. "Color_15": indexes 0..15 into the 16-colour grid.
        std::array<int, 15> Color = {4, 12, 10, 14, 0, 4, 12, 10, 14, 9, 4, 12, 10, 14, 9};
    } IPMonitor;
    struct {
        bool AutoRefreh = true;            // flag
        int RefrehTime = 2000;
        bool ConnShowTCP = true;           // flag
        bool ConnShowUDP = true;           // flag
        bool ConnShowListen = true;        // flag
        bool ConnShowConn = true;          // flag
        bool ConnShowOther = true;         // flag
        bool ConnSaveLog = false;          // flag
        QString ConnLogFile = QStringLiteral("Connects.log");
        bool ConnShowHostName = false;     // flag
        bool ConnShowPorts = false;        // flag
        int ConnFilterMode = 0;
        int ConnFilterMode2 = 0;
        int ConnIPVer = 0;
    } ConnList;
    struct {
        int MonitorStyle = 0;
        bool ShowGrid = false;             // flag
        int StartStopMode = 2;
        int RefreshMode = 1;
        int LogNameMethod = 0;
        int LogSaveMode = 1;
        QString LogFile = QStringLiteral("hmonitor.log");
        QString LogFile2 = QStringLiteral("%ddmmyyyy%log");
        int LogFormat = 0;
        int SortedBy = 0;
        bool Ascending = true;             // bool
        int TestsPerTick = 8;              // tests the scheduler starts per one-second tick
    } HostMonitor;
    struct {                               // section "HTML Colors", keys "Color0".."Color14"
        // Decimal colour values: blue in the high byte, red in the low byte.
        std::array<int, 15> Color = {0x800000, 0xFFFFFF, 0xFFE0C1, 0xFFE0C1, 0xFFFBF0,
                                     0xD54000, 0xFFFFFF, 0xFF8080, 0xFFFFFF, 0xFFFFFF,
                                     0xFFFFFF, 0xFFC575, 0x6300C6, 0xFFFFFF, 0xD3B503};
    } HtmlColors;
    struct {
        int Mode = 0;
        QString Server;
        int Port = 53;
        int Protocol = 0;
        int Retries = 2;
        int Timeout = 5;
        bool Recursion = true;             // bool
        int Query = 0;
        int ReplyMode = 2;
    } Lookup;
    struct {
        QString URL = QStringLiteral("http://www.debian.org/");
        int Request = 1;
        bool Redirect = false;             // bool
        QString PostData;
        QString Username;
        QString Password;                  // stored as plain text
        QString ProxyHost;
        int ProxyPort = 1080;
        QString ProxyUser;
        QString ProxyPswd;                 // stored as plain text
        QString Agent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0)");
        int Timeout = 0;
        bool CookiesOn = false;            // bool
        bool ShowTags = true;              // bool
        int BodyLimit = 16;                // MiB of a reply body kept; the rest is not received
        QString Headers;                   // extra request headers, "NAME:VALUE" separated by "|"
        QString CAFile;                    // certificates trusted besides the system store's
    } HTTP;
    struct {
        bool GetHostName = false;          // bool
        bool SkipUnresolved = false;       // bool
        bool PingBeforeScan = true;        // bool
        bool SkipNonReplied = true;        // bool
        int Timeout = 1000;
        int Retries = 2;
        bool ShowOpenedOnly = true;        // bool
        bool ShowNames = true;             // bool
        bool ShowDescr = false;            // bool
        bool ShowReply = false;            // bool
    } UDPTester;
    struct {
        int Port = 162;                    // absent: keeps the value held
        int MaxItems = 200;                // absent: keeps the value held
        bool AddToEnd = true;              // bool; absent: keeps the value held
        int Display = 2;
        int LogMode = 2;
        int ExtMode = 2;
        QString LogFile;
        QString ExtCmd;
        int MarkColor = 16711935;          // magenta
        // External commands: beyond these a command is dropped, logged and counted.
        int CommandsPerSecond = 10;        // started a second (a burst of as many)
        int CommandsRunning = 8;           // alive at once
        int CommandsWaiting = 32;          // waiting for a free place
        QString Communities;               // accepted communities, comma-separated; empty: all
    } TrapWatcher;
    struct {                               // the four ints keep the value held when absent
        int Port = 161;
        int Timeout = 2000;
        int Retries = 2;
        int SnmpVer = 1;                   // 0 or 1; anything else is taken as 1
        bool PingBeforeScan = true;        // bool
        bool GetHostName = false;          // bool
        bool SkipUnresolved = false;       // bool
        bool SkipNonReplied = true;        // bool
    } SnmpScan;
    struct {                               // section "WhoIs": where automatic detection looks
        // Zone of the DNS directory: "<top-level domain>.<zone>" names that domain's WhoIs server.
        QString DirectoryZone = QStringLiteral("whois-servers.net");
        // Server for IPv4 address queries, "host" or "host:port".
        QString AddressServer = QStringLiteral("whois.lacnic.net");
        bool FollowReferrals = true;       // bool: query a referred server once and append its answer
    } WhoIs;
    struct {                               // section "GetTime"
        // Seconds the clock may be stepped unattended (command line, "/SETTIME");
        // a larger offset is shown but not set without --force.
        int MaxStep = 1000;
    } GetTime;
    // "SnmpCommunityList": communities in file order; "public" when the section is empty.
    QList<SnmpCommunity> SnmpCommunityList = {SnmpCommunity{QStringLiteral("public"), true}};
    // "SnmpUserFields": custom fields in file order.
    QList<SnmpUserField> SnmpUserFields;
};

// The process-wide option values (UI thread).
GlobalOptions& Options();

// Reads every option value from the settings file (SettingsFilePath()). Absent
// keys take the catalogue defaults, except the "TrapWatcher" Port, MaxItems,
// AddToEnd and the four "SnmpScan" ints, which keep the value held. Then loads
// the trap filter through its hook. Returns the error texts to show (each in
// its own message box); an empty list when all went well.
QStringList LoadGlobalSettings();
// The same, into `options`, from an open document (tests, profile previews).
void LoadGlobalSettings(GlobalOptions& options, const IniFile& ini);

// Writes every option value to the settings file (tool fields excepted), saves
// the trap filter through its hook, rewrites "SnmpCommunityList" and
// "SnmpUserFields", and writes ScanListMode last. Returns false when the settings
// file could not be written; `errors` receives every error text (settings file
// first, then the trap filter's).
bool SaveGlobalSettings(QStringList* errors = nullptr);
// The same, from `options`, into an open document (not saved).
void SaveGlobalSettings(const GlobalOptions& options, IniFile& ini);

// Entry i of the HTML colours as "#RRGGBB" (upper case); empty for a bad index.
QString HtmlColor(int index);
// "#RRGGBB" of a colour value with blue in the high byte.
QString HtmlColorText(int bgr);

// The trap filter file "trfilter.lst" is loaded and saved by its owner through
// these hooks; each gets the full path and returns an error text, or empty on
// success. Without hooks nothing happens.
using TrapFilterHook = std::function<QString(const QString& path)>;
void SetTrapFilterHooks(TrapFilterHook load, TrapFilterHook save);

// The effective value of a catalogue key of LoadGlobalSettings in `options`, as it
// would be written ("0"/"1" for flags and bools). False when the key is not one.
bool GlobalOptionText(const GlobalOptions& options, const QString& section, const QString& key, QString* text);

// Sets a catalogue key of `options` from its text as the settings file would
// hold it. False with an error text for a key that is not in the catalogue or
// a value its kind cannot take (an integer key needs a decimal number, a flag
// or bool key 0 or 1).
bool SetGlobalOptionText(GlobalOptions& options, const QString& section, const QString& key, const QString& text,
                         QString* error);
// Every catalogue key as "Section/Key" in the order SaveGlobalSettings writes
// them (read-only keys included), then the IP Monitor and HTML colours.
QStringList GlobalOptionKeys();
// The catalogue's spelling of a key given in any letter case; false when it is not one.
bool CanonicalOptionKey(const QString& section, const QString& key, QString* canonical);
