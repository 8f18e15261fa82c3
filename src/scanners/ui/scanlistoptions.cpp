// Options > Scan List: the global target list or one list per sweeping tool,
// kept in raw sections of the settings file.

#include "scanners/ScanLists.h"
#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include "app/datafolder.h"
#include "app/settings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const OptionHelp kHelp[] = {
    {"ScanListModeRadio", "One list shared by every tool, or a separate list for each tool."},
    {"ScanListCombo", "The tool whose list is edited below."},
    {"ScanListMemo", "Targets, one per line: an address, a host name or a range (from - to). Text after ; is a comment."},
    {"LoadScanList", "Replaces the list with the lines of a text file."},
    {"SaveScanList", "Saves the list into a text file."},
    {"ScanListFileCombo", "The file name offered when a list is saved."},
};

const char* const kListItems[] = {"NetBIOS", "NB Scanner", "Name Scanner", "Port Scanner",
                                  "Ping Scanner", "NS Lookup", "UDP Tester", "SNMP Scanner"};

// The list of a main-window page (-1: none).
int scanListOfPage(int pageIndex)
{
    switch (pageIndex) {
    case NetBIOSPageIndex: return ScanListNetBIOS;
    case NBScanPageIndex: return ScanListNBScanner;
    case NameScanPageIndex: return ScanListNameScanner;
    case PortScanPageIndex: return ScanListPortScanner;
    case PingScanPageIndex: return ScanListPingScanner;
    case LookUpPageIndex: return ScanListLookup;
    case UdpScanPageIndex: return ScanListUdpTester;
    case SnmpScanPageIndex: return ScanListSnmpScanner;
    default: return -1;
    }
}

class ScanListSheet : public OptionSheet {
    QButtonGroup* mode_ = nullptr;
    QComboBox* combo_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
    QStringList lists_[ScanListCount];
    int shown_ = ScanListGlobal;

    void build() override
    {
        auto* modeBox = new QGroupBox;
        modeBox->setObjectName(QStringLiteral("ScanListModeRadio"));
        auto* modeColumn = new QVBoxLayout(modeBox);
        mode_ = new QButtonGroup(modeBox);
        auto* global = new QRadioButton(QStringLiteral("Use one global list across all utilities"));
        global->setObjectName(QStringLiteral("ScanListModeRadio_0"));
        auto* separate = new QRadioButton(QStringLiteral("Use separate lists for utilities :"));
        separate->setObjectName(QStringLiteral("ScanListModeRadio_1"));
        mode_->addButton(global, 0);
        mode_->addButton(separate, 1);
        modeColumn->addWidget(global);
        auto* separateRow = new QHBoxLayout;
        separateRow->addWidget(separate);
        combo_ = new QComboBox;
        combo_->setObjectName(QStringLiteral("ScanListCombo"));
        for (const char* item : kListItems) combo_->addItem(QString::fromLatin1(item));
        separateRow->addWidget(combo_, 1);
        modeColumn->addLayout(separateRow);
        column()->addWidget(modeBox);
        memo_ = new QPlainTextEdit;
        memo_->setObjectName(QStringLiteral("ScanListMemo"));
        memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
        column()->addWidget(memo_, 1);
        auto* buttons = new QHBoxLayout;
        auto* load = new QPushButton(QStringLiteral("Load from.."));
        load->setObjectName(QStringLiteral("LoadScanList"));
        auto* save = new QPushButton(QStringLiteral("Save as.."));
        save->setObjectName(QStringLiteral("SaveScanList"));
        auto* fileName = new QComboBox;
        fileName->setObjectName(QStringLiteral("ScanListFileCombo"));
        fileName->addItem(QStringLiteral("ScanList.LST"));
        fileName->setEnabled(false);
        buttons->addWidget(load);
        buttons->addWidget(save);
        buttons->addWidget(fileName);
        buttons->addStretch();
        column()->addLayout(buttons);

        connect(mode_, &QButtonGroup::idToggled, this, [this](int id, bool on) {
            if (!on || host().loading()) return;
            show(id == 0 ? int(ScanListGlobal) : combo_->currentIndex());
        });
        connect(combo_, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (host().loading()) return;
            if (mode_->checkedId() != 1) mode_->button(1)->setChecked(true); // shows the list
            else show(index);
        });
        connect(load, &QPushButton::clicked, this, [this] {
            QFileDialog chooser(dialog(), QString(), DataFolder(), QStringLiteral("Lst files (*.lst);;All Files (*)"));
            chooser.setObjectName(QStringLiteral("ScanListLoadDialog"));
            chooser.setFileMode(QFileDialog::ExistingFile);
            if (asker().exec(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
            QFile file(chooser.selectedFiles().first());
            if (!file.open(QIODevice::ReadOnly)) {
                asker().error(dialog(), file.errorString());
                return;
            }
            memo_->setPlainText(QString::fromLocal8Bit(file.readAll()));
            memo_->document()->setModified(true);
        });
        connect(save, &QPushButton::clicked, this, [this] {
            QFileDialog chooser(dialog(), QString(), DataFolder(), QStringLiteral("Lst files (*.lst);;All files (*)"));
            chooser.setObjectName(QStringLiteral("ScanListSaveDialog"));
            chooser.setAcceptMode(QFileDialog::AcceptSave);
            if (asker().exec(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
            QFile file(chooser.selectedFiles().first());
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || file.write(memo_->toPlainText().toLocal8Bit()) < 0)
                asker().error(dialog(), file.errorString());
        });
    }

    void reread(QWidget* errorParent) override
    {
        QString error;
        if (!LoadScanLists(SettingsFilePath(), &error)) asker().error(errorParent, error);
    }

    void load() override
    {
        const int mode = Options().Environ.ScanListMode;
        for (int i = 0; i < ScanListCount; ++i) lists_[i] = ScanList(i);
        combo_->setCurrentIndex(0);
        mode_->button(mode == 1 ? 1 : 0)->setChecked(true);
        shown_ = -1;
        show(mode == 1 ? 0 : int(ScanListGlobal));
    }

    void store(QStringList& errors) override
    {
        keepText();
        Options().Environ.ScanListMode = mode_->checkedId() == 1 ? 1 : 0;
        for (int i = 0; i < ScanListCount; ++i) ScanList(i) = lists_[i];
        QString error;
        if (!SaveScanLists(SettingsFilePath(), &error)) errors.append(error);
    }

    void reveal(int pageIndex) override
    {
        const int list = scanListOfPage(pageIndex);
        if (mode_->checkedId() == 1 && list >= 0) combo_->setCurrentIndex(list);
        memo_->setFocus();
    }

    void keepText()
    {
        if (shown_ >= 0 && memo_->document()->isModified()) {
            QStringList lines = memo_->toPlainText().split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
            lists_[shown_] = lines;
        }
    }

    void show(int index)
    {
        keepText();
        shown_ = index;
        const QStringList& lines = lists_[index];
        memo_->setPlainText(lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        memo_->document()->setModified(false);
    }
};

} // namespace

NETVANE_OPTION_SHEET(ScanListNode, {.caption = "Scan List", .title = "Scan List", .pageName = "ScanListPage",
                                    .anchor = "#ScanList", .help = kHelp, .make = [] { return new ScanListSheet; }});
