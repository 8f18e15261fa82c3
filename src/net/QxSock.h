#pragma once
// Protocol clients on the asynchronous sockets: the time protocol (RFC 868),
// SNTP and finger. Each is started by Query(); results and failures arrive
// through the events of WSockets.h.

#include "net/WSockets.h"
#include "platform/resolver.h"

#include <QDateTime>
#include <QList>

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

// SNTP client, port "123": sends one 48-byte request carrying the local time
// as its Transmit Timestamp; replies are accumulated until 48 bytes are in,
// then Time is set (UTC), the socket closes and OnClose is raised. A reply the
// decoder or the unicast checks refuse (mode, stratum, leap, no transmit
// time) leaves Time invalid, puts the reason in ReplyError() and still closes
// with OnClose. Datagrams from another sender than the server asked, and
// replies that do not echo one of our requests, are not taken: OnIgnored
// says why and the client keeps waiting.
class TNTPClient : public TAsyncUDPClient {
    Q_OBJECT
public:
    explicit TNTPClient(QObject* parent = nullptr);
    // Clears the accumulator, opens (when closed) and sends a request. On an
    // open socket a second Query sends a second request; a reply to either is taken.
    bool Query();
    QDateTime Time() const { return time_; }
    QString ReplyError() const { return replyError_; }
    // Of the last reply taken: the local clock's offset from the server and the
    // round-trip delay, the NTP way, and when the reply arrived (local clock,
    // nanoseconds since 1970).
    qint64 OffsetNs() const { return offsetNs_; }
    qint64 DelayNs() const { return delayNs_; }
    qint64 ArrivedNs() const { return arrivedNs_; }
    int Stratum() const { return stratum_; }

    std::function<void(TCustomWSocket* sender, int socket)> OnClose;
    std::function<void(TCustomWSocket* sender, const QString& reason)> OnIgnored;

protected:
    void readable() override;
    void dataArrived() override;
    void opened() override;

private:
    void sendRequest();
    void ignore(const QString& reason);
    void finishReply();
    QByteArray accumulator_;
    QDateTime time_;
    QString replyError_;
    QList<quint64> sent_; // transmit timestamps of the requests of this query
    platform::SocketAddress peer_;
    bool unconnected_ = false;
    qint64 offsetNs_ = 0;
    qint64 delayNs_ = 0;
    qint64 arrivedNs_ = 0;
    int stratum_ = 0;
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
