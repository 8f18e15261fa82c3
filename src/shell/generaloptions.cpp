// The options dialog's general pages: Preferences, Interface, HTML Colors and Sounds.

#include "shell/OptDlg.h"

#include "app/datafolder.h"
#include "app/settings.h"
#include "platform/sound.h"
#include "uikit/bgrcolor.h"
#include "uikit/asker.h"
#include "uikit/optionsheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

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

namespace {

using K = OptionKind;

// clang-format off
const OptionRow kPreferenceRows[] = {
    {"", K::Radio, "Environ", "Palette", " Color Pallette  ", "System|Black/Green|Blue/LightBlue|Blue/Yellow"},
    {"", K::EditText, "Environ", "FontName", "Output windows font", "", "", 60},
    {"", K::Spin, "Environ", "FontSize", "Size"},
    {"", K::EditText, "Environ", "TelnetFontName", "Terminal window font", "", "", 60},
    {"", K::Spin, "Environ", "TelnetFontSize", "Size"},
    {"", K::Check, "Environ", "MinToTray", "Minimize to Tray"},
    {"", K::Check, "Environ", "StayFormTop", "Always on top"},
    {"", K::Check, "Environ", "ClearOldInfo", "Clear old info"},
    {"", K::Check, "Environ", "FinalScrollDown", "Scroll down "},
    {" AutoSave options  ", K::Check, "Environ", "AutoSave", "Auto save main window options"},
    {" AutoSave options  ", K::Check, "Environ", "CurrPageSave", "Auto save current page"},
    {" AutoSave options  ", K::Check, "Environ", "KeptAddresses", "Keep recent addresses"},
    {" AutoSave options  ", K::Spin, "Environ", "DeepAddresses", "Depth", "", "Environ_KeptAddresses"},
    {"", K::Choice, "Language", "Help", "Help language", "", "", 0, 0, 1, HelpLanguages},
};

const OptionRow kInterfaceRows[] = {
    {"", K::Check, "Environ", "PageMultiLine", "Use multiple rows if needed"},
    {"", K::Check, "Environ", "ShowScanListAfterChecked", "When selecting the \"Use List\" option, show the Scan List dialog"},
};

const OptionHelp kPreferenceHelp[] = {
    {"Environ_Palette", "The colours of the output windows: the system's colours or one of three fixed schemes."},
    {"Environ_FontName", "The font of the output windows. A fixed-pitch font keeps columns of results aligned."},
    {"Environ_FontSize", "The size in points of the output windows' font."},
    {"Environ_TelnetFontName", "The font of the Telnet terminal window."},
    {"Environ_TelnetFontSize", "The size in points of the terminal window's font."},
    {"Environ_MinToTray", "When ticked, minimising the main window hides it and leaves an icon in the system tray."},
    {"Environ_StayFormTop", "Keeps the main window above other windows."},
    {"Environ_ClearOldInfo", "Clears a page's previous results each time its tool starts."},
    {"Environ_FinalScrollDown", "Scrolls an output window to its last line when a tool finishes."},
    {"Environ_AutoSave", "Saves the main window's position, size and layout when the program closes."},
    {"Environ_CurrPageSave", "Remembers the page in front when the program closes and shows it on the next start."},
    {"Environ_KeptAddresses", "Remembers the addresses and host names typed into the input boxes between sessions."},
    {"Environ_DeepAddresses", "How many recent entries each input box remembers."},
    {"Language_Help", "The language of the help pages. Only languages whose help is installed are listed."},
};

const OptionHelp kInterfaceHelp[] = {
    {"ToolbarRadio", "Where the tool bar stands, or Hide to remove it."},
    {"TabsRadio", "Where the page tabs stand, or Hide to remove them (pages remain reachable from the Tools menu)."},
    {"StatusBarRadio", "Shows or hides the status bar with the tools' progress and icons."},
    {"Environ_PageMultiLine", "Shows every page tab at once instead of scrolling the tab row."},
    {"Environ_ShowScanListAfterChecked", "When ticked, ticking \"Use List\" on a page opens the Scan List page with that tool's list."},
};

const OptionHelp kSoundHelp[] = {
    {"SoundsList", "Tick the tools that play the sound file when they finish an operation."},
    {"SoundFileEdit", "The sound file played when a ticked tool finishes. Click the button to choose a file."},
    {"SoundFileEditBtn", "Chooses the sound file."},
    {"SoundFileEditPlay", "Plays the sound file to try it."},
    {"AliveSoundEditPlay", "Plays the sound file to try it."},
    {"DeadSoundEditPlay", "Plays the sound file to try it."},
    {"Environ_Sound2", "Plays a sound when a monitored host becomes alive."},
    {"AliveSoundEdit", "The sound file played when a monitored host becomes alive."},
    {"AliveSoundEditBtn", "Chooses the sound played when a host becomes alive."},
    {"Environ_Sound3", "Plays a sound when a monitored host stops responding."},
    {"DeadSoundEdit", "The sound file played when a monitored host stops responding."},
    {"DeadSoundEditBtn", "Chooses the sound played when a host stops responding."},
};

const OptionHelp kHtmlHelp[] = {
    {"HtmlPreview", "A sample report in the colours of HTML reports. Click the page to change its background colour."},
    {"HtmlTitle", "The report's title: click to change the text colour."},
    {"HtmlLink", "Links: click to change their colour."},
    {"HtmlVisitedLink", "Visited links: click to change their colour."},
    {"HtmlActiveLink", "Active links and links under the mouse: click to change their colour."},
    {"HtmlHeaderRow", "The table heading: click for the text colour, right-click for the background."},
    {"HtmlGoodRow", "Rows of found or alive results: click for the text colour, right-click for the background."},
    {"HtmlBadRow", "Rows of failed or dead results: click for the text colour, right-click for the background."},
    {"HtmlSystemRow", "Rows of messages of the program: click for the text colour, right-click for the background."},
    {"HtmlPlainRow", "Other rows: click for the text colour, right-click for the background."},
    {"HtmlFooter", "The report's footer: click to change the text colour."},
};
// clang-format on

class PreferencesSheet : public OptionSheet {
    bool fontsListed_ = false;

