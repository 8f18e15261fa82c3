#include "shell/saveprint.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"
#include "uikit/toolpage.h"
#include "uikit/workbench.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString Section = QStringLiteral("SaveDlg");

bool isListPage(int page)
{
    return pageSaver(page).listPage;
}

enum class FileKind { Text, Csv, Json };

FileKind kindOf(const QFileDialog& dialog, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("csv")) return FileKind::Csv;
    if (suffix == QStringLiteral("json")) return FileKind::Json;
    const QString filter = dialog.selectedNameFilter();
    if (filter.startsWith(QStringLiteral("CSV"))) return FileKind::Csv;
    if (filter.startsWith(QStringLiteral("JSON"))) return FileKind::Json;
    return FileKind::Text;
}

// The page's text (its table or report for list pages, its pane's lines else);
// false when the page has nothing that saves as text.
bool pageTextLines(ToolPage* tp, QStringList* lines)
{
    const int page = tp->index();
    if (pageSaver(page).textLines) {
        *lines = pageSaver(page).textLines(tp);
        return true;
    }
    if (tp->pane()) {
        *lines = tp->pane()->lines();
        return true;
    }
    return false;
}

QByteArray pageData(ToolPage* tp, FileKind kind)
{
    if (kind != FileKind::Text && tp->list() && !tp->pane() && tp->recordFields().isEmpty()) {
        const ReportList list = reportListOf(tp->list());
        return (kind == FileKind::Csv ? ListCsv(list) : ListJson(list)).toUtf8();
    }
    if (kind == FileKind::Csv) return RecordsCsv(tp->recordFields(), tp->records()).toUtf8();
    if (kind == FileKind::Json) return RecordsJson(tp->records()).toUtf8();
    QStringList lines;
    pageTextLines(tp, &lines);
    return LinesBytes(lines);
}

QString startFolder()
{
    return QDir::currentPath();
}

bool writeOrSay(QWidget* parent, const QString& path, const QByteArray& data, bool append)
{
    QString error;
    if (WriteReportFile(path, data, append, &error)) return true;
    asker().error(parent, QStringLiteral("Cannot write \"") + QDir::toNativeSeparators(path) + QStringLiteral("\": ") + error);
    return false;
}

} // namespace

QList<SaveRowDef> SaveRows()
{
    QList<SaveRowDef> rows;
    for (int page = 0; page < PageCount; ++page)
        if (const SaveRow& row = pageSaver(page).row; row.checkName) rows.append(SaveRowDef{row, page});
    return rows;
}

QList<int> SaveAllOrder()
{
    QList<std::pair<int, int>> ranked;
    for (const SaveRowDef& row : SaveRows())
        if (row.saveAllRank >= 0) ranked.append({row.saveAllRank, row.page});
    std::sort(ranked.begin(), ranked.end());
    QList<int> order;
    for (const auto& [rank, page] : ranked) order.append(page);
    return order;
}

// ---------------------------------------------------------------------------
// The "Save to file" dialog

TSaveWin::TSaveWin(QWidget* parent) : QDialog(parent), rows_(SaveRows())
{
    setObjectName(QStringLiteral("SaveWin"));
    setWindowTitle(QStringLiteral("Save to file"));
    auto* column = new QVBoxLayout(this);

    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral("Directory")));
    dir_ = new QLineEdit;
    dir_->setObjectName(QStringLiteral("BaseDir"));
    dirRow->addWidget(dir_, 1);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setObjectName(QStringLiteral("BaseDirBrowse"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("Directory"), dir_->text());
        if (!d.isEmpty()) dir_->setText(d);
    });
    dirRow->addWidget(browse);
    column->addLayout(dirRow);

    auto* box = new QGroupBox(QStringLiteral("if file present"));
    box->setObjectName(QStringLiteral("SaveMode"));
    auto* modeRow = new QHBoxLayout(box);
    mode_ = new QButtonGroup(this);
    const char* const modes[] = {"Overwrite", "Append"};
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(QString::fromLatin1(modes[i]));
        r->setObjectName(QStringLiteral("SaveMode%1").arg(i));
        mode_->addButton(r, i);
        modeRow->addWidget(r);
    }
    column->addWidget(box);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->addWidget(new QLabel(QStringLiteral("<b>Utility</b>")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("<b>File name</b>")), 0, 1);
    int r = 1;
    for (const SaveRowDef& row : rows_) {
        auto* check = new QCheckBox(QString::fromLatin1(row.caption));
        check->setObjectName(QString::fromLatin1(row.checkName));
        auto* file = new QLineEdit;
        file->setObjectName(QString::fromLatin1(row.fileName));
        grid->addWidget(check, r, 0);
        grid->addWidget(file, r, 1);
        checks_ << check;
        files_ << file;
        ++r;
    }
    scroll->setWidget(table);
    column->addWidget(scroll, 1);

    auto* buttons = new QDialogButtonBox;
    auto* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("SaveBtn"));
    save->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    resize(420, 480);
    LoadSaveSettings();
}

