#pragma once
// Shared set-up of the window tests: a private HOME and XDG folders, data and
// settings in a temporary folder, an asker that records message boxes and
// answers them, and a tool binding that records what the frame asks of it.

#include "app/datafolder.h"
#include "app/history.h"
#include "app/settings.h"
#include "shell/mainwin.h"
#include "uikit/asker.h"
#include "uikit/toolpage.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace uitest {

// Points HOME, XDG folders, the data folders and the settings file into a
// fresh temporary folder. Call before QApplication exists.
inline QTemporaryDir& isolatedHome()
{
    static QTemporaryDir dir;
    return dir;
}

inline void isolateEnvironment()
{
    const QString home = isolatedHome().path();
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home + QStringLiteral("/run")).toUtf8());
    QDir().mkpath(home + QStringLiteral("/run"));
    QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A fresh settings file and option values for one test.
inline QString freshSettings()
{
    static int n = 0;
    const QString folder = isolatedHome().path() + QStringLiteral("/data%1/").arg(++n);
    QDir().mkpath(folder);
    // The shipped host descriptions, UDP checks, time servers and WhoIs servers, which start-up loads from the program folder.
    QFile::copy(QStringLiteral(NETVANE_SOURCE_DIR "/data/HostName.lst"), folder + QStringLiteral("HostName.lst"));
    QFile::copy(QStringLiteral(NETVANE_SOURCE_DIR "/data/udpcheck.lst"), folder + QStringLiteral("udpcheck.lst"));
    QFile::copy(QStringLiteral(NETVANE_SOURCE_DIR "/data/TimeServ.lst"), folder + QStringLiteral("TimeServ.lst"));
    QFile::copy(QStringLiteral(NETVANE_SOURCE_DIR "/data/WhoIs.Lst"), folder + QStringLiteral("WhoIs.Lst"));
    SetDataFolders(folder, folder);
    SetSettingsFilePath(folder + QStringLiteral("netvane.ini"));
    Options() = GlobalOptions();
    ClearHistoryGroups();
    return folder;
}

struct AskRecord {
    QString kind; // "error", "warning", "information", "confirm", "exec"
    QString text; // message text, or the dialog's objectName
};

class FakeAsker : public Asker {
public:
    FakeAsker() { setAsker(this); }
    ~FakeAsker() override { setAsker(nullptr); }

    void error(QWidget*, const QString& text) override { records.append({QStringLiteral("error"), text}); }
    void warning(QWidget*, const QString& text) override { records.append({QStringLiteral("warning"), text}); }
    void information(QWidget*, const QString& text) override
    {
        records.append({QStringLiteral("information"), text});
    }
    bool confirm(QWidget*, const QString& text) override
    {
        records.append({QStringLiteral("confirm"), text});
        return answers.isEmpty() ? true : answers.takeFirst();
    }
    // Answers from `choices` when it holds one, else as confirm().
    Answer yesNoCancel(QWidget* parent, const QString& text) override
    {
        if (choices.isEmpty()) return Asker::yesNoCancel(parent, text);
        records.append({QStringLiteral("confirm"), text});
        return choices.takeFirst();
    }
    int exec(QDialog& dialog) override
    {
        records.append({QStringLiteral("exec"), dialog.objectName()});
        return onExec ? onExec(dialog) : int(QDialog::Accepted);
    }

    QStringList texts(const QString& kind) const
    {
        QStringList out;
        for (const AskRecord& r : records)
            if (r.kind == kind) out.append(r.text);
        return out;
    }

    QList<AskRecord> records;
    QList<bool> answers;                   // answers of confirm(), Yes when empty
    QList<Answer> choices;                 // answers of yesNoCancel()
    std::function<int(QDialog&)> onExec;   // what a modal dialog does
};

// Records start/stop calls of every TestBinding in one ordered log.
inline QStringList& bindingLog()
{
    static QStringList log;
    return log;
}

class TestBinding : public ToolBinding {
public:
    using ToolBinding::ToolBinding;
    bool start() override
    {
        ++starts;
        bindingLog().append(QStringLiteral("start ") + QString::fromLatin1(page()->def().caption));
        return startResult;
    }
    void stop() override
    {
        ++stops;
        bindingLog().append(QStringLiteral("stop ") + QString::fromLatin1(page()->def().caption));
        if (finishOnStop) Q_EMIT finished(ToolOutcome::Stopped);
    }
    void done(ToolOutcome outcome = ToolOutcome::Completed) { Q_EMIT finished(outcome); }
    void report(double p) { Q_EMIT progress(p); }

    int starts = 0;
    int stops = 0;
    bool startResult = true;
    bool finishOnStop = true;
};

inline void bindAllPages()
{
    for (int i = 0; i < PageCount; ++i)
        RegisterToolBinding(i, [](ToolPage* p) -> ToolBinding* { return new TestBinding(p); });
}

inline void unbindAllPages()
{
    for (int i = 0; i < PageCount; ++i) RegisterToolBinding(i, [](ToolPage*) -> ToolBinding* { return nullptr; });
}

inline TestBinding* testBinding(ToolPage* page)
{
    return dynamic_cast<TestBinding*>(page->binding());
}

// Draws the pictures into one, `columns` to a row, each at half size.
inline bool writeContactSheet(const QList<QImage>& shots, int columns, const QString& path)
{
    const int rows = (int(shots.size()) + columns - 1) / columns;
    const QSize cell = shots.first().size() / 2;
    QImage out(cell.width() * columns, cell.height() * rows, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < shots.size(); ++i)
        painter.drawImage(QRect(QPoint((i % columns) * cell.width(), (i / columns) * cell.height()), cell), shots.at(i));
    painter.end();
    return out.save(path);
}

// A main window with the registered tool bindings, initialised.
inline std::unique_ptr<TMainForm> initialisedWindow()
{
    auto w = std::make_unique<TMainForm>();
    w->InitializeMainWindow();
    return w;
}

// Builds every page (a page is built when first shown or asked for), for the
// tests that look controls up by name across the window.
inline void buildAllPages(TMainForm& w)
{
    for (int i = 0; i < PageCount; ++i) w.toolPage(i);
}

// Runs the event loop until the page's run is over; false after `ms`.
inline bool waitIdle(ToolPage* page, int ms = 10000)
{
    return QTest::qWaitFor([page] { return !page->isRunning(); }, ms);
}

} // namespace uitest

#define NETVANE_UI_TEST_MAIN(TestClass)                 \
    int main(int argc, char** argv)                     \
    {                                                   \
        uitest::isolateEnvironment();                   \
        QApplication app(argc, argv);                   \
        QApplication::setOrganizationName("Orvell");    \
        QApplication::setApplicationName("Netvane");    \
        TestClass test;                                 \
        return QTest::qExec(&test, argc, argv);         \
    }
