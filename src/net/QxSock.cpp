#include "net/QxSock.h"

#include "codec/timeproto.h"

#include <QPointer>

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), size_t(b.size())};
}

QDateTime utcFromUnix(std::int64_t secs) { return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC); }

} // namespace

// ---------------------------------------------------------------- TTimeSock

TTimeSock::TTimeSock(QObject* parent) : TAsyncTCPClient(parent)
{
    Port = QStringLiteral("37");
}

bool TTimeSock::Query()
{
    if (State() != StateClosed) return false;
    received_.clear();
    replyError_.clear();
    time_ = QDateTime();
    finished_ = false;
    return Connect();
}

void TTimeSock::dataArrived()
{
    const QByteArray chunk = ReceiveText();
    if (finished_) return;
    // The reply is four bytes; a segmented reply is collected first.
    if (received_.size() < 100) received_.append(chunk.left(100 - received_.size()));
    if (received_.size() < 4) return;
    const auto reply = codec::DecodeTimeReply(bytesOf(received_));
    time_ = utcFromUnix(reply.value->unixSeconds);
    finished_ = true;
    QPointer<TCustomWSocket> self(this);
    if (OnClose) OnClose(this, Socket());
    if (self) Close();
}

void TTimeSock::closeEvent(int error)
{
    if (!finished_ && error == 0) {
        finished_ = true;
        replyError_ = QString::fromStdString(codec::DecodeTimeReply(bytesOf(received_)).error);
    }
    TAsyncTCPClient::closeEvent(error);
}

// ---------------------------------------------------------------- TNTPClient

TNTPClient::TNTPClient(QObject* parent) : TAsyncUDPClient(parent)
{
    Port = QStringLiteral("123");
}

bool TNTPClient::Query()
{
    accumulator_.clear();
    replyError_.clear();
    time_ = QDateTime();
    if (State() == StateClosed) return Open(); // the request goes out in opened()
    if (IsOpen()) sendRequest();
    return true;
}

void TNTPClient::opened() { sendRequest(); }

void TNTPClient::sendRequest()
{
    const codec::Bytes req = codec::BuildSntpRequest();
    SendBuf(req.data(), int(req.size()));
}

void TNTPClient::dataArrived()
{
    accumulator_.append(ReceiveText());
    if (accumulator_.size() < qsizetype(codec::kSntpPacketSize)) return;
    const auto reply = codec::DecodeSntpReply(bytesOf(accumulator_));
    if (reply) time_ = utcFromUnix(reply.value->unixSeconds);
    else replyError_ = QString::fromStdString(reply.error);
    accumulator_.clear();
    QPointer<TCustomWSocket> self(this);
    Close();
    if (self && OnClose) OnClose(this, Socket());
}

// ---------------------------------------------------------------- TFingerSock

TFingerSock::TFingerSock(QObject* parent) : TAsyncTCPClient(parent)
{
    Port = QStringLiteral("79");
}

void TFingerSock::connected()
{
    QPointer<TCustomWSocket> self(this);
    if (OnFingerConnect) OnFingerConnect(this);
    if (!self || State() != StateConnected) return;
    SendText(RawQuery ? User.toUtf8() : User.toUtf8() + "\r\n");
}
