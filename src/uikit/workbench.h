#pragma once
// The main window as tool pages and their dialogs see it: the services of the
// window shell that a tool's ui/ folder may use. The shell's main window
// (TMainForm) implements them; nothing below the shell includes the shell.

#include <QMainWindow>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

class QTabWidget;
class ToolPage;

class Workbench : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;

    // Pages. A page's widgets and binding are built when the page is first
    // shown; toolPage() builds them too, so whatever asks for a page gets a
    // whole one (null only for an index out of range).
    virtual ToolPage* toolPage(int index) const = 0;
    // Runs `fn` on the page once it is built: at once when it is already, else
    // when it is first shown or asked for (start-up data for a page's controls).
    virtual void whenPageBuilt(int index, std::function<void(ToolPage*)> fn) = 0;
    virtual QTabWidget* pageControl() const = 0;
    virtual int ActivePageIndex() const = 0;
    virtual void SelectToolPage(int index) = 0;

    // Phase: 0 while initialising, 1 ready, 2 closing.
    virtual int phase() const = 0;
    // Command line of the program (first argument after the executable first).
    virtual QStringList arguments() const = 0;

    // Tool-page frame services.
    virtual void SetPageProgress(int index, double percent) = 0;
    // A page's own status text, shown in the status bar's hint panel while the
    // page is active and nothing else is shown there; empty: the page's hint.
    virtual void SetPageStatus(int index, const QString& text)
    {
        Q_UNUSED(index);
        Q_UNUSED(text);
    }
    virtual bool PlaySoundFile(const QString& path) = 0;
    // SaveToolFields for a group with the controls' current values; false with
    // the error reported (or returned in *error when given).
    virtual bool saveToolFieldsGroup(int group, QString* error = nullptr) = 0;
    virtual void markHistoryGroup(int group) = 0;
    // Boxes outside the pages (the options dialog's "Item" histories): `apply`
    // receives the loaded histories by section, `collect` adds its boxes' items
    // by section before they are saved.
    using HistoryMap = QMap<QString, QStringList>;
    virtual void addHistoryClient(std::function<void(const HistoryMap&)> apply,
                                  std::function<void(HistoryMap&)> collect) = 0;
};

// The program's exit status when its message loop ends normally (an unattended
// run that failed sets 1).
void SetNetvaneExitCode(int code);
int NetvaneExitCode();
