#pragma once
// The options dialog: a navigation tree of nineteen pages that edit the option
// values, the port list, the scan lists and the lists of the tools; profiles
// (alternative settings files) at the bottom.
//
// Simple pages are built from a table of controls, each bound to one settings
// key (optdlgtable.cpp); the pages with lists are built in code.

#include "uikit/DlgForm.h"

#include <QRgb>
#include <QMap>
#include <QStringList>

#include <functional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TMainForm;
struct TTrapRec;

class TOptionsDlg : public TDialogForm {
    Q_OBJECT
public:
    // Tree node = page index.
    enum Node {
        OtherNode, InterfaceNode, HtmlNode, SoundNode, ConnNode, NBScanNode, SnmpScanNode, PortScanNode,
        PortsNode, UdpNode, PingNode, WhoIsNode, LookupNode, HttpNode, MonitorNode, HMonitorNode,
        HMonitorLogNode, TrapNode, ScanListNode, NodeCount
    };

    explicit TOptionsDlg(QWidget* parent = nullptr);
    ~TOptionsDlg() override;

    // Loads every control from the option values and the lists in memory.
    void LoadControls();
    // At start-up: reads the scan lists from the settings file, then loads the
    // controls, writing the status lines through `status`.
    void StartupLoad(const std::function<void(const QString&)>& status);

    int currentNode() const;
    void selectNode(int node);
    // The node for a main-window page (-1 when the dialog keeps its last page).
    static int nodeForPage(int pageIndex, int shownNode);
    // Shows the Scan List page with a tool's list (0..7) selected in separate-list mode.
    void selectScanList(int tool);

    // Runs the dialog modally (through asker()); on OK applies the preferences
    // to `window`, on Cancel restores a switched profile. With a scan list
    // (0..8) it opens on the Scan List page showing it. True for OK.
    bool ShowModal(TMainForm* window, int scanListTool = -1);

    // OK's steps: false (dialog stays open) when validation fails; a save
    // error is reported and still counts as done.
    bool OkClick();
    void CancelClick();

    // The Help button's page anchor ("#Ports").
    static QString pageAnchor(int node);

    // The histories of the port list, DNS server, proxy, post data and agent
    // boxes (by settings section), as the main window loads and saves them.
    void applyHistories(const QMap<QString, QStringList>& histories);
    void collectHistories(QMap<QString, QStringList>& histories) const;

    // The dialog's copy of the trap filter: the filter dialog edits it, OK
    // makes it the live filter. The Trap Watcher page's "Setup filter..."
    // button edits it in the "Trap filter" dialog.
    TTrapRec& trapFilterCopy();

    // Profiles.
    void ProfileChosen(int index);
    void SaveProfileAs(const QString& path);
    void DeleteProfile();
    QComboBox* profilesCombo() const { return profiles_; }

private:
    struct Bound;
    struct Private;

    void buildTable();
    QWidget* buildPortScanPage();
    QWidget* buildPortsPage();
    QWidget* buildScanListPage();
    QWidget* buildSnmpPage();
    QWidget* buildSoundPage();
    QWidget* buildUdpPage();
    void fillUdpList();
    void addUdpCheck();
    void editUdpCheck();
    QWidget* buildInterfacePage();
    QWidget* buildHtmlPage();
    QWidget* buildMonitorColors();
    void buildMarkColor();
    void showMarkColor();
    void showHtmlColors();
    void editHtmlColor(int index);
    QWidget* buildWhoIsPage();
    QWidget* buildConnFilter(QWidget* page);

    void pushHistory(QComboBox* box, const QString& text);
    void loadTableControls();
    void storeTableControls();
    void updateEnabling();
    bool validate();
    bool storeAll(QString* error);
    void loadLists();
    void refreshProfiles();
    void reloadAfterSwitch();

    // Port List page.
    void fillPortList(const QStringList& lines, const QString& marks);
    QStringList portLines() const;
    QString portMarks() const;
    void updateSelectedPorts();
    void addPort();
    void editPort();
    void removePort();

    // Scan List page.
    void showScanList(int index);
    void keepScanListText();

    // Communities.
    void addCommunity();
    void editCommunity();
    void removeCommunity();
    void editField(bool adding);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void listFontsOnce();

    QTreeWidget* tree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QComboBox* profiles_ = nullptr;
    std::unique_ptr<Private> d_;
};

// Sub-folders of the program folder's "DOC" folder that hold a complete help.
QStringList HelpLanguages();

// Colour i (0..15) of the IP Monitor's 16-colour grid.
QRgb MonitorPaletteColor(int index);

// What's This texts of the dialog's controls, by control name.
const QHash<QString, QString>& OptionsHelpTexts();

// The dialog created at start-up (nullptr before).
TOptionsDlg* OptionsDlg();
