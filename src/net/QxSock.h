#pragma once
// Protocol clients on the asynchronous sockets: the time protocol (RFC 868),
// SNTP and finger. Each is started by Query(); results and failures arrive
// through the events of WSockets.h.

#include "net/WSockets.h"

#include <QDateTime>

// TCP time protocol, port "37". Once the reply's four bytes are in, Time holds
// the server's time (UTC), then OnClose is raised and the socket closes. A
// server that closes before four bytes leaves Time invalid and says why in
// ReplyError(); OnClose is raised either way.
class TTimeSock : public TAsyncTCPClient {
    Q_OBJECT
public:
    explicit TTimeSock(QObject* parent = nullptr);
    bool Query();
    QDateTime Time() const { return time_; }
    QString ReplyError() const { return replyError_; }

protected:
    void dataArrived() override;
    void closeEvent(int error) override;

private:
    QByteArray received_;
    QDateTime time_;
    QString replyError_;
    bool finished_ = false;
};

// SNTP client, port "123": sends one 48-byte request; replies are accumulated
// until 48 bytes are in, then Time is set (UTC), the socket closes and OnClose
// is raised. A reply the decoder refuses leaves Time invalid, puts the reason in
// ReplyError() and still closes with OnClose.
class TNTPClient : public TAsyncUDPClient {
    Q_OBJECT
public:
    explicit TNTPClient(QObject* parent = nullptr);
    // Clears the accumulator, opens (when closed) and sends a request. On an
    // open socket a second Query sends a second request.
    bool Query();
    QDateTime Time() const { return time_; }
    QString ReplyError() const { return replyError_; }

    std::function<void(TCustomWSocket* sender, int socket)> OnClose;

protected:
    void dataArrived() override;
    void opened() override;

private:
    void sendRequest();
    QByteArray accumulator_;
    QDateTime time_;
    QString replyError_;
};

// Finger client, port "79": after connecting raises OnFingerConnect and sends
// User followed by CR LF (User alone when RawQuery is set). The reply arrives
// through OnData/OnClose, which belong to the owner like OnError.
class TFingerSock : public TAsyncTCPClient {
    Q_OBJECT
public:
    explicit TFingerSock(QObject* parent = nullptr);
    bool Query() { return Connect(); }

    QString User;
    bool RawQuery = false;
    std::function<void(TCustomWSocket* sender)> OnFingerConnect;

protected:
    void connected() override;
};
