#include "shell/mainwin.h"
#include "shell/saveprint.h"

#include "app/datafolder.h"
#include "app/history.h"
#include "app/homepages.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "platform/sound.h"
#include "shell/debugWin.h"
#include "shell/findWin.h"
#include "shell/wraptabbar.h"
#include "uikit/asker.h"
#include "uikit/busyindicator.h"
#include "uikit/combohistory.h"
#include "uikit/helpLib2.h"
#include "uikit/icons.h"
#include "uikit/resultlist.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/toolpage.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>


namespace {

const char* const ProductSite = ProductHomePage;
const char* const ForumSite = "https://forum.netvane.example/";
const char* const SupportAddress = "support@netvane.example";

// Lets the Tools menu's shortcuts win over the editing keys of input boxes
// (a line edit takes Ctrl+U and Ctrl+E for itself otherwise).
class PageShortcutGuard : public QObject {
public:
    PageShortcutGuard(QWidget* window, QList<QKeyCombination> keys) : QObject(window), window_(window), keys_(std::move(keys))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != window_) return false;
        if (!qobject_cast<QLineEdit*>(widget) && !qobject_cast<QAbstractSpinBox*>(widget)
            && !qobject_cast<QComboBox*>(widget))
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
        if (!keys_.contains(pressed)) return false;
        event->ignore(); // not the box's: the shortcut runs
        return true;
    }

private:
    QWidget* window_;
    QList<QKeyCombination> keys_;
};

QString fieldValue(const QWidget* w)
{
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        if (combo->isEditable()) return combo->currentText();
        return QString::number(combo->currentIndex());
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

void setFieldValue(QWidget* w, const QString& value)
{
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
            combo->setEditText(value);
        else
            combo->setCurrentIndex(value.toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        button->setChecked(value == QLatin1String("1"));
    }
}

void setHint(QAction* action, const QString& hint)
{
    action->setToolTip(hint);
    action->setStatusTip(hint);
}

// A status-bar picture that selects its page when clicked.
class StatusIcon : public QLabel {
public:
    StatusIcon(int tag, std::function<void(int)> onClick)
        : tag_(tag), onClick_(std::move(onClick))
    {
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton) onClick_(tag_);
        QLabel::mouseReleaseEvent(event);
    }

private:
    int tag_;
    std::function<void(int)> onClick_;
};

QString twoDigits(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

// ---------------------------------------------------------------------------

TMainForm::TMainForm(QWidget* parent)
    : Workbench(parent), progress_(PageCount, -1)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Netvane"));
    setWindowIcon(appIcon());
    resize(800, 500);
    setMinimumWidth(450);

    buildPages();
    buildMenus();
    buildToolBar();
    buildStatusBar();

    ApplyOutputFont(Options().Environ.FontName, Options().Environ.FontSize);
    ApplyPaletteSetting();
    setToolbarShown(Options().Environ.ToolbarVisible);
    setStatusbarShown(Options().Environ.StatusbarVisible);
    connect(qApp, &QApplication::focusChanged, this, [this] { appHint_.clear(); });
}

TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------------------
// Building

void TMainForm::buildPages()
{
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setDocumentMode(false);
    pages_->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pages under (or above) the wrapping header, which replaces the tab
    // bar in the multi-line mode.
    auto* central = new QWidget;
    centralLayout_ = new QVBoxLayout(central);
    centralLayout_->setContentsMargins(0, 0, 0, 0);
    centralLayout_->setSpacing(0);
    wrapTabs_ = new WrapTabBar(pages_);
    wrapTabs_->setContextMenuPolicy(Qt::CustomContextMenu);
    wrapTabs_->hide();
    centralLayout_->addWidget(wrapTabs_);
    centralLayout_->addWidget(pages_, 1);
    setCentralWidget(central);
    toolPages_.resize(PageCount);
    // Each tab holds an empty page until the page is first shown or asked for.
    for (int i = 0; i < PageCount; ++i) {
        const PageDef& d = pageDef(i);
        auto* page = new QWidget;
        page->setObjectName(QString::fromLatin1(d.pageName));
        page->setStatusTip(QString::fromLatin1(d.hint));
        toolPages_[i] = new ToolPage(this, i, page);
        pages_->addTab(page, QString::fromLatin1(d.caption));
        pages_->setTabToolTip(i, QString::fromLatin1(d.hint));
    }
    connect(pages_, &QTabWidget::currentChanged, this, &TMainForm::onCurrentChanged);
}

bool TMainForm::isPageBuilt(int index) const
{
    return index >= 0 && index < toolPages_.size() && toolPages_[index]->isBuilt();
}

void TMainForm::ensurePageBuilt(int index)
{
    if (index < 0 || index >= toolPages_.size() || toolPages_[index]->isBuilt()) return;
    ToolPage* tp = toolPages_[index];
    const PageDef& d = tp->def();
    // Widgets added to a page on screen would show only later: the page shows
    // again once it is whole.
    const bool onScreen = tp->widget()->isVisible();
    if (onScreen) tp->widget()->hide();
    tp->build();

    if (TextPane* pane = tp->pane())
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint& pos) { showPopupFor(pane, pos); });
    if (QTreeView* list = tp->list()) {
        // Ctrl+C copies the selected rows of a list that has the focus.
        auto* copyRows = new QAction(list);
        copyRows->setShortcut(QKeySequence::Copy);
        copyRows->setShortcutContext(Qt::WidgetShortcut);
        connect(copyRows, &QAction::triggered, this, &TMainForm::Copy1Click);
        list->addAction(copyRows);
        if (d.listMenu) {
            list->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(list, &QWidget::customContextMenuRequested, this,
                    [this, list](const QPoint& pos) { showPopupFor(list, pos); });
        }
    }

    // What the page would have had, had it been built at start-up.
    if (objectsCreated_) attachBinding(tp);
    applyFontTo(tp);
    applyPaletteTo(tp);
    if (!fields_.isEmpty()) {
        applyFieldsTo(tp->widget(), fields_);
        if (tp->binding()) tp->binding()->applyFields(fields_);
    }
    for (const auto& fn : pendingBuilt_.take(index)) fn(tp);
    if (historiesLoaded_) applyHistoriesTo(tp->widget());
    if (onScreen) tp->widget()->show();
}

void TMainForm::whenPageBuilt(int index, std::function<void(ToolPage*)> fn)
{
    if (index < 0 || index >= toolPages_.size() || !fn) return;
    if (toolPages_[index]->isBuilt())
        fn(toolPages_[index]);
    else
        pendingBuilt_[index].append(std::move(fn));
}

