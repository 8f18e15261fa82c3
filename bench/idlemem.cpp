// Resident memory of the window at rest. "bare": a QMainWindow holding one
// QPlainTextEdit, the least a Qt program with a text pane costs. "netvane": the
// program's own start-up (StartNetvane), then every page made active once.
// Prints "start KB" and, for netvane, "pages KB" (VmRSS of /proc/self/status),
// each taken after the event loop has been idle for a moment.

#include "shell/mainwin.h"
#include "shell/startup.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Lets queued work (timers, deferred layout, start-up steps) run for `ms`.
void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 50);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(1);
    if (mode == QLatin1String("bare")) {
        QMainWindow window;
        window.setCentralWidget(new QPlainTextEdit);
        window.resize(800, 500);
        window.show();
        settle(1500);
        std::printf("start %ld\n", residentKb());
        return 0;
    }
    if (mode != QLatin1String("netvane")) {
        std::fprintf(stderr, "usage: netvane-idlemem bare|netvane\n");
        return 2;
    }
    std::unique_ptr<TMainForm> window(StartNetvane({}, StartupOptions{true, false}));
    if (!window) return 1;
    settle(1500);
    std::printf("start %ld\n", residentKb());
    for (int i = 0; i < window->pageControl()->count(); ++i) {
        window->SelectToolPage(i);
        settle(150);
    }
    window->SelectToolPage(0);
    settle(1500);
    std::printf("pages %ld\n", residentKb());
    std::fflush(stdout);
    // Stop the monitors the visit started without the close sequence's questions.
    std::_Exit(0);
}
