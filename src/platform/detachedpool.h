#pragma once
// Starts external programs detached (no shell: a program and its argument
// list), at most `maxRunning` of them alive at once. Further requests wait in a
// bounded queue and start as earlier ones end; when the queue is full a request
// is refused. A started program's end is seen through a pidfd, so the pool
// needs no child of its own to wait for.

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>

class QSocketNotifier;

namespace platform {

class DetachedPool : public QObject {
    Q_OBJECT
public:
    explicit DetachedPool(int maxRunning = 8, int maxQueued = 256, QObject* parent = nullptr);
    ~DetachedPool() override;

    // Queues the program (args[0]) with its arguments. The working folder is
    // `folder` when given and usable, else the program's own folder when it
    // names one, else the current one. False when the queue is full or args is empty.
    bool launch(const QStringList& args, const QString& folder = QString());

    int running() const { return int(running_.size()); }
    int queued() const { return int(queue_.size()); }
    int maxRunning() const { return maxRunning_; }

    // Starts one program now, outside the pool: its pid, or -1 with the reason.
    static qint64 startNow(const QStringList& args, const QString& folder, QString* error);

signals:
    void started(qint64 pid, const QStringList& args);
    void failed(const QString& errorText, const QStringList& args);

private:
    struct Request {
        QStringList args;
        QString folder;
    };
    void pump();
    void ended(int pidfd);

    int maxRunning_, maxQueued_;
    std::deque<Request> queue_;
    QHash<int, QSocketNotifier*> running_; // by pidfd
};

} // namespace platform