void TMainForm::attachBinding(ToolPage* tp)
{
    if (tp->binding()) return;
    if (const auto factory = factories_.value(tp->index())) tp->attach(factory(tp));
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    fileMenu_ = bar->addMenu(QStringLiteral("&File"));
    QAction* saveText = fileMenu_->addAction(QStringLiteral("Save as &Text..."), this, [this] { Saveas1Click(*this); });
    saveText->setObjectName(QStringLiteral("Saveas1"));
    saveText->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    QAction* saveHtml = fileMenu_->addAction(QStringLiteral("Save as &HTML..."), this, [this] { SaveasHTML1Click(*this); });
    saveHtml->setObjectName(QStringLiteral("SaveasHTML1"));
    saveHtml->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    QAction* saveAll = fileMenu_->addAction(QStringLiteral("Save &All..."), this, [this] { SaveToFile1Click(*this); });
    saveAll->setObjectName(QStringLiteral("SaveToFile1"));
    saveAll->setStatusTip(QStringLiteral("Save results to file"));
    fileMenu_->addSeparator();
    QAction* print = fileMenu_->addAction(QStringLiteral("&Print..."), this, [this] { Print1Click(*this); });
    print->setObjectName(QStringLiteral("Print1"));
    print->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    print->setStatusTip(QStringLiteral("Print"));
    fileMenu_->addSeparator();
    connect(fileMenu_, &QMenu::aboutToShow, this, [=, this] {
        const FileMenuState state = fileMenuStateFor(ActivePageIndex());
        saveText->setEnabled(state.saveText);
        saveHtml->setEnabled(state.saveHtml);
        print->setEnabled(state.print);
    });
    QAction* exitAction = fileMenu_->addAction(QStringLiteral("&Exit"), this, &QWidget::close);
    exitAction->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
    exitAction->setObjectName(QStringLiteral("Exit1"));

    searchMenu_ = bar->addMenu(QStringLiteral("&Search"));
    findAction_ = searchMenu_->addAction(QStringLiteral("&Find.."), this, &TMainForm::Find1Click);
    findAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    setHint(findAction_, QStringLiteral("Searches for specific text, and highlights first occurrence in the current utility"));
    searchAgainAction_ = searchMenu_->addAction(QStringLiteral("&Search again"), this, &TMainForm::Searchagain1Click);
    searchAgainAction_->setShortcut(QKeySequence(Qt::Key_F3));
    setHint(searchAgainAction_, QStringLiteral("Repeats the last search (start from current position)"));
    connect(searchMenu_, &QMenu::aboutToShow, this, &TMainForm::Edit1Click);

    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    viewToolbar_ = view->addAction(QStringLiteral("&Toolbar"));
    viewTabs_ = view->addAction(QStringLiteral("T&abs"));
    viewStatus_ = view->addAction(QStringLiteral("&Status bar"));
    for (QAction* a : {viewToolbar_, viewTabs_, viewStatus_}) a->setCheckable(true);
    connect(viewToolbar_, &QAction::triggered, this, [this](bool on) {
        setToolbarShown(on);
        Options().Environ.ToolbarVisible = on;
    });
    connect(viewTabs_, &QAction::triggered, this, [this](bool on) {
        Options().Environ.TabsVisible = on;
        setTabsShown(on);
    });
    connect(viewStatus_, &QAction::triggered, this, [this](bool on) {
        setStatusbarShown(on);
        Options().Environ.StatusbarVisible = on;
    });
    viewPopup_ = new QMenu(this);
    QAction* showToolbar = viewPopup_->addAction(QStringLiteral("Show Toolbar"));
    QAction* showTabs = viewPopup_->addAction(QStringLiteral("Show Tabs"));
    QAction* showStatus = viewPopup_->addAction(QStringLiteral("Show Statusbar"));
    const QList<QPair<QAction*, QAction*>> pairs = {
        {showToolbar, viewToolbar_}, {showTabs, viewTabs_}, {showStatus, viewStatus_}};
    for (const auto& [popupItem, menuItem] : pairs) {
        popupItem->setCheckable(true);
        QAction* target = menuItem;
        connect(popupItem, &QAction::triggered, target, [target](bool) { target->trigger(); });
    }
    viewChecks_ = {viewToolbar_, viewTabs_, viewStatus_, showToolbar, showTabs, showStatus};
    connect(view, &QMenu::aboutToShow, this, &TMainForm::syncViewChecks);
    connect(viewPopup_, &QMenu::aboutToShow, this, &TMainForm::syncViewChecks);
    connect(pages_->tabBar(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { viewPopup_->popup(pages_->tabBar()->mapToGlobal(pos)); });
    connect(wrapTabs_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { viewPopup_->popup(wrapTabs_->mapToGlobal(pos)); });

    toolsMenu_ = bar->addMenu(QStringLiteral("&Tools"));
    for (int i = 0; i < PageCount; ++i) {
        const PageDef& d = pageDef(i);
        QAction* a = toolsMenu_->addAction(QString::fromLatin1(d.menuText));
        a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
        a->setCheckable(true);
        a->setData(i);
        a->setStatusTip(QString::fromLatin1(d.hint));
        connect(a, &QAction::triggered, this, [this, i] { SelectToolPage(i); });
        toolsActions_.append(a);
        if (d.menuSeparator) toolsMenu_->addSeparator();
    }
    systemInfoAction_ = toolsMenu_->addAction(QStringLiteral("System info..."));
    systemInfoAction_->setShortcut(QKeySequence(QStringLiteral("Ctrl+0")));
    QList<QKeyCombination> pageKeys;
    for (QAction* a : toolsMenu_->actions())
        if (!a->shortcut().isEmpty()) pageKeys.append(a->shortcut()[0]);
    new PageShortcutGuard(this, pageKeys);
    connect(systemInfoAction_, &QAction::triggered, this, [this] { runShellHook(ShellHook::SystemInfo, *this); });
    connect(toolsMenu_, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : toolsActions_) a->setChecked(a->data().toInt() == ActivePageIndex());
        systemInfoAction_->setEnabled(hasShellHook(ShellHook::SystemInfo));
    });
    systemInfoAction_->setEnabled(hasShellHook(ShellHook::SystemInfo));

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    optionsAction_ = options->addAction(QStringLiteral("&Options..."));
    connect(optionsAction_, &QAction::triggered, this, [this] { runShellHook(ShellHook::OptionsDialog, *this); });
    connect(options, &QMenu::aboutToShow, this,
            [this] { optionsAction_->setEnabled(hasShellHook(ShellHook::OptionsDialog)); });
    optionsAction_->setEnabled(hasShellHook(ShellHook::OptionsDialog));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    QAction* helpAction = help->addAction(QStringLiteral("&Help"), this, &TMainForm::HelpClick);
    helpAction->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(QStringLiteral("Home &Page"), this, [] {
        static const QStringList localized = {QStringLiteral("russian"), QStringLiteral("spanish"),
                                              QStringLiteral("german"),  QStringLiteral("ukrainian"),
                                              QStringLiteral("french"),  QStringLiteral("italian"),
                                              QStringLiteral("portuguese")};
        const QString language = Options().Language.Help.toLower();
        QString url = QString::fromLatin1(ProductSite);
        if (localized.contains(language)) url += language + QLatin1Char('/');
        OpenUrl(QUrl(url));
    });
    help->addAction(QStringLiteral("&WWW Forum"), this, [] { OpenUrl(QUrl(QString::fromLatin1(ForumSite))); });
    help->addAction(QStringLiteral("&Support"), this, [this] {
        QUrl mail(QStringLiteral("mailto:") + QString::fromLatin1(SupportAddress));
        mail.setQuery(QStringLiteral("subject=Netvane ") + QStringLiteral(NETVANE_VERSION) + QStringLiteral(" (")
                      + QSysInfo::prettyProductName() + QLatin1Char(')'));
        if (!OpenUrl(mail))
            asker().error(this, QStringLiteral("Error: no mail program could be started\r\n")
                                    + QStringLiteral("Sorry, cannot start default mail program\r\n")
                                    + QStringLiteral("Please write to ") + QString::fromLatin1(SupportAddress));
    });
    help->addSeparator();
    help->addAction(QStringLiteral("&About..."), this, &TMainForm::AboutClick);

    // PopupMenu1
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    popSystemInfo_ = popup_->addAction(QStringLiteral("System Info"), this,
                                       [this] { runShellHook(ShellHook::SystemInfoFromList, *this); });
    popSep1_ = popup_->addSeparator();
    popSaveHtml_ = popup_->addAction(QStringLiteral("Save as &HTML.."), this,
                                     [this] { runShellHook(ShellHook::SaveAsHtml, *this); });
    popSave_ = popup_->addAction(QStringLiteral("&Save as.."), this,
                                 [this] { runShellHook(ShellHook::SaveAsText, *this); });
    popup_->addSeparator();
    popClear_ = popup_->addAction(QStringLiteral("Clear"), this, &TMainForm::Clear1Click);
    popCopy_ = popup_->addAction(QStringLiteral("&Copy"), this, &TMainForm::Copy1Click);
    popCopy_->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    popCopyIP_ = popup_->addAction(QStringLiteral("Copy &IP"), this, &TMainForm::CopyIP1Click);
    popSelectAll_ = popup_->addAction(QStringLiteral("Select &All"), this, &TMainForm::Selectall1Click);
    popSelectAll_->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    popup_->addSeparator();
    popBrowser_ = popup_->addAction(QStringLiteral("Launch browser"), this,
                                    [this] { runShellHook(ShellHook::LaunchBrowser, *this); });
    popSep4_ = popup_->addSeparator();
    popOptions_ = popup_->addAction(QStringLiteral("&Options.."), this,
                                    [this] { runShellHook(ShellHook::OptionsDialog, *this); });
}