    void build() override { addRows(kPreferenceRows); }

    // Fonts are listed on first entering the page. Listing the families can
    // take a moment: the note shows until the lists are filled on the next
    // turn of the event loop.
    void entered() override
    {
        if (fontsListed_) return;
        fontsListed_ = true;
        auto* note = new QLabel(QStringLiteral("Enumerating fonts. Wait please.."));
        note->setObjectName(QStringLiteral("FontsNote"));
        column()->insertWidget(1, note);
        QTimer::singleShot(0, this, [this, note] {
            QStringList fixed, proportional;
            for (const QString& f : QFontDatabase::families())
                (QFontDatabase::isFixedPitch(f) ? fixed : proportional).append(f);
            for (const char* key : {"Environ_FontName", "Environ_TelnetFontName"}) {
                auto* box = control<QComboBox>(key);
                const QString text = box->currentText();
                const QSignalBlocker block(box);
                box->clear();
                box->addItems(fixed + proportional);
                box->setCurrentText(text);
            }
            delete note;
        });
    }
};

class InterfaceSheet : public OptionSheet {
    QButtonGroup* toolbar_ = nullptr;
    QButtonGroup* tabs_ = nullptr;
    QButtonGroup* statusbar_ = nullptr;

    QButtonGroup* radios(const char* name, const char* caption, const QStringList& texts)
    {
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
        column()->insertWidget(1, box);
        return group;
    }

    void build() override
    {
        addRows(kInterfaceRows);
        const QStringList three = {QStringLiteral("Top"), QStringLiteral("Bottom"), QStringLiteral("Hide")};
        statusbar_ = radios("StatusBarRadio", " Status bar  ", {QStringLiteral("Show"), QStringLiteral("Hide")});
        tabs_ = radios("TabsRadio", "Tabs position  ", three);
        toolbar_ = radios("ToolbarRadio", " Toolbar position  ", three);
    }

