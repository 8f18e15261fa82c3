#pragma once
// The main window: tool bar, nineteen tool pages, status bar, menus, the
// tool-page frame services, result commands, tray and the close sequence.

#include "app/toolfields.h"
#include "uikit/pagedefs.h"
#include "uikit/workbench.h"

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QVector>

#include <functional>

class QAction;
class QActionGroup;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QSystemTrayIcon;
class QTabWidget;
class WrapTabBar;
class QVBoxLayout;
class QToolBar;
class QTreeView;
class QTreeWidget;
class TFindDialog;
class TextPane;
class ToolBinding;
class ToolPage;

class TMainForm : public Workbench {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // Pages (toolPage builds a page not built yet).
    ToolPage* toolPage(int index) const override;
    void whenPageBuilt(int index, std::function<void(ToolPage*)> fn) override;
    // Whether the page's widgets exist (it was shown or asked for).
    bool isPageBuilt(int index) const;
    QTabWidget* pageControl() const override { return pages_; }
    // The header that wraps the tabs into rows ("Use multiple rows if needed").
    WrapTabBar* wrapTabBar() const { return wrapTabs_; }
    bool tabsShown() const { return tabsShown_; }
    QToolBar* toolBar() const { return toolBar_; }
    int ActivePageIndex() const override;
    void SelectToolPage(int index) override;
    void NextPageClick();
    void PrevPageClick();
    void BackBtnClick();
    int previousPage() const { return previousPage_; }
    bool backEnabled() const;
    void SyncToolbarButtons();
    // Tool-bar actions with their tags (page index; -1 for navigation buttons).
    QList<QAction*> toolbarPageActions() const { return toolbarActions_; }
    QAction* prevPageAction() const { return prevAction_; }
    QAction* nextPageAction() const { return nextAction_; }
    QAction* backAction() const { return backAction_; }
    QMenu* toolsMenu() const { return toolsMenu_; }
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* popupMenu() const { return popup_; }

    int phase() const override { return phase_; }
    void setPhase(int phase) { phase_ = phase; }
    // Start-up part of the window (status lines through StartupStatus).
    void InitializeMainWindow();

    // Tool-page frame services.
    void SetPageProgress(int index, double percent) override;
    void SetPageStatus(int index, const QString& text) override;
    double pageProgress(int index) const { return progress_.value(index, -1); }
    bool PlaySoundFile(const QString& path) override;
    bool saveToolFieldsGroup(int group, QString* error = nullptr) override;
    void markHistoryGroup(int group) override;
    // The tool fields the controls hold ("Section/Key" -> text).
    ToolFieldMap collectToolFields() const;
    void applyToolFields(const ToolFieldMap& fields);
    void LoadToolFields();
    void LoadAddressHistory();
    bool SaveAddressHistory(QString* error = nullptr);
    void addHistoryClient(std::function<void(const HistoryMap&)> apply,
                          std::function<void(HistoryMap&)> collect) override;

    // View.
    void ApplyPreferences();
    // Tells every page's binding that the options dialog was closed with OK.
    void optionsAccepted();
    // Keeps the window above others as StayFormTop says.
    void stayOnTop();
    void ApplyPalette(const QColor& background, const QColor& text);
    void ApplyPaletteSetting();
    void ApplyOutputFont(const QString& name, int size);
    void setToolbarShown(bool on);
    void setTabsShown(bool on);
    void setStatusbarShown(bool on);
    QString hintText() const;
    QString remainingTimeText() const { return remaining_; }
    QFrame* progressPanel() const { return progressPanel_; }
    QProgressBar* gauge() const { return gauge_; }
    QLabel* hintPanel() const { return hintPanel_; }
    QList<QLabel*> statusIcons() const { return statusIcons_; }

    // Result commands on the focused pane or list.
    void PopupMenu1Popup(QWidget* target);
    void Copy1Click();
    void CopyIP1Click();
    void Selectall1Click();
    void Clear1Click();
    void Edit1Click();
    void Find1Click();
    void Searchagain1Click();
    // Search target of a page (pane or list), null on IP Monitor and Telnet.
    QWidget* searchTarget(int index) const;
    QString lastSearchText() const { return searchText_; }
    TFindDialog* findDialog();

    // Help and About.
    void HelpClick();
    void AboutClick();

    void setArguments(const QStringList& args) { args_ = args; }
    QStringList arguments() const override { return args_; }