void TMainForm::buildToolBar()
{
    toolBar_ = new QToolBar(QStringLiteral("Tools"));
    toolBar_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar_->setMovable(false);
    toolBar_->setIconSize(QSize(24, 24));
    toolBar_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(toolBar_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { viewPopup_->popup(toolBar_->mapToGlobal(pos)); });
    for (int i = 0; i < PageCount; ++i) {
        QAction* a = toolBar_->addAction(pageIcon(i), QString::fromLatin1(pageDef(i).toolbarHint));
        a->setCheckable(true);
        a->setData(i);
        setHint(a, QString::fromLatin1(pageDef(i).toolbarHint));
        connect(a, &QAction::triggered, this, [this, i] {
            SelectToolPage(i);
            SyncToolbarButtons();
        });
        toolbarActions_.append(a);
        if (pageDef(i).toolbarSeparator) toolBar_->addSeparator();
    }
    prevAction_ = toolBar_->addAction(navIcon(NavArrow::Previous), QStringLiteral("Previous"), this,
                                      &TMainForm::PrevPageClick);
    prevAction_->setObjectName(QStringLiteral("PrevPageBtn"));
    setHint(prevAction_, QStringLiteral("Previous utility"));
    nextAction_ = toolBar_->addAction(navIcon(NavArrow::Next), QStringLiteral("Next"), this, &TMainForm::NextPageClick);
    nextAction_->setObjectName(QStringLiteral("NextPageBtn"));
    setHint(nextAction_, QStringLiteral("Next utility"));
    backAction_ = toolBar_->addAction(navIcon(NavArrow::Back), QStringLiteral("Back"), this, &TMainForm::BackBtnClick);
    backAction_->setObjectName(QStringLiteral("BackBtn"));
    setHint(backAction_, QStringLiteral("Recall"));
    backAction_->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

void TMainForm::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusPanel"));
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this,
            [this, bar](const QPoint& pos) { viewPopup_->popup(bar->mapToGlobal(pos)); });
    progressPanel_ = new QFrame;
    progressPanel_->setObjectName(QStringLiteral("ProgressPanel"));
    auto* pl = new QHBoxLayout(progressPanel_);
    pl->setContentsMargins(0, 0, 0, 0);
    gauge_ = new QProgressBar;
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setRange(0, 100);
    gauge_->setFixedWidth(140);
    pl->addWidget(gauge_);
    progressPanel_->hide();
    bar->addWidget(progressPanel_);
    hintPanel_ = new QLabel;
    hintPanel_->setObjectName(QStringLiteral("HintPanel"));
    hintPanel_->setMinimumWidth(40);
    bar->addWidget(hintPanel_, 1);
    for (int tag : StatusIconOrder()) {
        auto* icon = new StatusIcon(tag, [this](int page) { SelectToolPage(page); });
        icon->setObjectName(QString::fromLatin1(pageDef(tag).statusIcon));
        icon->setPixmap(pagePixmap(tag, 16));
        icon->setFixedSize(24, 20);
        icon->setAlignment(Qt::AlignCenter);
        icon->setToolTip(QString::fromLatin1(pageDef(tag).statusHint));
        icon->hide();
        bar->addWidget(icon);
        statusIcons_.append(icon);
        toolPages_[tag]->setStatusIcon(icon);
    }
}

