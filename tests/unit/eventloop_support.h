#pragma once
// An application object and bounded event-loop waits for tests of engine
// objects that live on the event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

inline void EnsureCoreApp()
{
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char arg0[] = "netvane_tests";
    static char* argv[] = {arg0, nullptr};
    new QCoreApplication(argc, argv); // lives for the whole test run
}

// Runs the event loop until `done` holds or `timeoutMs` passed; returns `done()`.
inline bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    EnsureCoreApp();
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// Runs the event loop for `ms` milliseconds (to see that nothing more happens).
inline void RunFor(int ms)
{
    EnsureCoreApp();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