    // The close sequence; false when the user chose to stay.
    bool closeSequence();
    // Ordered record of the close steps (diagnostics and tests).
    const QStringList& closeLog() const { return closeLog_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildPages();
    void ensurePageBuilt(int index);
    void attachBinding(ToolPage* tp);
    void applyFieldsTo(QWidget* root, const ToolFieldMap& fields);
    void applyHistoriesTo(QWidget* root);
    void applyFontTo(ToolPage* tp);
    void applyPaletteTo(ToolPage* tp);
    void pageChanging();
    void forgetPageChanges();
    void createToolObjects();
    ToolPage* latchingPageOf(const QWidget* button) const;
    void pageChanged();
    void onCurrentChanged(int index);
    void activated();
    void restorePlacement();
    bool savePlacement(QString* error);
    void searchActive(bool fromFind);
    int searchIn(QWidget* target, const QString& text, bool fromStart);
    void updateTray();
    void showPopupFor(QWidget* target, const QPoint& pos);
    void syncViewChecks();

    QTabWidget* pages_ = nullptr;
    WrapTabBar* wrapTabs_ = nullptr;
    QVBoxLayout* centralLayout_ = nullptr;
    bool tabsShown_ = true;
    bool multiLine_ = false;
    QToolBar* toolBar_ = nullptr;
    QVector<ToolPage*> toolPages_;
    QList<QAction*> toolbarActions_;
    QAction* prevAction_ = nullptr;
    QAction* nextAction_ = nullptr;
    QAction* backAction_ = nullptr;
    QList<QAction*> toolsActions_;
    QMenu* fileMenu_ = nullptr;
    QMenu* searchMenu_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* viewPopup_ = nullptr;
    QAction* findAction_ = nullptr;
    QAction* searchAgainAction_ = nullptr;
    QAction* viewToolbar_ = nullptr;
    QAction* viewTabs_ = nullptr;
    QAction* viewStatus_ = nullptr;
    QList<QAction*> viewChecks_; // View menu items, then the pop-up's, each toolbar/tabs/status bar
    QAction* systemInfoAction_ = nullptr;
    QAction* optionsAction_ = nullptr;
    // PopupMenu1 items
    QAction* popSystemInfo_ = nullptr;
    QAction* popSep1_ = nullptr;
    QAction* popSaveHtml_ = nullptr;
    QAction* popSave_ = nullptr;
    QAction* popClear_ = nullptr;
    QAction* popCopy_ = nullptr;
    QAction* popCopyIP_ = nullptr;
    QAction* popSelectAll_ = nullptr;
    QAction* popBrowser_ = nullptr;
    QAction* popSep4_ = nullptr;
    QAction* popOptions_ = nullptr;

    QFrame* progressPanel_ = nullptr;
    QProgressBar* gauge_ = nullptr;
    QLabel* hintPanel_ = nullptr;
    QList<QLabel*> statusIcons_;
    QString appHint_;
    QColor outputBase_;
    QColor outputText_;
    QString remaining_;
    QMap<int, QString> pageStatus_; // SetPageStatus
    QSystemTrayIcon* tray_ = nullptr;
    TFindDialog* findDialog_ = nullptr;

    int phase_ = 0;
    int previousPage_ = -1;
    int lastIndex_ = 0;
    bool selecting_ = false;
    bool placementRestored_ = false;
    bool firstActivationDone_ = false;
    QVector<double> progress_;
    QString searchText_;
    bool searchWholeWord_ = false;
    bool searchMatchCase_ = false;
    bool newSearch_ = false;
    QStringList args_;
    QStringList closeLog_;
    // Pages not built yet take these when they are: the tool fields and
    // histories loaded at start-up, and the steps waiting for them.
    bool objectsCreated_ = false;
    QVector<std::function<ToolBinding*(ToolPage*)>> factories_; // the bindings registered at "Create objects"
    ToolFieldMap fields_;
    bool historiesLoaded_ = false;
    HistoryMap histories_;
    QMap<int, QList<std::function<void(ToolPage*)>>> pendingBuilt_;
    QString fontName_;
    int fontSize_ = 0;
    QList<std::function<void(const HistoryMap&)>> historyAppliers_;
    QList<std::function<void(HistoryMap&)>> historyCollectors_;
    bool closing_ = false;
    bool closeAccepted_ = false;
};

// Texts of the result pop-up menu items, as they stand for the active page.
struct PopupState {
    bool systemInfoVisible = false, saveHtmlVisible = false, browserVisible = false, optionsVisible = false,
         copyIPVisible = false;
    bool clearEnabled = false, copyEnabled = false, selectAllEnabled = false;
    QString saveText;
};
PopupState popupStateFor(int pageIndex, QWidget* focused);
