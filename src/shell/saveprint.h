#pragma once
// Save as Text, Save as HTML, Save All ("Save to file" dialog) and Print of
// the active page. The writers themselves are app/reports.h.

#include "app/reports.h"
#include "uikit/pagesaver.h"

#include <QDialog>
#include <QFont>
#include <QFontMetrics>
#include <QList>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPrinter;
class QTreeView;
class Workbench;
class TextPane;
class ToolPage;

// One row of the "Save to file" dialog, from the page's saver.
struct SaveRowDef : SaveRow {
    int page; // page index
};
// The rows, in page order.
QList<SaveRowDef> SaveRows();
// Save All's order of the pages.
QList<int> SaveAllOrder();

class TSaveWin : public QDialog {
    Q_OBJECT
public:
    explicit TSaveWin(QWidget* parent = nullptr);

    void LoadSaveSettings();
    bool StoreSaveSettings(QString* error = nullptr);

    QString folder() const;
    void setFolder(const QString& folder);
    int saveMode() const;            // 0 overwrite, 1 append
    void setSaveMode(int mode);
    bool isChecked(int page) const;  // false for a page without a row
    void setChecked(int page, bool on);
    QString fileName(int page) const;
    void setFileName(int page, const QString& name);
    bool hasRow(int page) const;

private:
    int rowOf(int page) const;

    QList<SaveRowDef> rows_;
    QLineEdit* dir_ = nullptr;
    QButtonGroup* mode_ = nullptr;
    QList<QCheckBox*> checks_;
    QList<QLineEdit*> files_;
};

// The path of a Save All file: the folder and the name joined, the bare name
// when the folder is empty.
QString SaveAllPath(const QString& folder, const QString& name);

// The commands, on the active page.
void Saveas1Click(Workbench& window);
void SaveasHTML1Click(Workbench& window);
void SaveToFile1Click(Workbench& window);
void Print1Click(Workbench& window);
struct FileMenuState {
    bool saveText = true, saveHtml = false, print = true;
};
FileMenuState fileMenuStateFor(int pageIndex);
// The "Save to file" dialog of the window (made on first use).
TSaveWin& saveWin(Workbench& window);

// Printing. caption: the print dialog's title (empty: its own).
bool PrintPane(QWidget* parent, TextPane* pane, const QString& jobTitle, const QString& caption);
bool PrintList(QWidget* parent, QTreeView* view, const QString& jobTitle, const QString& caption);
// The drawing of both, on an open printer; returns the number of pages.
int PrintLines(QPrinter& printer, const QStringList& lines, const QFont& font);
int PrintRows(QPrinter& printer, const ReportList& list, const QList<int>& rows, const QFont& font,
              const QFontMetrics& screen);
