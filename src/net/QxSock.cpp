#include "net/QxSock.h"

#include "codec/timeproto.h"
#include "net/varsin.h"
#include "platform/clock.h"
#include "platform/dgram.h"
#include "platform/sockerr.h"


#include <arpa/inet.h>
#include <cerrno>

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
    if (State() == StateClosed) {
        sent_.clear();
        unconnected_ = false;
        return Open(); // the request goes out in opened()
    }
    if (IsOpen()) sendRequest();
    return true;
}

void TNTPClient::opened()
{
    // The socket was connected to the server; it is dissolved so that a reply
    // from anyone else is seen (and refused with its reason) rather than
    // silently dropped. ICMP errors still arrive through the error queue.
    if (const auto peer = platform::PeerAddress(Socket())) {
        peer_ = *peer;
        unconnected_ = platform::UnconnectDatagram(Socket()) == 0;
    }
    sendRequest();
}

void TNTPClient::sendRequest()
{
    quint64 t0 = codec::NtpFromUnixNs(platform::systemClock().nowNs());
    while (sent_.contains(t0)) ++t0; // each request its own stamp
    sent_.append(t0);
    const codec::Bytes req = codec::BuildSntpRequest(t0);
    if (!unconnected_) {
        SendBuf(req.data(), int(req.size()));
        return;
    }
    const ssize_t r = platform::SendDatagramTo(Socket(), req.data(), req.size(), peer_);
    if (r < 0 && r != -EAGAIN) SocketError(platform::SocketErrorFromErrno(int(-r)));
}

void TNTPClient::readable()
{
    if (unconnected_ && Socket() >= 0) {
        if (const int err = platform::TakeQueuedError(Socket())) {
            // A datagram socket learns of an ICMP port unreachable here: "reset by peer".
            SocketError(err == ECONNREFUSED ? 10054 : platform::SocketErrorFromErrno(err));
            return;
        }
    }
    TAsyncUDPClient::readable();
}

void TNTPClient::ignore(const QString& reason)
{
    if (OnIgnored) OnIgnored(this, reason);
}

void TNTPClient::dataArrived()
{
    const std::optional<platform::SocketAddress> from = unconnected_ ? platform::PeekSender(Socket()) : std::optional(peer_);
    const QByteArray datagram = ReceiveText();
    const qint64 arrived = platform::systemClock().nowNs();
    const TVarSin sender = from ? TVarSin::fromSockaddr(from->get(), from->length) : TVarSin();
    const TVarSin server = TVarSin::fromSockaddr(peer_.get(), peer_.length);
    if (unconnected_ && from && !(sender == server)) {
        ignore(QStringLiteral("Reply from %1 ignored: not the server asked (%2)")
                   .arg(platform::HostPortText(sender.text(), sender.port()),
                        platform::HostPortText(server.text(), server.port())));
        return;
    }
    accumulator_.append(datagram);
    if (accumulator_.size() < qsizetype(codec::kSntpPacketSize)) return;
    // A reply that does not echo one of our requests is stale or forged: not ours to judge.
    const quint64 originate = codec::PeekSntpOriginate(bytesOf(accumulator_)).value_or(0);
    if (!sent_.contains(originate)) {
        accumulator_.clear();
        ignore(QStringLiteral("Reply ignored: it does not answer our request (originate time differs)"));
        return;
    }
    const auto reply = codec::DecodeSntpReply(bytesOf(accumulator_));
    accumulator_.clear();
    if (!reply) {
        replyError_ = QString::fromStdString(reply.error);
    } else if (const std::string why = codec::CheckSntpServerReply(*reply.value, originate); !why.empty()) {
        replyError_ = QString::fromStdString(why);
    } else if (const std::string odd = codec::CheckSntpTimes(originate, reply.value->receive, reply.value->transmit,
                                                             codec::NtpFromUnixNs(arrived));
               !odd.empty()) {
        replyError_ = QString::fromStdString(odd);
    } else {
        const codec::SntpMeasure m =
            codec::SntpClockOffset(originate, reply.value->receive, reply.value->transmit, codec::NtpFromUnixNs(arrived));
        offsetNs_ = m.offsetNs;
        delayNs_ = m.delayNs;
        arrivedNs_ = arrived;
        stratum_ = reply.value->stratum;
        const qint64 fracMs = qint64((quint64(reply.value->transmitFraction) * 1000) >> 32);
        time_ = QDateTime::fromMSecsSinceEpoch(reply.value->unixSeconds * 1000 + fracMs, Qt::UTC);
    }
    finishReply();
}

void TNTPClient::finishReply()
{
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
