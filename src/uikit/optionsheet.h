#pragma once
// The pages ("sheets") of the options dialog. The shell's dialog holds the
// navigation tree, the buttons and the profiles; every page, the tools' ones
// in the tools' ui/ folders, registers itself with NETVANE_OPTION_SHEET and is
// built, loaded, checked and stored through OptionSheet.
//
// Simple controls come from a table of rows, each bound to one settings key;
// a sheet adds what a table cannot say in code.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <span>
#include <utility>

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QFormLayout;
class QLabel;
class QSlider;
class QVBoxLayout;

// The pages of the options dialog in tree order.
enum OptionNode {
    OtherNode, InterfaceNode, HtmlNode, SoundNode, ConnNode, NBScanNode, SnmpScanNode, PortScanNode,
    PortsNode, UdpNode, PingNode, WhoIsNode, LookupNode, HttpNode, MonitorNode, HMonitorNode,
    HMonitorLogNode, TrapNode, ScanListNode, NodeCount
};

enum class OptionKind {
    Check,    // check box: "0"/"1"
    Spin,     // number box, limits from optionlimits
    Track,    // number box with a track bar that follows it
    Seconds,  // number box in seconds for a key in milliseconds
    Radio,    // radio group: the item index
    Combo,    // drop-down list: the item index (+ offset)
    Text,     // line edit
    Password, // masked line edit
    EditText, // editable drop-down (history and presets)
    Choice,   // drop-down list holding a text, its items from `choices`
};

// One control bound to one settings key; its objectName is "Section_Key".
struct OptionRow {
    const char* group;    // caption of the group box around it ("" : none)
    OptionKind kind;
    const char* section;
    const char* key;
    const char* caption;
    const char* items = "";   // "|"-separated items of a radio group or drop-down
    const char* enabler = ""; // "Name": usable while that box is ticked; "Name=1,2" / "Name!=3": by item index
    int maxLength = 0;        // texts
    int offset = 0;           // Combo: stored value = index + offset
    int scale = 1;            // Track: the track bar counts value / scale
    QStringList (*choices)() = nullptr; // Choice: the items offered
};

// What's This text of a control, by objectName.
struct OptionHelp {
    const char* control;
    const char* text;
};

class OptionSheet;

// The options dialog as its sheets see it.
class OptionsHost {
public:
    virtual ~OptionsHost() = default;
    virtual QWidget* dialogWidget() = 0;
    virtual void selectNode(int node) = 0;
    virtual int currentNode() const = 0;
    // True while the dialog loads its controls (a sheet's reactions to a user's change wait).
    virtual bool loading() const = 0;
};

class OptionSheet : public QObject {
    Q_OBJECT
public:
    OptionSheet();
    ~OptionSheet() override;

    // Called once by the dialog: the page the sheet fills (its title already in `column`).
    void attach(OptionsHost* host, int node, QWidget* page, QVBoxLayout* column);

    // Adds the controls below the title.
    virtual void build() = 0;
    // Reads the files the sheet edits from the settings file again (start-up,
    // a profile switch); errors are reported to `errorParent`.
    virtual void reread(QWidget* errorParent) { (void)errorParent; }
    // Loads the controls from the option values and the lists in memory.
    virtual void load() { loadRows(); }
    // Enables the controls by the rows' rules (after load and on each change).
    virtual void updateEnabling();
    // OK's check: false with the refusal said and the sheet shown.
    virtual bool validate() { return true; }
    // Stores the controls into the option values and writes the files the
    // sheet edits; errors of writing go into `errors`.
    virtual void store(QStringList& errors) { (void)errors; storeRows(); }
    // Cancel: undoes what the sheet changed outside its controls.
    virtual void cancel() {}
    // Shown for a main-window page (its Options command or a list it asks for).
    virtual void reveal(int pageIndex) { (void)pageIndex; }
    // The page came into view.
    virtual void entered() {}
    // The sheet's boxes with a history, by settings section.
    virtual QList<QPair<QString, QComboBox*>> historyBoxes() const { return {}; }

    int node() const { return node_; }
    QWidget* page() const { return page_; }

protected:
    OptionsHost& host() const { return *host_; }
    QWidget* dialog() const;
    QVBoxLayout* column() const { return column_; }
    // Two columns side by side in the page's column: {left, right}.
    std::pair<QVBoxLayout*, QVBoxLayout*> addTwoColumns();
    // Adds controls for the rows, into `into` (a column of the page's own) or the page's column.
    void addRows(std::span<const OptionRow> rows, QVBoxLayout* into = nullptr);
    void loadRows();
    void storeRows();
    // Whether a rule ("Name", "Name=1,2", "Name!=3") holds on this page.
    bool usable(const QString& rule) const;
    template <typename T> T* control(const char* name) const { return page_->findChild<T*>(QLatin1String(name)); }
    // Puts `text` first in a history box; `limited`: no deeper than the kept depth.
    static void pushHistory(QComboBox* box, const QString& text, bool limited = true);
    // A button with an objectName added to a page's button column.
    QWidget* columnButton(QBoxLayout* column, const char* name, const char* text, std::function<void()> slot,
                          const char* hint = "");

private:
    struct Bound {
        const OptionRow* row;
        QWidget* widget = nullptr;      // the control (a group box for radios)
        QLabel* label = nullptr;
        QButtonGroup* radios = nullptr;
        QSlider* slider = nullptr;
    };
    OptionsHost* host_ = nullptr;
    int node_ = -1;
    QWidget* page_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QList<Bound> bound_;
    QVBoxLayout* lastColumn_ = nullptr;
    QString lastGroup_;
    QFormLayout* lastForm_ = nullptr;
};

struct OptionSheetDef {
    const char* caption;   // in the tree
    const char* title;     // above the page
    const char* pageName;  // objectName of the page
    const char* anchor;    // the help's place ("#Ports")
    int parent = -1;       // the node it stands under in the tree
    // Main-window pages whose Options command opens this sheet: the first
    // sheet naming the page, unless the one shown names it too.
    QList<int> pages = {};
    std::span<const OptionHelp> help = {};
    std::function<OptionSheet*()> make = {};
};

bool RegisterOptionSheet(int node, OptionSheetDef def);
// The sheet registered for a node (null when none).
const OptionSheetDef* optionSheetDef(int node);

#define NETVANE_OPTION_SHEET_CAT2(a, b) a##b
#define NETVANE_OPTION_SHEET_CAT(a, b) NETVANE_OPTION_SHEET_CAT2(a, b)
#define NETVANE_OPTION_SHEET(Node, ...) \
    static const bool NETVANE_OPTION_SHEET_CAT(netvaneOptionSheet_, __LINE__) = RegisterOptionSheet(Node, __VA_ARGS__)
