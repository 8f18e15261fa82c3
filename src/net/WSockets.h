#pragma once
// Non-blocking IPv4/IPv6 socket clients on the UI thread's event loop.
//
// Readiness comes from QSocketNotifier; every notification becomes one event.
// Events are std::function members (OnError, OnData, OnConnect, OnClose), called
// on the UI thread; an unassigned event is simply not raised. A handler may
// delete the client (prefer deleteLater()); nothing touches it afterwards.
//
// TCP event order: OnConnect once connected; OnData for each readable batch
// (read at most 1024 bytes per ReceiveText; data left over raises OnData again);
// OnClose after the last data when the peer closes or resets, then the client
// closes itself (state 1). Every failure raises exactly one OnError (program
// code and its text, see platform/sockerr.h). A connect that neither succeeds
// nor fails within connectTimeout() ends with OnError 10060 "Connection timed
// out"; a failed connect leaves the client closed (state 1), ready for another.
//
// Host holds an IPv4 or IPv6 address or a name; names are resolved on a worker
// thread (IPv4 first, then IPv6), so Connect/Open never block; while the name is
// looked up the state is already 4.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <netinet/in.h>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class LookupHandle;
struct TVarSin;
namespace platform { class DeadlineQueue; }

class TCustomWSocket : public QObject {
    Q_OBJECT
public:
    // States (one byte, as the tools show them).
    static constexpr quint8 StateNotStarted = 0;
    static constexpr quint8 StateClosed = 1;
    static constexpr quint8 StateConnected = 2;  // TCP
    static constexpr quint8 StateConnecting = 4; // TCP connecting, or UDP open
    static constexpr int DefaultConnectTimeoutMs = 20000;
    static constexpr int ReceiveBufferSize = 1024;

    ~TCustomWSocket() override;

    int Socket() const { return fd_; }          // -1 when closed
    int SocketType() const { return type_; }    // SOCK_STREAM or SOCK_DGRAM
    int Protocol() const { return protocol_; }  // 6 (TCP) or 17 (UDP)
    quint8 State() const { return state_; }
    int LastError() const { return lastError_; }
    // Why the last Connect/Open/Query did not start (bad port text); else empty.
    QString LastErrorText() const { return lastErrorText_; }

    // Socket layer facts (see platform::SocketLibrary).
    QString Version() const;
    QString Description() const;
    QString SystemStatus() const;
    int MaxSockets() const;
    int MaxUdpDg() const;

    // The port of a decimal text or a service name of the given protocol
    // ("finger" -> 79 for "tcp"); nothing for an unknown name or a number out of
    // range, with the reason in `error`.
    static std::optional<quint16> ResolvePort(const QString& port, int protocol, QString* error = nullptr);
    // The message table of the socket layer.
    static QString ErrorText(int code);

    // Sends the whole text. Bytes the system cannot take now are kept and sent,
    // in order, as soon as the socket is writable again. Empty text sends nothing.
    void SendText(const QByteArray& text);
    // One receive of at most 1024 bytes; empty when nothing was waiting.
    QByteArray ReceiveText();
    // One send; the bytes taken, 0 on failure or when the system takes nothing now.
    int SendBuf(const void* data, int length);
    // Bytes SendText still holds for a writable socket.
    int PendingSendBytes() const { return int(outQueue_.size()); }

    // Stores the code and raises OnError with its text.
    void SocketError(int code);

    // Connect time-out (TCP); shorter values serve tests.
    void setConnectTimeout(int msecs) { connectTimeoutMs_ = msecs; }
    int connectTimeout() const { return connectTimeoutMs_; }
    // Where the connect deadline is kept: by default the queue of the thread,
    // which all clients share. An owner of many clients may give its own (it
    // must outlive them). Set it while no connect is under way; it is ignored
    // while a deadline runs.
    void setDeadlineQueue(platform::DeadlineQueue* queue);

    std::function<void(TCustomWSocket* sender, int error, const QString& msg)> OnError;

protected:
    TCustomWSocket(int type, QObject* parent);

    // Resolves Host and Port (the host possibly on a worker), then calls
    // `ready` with the address; failures are reported here.
    bool startResolve(const QString& host, const QString& port, std::function<void(const TVarSin&)> ready);
    // Graceful close: stop notifications, shut down sending, drain, close.
    void closeGracefully();
    // Closes at once without events (failed connect, destruction).
    void dropSocket();
    void setSocket(int fd);
    void watchRead(bool on);
    void watchWrite(bool on);
    void setState(quint8 s) { state_ = s; }

    // Opens a socket of this client's type and starts connecting it to `addr`;
    // on failure the state is closed and the error raised.
    bool openConnected(const TVarSin& addr);
    virtual void readable() = 0;
    virtual void dataArrived() = 0;
    // Raises the data event; then, like the system's asynchronous selection,
    // no new read notice until the owner has read.
    void deliverData();
    virtual void writable();
    virtual void timedOut() {}
    void armDeadline(int msecs);
    void cancelDeadline();

    bool readCalled_ = false; // ReceiveText ran since the last OnData
    QString lastErrorText_;

private:
    bool flushQueue();
    void watch(QSocketNotifier*& notifier, int type, bool on, void (TCustomWSocket::*handler)());

    int fd_ = -1;
    int type_;
    int protocol_;
    quint8 state_ = StateNotStarted;
    int lastError_ = 0;
    int connectTimeoutMs_ = DefaultConnectTimeoutMs;
    quint64 deadline_ = 0;
    platform::DeadlineQueue* deadlineQueue_ = nullptr; // null: the thread's queue
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    std::unique_ptr<LookupHandle> lookup_;
    QByteArray outQueue_;
};

class TAsyncTCPClient : public TCustomWSocket {
    Q_OBJECT
public:
    explicit TAsyncTCPClient(QObject* parent = nullptr);

    QString Host;  // IPv4 or IPv6 address, or host name
    QString Port;  // decimal number or service name

    // Only in state 1: resolves Host and Port and starts a non-blocking connect.
    // False when nothing was started: wrong state, or a bad port text (the
    // reason is in LastErrorText(); no OnError).
    bool Connect();
    // States 2 and 4: graceful close, then state 1.
    void Close();

    std::function<void(TCustomWSocket* sender, int socket)> OnData;
    std::function<void(TCustomWSocket* sender, int socket)> OnConnect;
    std::function<void(TCustomWSocket* sender, int socket)> OnClose;

protected:
    void readable() override;
    void writable() override;
    void timedOut() override;
    // Raised once the connect completed; raises OnConnect.
    virtual void connected();
    // Raised when readable data wait; raises OnData.
    void dataArrived() override;
    // Peer closed (error 0) or the connection broke: OnClose, then Close
    // (10050 "Network is down" only raises OnError).
    virtual void closeEvent(int error);
    bool connecting_ = false;

private:
    void beginConnect(const TVarSin& addr);
    void failConnect(int code);
};

class TAsyncUDPClient : public TCustomWSocket {
    Q_OBJECT
public:
    explicit TAsyncUDPClient(QObject* parent = nullptr);

    QString Host;
    QString Port;

    // Only in state 1: resolves, creates a datagram socket connected to the peer
    // (so that only its replies arrive), state 4. False as for Connect.
    bool Open();
    void Close();
    // True once the socket exists (Open finished its name lookup).
    bool IsOpen() const { return Socket() >= 0; }

    std::function<void(TCustomWSocket* sender, int socket)> OnData;

protected:
    void readable() override;
    void dataArrived() override;
    // The socket now exists (right after Open, or after the name lookup).
    virtual void opened() {}
};
