#include "platform/detachedpool.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QProcess>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

int openPidFd(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

bool tryStart(const QStringList& args, const QString& folder, qint64* pid, QString* error)
{
    QProcess p;
    p.setProgram(args.first());
    p.setArguments(args.mid(1));
    if (!folder.isEmpty()) p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    if (p.startDetached(pid)) return true;
    *error = p.errorString();
    return false;
}

} // namespace

DetachedPool::DetachedPool(int maxRunning, int maxQueued, QObject* parent)
    : QObject(parent), maxRunning_(qMax(1, maxRunning)), maxQueued_(qMax(0, maxQueued))
{
}

DetachedPool::~DetachedPool()
{
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        delete it.value();
        ::close(it.key());
    }
}

qint64 DetachedPool::startNow(const QStringList& args, const QString& folder, QString* error)
{
    if (args.isEmpty() || args.first().isEmpty()) {
        *error = QStringLiteral("No program given");
        return -1;
    }
    // The given folder; else the program's own folder; else none.
    QStringList folders;
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) folders << folder;
    const QString own = QFileInfo(args.first()).path();
    if (args.first().contains(QLatin1Char('/')) && QFileInfo(own).isDir()) folders << own;
    folders << QString();
    qint64 pid = -1;
    for (const QString& f : folders)
        if (tryStart(args, f, &pid, error)) return pid;
    if (error->isEmpty()) *error = QStringLiteral("Cannot start \"%1\"").arg(args.first());
    return -1;
}

bool DetachedPool::launch(const QStringList& args, const QString& folder)
{
    if (args.isEmpty()) return false;
    if (running() >= maxRunning_ && int(queue_.size()) >= maxQueued_) return false;
    queue_.push_back({args, folder});
    pump();
    return true;
}

void DetachedPool::pump()
{
    while (!queue_.empty() && running() < maxRunning_) {
        const Request r = queue_.front();
        queue_.pop_front();
        QString error;
        const qint64 pid = startNow(r.args, r.folder, &error);
        if (pid < 0) {
            emit failed(error, r.args);
            continue;
        }
        emit started(pid, r.args);
        const int fd = openPidFd(pid);
        if (fd < 0) continue; // gone already (or no pidfd): it holds no place
        auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        running_.insert(fd, n);
        connect(n, &QSocketNotifier::activated, this, [this, fd] { ended(fd); });
    }
}

void DetachedPool::ended(int fd)
{
    QSocketNotifier* n = running_.take(fd);
    if (!n) return;
    n->setEnabled(false);
    n->deleteLater();
    ::close(fd);
    // Not inside the notifier's own signal.
    QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
}

} // namespace platform