    void load() override
    {
        loadRows();
        const auto& e = Options().Environ;
        toolbar_->button(e.ToolbarVisible ? (e.ToolbarPosition != 0 ? 1 : 0) : 2)->setChecked(true);
        tabs_->button(e.TabsVisible ? (e.TabPosition != 0 ? 1 : 0) : 2)->setChecked(true);
        statusbar_->button(e.StatusbarVisible ? 0 : 1)->setChecked(true);
    }

    void store(QStringList&) override
    {
        storeRows();
        // "Hide" keeps the position.
        auto& e = Options().Environ;
        if (toolbar_->checkedId() == 2) e.ToolbarVisible = false;
        else {
            e.ToolbarVisible = true;
            e.ToolbarPosition = toolbar_->checkedId();
        }
        if (tabs_->checkedId() == 2) e.TabsVisible = false;
        else {
            e.TabsVisible = true;
            e.TabPosition = tabs_->checkedId();
        }
        e.StatusbarVisible = statusbar_->checkedId() != 1;
    }
};


class HtmlColorsSheet : public OptionSheet {
    // The working values (blue in the high byte) and the preview's parts.
    std::array<int, 15> colors_{};
    QFrame* panel_ = nullptr;
    struct Part { QWidget* widget; int text; int background; }; // -1: none
    QList<Part> parts_;

    void build() override
    {
        auto* hint = new QLabel(QStringLiteral("Click a text to change its colour, right-click it to change its background; "
                                               "click the page to change the page colour."));
        hint->setWordWrap(true);
        panel_ = new QFrame;
        panel_->setObjectName(QStringLiteral("HtmlPreview"));
        panel_->setAutoFillBackground(true);
        panel_->setFrameShape(QFrame::StyledPanel);
        panel_->installEventFilter(this);
        panel_->setContextMenuPolicy(Qt::PreventContextMenu);
        auto* preview = new QVBoxLayout(panel_);
        auto part = [&](QWidget* w, const char* name, int text, int background) {
            w->setObjectName(QString::fromLatin1(name));
            w->setAutoFillBackground(background >= 0);
            w->setFocusPolicy(Qt::StrongFocus); // Space: text colour, Shift+Space: background
            w->setContextMenuPolicy(Qt::PreventContextMenu); // right-click edits the background
            w->installEventFilter(this);
            parts_.append({w, text, background});
            return w;
        };
        auto label = [&](const char* name, const char* text, int fg, int bg) {
            auto* l = new QLabel(QString::fromLatin1(text));
            l->setMargin(3);
            return part(l, name, fg, bg);
        };
        preview->addWidget(label("HtmlTitle", "<b>Port Scanner report</b>", 1, -1));
        auto* links = new QHBoxLayout;
        links->addWidget(label("HtmlLink", "<u>Link</u>", 2, -1));
        links->addWidget(label("HtmlVisitedLink", "<u>Visited link</u>", 3, -1));
        links->addWidget(label("HtmlActiveLink", "<u>Active link</u>", 4, -1));
        links->addStretch();
        preview->addLayout(links);
        auto row = [&](const char* name, const QString& a, const QString& b, int fg, int bg) {
            auto* cells = new QWidget;
            auto* line = new QHBoxLayout(cells);
            line->setContentsMargins(4, 1, 4, 1);
            for (const QString& text : {a, b}) {
                auto* cell = new QLabel(text);
                cell->setAttribute(Qt::WA_TransparentForMouseEvents);
                line->addWidget(cell, 1);
            }
            preview->addWidget(part(cells, name, fg, bg));
        };
        row("HtmlHeaderRow", QStringLiteral("Address"), QStringLiteral("Result"), 6, 5);
        row("HtmlGoodRow", QStringLiteral("127.0.0.1"), QStringLiteral("Port 22 ... Ok !"), 9, 11);
        row("HtmlBadRow", QStringLiteral("127.0.0.2"), QStringLiteral("No response"), 10, 12);
        row("HtmlSystemRow", QStringLiteral("Done"), QString(), 13, 14);
        row("HtmlPlainRow", QStringLiteral("127.0.0.3"), QStringLiteral("Port 25 ... closed"), 8, 7);
        preview->addWidget(label("HtmlFooter", "Created by Netvane", 1, -1));
        column()->addWidget(hint);
        column()->addWidget(panel_);
    }