void TSaveWin::LoadSaveSettings()
{
    IniFile ini(SettingsFilePath());
    dir_->setText(ini.readString(Section, QStringLiteral("BaseDir")));
    setSaveMode(ini.readInteger(Section, QStringLiteral("SaveMode"), 0));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const SaveRowDef& row = rows_[i];
        files_[i]->setText(ini.readString(Section, QString::fromLatin1(row.fileKey), QString::fromLatin1(row.fileDefault)));
        checks_[i]->setChecked(ini.readInteger(Section, QString::fromLatin1(row.checkKey), row.checkDefault) > 0);
    }
}

bool TSaveWin::StoreSaveSettings(QString* error)
{
    IniFile ini(SettingsFilePath());
    ini.writeString(Section, QStringLiteral("BaseDir"), dir_->text());
    ini.writeInteger(Section, QStringLiteral("SaveMode"), saveMode());
    for (int i = 0; i < int(rows_.size()); ++i) {
        ini.writeString(Section, QString::fromLatin1(rows_[i].fileKey), files_[i]->text());
        ini.writeInteger(Section, QString::fromLatin1(rows_[i].checkKey), checks_[i]->isChecked() ? 1 : 0);
    }
    return ini.save(error);
}

QString TSaveWin::folder() const { return dir_->text(); }
void TSaveWin::setFolder(const QString& folder) { dir_->setText(folder); }
int TSaveWin::saveMode() const { return mode_->checkedId() == 1 ? 1 : 0; }
void TSaveWin::setSaveMode(int mode) { mode_->button(mode == 1 ? 1 : 0)->setChecked(true); }
bool TSaveWin::hasRow(int page) const { return rowOf(page) >= 0; }

int TSaveWin::rowOf(int page) const
{
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[i].page == page) return i;
    return -1;
}

bool TSaveWin::isChecked(int page) const
{
    const int i = rowOf(page);
    return i >= 0 && checks_[i]->isChecked();
}

void TSaveWin::setChecked(int page, bool on)
{
    if (const int i = rowOf(page); i >= 0) checks_[i]->setChecked(on);
}

QString TSaveWin::fileName(int page) const
{
    const int i = rowOf(page);
    return i >= 0 ? files_[i]->text() : QString();
}

void TSaveWin::setFileName(int page, const QString& name)
{
    if (const int i = rowOf(page); i >= 0) files_[i]->setText(name);
}

TSaveWin& saveWin(Workbench& window)
{
    if (auto* w = window.findChild<TSaveWin*>(QStringLiteral("SaveWin"), Qt::FindDirectChildrenOnly)) return *w;
    return *new TSaveWin(&window);
}

// ---------------------------------------------------------------------------
// Lists and paths