// ---------------------------------------------------------------------------
// Pages and navigation

ToolPage* TMainForm::toolPage(int index) const
{
    if (index < 0 || index >= toolPages_.size()) return nullptr;
    // Building on first use is not a change a caller of a const accessor sees.
    const_cast<TMainForm*>(this)->ensurePageBuilt(index);
    return toolPages_[index];
}

int TMainForm::ActivePageIndex() const
{
    const int i = pages_->currentIndex();
    return i < 0 ? 0 : i;
}

void TMainForm::pageChanging()
{
    previousPage_ = ActivePageIndex();
    backAction_->setEnabled(true);
}

void TMainForm::forgetPageChanges()
{
    previousPage_ = -1;
    backAction_->setEnabled(false);
}

void TMainForm::SelectToolPage(int index)
{
    if (index < 0 || index >= PageCount) return;
    ensurePageBuilt(index); // before the tab shows it
    pageChanging();
    selecting_ = true;
    pages_->setCurrentIndex(index);
    selecting_ = false;
    lastIndex_ = index;
    pageChanged();
}

void TMainForm::onCurrentChanged(int index)
{
    if (selecting_ || index < 0) return;
    // A tab click: the changing step sees the page that was active before.
    previousPage_ = lastIndex_;
    backAction_->setEnabled(true);
    lastIndex_ = index;
    pageChanged();
}

void TMainForm::pageChanged()
{
    const int index = ActivePageIndex();
    ensurePageBuilt(index); // a tab click shows a page not built yet
    ToolPage* tp = toolPages_[index];
    Edit1Click(); // Find and Search again follow the page, also through their shortcuts
    if (tp->binding()) tp->binding()->pageActivated();
    if (QWidget* list = tp->list(); list && pageDef(index).adoptsPalette) {
        // The colours the Local Info text has: the palette applied last.
        if (list->palette().color(QPalette::Text) != outputText_) {
            QPalette pal = list->palette();
            pal.setColor(QPalette::Text, outputText_);
            pal.setColor(QPalette::Base, outputBase_);
            list->setPalette(pal);
        }
    }
    SyncToolbarButtons();
    setWindowTitle(QStringLiteral("Netvane [") + QString::fromLatin1(pageDef(index).caption) + QLatin1Char(']'));
    if (pageDef(index).scanner && tp->isRunning())
        SetPageProgress(index, progress_[index]);
    else
        SetPageProgress(index, -1);
}

void TMainForm::SyncToolbarButtons()
{
    const int active = ActivePageIndex();
    bool pressed = false;
    for (QAction* a : toolbarActions_) {
        const bool on = !pressed && a->data().toInt() == active;
        a->setChecked(on);
        pressed = pressed || on;
    }
}

bool TMainForm::backEnabled() const
{
    return backAction_->isEnabled();
}

void TMainForm::NextPageClick()
{
    const int i = ActivePageIndex();
    if (i + 1 < pages_->count()) SelectToolPage(i + 1);
}

void TMainForm::PrevPageClick()
{
    const int i = ActivePageIndex();
    if (i > 0) SelectToolPage(i - 1);
}

void TMainForm::BackBtnClick()
{
    if (previousPage_ >= 0) SelectToolPage(previousPage_);
}

// ---------------------------------------------------------------------------
// Progress, hints, sound

void TMainForm::SetPageProgress(int index, double percent)
{
    if (index < 0 || index >= PageCount) return;
    progress_[index] = percent;
    if (index != ActivePageIndex()) return;
    if (percent < 0) {
        progressPanel_->hide();
        remaining_.clear();
        hintPanel_->setText(hintText());
        return;
    }
    remaining_.clear();
    const QDateTime start = toolPages_[index]->startTime();
    if (percent > 0.005 && start.isValid()) {
        const qint64 elapsed = start.msecsTo(QDateTime::currentDateTime());
        const qint64 left = qint64(double(elapsed) * (100.0 - percent) / percent) / 1000;
        const qint64 days = left / 86400;
        const qint64 rest = left % 86400;
        remaining_ = QStringLiteral(" Estimated remaining time: ")
            + (days >= 1 ? QString::number(days) + QStringLiteral(" day(s) ") : QString())
            + twoDigits(rest / 3600) + QLatin1Char(':') + twoDigits(rest / 60 % 60) + QLatin1Char(':')
            + twoDigits(rest % 60);
    }
    gauge_->setValue(int(percent));
    progressPanel_->show();
    hintPanel_->setText(hintText());
}

QString TMainForm::hintText() const
{
    if (!appHint_.isEmpty()) return appHint_;
    if (!progressPanel_->isHidden()) return remaining_;
    if (const QString status = pageStatus_.value(ActivePageIndex()); !status.isEmpty()) return status;
    return QString::fromLatin1(pageDef(ActivePageIndex()).hint);
}

void TMainForm::SetPageStatus(int index, const QString& text)
{
    if (pageStatus_.value(index) == text) return;
    if (text.isEmpty()) pageStatus_.remove(index);
    else pageStatus_.insert(index, text);
    if (index == ActivePageIndex()) hintPanel_->setText(hintText());
}

bool TMainForm::PlaySoundFile(const QString& path)
{
    if (path.isEmpty()) return false;
    QString file = path;
    if (QFileInfo(file).isRelative() && !QFileInfo::exists(file)) file = FindDataFile(path);
    return platform::playSoundFile(file);
}

// ---------------------------------------------------------------------------
// Tool fields and histories

ToolFieldMap TMainForm::collectToolFields() const
{
    // Pages not built yet keep the values they were given; built ones say theirs.
    ToolFieldMap fields = fields_;
    for (const ToolFieldControl& fc : ToolFieldControls())
        if (auto* w = findChild<QWidget*>(fc.control)) fields.insert(fc.key, fieldValue(w));
    fields.insert(QStringLiteral("Environ/ActivePage"), QString::fromLatin1(pageDef(ActivePageIndex()).pageName));
    fields.insert(QStringLiteral("Environ/ToolbarVisible"), toolBar_->isHidden() ? QStringLiteral("0") : QStringLiteral("1"));
    fields.insert(QStringLiteral("Environ/StatusbarVisible"),
                  statusBar()->isHidden() ? QStringLiteral("0") : QStringLiteral("1"));
    fields.insert(QStringLiteral("Environ/TabsVisible"),
                  Options().Environ.TabsVisible ? QStringLiteral("1") : QStringLiteral("0"));
    for (ToolPage* tp : toolPages_) {
        const QString prefix = QString::fromLatin1(tp->def().columnsKey);
        QTreeView* view = tp->list();
        if (prefix.isEmpty() || !view || !view->model()) continue;
        for (int c = 0; c < view->header()->count(); ++c)
            fields.insert(QStringLiteral("ColumnsWidths/") + prefix + QString::number(c),
                          QString::number(view->header()->sectionSize(c)));
    }
    for (ToolPage* tp : toolPages_)
        if (tp->binding()) tp->binding()->collectFields(fields);
    return fields;
}

