#include "shell/OptDlg.h"

#include "app/datafolder.h"
#include "app/profiles.h"
#include "app/settings.h"
#include "shell/mainwin.h"
#include "shell/debugWin.h"
#include "uikit/asker.h"
#include "uikit/helpLib2.h"
#include "uikit/screenfit.h"
#include "uikit/shellhooks.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

TOptionsDlg*& theDialog()
{
    static TOptionsDlg* dialog = nullptr;
    return dialog;
}

// clang-format off
const char* const kDialogHelp[][2] = {
    {"NavigationTree", "Choose the page of options to show. Use the arrow keys to move between pages."},
    {"ProfilesCombo", "The profile (settings file) in use. Choosing another one loads its settings; you are asked whether to save your changes first."},
    {"SaveProfileBtn", "Saves all settings into a new profile file, or over an existing one, and makes it the current profile."},
    {"DeleteProfileBtn", "Deletes the current profile file and switches to the first remaining one. The last profile cannot be deleted."},
    {"HelpBtn", "Opens the help at the description of this page."},
};
// clang-format on

QHash<QString, QString> helpTexts()
{
    QHash<QString, QString> texts;
    for (const auto& row : kDialogHelp) texts.insert(QString::fromLatin1(row[0]), QString::fromLatin1(row[1]));
    for (int n = 0; n < NodeCount; ++n)
        if (const OptionSheetDef* def = optionSheetDef(n))
            for (const OptionHelp& h : def->help) texts.insert(QString::fromLatin1(h.control), QString::fromLatin1(h.text));
    return texts;
}

} // namespace

TOptionsDlg* OptionsDlg()
{
    return theDialog();
}

TOptionsDlg::TOptionsDlg(QWidget* parent)
    : TDialogForm(parent)
{
    setObjectName(QStringLiteral("OptionsDlg"));
    setWindowTitle(QStringLiteral("Options"));
    THelpSystem::addTexts(objectName(), helpTexts());
    THelpSystem::addTexts(QString(), {
        {QStringLiteral("OkBtn"), QStringLiteral("Closes the dialog box and saves any changes you have made.")},
        {QStringLiteral("CancelBtn"), QStringLiteral("Closes the dialog without saving any changes you have made.")},
    });

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("NavigationTree"));
    tree_->setHeaderHidden(true);
    tree_->setMaximumWidth(170);
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("PageControl1"));
    // The pages scroll where the screen is smaller than the largest page.
    scroller_ = new FittingScrollArea(pages_, this);
    scroller_->setObjectName(QStringLiteral("PageScroller"));

    // One page per node, its sheet built into it; a node without a sheet keeps an empty page.
    QList<QTreeWidgetItem*> nodes(NodeCount, nullptr);
    for (int n = 0; n < NodeCount; ++n) {
        auto* page = new QWidget;
        pages_->addWidget(page);
        const OptionSheetDef* def = optionSheetDef(n);
        OptionSheet* sheet = def && def->make ? def->make() : nullptr;
        sheets_.append(sheet);
        if (!sheet) continue;
        QTreeWidgetItem* parentItem = def->parent >= 0 ? nodes.value(def->parent) : nullptr;
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromLatin1(def->caption));
        item->setData(0, Qt::UserRole, n);
        nodes[n] = item;
        page->setObjectName(QString::fromLatin1(def->pageName));
        auto* column = new QVBoxLayout(page);
        column->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(def->title))));
        sheet->setParent(this);
        sheet->attach(this, n, page, column);
        sheet->build();
        column->addStretch();
    }
    tree_->expandAll();
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item) pages_->setCurrentIndex(item->data(0, Qt::UserRole).toInt());
    });
    connect(pages_, &QStackedWidget::currentChanged, this, [this, nodes](int index) {
        QTreeWidgetItem* item = nodes.value(index);
        if (item && tree_->currentItem() != item) tree_->setCurrentItem(item);
        scroller_->ensureVisible(0, 0);
        if (OptionSheet* s = sheet(index)) s->entered();
    });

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
    body->addWidget(scroller_, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(body, 1);
    column->addLayout(bottom);

    for (QTreeWidgetItem* first : nodes)
        if (first) {
            tree_->setCurrentItem(first);
            break;
        }
    tree_->setFocus();
}

TOptionsDlg::~TOptionsDlg()
{
    if (theDialog() == this) theDialog() = nullptr;
}

OptionSheet* TOptionsDlg::sheet(int node) const
{
    return sheets_.value(node);
}

// ---------------------------------------------------------------- showing

QSize TOptionsDlg::wantedSize() const
{
    // As large as the largest page, so that no page changes the dialog's size.
    return layout()->sizeHint();
}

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
    // Centred on the main window's screen, inside its work area.
    CentreOnScreen(this, parentWidget(), wantedSize());
    if (OptionSheet* s = sheet(currentNode())) s->entered();
}

// ---------------------------------------------------------------- loading

void TOptionsDlg::StartupLoad(const std::function<void(const QString&)>& status)
{
    // The sheets' files are read once here; later loads take them from memory.
    status(QStringLiteral("]   Load configuration files .."));
    for (OptionSheet* s : sheets_)
        if (s) s->reread(parentWidget());
    status(QStringLiteral("]   Setup interface .."));
    status(QStringLiteral("]   Setup options .."));
    status(QStringLiteral("]   Load WhoIs settings .."));
    LoadControls();
}