QString SaveAllPath(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

// ---------------------------------------------------------------------------
// Commands

FileMenuState fileMenuStateFor(int page)
{
    FileMenuState s;
    const PageSaver& saver = pageSaver(page);
    s.print = saver.printable;
    s.saveText = saver.savesText;
    s.saveHtml = bool(saver.htmlReport) || bool(saver.htmlCommand);
    return s;
}

void Saveas1Click(Workbench& window)
{
    const int page = window.ActivePageIndex();
    ToolPage* tp = window.toolPage(page);
    TSaveWin& dlg = saveWin(window);
    QStringList lines;
    if (!tp || !dlg.hasRow(page) || !pageTextLines(tp, &lines)) return;

    QFileDialog dialog(&window, QString(), QDir(startFolder()).filePath(dlg.fileName(page)),
                       QStringLiteral("Log/Text files (*.log *.txt);;CSV files (*.csv);;JSON files (*.json);;All files (*)"));
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    const bool ok = asker().exec(dialog) == QDialog::Accepted;
    const QString path = dialog.selectedFiles().value(0);
    if (ok && !path.isEmpty()) writeOrSay(&window, path, pageData(tp, kindOf(dialog, path)), false);
    // The list pages keep the dialog's name also when it was cancelled.
    if ((ok || isListPage(page)) && !path.isEmpty()) {
        dlg.setFileName(page, QFileInfo(path).fileName());
        QString error;
        if (!dlg.StoreSaveSettings(&error)) asker().error(&window, error);
    }
}

void SaveasHTML1Click(Workbench& window)
{
    const int page = window.ActivePageIndex();
    ToolPage* tp = window.toolPage(page);
    if (!tp) return;
    const PageSaver& saver = pageSaver(page);
    if (saver.htmlCommand) {
        saver.htmlCommand(tp);
        return;
    }
    if (!saver.htmlReport && !saver.htmlBytes) return;
    if (isListPage(page) && (!tp->list() || !tp->list()->model() || tp->list()->model()->rowCount() == 0)) {
        asker().information(&window, QStringLiteral("No available information to save"));
        return;
    }

    const QFileInfo start(saveWin(window).fileName(page));
    const QString name = start.completeBaseName().isEmpty() ? QStringLiteral("report.HTM")
                                                             : start.completeBaseName() + QStringLiteral(".HTM");
    QFileDialog dialog(&window, QString(), QDir(startFolder()).filePath(name),
                       QStringLiteral("HTML files (*.htm *.html);;All files (*)"));
    dialog.setObjectName(QStringLiteral("SaveDialog2"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDefaultSuffix(QStringLiteral("htm"));
    if (asker().exec(dialog) != QDialog::Accepted) return;
    const QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty()) return;

    if (saver.htmlBytes) {
        writeOrSay(&window, path, saver.htmlBytes(tp) + "\r\n", false);
        return;
    }
    writeOrSay(&window, path, LinesBytes(saver.htmlReport(tp, ReportContext::fromOptions())), false);
}

void SaveToFile1Click(Workbench& window)
{
    TSaveWin& dlg = saveWin(window);
    if (asker().exec(dlg) != QDialog::Accepted) {
        dlg.LoadSaveSettings();
        return;
    }
    QString error;
    if (!dlg.StoreSaveSettings(&error)) asker().error(&window, error);
    const bool append = dlg.saveMode() == 1;
    for (int page : SaveAllOrder()) {
        if (!dlg.isChecked(page)) continue;
        ToolPage* tp = window.toolPage(page);
        QStringList lines;
        if (!tp || !pageTextLines(tp, &lines)) continue;
        const QString path = SaveAllPath(dlg.folder(), dlg.fileName(page));
        bool ok;
        QString why;
        if (append && !isListPage(page))
            ok = AppendLinesToFile(lines, path, &why);
        else
            ok = WriteReportFile(path, LinesBytes(lines), append, &why);
        if (!ok) {
            asker().error(&window, QStringLiteral("Cannot write \"") + QDir::toNativeSeparators(path)
                                       + QStringLiteral("\": ") + why);
            return;
        }
    }
}

void Print1Click(Workbench& window)
{
    const int page = window.ActivePageIndex();
    ToolPage* tp = window.toolPage(page);
    if (!tp || !fileMenuStateFor(page).print) return;
    if (pageSaver(page).printsList && tp->list())
        PrintList(&window, tp->list(), window.windowTitle(), QString());
    else if (tp->pane())
        PrintPane(&window, tp->pane(), window.windowTitle(), QString());
}

// ---------------------------------------------------------------------------
// Printing

int PrintLines(QPrinter& printer, const QStringList& lines, const QFont& font)
{
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    painter.setFont(QFont(font, &printer));
    const QFontMetrics fm = painter.fontMetrics();
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int height = page.height();
    int y = 0;
    int pages = 1;
    for (const QString& line : lines) {
        if (y + fm.height() > height && y > 0) {
            printer.newPage();
            ++pages;
            y = 0;
        }
        painter.drawText(QRect(0, y, page.width(), fm.height()), Qt::AlignLeft | Qt::TextExpandTabs, line);
        y += fm.height();
    }
    painter.end();
    return pages;
}

int PrintRows(QPrinter& printer, const ReportList& list, const QList<int>& rows, const QFont& font,
              const QFontMetrics& screen)
{
    QPainter painter;
    if (!painter.begin(&printer)) return 0;
    painter.setFont(QFont(font, &printer));
    painter.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    const QFontMetrics fm = painter.fontMetrics();
    const QString sample = QStringLiteral("AaWwiItTxXzZlL ");
    const double scale = double(fm.horizontalAdvance(sample)) / std::max(1, screen.horizontalAdvance(sample));
    const int r = fm.boundingRect(QStringLiteral("AaWwiItTxXzZlLpP^qQ")).height() + 2;
    const QRect pageRect = printer.pageLayout().paintRectPixels(printer.resolution());
    const int pageWidth = pageRect.width();
    const int pageHeight = pageRect.height();
    QList<int> widths;
    for (const ReportColumn& c : list.columns) widths << int(std::lround(c.width * scale)) + 2;

    auto drawText = [&](int left, int right, int top, const QString& text, int align) {
        const int w = fm.horizontalAdvance(text);
        int x = left + 2;
        if (align == 1) x = right - 2 - w;
        if (align == 2) x = left + (right - left - w) / 2;
        painter.save();
        painter.setClipRect(QRect(left, top, right - left, r));
        painter.drawText(x, top + 1 + fm.ascent(), text);
        painter.restore();
    };
    int left = 20, top = 20, bottom = 20;
    auto heading = [&] {
        left = 20;
        for (int c = 0; c < list.columns.size(); ++c) {
            const int right = left + widths[c];
            painter.drawRect(QRect(QPoint(left - 1, top - 1), QPoint(right + 1, top + r + 1)));
            drawText(left, right, top, list.columns[c].caption, list.columns[c].align);
            left = right;
            if (left > pageWidth) break;
        }
        bottom = top + r;
    };
    heading();
    int pages = 1;
    for (int row : rows) {
        top += r + 2;
        left = 20;
        if (pageHeight < top + r + 20) {
            printer.newPage();
            ++pages;
            top = 20;
            heading();
            top = 20 + r + 2;
            left = 20;
        }
        const QStringList& cells = list.rows.value(row).cells;
        for (int c = 0; c < list.columns.size(); ++c) {
            const int right = left + widths[c];
            if (c < cells.size()) {
                drawText(left, right, top, cells[c], list.columns[c].align);
                painter.drawLine(right + 1, top - 1, right + 1, top + r + 1);
            }
            painter.drawLine(left - 1, top - 1, left - 1, top + r + 1);
            left = right;
            if (left > pageWidth) break;
        }
        bottom = top + r;
    }
    painter.drawLine(19, bottom + 1, left + 1, bottom + 1);
    painter.drawLine(21, bottom + 2, left + 1, bottom + 2);
    painter.drawLine(23, bottom + 3, left + 1, bottom + 3);
    painter.end();
    return pages;
}

bool PrintPane(QWidget* parent, TextPane* pane, const QString& jobTitle, const QString& caption)
{
    if (!pane || pane->lineCount() == 0 || (pane->lineCount() == 1 && pane->line(0).isEmpty())) {
        asker().information(parent, QStringLiteral("Nothing to print"));
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    const bool selection = pane->hasSelectedText();
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
    if (selection) dialog.setPrintRange(QAbstractPrintDialog::Selection);
    if (asker().exec(dialog) != QDialog::Accepted) return false;
    QStringList lines;
    if (printer.printRange() == QPrinter::Selection && selection) {
        const QString all = pane->text();
        lines = all.mid(pane->selectionStart(), pane->selectionLength()).split(QStringLiteral("\r\n"));
    } else {
        lines = pane->lines();
    }
    printer.setDocName(jobTitle);
    return PrintLines(printer, lines, pane->font()) > 0;
}

bool PrintList(QWidget* parent, QTreeView* view, const QString& jobTitle, const QString& caption)
{
    if (!view || !view->model() || view->model()->rowCount() == 0) {
        asker().information(parent, QStringLiteral("Nothing to print"));
        return false;
    }
    QList<int> selected;
    if (view->selectionModel())
        for (const QModelIndex& i : view->selectionModel()->selectedRows()) selected << i.row();
    std::sort(selected.begin(), selected.end());
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("PrintDialog1"));
    if (!caption.isEmpty()) dialog.setWindowTitle(caption);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, !selected.isEmpty());
    if (selected.size() >= 2) dialog.setPrintRange(QAbstractPrintDialog::Selection);
    if (asker().exec(dialog) != QDialog::Accepted) return false;
    const ReportList list = reportListOf(view);
    QList<int> rows;
    if (printer.printRange() == QPrinter::Selection && !selected.isEmpty()) {
        rows = selected;
    } else {
        for (int i = 0; i < list.rows.size(); ++i) rows << i;
    }
    printer.setDocName(jobTitle);
    return PrintRows(printer, list, rows, view->font(), view->fontMetrics()) > 0;
}

NETVANE_SHELL_HOOK(ShellHook::InitSaveDialog, [](Workbench& window) {
    saveWin(window);
    return QString();
});
NETVANE_SHELL_HOOK(ShellHook::SaveAsText, [](Workbench& window) {
    Saveas1Click(window);
    return QString();
});
NETVANE_SHELL_HOOK(ShellHook::SaveAsHtml, [](Workbench& window) {
    SaveasHTML1Click(window);
    return QString();
});