ToolPage* TMainForm::latchingPageOf(const QWidget* button) const
{
    for (ToolPage* tp : toolPages_)
        if (tp->def().strip == StripKind::Latching && tp->startButton() == button) return tp;
    return nullptr;
}

void TMainForm::applyToolFields(const ToolFieldMap& fields)
{
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) fields_.insert(it.key(), it.value());
    for (ToolPage* tp : toolPages_)
        if (tp->isBuilt()) applyFieldsTo(tp->widget(), fields);
    for (ToolPage* tp : toolPages_)
        if (tp->binding()) tp->binding()->applyFields(fields);
}

void TMainForm::applyFieldsTo(QWidget* root, const ToolFieldMap& fields)
{
    for (const ToolFieldControl& fc : ToolFieldControls()) {
        if (!fields.contains(fc.key)) continue;
        auto* w = root->findChild<QWidget*>(fc.control);
        // A latching Start button is pressed by LoadToolFields, which may ask first.
        if (!w || latchingPageOf(w)) continue;
        // Change handlers run: "Use List" boxes and the like disable what they govern.
        setFieldValue(w, fields.value(fc.key));
    }
    for (ToolPage* tp : toolPages_) {
        const QString prefix = QString::fromLatin1(tp->def().columnsKey);
        QTreeView* view = tp->list();
        if (prefix.isEmpty() || !view || !view->model() || !root->isAncestorOf(view)) continue;
        for (int c = 0; c < view->header()->count(); ++c) {
            const QString key = QStringLiteral("ColumnsWidths/") + prefix + QString::number(c);
            if (fields.contains(key)) view->header()->resizeSection(c, fields.value(key).toInt());
        }
    }
}

void TMainForm::LoadToolFields()
{
    const ToolFieldMap fields = ::LoadToolFields();
    applyToolFields(fields);
    if (Options().Environ.CurrPageSave) {
        const QString name = fields.value(QStringLiteral("Environ/ActivePage"),
                                          QString::fromLatin1(pageDef(ActivePageIndex()).pageName));
        const int index = pageIndexByName(name);
        SelectToolPage(index < 0 ? 0 : index);
    }
    // A latching tool that was running last time: its button is pressed now (the
    // tool starts later in InitializeMainWindow), after asking unless its page is active.
    for (int index = 0; index < PageCount; ++index) {
        const PageDef& d = pageDef(index);
        if (d.strip != StripKind::Latching) continue;
        const QString key = ToolFieldOfControl(QString::fromLatin1(d.startName));
        if (key.isEmpty() || fields.value(key) != QLatin1String("1")) continue;
        ToolPage* tp = toolPage(index); // a tool that runs needs its page
        if (!tp->startButton() || !tp->available()) continue;
        const QString question = QString::fromLatin1(tp->def().resumeQuestion);
        if (ActivePageIndex() == tp->index() || question.isEmpty() || asker().confirm(this, question)) {
            const QSignalBlocker block(tp->startButton());
            tp->startButton()->setChecked(true);
        }
    }
}

bool TMainForm::saveToolFieldsGroup(int group, QString* error)
{
    QString failure;
    if (::SaveToolFields(group, collectToolFields(), phase_ == 1, &failure)) return true;
    if (error)
        *error = failure;
    else
        asker().error(this, failure);
    return false;
}

void TMainForm::markHistoryGroup(int group)
{
    SetHistoryGroup(group);
}

void TMainForm::LoadAddressHistory()
{
    histories_ = ::LoadAddressHistory();
    historiesLoaded_ = true;
    applyHistoriesTo(this); // pages built later take theirs then
    for (const auto& apply : historyAppliers_) apply(histories_);
}

void TMainForm::applyHistoriesTo(QWidget* root)
{
    for (const HistoryBox& hb : HistoryBoxes()) {
        if (hb.itemKeys) continue; // the options dialog's boxes: its history client
        if (auto* box = root->findChild<QComboBox*>(hb.box)) appendComboItems(box, histories_.value(hb.section));
    }
}

void TMainForm::addHistoryClient(std::function<void(const HistoryMap&)> apply, std::function<void(HistoryMap&)> collect)
{
    if (apply) historyAppliers_.append(std::move(apply));
    if (collect) historyCollectors_.append(std::move(collect));
}

bool TMainForm::SaveAddressHistory(QString* error)
{
    QMap<QString, QStringList> histories;
    for (const HistoryBox& hb : HistoryBoxes()) {
        if (hb.itemKeys) continue;
        if (auto* box = findChild<QComboBox*>(hb.box))
            histories.insert(hb.section, comboItems(box));
        else if (histories_.contains(hb.section)) // a page never built keeps what was loaded
            histories.insert(hb.section, histories_.value(hb.section));
    }
    for (const auto& collect : historyCollectors_) collect(histories);
    return ::SaveAddressHistory(histories, error);
}

// ---------------------------------------------------------------------------
// View settings

void TMainForm::setToolbarShown(bool on)
{
    toolBar_->setVisible(on);
    syncViewChecks();
}

void TMainForm::setTabsShown(bool on)
{
    tabsShown_ = on;
    pages_->tabBar()->setVisible(on && !multiLine_);
    wrapTabs_->setVisible(on && multiLine_);
    syncViewChecks();
}

void TMainForm::setStatusbarShown(bool on)
{
    statusBar()->setVisible(on);
    syncViewChecks();
}

void TMainForm::syncViewChecks()
{
    if (viewChecks_.size() != 6 || !toolBar_) return;
    const bool shown[3] = {!toolBar_->isHidden(), tabsShown_, !statusBar()->isHidden()};
    for (int i = 0; i < 6; ++i) viewChecks_[i]->setChecked(shown[i % 3]);
}