void TOptionsDlg::LoadControls()
{
    loading_ = true;
    for (OptionSheet* s : sheets_)
        if (s) s->load();
    loading_ = false;
    for (OptionSheet* s : sheets_)
        if (s) s->updateEnabling();
}

// ---------------------------------------------------------------- histories

void TOptionsDlg::applyHistories(const QMap<QString, QStringList>& histories)
{
    for (OptionSheet* s : sheets_) {
        if (!s) continue;
        for (const auto& [section, box] : s->historyBoxes()) {
            const QStringList items = histories.value(section);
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
}

void TOptionsDlg::collectHistories(QMap<QString, QStringList>& histories) const
{
    for (OptionSheet* s : sheets_) {
        if (!s) continue;
        for (const auto& [section, box] : s->historyBoxes()) {
            if (!box) continue;
            QStringList items;
            for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
            histories.insert(section, items);
        }
    }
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
    auto serves = [pageIndex](int node) {
        const OptionSheetDef* def = optionSheetDef(node);
        return def && def->pages.contains(pageIndex);
    };
    if (serves(shownNode)) return shownNode;
    for (int n = 0; n < NodeCount; ++n)
        if (serves(n)) return n;
    return -1;
}

QString TOptionsDlg::pageAnchor(int node)
{
    const OptionSheetDef* def = optionSheetDef(node);
    return def ? QString::fromLatin1(def->anchor) : QString();
}

// ---------------------------------------------------------------- OK / Cancel

bool TOptionsDlg::validate()
{
    for (OptionSheet* s : sheets_)
        if (s && !s->validate()) return false;
    return true;
}

bool TOptionsDlg::storeAll(QString* error)
{
    QStringList errors;
    for (OptionSheet* s : sheets_)
        if (s) s->store(errors);

    // The profile in use, then every option.
    if (auto registry = NetvaneRegistry()) WriteCurrentProfile(*registry, SettingsFilePath(), DataFolder());
    if (!SaveGlobalSettings(&errors) || !errors.isEmpty()) {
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
    for (OptionSheet* s : sheets_)
        if (s) s->cancel();
    if (!pathAtShow_.isEmpty() && pathAtShow_ != SettingsFilePath()) {
        SetSettingsFilePath(pathAtShow_);
        reloadAfterSwitch();
    } else {
        LoadControls();
    }
}

void TOptionsDlg::reloadAfterSwitch()
{
    for (const QString& e : LoadGlobalSettings()) asker().error(this, e);
    for (OptionSheet* s : sheets_)
        if (s) s->reread(this);
    LoadControls();
    refreshProfiles();
}

bool TOptionsDlg::ShowModal(TMainForm* window, int revealNode, int pageIndex)
{
    pathAtShow_ = SettingsFilePath();
    // The lists may have changed since the last showing (start-up loads them after the dialog exists).
    LoadControls();
    refreshProfiles();
    if (OptionSheet* s = sheet(revealNode)) {
        selectNode(revealNode);
        s->reveal(pageIndex);
    }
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
    profileIndex_ = current;
}

void TOptionsDlg::ProfileChosen(int index)
{
    if (index == profileIndex_ || index < 0) return;
    const QString entry = profiles_->itemText(index);
    const Asker::Answer answer = asker().yesNoCancel(this, QStringLiteral("Save all changes to the current profile?"));
    // Cancel, or a save refused by validation, keeps the current profile.
    if (answer == Asker::Cancel || (answer == Asker::Yes && !validate())) {
        const QSignalBlocker block(profiles_);
        profiles_->setCurrentIndex(profileIndex_);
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
    if (!IsProfileFile(path)) {
        asker().warning(this, QStringLiteral("\"") + QFileInfo(path).fileName()
                                  + QStringLiteral("\" is the installer's file, not a profile. Choose another name."));
        return;
    }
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
    if (!IsProfileFile(SettingsFilePath())) {
        asker().warning(this, QStringLiteral("\"") + QFileInfo(SettingsFilePath()).fileName()
                                  + QStringLiteral("\" is the installer's file, not a profile. It cannot be deleted."));
        return;
    }
    if (profiles_->count() < 2) {
        asker().warning(this, QStringLiteral("This is the last profile. It cannot be deleted."));
        return;
    }
    if (!asker().confirm(this, QStringLiteral("Delete current profile?"))) return;
    if (!QFile::remove(SettingsFilePath())) {
        asker().error(this, QStringLiteral("I/O Error. Cannot delete profile"));
        return;
    }
    const int gone = profileIndex_;
    TProfilesList list(DataFolder());
    QString first;
    for (int i = 0; i < profiles_->count(); ++i)
        if (i != gone) {
            first = list.pathOf(profiles_->itemText(i));
            break;
        }
    SetSettingsFilePath(first);
    pathAtShow_ = first; // Cancel does not return to the deleted file
    auto registry = NetvaneRegistry();
    WriteCurrentProfile(*registry, first, DataFolder());
    reloadAfterSwitch();
}

// ---------------------------------------------------------------- hooks

namespace {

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

// Start-up: the dialog, hidden, loaded with the sheets' files and every option.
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
    dialog.ShowModal(static_cast<TMainForm*>(&window), TOptionsDlg::ScanListNode, window.ActivePageIndex());
    return QString();
});
