#pragma once
// The nineteen tool pages of the main window: one row per page index, with the
// names and texts every part of the shell needs (tab, tool bar, Tools menu,
// status icon, help anchor, save/history groups, completion-sound slot).

#include <QString>

enum PageIndex {
    InfoPageIndex = 0,
    ConnectionsPageIndex,
    NetBIOSPageIndex,
    NBScanPageIndex,
    SnmpScanPageIndex,
    NameScanPageIndex,
    PortScanPageIndex,
    UdpScanPageIndex,
    PingScanPageIndex,
    TracePageIndex,
    WhoIsPageIndex,
    FingerPageIndex,
    LookUpPageIndex,
    TimePageIndex,
    TelnetPageIndex,
    HttpPageIndex,
    IPMonitorPageIndex,
    HostMonPageIndex,
    TrapPageIndex,
    PageCount
};

// The tool strip at the top of a page.
enum class StripKind {
    None,     // Local Info, Connections, IP Monitor: no Start button
    Scanner,  // "Use List", From/To boxes, keep-found button, Start/Stop, busy indicator
    Single,   // input boxes, Start/Stop, busy indicator
    Latching, // one checkable "Start"/"Stop" button (Host Monitor, Trap Watcher)
};

struct PageDef {
    const char* pageName;      // objectName of the tab page ("TracePage")
    const char* caption;       // tab caption
    const char* hint;          // page hint ("" when none)
    const char* menuText;      // Tools menu item
    const char* shortcut;      // its key sequence
    const char* toolbarHint;   // tool-bar button hint
    const char* statusIcon;    // objectName of the status icon ("" when none)
    const char* statusHint;    // its hint
    const char* helpAnchor;    // "#info.htm#page7" ("" when none)
    StripKind strip;
    const char* useList;       // "Use List" check box
    const char* box1;          // first input box (combo box)
    const char* box2;          // second input box ("" when none)
    const char* startName;     // Start button
    const char* startText;     // its caption
    const char* stopName;      // Stop button
    const char* keepName;      // keep-found button ("" when none)
    const char* keepHint;
    const char* busyName;      // busy indicator
    const char* paneName;      // output pane ("" when the page has a list or neither)
    const char* listName;      // result list ("" when none)
    int saveGroup;             // SaveToolFields group of the tool (0: none)
    int historyGroup;          // history group of its boxes (-1: none)
    int soundIndex;            // character of the Sounds mask (-1: none)
    bool scanner;              // reports progress and a start time
};

const PageDef& pageDef(int index);
// Page index of a page's objectName, or -1.
int pageIndexByName(const QString& pageName);

// Status icons in the status bar, left to right, as page indexes.
extern const int StatusIconOrder[18];
// Tool-bar buttons are followed by a separator after these page indexes.
bool ToolbarSeparatorAfter(int index);
// Tools-menu items are followed by a separator after these page indexes.
bool MenuSeparatorAfter(int index);
// Close sequence: tools stopped in this order (before the Host Monitor and Trap Watcher).
extern const int CloseStopOrder[11];