void TMainForm::ApplyPaletteSetting()
{
    switch (Options().Environ.Palette) {
    case 1: ApplyPalette(Qt::black, QColor(0, 255, 0)); break;
    case 3: ApplyPalette(QColor(0, 0, 128), QColor(255, 255, 0)); break;
    case 0: {
        const QPalette system = QApplication::palette();
        ApplyPalette(system.color(QPalette::Base), system.color(QPalette::Text));
        break;
    }
    default: ApplyPalette(QColor(0, 0, 128), QColor(0, 255, 255)); break;
    }
}

void TMainForm::ApplyPalette(const QColor& background, const QColor& text)
{
    outputBase_ = background;
    outputText_ = text;
    for (ToolPage* tp : toolPages_) applyPaletteTo(tp);
}

void TMainForm::applyPaletteTo(ToolPage* tp)
{
    if (!outputBase_.isValid()) return;
    for (QWidget* w : tp->paletteWidgets()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, outputBase_);
        pal.setColor(QPalette::Text, outputText_);
        if (auto* tree = qobject_cast<QTreeView*>(w)) {
            // The expand arrows take the button text colour; the header keeps the window's.
            pal.setColor(QPalette::ButtonText, outputText_);
            tree->header()->setPalette(palette());
        }
        w->setPalette(pal);
    }
}

void TMainForm::ApplyOutputFont(const QString& name, int size)
{
    fontName_ = name;
    fontSize_ = size;
    for (ToolPage* tp : toolPages_) applyFontTo(tp);
}

void TMainForm::applyFontTo(ToolPage* tp)
{
    if (tp->pane()) tp->pane()->setFont(QFont(fontName_, fontSize_ > 0 ? fontSize_ : 9));
    if (QWidget* list = tp->list()) { // lists take the size only
        QFont f = list->font();
        if (fontSize_ > 0) f.setPointSize(fontSize_);
        list->setFont(f);
    }
}

void TMainForm::ApplyPreferences()
{
    const GlobalOptions& o = Options();
    ApplyOutputFont(o.Environ.FontName, o.Environ.FontSize);
    ApplyPaletteSetting();
    setToolbarShown(o.Environ.ToolbarVisible);
    const Qt::ToolBarArea area = o.Environ.ToolbarPosition != 0 ? Qt::BottomToolBarArea : Qt::TopToolBarArea;
    if (toolBarArea(toolBar_) != area) {
        const bool shown = !toolBar_->isHidden();
        addToolBar(area, toolBar_);
        toolBar_->setVisible(shown);
    }
    // QTabBar keeps one row: the multi-line mode shows the wrapping header instead.
    multiLine_ = o.Environ.PageMultiLine;
    const bool bottom = o.Environ.TabPosition == 1;
    pages_->setTabPosition(bottom ? QTabWidget::South : QTabWidget::North);
    wrapTabs_->setBottom(bottom);
    centralLayout_->removeWidget(wrapTabs_);
    centralLayout_->insertWidget(bottom ? 1 : 0, wrapTabs_);
    setTabsShown(o.Environ.TabsVisible);
    setStatusbarShown(o.Environ.StatusbarVisible);
}

void TMainForm::optionsAccepted()
{
    for (ToolPage* page : toolPages_)
        if (page && page->binding()) page->binding()->optionsAccepted();
}

void TMainForm::stayOnTop()
{
    const bool on = Options().Environ.StayFormTop;
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == on) return;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) show();
}

// ---------------------------------------------------------------------------
// Start-up

void TMainForm::InitializeMainWindow()
{
    phase_ = 0;
    if (hasShellHook(ShellHook::LocalInfo)) {
        StartupStatus(QStringLiteral("]   Get Local Info .."));
        runShellHook(ShellHook::LocalInfo, *this);
    }
    if (hasShellHook(ShellHook::WinSock)) {
        StartupStatus(QStringLiteral("]   Init sockets .."));
        runShellHook(ShellHook::WinSock, *this);
    }
    runShellHook(ShellHook::SocketsInfo, *this);
    if (hasShellHook(ShellHook::IcmpStatus))
        StartupStatus(QStringLiteral("]   ICMP status ..") + runShellHook(ShellHook::IcmpStatus, *this));
    if (hasShellHook(ShellHook::MemoryInfo)) {
        StartupStatus(QStringLiteral("]   Get Memory Info .."));
        runShellHook(ShellHook::MemoryInfo, *this);
    }
    StartupStatus(QStringLiteral("]   Create objects .."));
    createToolObjects();
    runShellHook(ShellHook::CreateObjects, *this);
    LoadToolFields();
    runShellHook(ShellHook::HostNames, *this);
    runShellHook(ShellHook::TimeServers, *this);
    runShellHook(ShellHook::HostMonitor, *this);
    runShellHook(ShellHook::TrapListener, *this);
    // Latching tools whose button LoadToolFields pressed start now.
    for (ToolPage* tp : toolPages_)
        if (tp->def().strip == StripKind::Latching && tp->available() && tp->startButton()->isChecked()
            && !tp->isRunning())
            tp->start();
    ensurePageBuilt(ActivePageIndex());
    if (!Options().Environ.TabsVisible) setTabsShown(false);
    phase_ = 1;
    stayOnTop();
    runShellHook(ShellHook::SnmpTargets, *this);
    // Selecting the first or the restored page is not a page change the user made.
    forgetPageChanges();
}

void TMainForm::createToolObjects()
{
    // Pages built later get theirs when they are built, from the bindings
    // registered now.
    objectsCreated_ = true;
    factories_.clear();
    for (int i = 0; i < PageCount; ++i) factories_.append(toolBindingFactory(i));
    for (ToolPage* tp : toolPages_)
        if (tp->isBuilt()) attachBinding(tp);
    // The bindings' own widgets take the output font and colours too.
    ApplyOutputFont(Options().Environ.FontName, Options().Environ.FontSize);
    ApplyPaletteSetting();
}

// ---------------------------------------------------------------------------
// Events: hints, activation, tray, close

bool TMainForm::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::StatusTip:
        appHint_ = static_cast<QStatusTipEvent*>(event)->tip();
        hintPanel_->setText(hintText());
        return true;
    case QEvent::WindowActivate:
        activated();
        break;
    case QEvent::Show:
        ensurePageBuilt(ActivePageIndex()); // the page the window opens on
        break;
    default: break;
    }
    return QMainWindow::event(event);
}