    void load() override
    {
        colors_ = Options().HtmlColors.Color;
        showColors();
    }

    void store(QStringList&) override { Options().HtmlColors.Color = colors_; }

    void showColors()
    {
        QPalette page = panel_->palette();
        page.setColor(QPalette::Window, FromBgr(colors_[0]));
        panel_->setPalette(page);
        for (const Part& p : parts_) {
            QPalette pal = p.widget->palette();
            pal.setColor(QPalette::WindowText, FromBgr(colors_[p.text]));
            pal.setColor(QPalette::Window, FromBgr(colors_[p.background >= 0 ? p.background : 0]));
            p.widget->setPalette(pal);
            for (QLabel* cell : p.widget->findChildren<QLabel*>()) cell->setPalette(pal);
        }
    }

    void editColor(int index)
    {
        QColorDialog chooser(FromBgr(colors_[index]), dialog());
        chooser.setObjectName(QStringLiteral("HtmlColorDialog"));
        if (asker().exec(chooser) != QDialog::Accepted) return;
        colors_[index] = ToBgr(chooser.selectedColor().isValid() ? chooser.selectedColor() : chooser.currentColor());
        showColors();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress
            && (watched == panel_ || panel_->isAncestorOf(qobject_cast<QWidget*>(watched)))) {
            const bool right = static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
            int index = 0; // the page background
            for (const Part& p : parts_)
                if (p.widget == watched) index = right ? (p.background >= 0 ? p.background : 0) : p.text;
            editColor(index);
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
            for (const Part& p : parts_)
                if (p.widget == watched) {
                    const bool shift = static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier;
                    editColor(shift ? (p.background >= 0 ? p.background : 0) : p.text);
                    return true;
                }
        return OptionSheet::eventFilter(watched, event);
    }
};

class SoundsSheet : public OptionSheet {
    QListWidget* sounds_ = nullptr;
    QLineEdit* soundFile_ = nullptr;
    QCheckBox* aliveOn_ = nullptr;
    QLineEdit* aliveFile_ = nullptr;
    QCheckBox* deadOn_ = nullptr;
    QLineEdit* deadFile_ = nullptr;

