#pragma once
// The options dialog: a navigation tree over the registered option sheets
// (uikit/optionsheet.h), the profiles (alternative settings files) and the
// buttons. The sheets are built, loaded, checked and stored in tree order.

#include "uikit/DlgForm.h"
#include "uikit/optionsheet.h"

#include <QMap>
#include <QStringList>

#include <functional>

class QComboBox;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class TMainForm;

class TOptionsDlg : public TDialogForm, private OptionsHost {
    Q_OBJECT
public:
    // Tree node = page index.
    using enum OptionNode;
    using Node = OptionNode;

    explicit TOptionsDlg(QWidget* parent = nullptr);
    ~TOptionsDlg() override;

    // Loads every control from the option values and the lists in memory.
    void LoadControls();
    // At start-up: the sheets read their files from the settings file, then
    // the controls are loaded, writing the status lines through `status`.
    void StartupLoad(const std::function<void(const QString&)>& status);

    int currentNode() const override;
    void selectNode(int node) override;
    // The node for a main-window page (-1 when the dialog keeps its last page).
    static int nodeForPage(int pageIndex, int shownNode);
    // The sheet of a node (null when none is registered).
    OptionSheet* sheet(int node) const;

    // Runs the dialog modally (through asker()); on OK applies the preferences
    // to `window`, on Cancel restores a switched profile. With `revealNode` it
    // opens on that sheet, shown for the main-window page `pageIndex`. True for OK.
    bool ShowModal(TMainForm* window, int revealNode = -1, int pageIndex = -1);

    // OK's steps: false (dialog stays open) when validation fails; a save
    // error is reported and still counts as done.
    bool OkClick();
    void CancelClick();

    // The Help button's page anchor ("#Ports").
    static QString pageAnchor(int node);

    // The histories of the sheets' boxes (by settings section), as the main
    // window loads and saves them.
    void applyHistories(const QMap<QString, QStringList>& histories);
    void collectHistories(QMap<QString, QStringList>& histories) const;

    // Profiles.
    void ProfileChosen(int index);
    void SaveProfileAs(const QString& path);
    void DeleteProfile();
    QComboBox* profilesCombo() const { return profiles_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* dialogWidget() override { return this; }
    bool loading() const override { return loading_; }

    bool validate();
    bool storeAll(QString* error);
    void refreshProfiles();
    void reloadAfterSwitch();
    QSize wantedSize() const;

    QTreeWidget* tree_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QComboBox* profiles_ = nullptr;
    QList<OptionSheet*> sheets_; // by node; null where none is registered
    // The settings file when the dialog was shown (restored on Cancel after a profile switch).
    QString pathAtShow_;
    int profileIndex_ = -1;
    bool loading_ = false;
    bool placed_ = false;
};

// Sub-folders of the program folder's "DOC" folder that hold a complete help.
QStringList HelpLanguages();

// The dialog created at start-up (nullptr before).
TOptionsDlg* OptionsDlg();