void TMainForm::activated()
{
    if (!placementRestored_) {
        placementRestored_ = true;
        restorePlacement();
    }
    try {
        ApplyPreferences();
    } catch (...) {
    }
    ApplyPaletteSetting();
    if (ToolBinding* binding = toolPage(ActivePageIndex())->binding()) binding->windowActivated();
    if (!firstActivationDone_) {
        // Only once: loading again would append the stored entries a second time.
        firstActivationDone_ = true;
        runShellHook(ShellHook::CommandLine, *this);
        LoadAddressHistory();
    }
}

void TMainForm::restorePlacement()
{
    const IniFile ini(SettingsFilePath());
    const QString section = QStringLiteral("TMainForm");
    const QStringList pos = ini.readString(section, QStringLiteral("NormPos")).split(QLatin1Char(','));
    if (pos.size() == 4) {
        QRect r(pos[0].toInt(), pos[1].toInt(), pos[2].toInt(), pos[3].toInt());
        if (r.width() >= minimumWidth() && r.height() > 50) {
            bool onScreen = false;
            for (QScreen* s : QGuiApplication::screens()) onScreen = onScreen || s->availableGeometry().intersects(r);
            if (onScreen)
                setGeometry(r);
            else
                resize(r.size());
        }
    }
    if (ini.readInteger(section, QStringLiteral("ShowCmd"), 1) == 3) showMaximized();
}

bool TMainForm::savePlacement(QString* error)
{
    IniFile ini(SettingsFilePath());
    const QString section = QStringLiteral("TMainForm");
    const QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    ini.writeString(section, QStringLiteral("NormPos"), QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    ini.writeInteger(section, QStringLiteral("ShowCmd"), isMaximized() ? 3 : 1);
    ini.writeInteger(section, QStringLiteral("PixelsPerInch"), logicalDpiY());
    return ini.save(error);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) updateTray();
}

void TMainForm::updateTray()
{
    const bool minimized = windowState().testFlag(Qt::WindowMinimized);
    if (minimized && Options().Environ.MinToTray && QSystemTrayIcon::isSystemTrayAvailable()) {
        if (!tray_) {
            tray_ = new QSystemTrayIcon(appIcon(), this);
            tray_->setToolTip(QStringLiteral("Netvane"));
            connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick) return;
                showNormal();
                raise();
                activateWindow();
                tray_->hide();
            });
        }
        tray_->show();
        QTimer::singleShot(0, this, &QWidget::hide);
    } else if (!minimized && tray_) {
        tray_->hide();
    }
}

bool TMainForm::closeSequence()
{
    closeLog_.clear();
    QStringList errors;
    auto check = [&errors](bool ok, const QString& error) {
        if (!ok) errors.append(error);
    };
    QString error;
    closeLog_ << QStringLiteral("placement");
    check(savePlacement(&error), error);
    for (int group : {WindowLayoutFields, ActivePageField}) {
        closeLog_ << QStringLiteral("fields %1").arg(group);
        check(saveToolFieldsGroup(group, &error), error);
    }
    for (const CloseStep& step : closeSteps(CloseStage::BeforeColumnWidths)) {
        closeLog_ << step.name;
        step.fn(*this);
    }
    // Column widths, then the state of the latching tools.
    QList<int> groups{ColumnWidthFields};
    for (ToolPage* tp : toolPages_)
        if (tp->def().strip == StripKind::Latching && tp->def().saveGroup != NoSaveGroup) groups << tp->def().saveGroup;
    for (int group : groups) {
        closeLog_ << QStringLiteral("fields %1").arg(group);
        check(saveToolFieldsGroup(group, &error), error);
    }
    for (const CloseStep& step : closeSteps(CloseStage::AfterFields)) {
        closeLog_ << step.name;
        step.fn(*this);
    }
    phase_ = 2;
    closeLog_ << QStringLiteral("phase 2");
    for (BusyIndicator* busy : findChildren<BusyIndicator*>()) busy->stopAnimation();
    for (int index : CloseStopOrder()) {
        ToolPage* tp = toolPages_[index];
        if (!tp->isRunning()) continue;
        closeLog_ << QStringLiteral("stop ") + QString::fromLatin1(pageDef(index).caption);
        if (pageDef(index).strip == StripKind::Latching && tp->startButton()) {
            const QSignalBlocker block(tp->startButton());
            tp->startButton()->setChecked(false);
        }
        tp->stop();
    }
    closeLog_ << QStringLiteral("history");
    check(SaveAddressHistory(&error), error);
    if (errors.isEmpty()) return true;
    return asker().confirm(this, QStringLiteral("Error: ") + errors.join(QStringLiteral("\r\n"))
                                     + QStringLiteral("\r\n\r\nClose Netvane anyway?"));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (closeAccepted_ || closeSequence()) {
        closeAccepted_ = true;
        if (tray_) tray_->hide();
        event->accept();
    } else {
        event->ignore();
    }
}

// ---------------------------------------------------------------------------
// Result commands

PopupState popupStateFor(int page, QWidget* focused)
{
    const PageDef& d = pageDef(page);
    PopupState s;
    s.saveHtmlVisible = d.saveHtml;
    s.saveText = s.saveHtmlVisible ? QStringLiteral("Save as &Text...") : QStringLiteral("&Save as ...");
    s.browserVisible = d.browserItem;
    s.clearEnabled = d.clearItem;
    s.optionsVisible = d.optionsItem;
    const bool isText = qobject_cast<QPlainTextEdit*>(focused) != nullptr;
    auto* view = qobject_cast<QAbstractItemView*>(focused);
    s.copyEnabled = isText || view;
    s.selectAllEnabled = isText || resultlist::allowsMultiSelection(view);
    s.copyIPVisible = d.copyIP;
    s.systemInfoVisible = d.systemInfoItem;
    return s;
}