    QLineEdit* fileRow(QVBoxLayout* into, const char* name, const char* caption)
    {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(90);
        auto* browse = new QPushButton(QStringLiteral("..."));
        browse->setObjectName(QString::fromLatin1(name) + QStringLiteral("Btn"));
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            QFileDialog chooser(dialog(), QStringLiteral("Sound File"), QFileInfo(edit->text()).path(),
                                QStringLiteral("Wav files (*.wav);;All files (*)"));
            chooser.setObjectName(QStringLiteral("SoundFileDialog"));
            if (asker().exec(chooser) == QDialog::Accepted && !chooser.selectedFiles().isEmpty())
                edit->setText(chooser.selectedFiles().first());
        });
        auto* play = new QPushButton(QStringLiteral("Play"));
        play->setObjectName(QString::fromLatin1(name) + QStringLiteral("Play"));
        connect(play, &QPushButton::clicked, this, [this, edit] {
            const QString text = edit->text().trimmed();
            const QString path = text.isEmpty() || QFileInfo(text).isAbsolute() ? text : FindDataFile(text);
            if (!platform::playSoundFile(path))
                asker().warning(dialog(), QStringLiteral("Cannot play the sound file \"%1\"").arg(text));
        });
        row->addWidget(new QLabel(QString::fromLatin1(caption)));
        row->addWidget(edit, 1);
        row->addWidget(browse);
        row->addWidget(play);
        into->addLayout(row);
        return edit;
    }

    void build() override
    {
        auto* box = new QGroupBox(QStringLiteral("  Play sound when operation is complete  "));
        auto* inner = new QVBoxLayout(box);
        sounds_ = new QListWidget;
        sounds_->setObjectName(QStringLiteral("SoundsList"));
        for (const char* tool : {"Name Scanner", "Port Scanner", "Ping", "Trace", "WhoIs", "Finger", "LookUp", "GetTime",
                                 "NetBIOS", "NB Scanner", "HTTP", "UDP Scanner", "SNMP Scanner"}) {
            auto* item = new QListWidgetItem(QString::fromLatin1(tool), sounds_);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Unchecked);
        }
        inner->addWidget(sounds_);
        soundFile_ = fileRow(inner, "SoundFileEdit", "Sound file");
        column()->addWidget(box);
        auto* host = new QGroupBox(QStringLiteral("  Host Monitor sounds  "));
        auto* hostColumn = new QVBoxLayout(host);
        aliveOn_ = new QCheckBox(QStringLiteral("Play sound when host status changes to 'alive'"));
        aliveOn_->setObjectName(QStringLiteral("Environ_Sound2"));
        hostColumn->addWidget(aliveOn_);
        aliveFile_ = fileRow(hostColumn, "AliveSoundEdit", "Sound file");
        deadOn_ = new QCheckBox(QStringLiteral("Play sound when host status changes to 'dead'"));
        deadOn_->setObjectName(QStringLiteral("Environ_Sound3"));
        hostColumn->addWidget(deadOn_);
        deadFile_ = fileRow(hostColumn, "DeadSoundEdit", "Sound file");
        column()->addWidget(host);
    }

    void load() override
    {
        const auto& e = Options().Environ;
        for (int i = 0; i < sounds_->count(); ++i)
            sounds_->item(i)->setCheckState((i < e.Sounds.size() && e.Sounds.at(i) == QLatin1Char('1')) ? Qt::Checked : Qt::Unchecked);
        soundFile_->setText(e.SoundFile);
        aliveOn_->setChecked(e.Sound2);
        aliveFile_->setText(e.AliveSound);
        deadOn_->setChecked(e.Sound3);
        deadFile_->setText(e.DeadSound);
    }

    void store(QStringList&) override
    {
        auto& e = Options().Environ;
        QString mask = e.Sounds;
        while (mask.size() < sounds_->count()) mask += QLatin1Char('0');
        for (int i = 0; i < sounds_->count(); ++i)
            mask[i] = sounds_->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
        e.Sounds = mask;
        e.SoundFile = soundFile_->text().left(90);
        e.Sound2 = aliveOn_->isChecked();
        e.AliveSound = aliveFile_->text().left(90);
        e.Sound3 = deadOn_->isChecked();
        e.DeadSound = deadFile_->text().left(90);
    }
};

} // namespace

NETVANE_OPTION_SHEET(OtherNode, {.caption = "Preferences", .title = "Preferences", .pageName = "OtherPage",
                                 .anchor = "#Preferences", .help = kPreferenceHelp,
                                 .make = [] { return new PreferencesSheet; }});
NETVANE_OPTION_SHEET(InterfaceNode, {.caption = "Interface", .title = "Interface", .pageName = "InterfacePage",
                                     .anchor = "#Interface", .parent = OtherNode, .help = kInterfaceHelp,
                                     .make = [] { return new InterfaceSheet; }});
NETVANE_OPTION_SHEET(HtmlNode, {.caption = "HTML Colors", .title = "HTML Colors", .pageName = "HTMLPage",
                                .anchor = "#HTMLColors", .parent = OtherNode, .help = kHtmlHelp,
                                .make = [] { return new HtmlColorsSheet; }});
NETVANE_OPTION_SHEET(SoundNode, {.caption = "Sounds", .title = "Sounds", .pageName = "SoundPage", .anchor = "#Sound",
                                 .parent = OtherNode, .help = kSoundHelp, .make = [] { return new SoundsSheet; }});
