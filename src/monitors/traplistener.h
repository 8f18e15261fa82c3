#pragma once
// The trap listener: one UDP socket watched by the thread's readiness loop. On
// each readiness event the socket is drained (recvmmsg, until it would block)
// into a bounded queue; the queue is decoded, counted and matched against the
// filter in batches on later turns of the event loop, and each batch is handed
// on at once. A full queue drops datagrams and counts them, and datagrams the
// kernel dropped for a full receive buffer are counted too (SO_RXQ_OVFL), as
// are datagrams longer than 65507 bytes.

#include "codec/trap.h"
#include "monitors/TrapFilter.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/socket.h>

#include <deque>
#include <vector>

namespace platform {
class ReadinessLoop;
}
class QTimer;

// One received trap.
struct TrapEvent {
    QDateTime time;             // reception
    QString source;             // the agent address (the sender's for v2 traps)
    QString sender;             // the datagram's sender address
    codec::trap::TrapPdu pdu;
    bool passed = false;        // passed the filter
    TTrapCopy copy;             // the values of the macros
};

class TTrapListener : public QObject {
    Q_OBJECT
public:
    enum State { Stopped = 0, Listening = 1, Error = 3, Fatal = 4 };

    // Matches against `filter` (the live record; its last-trap copy is updated).
    explicit TTrapListener(TTrapRec& filter, QObject* parent = nullptr);
    ~TTrapListener() override;

    // Listens on the port: on every IPv4 and IPv6 address when `address` is
    // empty (IPv4 alone on a system without IPv6), else on the one IPv4 or IPv6
    // address given ("0.0.0.0": every IPv4 address, "::": every IPv6 one).
    // Reports "Started (port #N)" or "Listen error: ..." through info().
    bool start(quint16 port, const QString& address = QString());
    // Reports "Watcher stopped" when it was listening.
    void stop();
    State state() const { return state_; }
    QString lastError() const { return lastError_; }
    quint16 port() const { return port_; }

    // Communities accepted; empty: every one. Traps and informs with another
    // community are dropped (an inform is not acknowledged) and counted as refused.
    QStringList communities;

    quint64 received() const { return received_; }
    quint64 refused() const { return refused_; }
    quint64 informs() const { return informs_; } // acknowledged with a Response
    quint64 filtered() const { return filtered_; }
    // Datagrams lost: dropped at the full queue, dropped by the kernel, and
    // longer than a trap can be (65507 bytes).
    quint64 queueDropped() const { return queueDropped_; }
    quint64 kernelDropped() const { return kernelDropped_; }
    quint64 oversizeDropped() const { return oversizeDropped_; }
    quint64 lost() const { return queueDropped_ + kernelDropped_ + oversizeDropped_; }

    int queueLimit = 65536;     // datagrams waiting to be decoded
    int batchSize = 512;        // datagrams decoded per turn of the event loop

signals:
    void info(const QString& text, bool isError);
    void traps(const QList<TrapEvent>& batch);

private:
    struct Datagram {
        std::vector<std::uint8_t> data;
        sockaddr_storage from{};  // the sender (an IPv4-mapped sender as IPv4)
        QDateTime time;
    };
    void drain();
    void process();
    void report(const QString& text, bool isError) { emit info(text, isError); }

    TTrapRec& filter_;
    platform::ReadinessLoop* loop_ = nullptr;
    quint64 watch_ = 0;
    int fd_ = -1;
    int family_ = AF_INET;  // of the socket
    State state_ = Stopped;
    QString lastError_;
    quint16 port_ = 0;
    std::deque<Datagram> queue_;
    QTimer* batchTimer_;
    quint64 received_ = 0, filtered_ = 0, queueDropped_ = 0, kernelDropped_ = 0, oversizeDropped_ = 0;
    quint64 refused_ = 0, informs_ = 0;
    qint64 lastErrorReport_ = 0;   // ms since the epoch; decoding errors once per 30 s
};

// "Listen error: " text for a failed bind: the system's text, and what to do
// when the port needs a privilege.
QString TrapListenErrorText(int error, quint16 port);