void TMainForm::PopupMenu1Popup(QWidget* target)
{
    const int page = ActivePageIndex();
    const PopupState s = popupStateFor(page, target);
    popSystemInfo_->setVisible(s.systemInfoVisible);
    popSep1_->setVisible(s.systemInfoVisible);
    bool systemInfoOk = false;
    if (auto* view = qobject_cast<QAbstractItemView*>(target); view && view->currentIndex().isValid()) {
        const QStringList cells = resultlist::rowCells(view, view->currentIndex().row());
        systemInfoOk = cells.size() >= 9 && !cells.at(8).isEmpty();
    }
    popSystemInfo_->setEnabled(systemInfoOk && hasShellHook(ShellHook::SystemInfoFromList));
    popSaveHtml_->setVisible(s.saveHtmlVisible);
    const PageSaver& saver = pageSaver(page);
    popSaveHtml_->setEnabled(hasShellHook(ShellHook::SaveAsHtml)
                             && (!saver.htmlReady || (toolPage(page) && saver.htmlReady(toolPage(page)))));
    popSave_->setText(s.saveText);
    popSave_->setEnabled(hasShellHook(ShellHook::SaveAsText));
    popClear_->setEnabled(s.clearEnabled);
    popCopy_->setEnabled(s.copyEnabled);
    popCopyIP_->setVisible(s.copyIPVisible);
    popCopyIP_->setEnabled(s.copyEnabled);
    popSelectAll_->setEnabled(s.selectAllEnabled);
    popBrowser_->setVisible(s.browserVisible);
    popBrowser_->setEnabled(hasShellHook(ShellHook::LaunchBrowser));
    popSep4_->setVisible(s.optionsVisible);
    popOptions_->setVisible(s.optionsVisible);
    popOptions_->setEnabled(hasShellHook(ShellHook::OptionsDialog));
}

void TMainForm::showPopupFor(QWidget* target, const QPoint& pos)
{
    target->setFocus(Qt::PopupFocusReason);
    PopupMenu1Popup(target);
    popup_->popup(target->mapToGlobal(pos));
}

void TMainForm::Copy1Click()
{
    QWidget* focused = QApplication::focusWidget();
    if (auto* pane = qobject_cast<TextPane*>(focused)) {
        pane->copyAll();
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(focused)) {
        if (!edit->textCursor().hasSelection()) edit->selectAll();
        edit->copy();
    } else if (auto* view = qobject_cast<QAbstractItemView*>(focused)) {
        QGuiApplication::clipboard()->setText(resultlist::selectedRowsText(view));
    }
}

void TMainForm::CopyIP1Click()
{
    if (auto* view = qobject_cast<QAbstractItemView*>(QApplication::focusWidget()))
        QGuiApplication::clipboard()->setText(resultlist::selectedAddresses(view));
}

void TMainForm::Selectall1Click()
{
    QWidget* focused = QApplication::focusWidget();
    if (auto* pane = qobject_cast<TextPane*>(focused))
        pane->selectAllText(); // includes lines still waiting to be inserted
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(focused))
        edit->selectAll();
    else if (auto* view = qobject_cast<QAbstractItemView*>(focused))
        resultlist::selectAllRows(view);
}

void TMainForm::Clear1Click()
{
    toolPage(ActivePageIndex())->clearResults();
}

void TMainForm::Edit1Click()
{
    const bool on = pageDef(ActivePageIndex()).searchable;
    findAction_->setEnabled(on);
    searchAgainAction_->setEnabled(on);
}

QWidget* TMainForm::searchTarget(int index) const
{
    ToolPage* tp = toolPage(index);
    return tp ? tp->searchTarget() : nullptr;
}

TFindDialog* TMainForm::findDialog()
{
    if (!findDialog_) findDialog_ = new TFindDialog(this);
    return findDialog_;
}

void TMainForm::Find1Click()
{
    if (!pageDef(ActivePageIndex()).searchable) return;
    TFindDialog* dialog = findDialog();
    dialog->findText()->setEditText(searchText_);
    dialog->wholeWordBox()->setChecked(searchWholeWord_);
    dialog->matchCaseBox()->setChecked(searchMatchCase_);
    dialog->findText()->setFocus();
    dialog->findText()->lineEdit()->selectAll();
    if (asker().exec(*dialog) != QDialog::Accepted) return;
    const QString text = dialog->findText()->currentText();
    AddToHistory(dialog->findText(), text);
    searchText_ = text;
    searchWholeWord_ = dialog->wholeWordBox()->isChecked();
    searchMatchCase_ = dialog->matchCaseBox()->isChecked();
    newSearch_ = true;
    searchActive(true);
    newSearch_ = false;
}

void TMainForm::Searchagain1Click()
{
    if (!pageDef(ActivePageIndex()).searchable) return;
    if (searchText_.isEmpty()) {
        Find1Click();
        return;
    }
    searchActive(false);
}

int TMainForm::searchIn(QWidget* target, const QString& text, bool fromStart)
{
    if (auto* pane = qobject_cast<TextPane*>(target))
        return SearchPane(*pane, text, fromStart, searchWholeWord_, searchMatchCase_);
    if (auto* view = qobject_cast<QAbstractItemView*>(target); view && view->model())
        return resultlist::search(view, text, fromStart, searchWholeWord_, searchMatchCase_);
    return -1;
}

void TMainForm::searchActive(bool fromFind)
{
    QWidget* target = searchTarget(ActivePageIndex());
    if (!target) return;
    const QString notFound = QStringLiteral("Could not find \"") + searchText_ + QLatin1Char('"');
    if (searchIn(target, searchText_, fromFind) >= 0) {
        target->setFocus();
        return;
    }
    if (newSearch_) {
        asker().error(this, notFound);
        return;
    }
    if (!asker().confirm(this, notFound + QStringLiteral("\r\rStart search over?"))) return;
    if (searchIn(target, searchText_, true) >= 0)
        target->setFocus();
    else
        asker().error(this, notFound);
}

// ---------------------------------------------------------------------------
// Help

void TMainForm::HelpClick()
{
    ShowHelp(this, ActivePageIndex());
}

void TMainForm::AboutClick()
{
    QDialog about(this);
    about.setObjectName(QStringLiteral("AboutBox"));
    about.setWindowTitle(QStringLiteral("Netvane ") + QStringLiteral(NETVANE_VERSION));
    auto* layout = new QHBoxLayout(&about);
    auto* logo = new QLabel;
    logo->setPixmap(logoPixmap(80));
    layout->addWidget(logo, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("<b>Netvane</b>"));
    auto* version = new QLabel(QStringLiteral("Version: ") + QStringLiteral(NETVANE_VERSION));
    version->setObjectName(QStringLiteral("VersionLabel"));
    auto* text = new QLabel(QStringLiteral("Network diagnostics workbench for network administrators.<br>"
                                           "&copy; Orvell<br><a href=\"%1\">%1</a>")
                                .arg(QString::fromLatin1(MakerHomePage)));
    text->setTextFormat(Qt::RichText);
    connect(text, &QLabel::linkActivated, &about, [](const QString& link) { OpenUrl(QUrl(link)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    right->addWidget(title);
    right->addWidget(version);
    right->addWidget(text);
    right->addStretch();
    right->addWidget(buttons);
    layout->addLayout(right);
    asker().exec(about);
}
