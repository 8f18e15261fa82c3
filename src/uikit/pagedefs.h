#pragma once
// The nineteen tool pages of the main window: one row per page index holding
// everything the shell knows about a page — its texts and picture, where it
// sits in the tool bar, menu and status bar, its tool strip, its body, its save
// group and sound, and how the shared commands (pop-up menu, Clear, Find) treat
// it. The window builds and serves every page from its row; what a page does
// beyond that is code in its ToolBinding (toolpage.h).
//
// Settings keys are not here: the tool-field catalogue (app/toolfields.cpp)
// pairs each key with the objectName of the control holding it, and the history
// table (app/history.cpp) gives each input box its history section and group.

#include "app/toolfields.h"

#include <QList>
#include <QString>

#include <span>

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
    Scanner,  // "Use List", From/To boxes, extras, "Wait", keep-found button, Start/Stop, busy indicator
    Single,   // input boxes, extras, "Use List", Start/Stop, busy indicator
    Latching, // one checkable "Start"/"Stop" button (Host Monitor, Trap Watcher)
};

// A control of a tool strip beyond the standard ones, placed after the input
// boxes. When it persists, toolfields.cpp names its settings key.
struct StripExtra {
    enum Kind {
        CheckBox,
        LineEdit,  // with a label before it; Enter in it starts the tool
        HiddenBox, // an input box that is never shown (a field kept for the settings file)
    };
    Kind kind;
    const char* name;          // objectName
    const char* caption = "";  // check-box text, or the label of a line edit
    const char* hint = "";     // tooltip and status tip
    bool checked = false;      // a check box's state before the settings are applied
    int maxWidth = 0;          // a line edit's maximum width in pixels (0: free)
    bool disablesBox2 = false; // while ticked, the page's second input box is disabled
};

struct PageDef {
    // Identity.
    const char* pageName;         // objectName of the tab page ("TracePage")
    const char* caption;          // tab caption
    const char* hint = "";        // page hint
    const char* menuText = "";    // Tools menu item
    const char* shortcut = "";    // its key sequence
    const char* toolbarHint = ""; // tool-bar button hint
    const char* glyph = "";       // letters of the page's picture
    unsigned glyphColor = 0;      // its colour (0xRRGGBB)
    const char* statusIcon = "";  // objectName of the status icon ("" when none)
    const char* statusHint = "";  // its hint
    const char* helpAnchor = "";  // "#info.htm#page7" ("" when none)

    // Places in the window's bars and sequences.
    bool toolbarSeparator = false; // a separator follows the page's tool-bar button
    bool menuSeparator = false;    // a separator follows its Tools menu item
    int statusRank = -1;           // status icons stand left to right by rank
    int closeRank = -1;            // the close sequence stops running tools by rank (-1: never)

    // Tool strip.
    StripKind strip = StripKind::None;
    const char* useList = "";      // "Use List" check box ("" when none)
    bool useListInactive = false;  // the box is there but permanently disabled
    const char* box1 = "";         // first input box (editable combo box)
    const char* box1Label = "";
    const char* box1Hint = "";
    const char* box2 = "";         // second input box ("" when none)
    const char* box2Label = "";
    const char* box2Hint = "";
    const char* box2Items = "";    // fixed drop-down items, blank-separated; such a box is narrow
    std::span<const StripExtra> extras = {};
    const char* startName = "";    // Start button
    const char* startText = "&Start";
    const char* stopName = "";     // Stop button
    const char* keepName = "";     // keep-found button ("" when none)
    const char* keepHint = "";
    const char* busyName = "";     // busy indicator

    // Body below the strip.
    const char* paneName = "";     // output pane ("" when the page has a list or neither)
    int paneLimit = 0;             // the pane's text limit (0: the default)
    const char* treeName = "";     // a tree beside the pane ("" when none)
    const char* listName = "";     // result list ("" when none)
    const char* columnsKey = "";   // key prefix of its widths in "ColumnsWidths"
    bool listMenu = false;         // the list opens the result pop-up menu

    // Runs.
    SaveGroup saveGroup = NoSaveGroup; // saved at Start; a latching page's at close
    int soundIndex = -1;           // character of the Sounds mask (-1: none)
    bool scanner = false;          // reports progress and a start time
    const char* resumeQuestion = ""; // latching page restored as running: asked unless the page is active

    // Result commands.
    bool saveHtml = false;         // pop-up: "Save as &HTML.." shown
    bool optionsItem = false;      // pop-up: "&Options.." shown
    bool copyIP = false;           // pop-up: "Copy &IP" shown
    bool systemInfoItem = false;   // pop-up: "System Info" shown
    bool browserItem = false;      // pop-up: "Launch browser" shown
    bool clearItem = true;         // pop-up: "Clear" enabled
    bool cleared = true;           // Clear acts on the page (ToolBinding::clearResults)
    bool searchable = true;        // Find and Search again act on the page
    bool adoptsPalette = false;    // its list takes the output colours when the page is shown
};

const PageDef& pageDef(int index);
// Page index of a page's objectName, or -1.
int pageIndexByName(const QString& pageName);

// Status icons in the status bar, left to right, as page indexes.
QList<int> StatusIconOrder();
// Pages whose running tools the close sequence stops, in order.
QList<int> CloseStopOrder();
