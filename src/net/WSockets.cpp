#include "net/WSockets.h"

#include "net/lookupcalls.h"
#include "platform/deadlines.h"
#include "platform/nbsocket.h"
#include "platform/sockerr.h"

#include <QPointer>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>

namespace {

const platform::SocketLibraryInfo& library()
{
    static const platform::SocketLibraryInfo info = platform::SocketLibrary();
    return info;
}

int codeOf(long negErrno) { return platform::SocketErrorFromErrno(int(-negErrno)); }

} // namespace

// ---------------------------------------------------------------- TCustomWSocket

TCustomWSocket::TCustomWSocket(int type, QObject* parent)
    : QObject(parent), type_(type), protocol_(type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP)
{
    // The kernel's sockets need no start-up: the layer is ready at once.
    state_ = StateClosed;
}

TCustomWSocket::~TCustomWSocket()
{
    OnError = nullptr;
    cancelDeadline();
    lookup_.reset();
    if (fd_ >= 0) {
        platform::ShutdownSend(fd_);
        dropSocket();
    }
}

QString TCustomWSocket::Version() const { return library().version; }
QString TCustomWSocket::Description() const { return library().description; }
QString TCustomWSocket::SystemStatus() const { return library().systemStatus; }
int TCustomWSocket::MaxSockets() const { return library().maxSockets; }
int TCustomWSocket::MaxUdpDg() const { return library().maxUdpDatagram; }

QString TCustomWSocket::ErrorText(int code) { return platform::ErrorText(code); }

std::optional<quint16> TCustomWSocket::ResolvePort(const QString& port, int protocol, QString* error)
{
    const QString p = port.trimmed();
    const char* proto = protocol == IPPROTO_UDP ? "udp" : "tcp";
    // Service names are never all digits: a number skips the services database,
    // which a port scan would otherwise read through once per port.
    bool allDigits = !p.isEmpty();
    for (QChar c : p) allDigits = allDigits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!p.isEmpty() && !allDigits) {
        // Service names of the services database first, as the system does.
        const QByteArray name = p.toLatin1();
        servent entry{};
        servent* found = nullptr;
        char buf[1024];
        if (!name.contains('\0') && getservbyname_r(name.constData(), proto, &entry, buf, sizeof buf, &found) == 0 && found)
            return quint16(ntohs(quint16(found->s_port)));
    }
    bool ok = false;
    const uint value = p.toUInt(&ok, 10);
    if (ok && value <= 65535) return quint16(value);
    if (error) {
        *error = ok ? QStringLiteral("'%1' is not a valid port number").arg(p)
                    : QStringLiteral("'%1' is not a valid integer value").arg(p);
    }
    return std::nullopt;
}

void TCustomWSocket::SocketError(int code)
{
    lastError_ = code;
    if (OnError) OnError(this, code, platform::SocketErrorMessage(code));
}

void TCustomWSocket::setSocket(int fd)
{
    fd_ = fd;
    for (QSocketNotifier** n : {&readNotifier_, &writeNotifier_}) {
        if (*n) {
            (*n)->setEnabled(false);
            if (fd >= 0) (*n)->setSocket(fd);
        }
    }
}

void TCustomWSocket::watchRead(bool on)
{
    watch(readNotifier_, QSocketNotifier::Read, on, &TCustomWSocket::readable);
}

void TCustomWSocket::watchWrite(bool on)
{
    watch(writeNotifier_, QSocketNotifier::Write, on, &TCustomWSocket::writable);
}

// One notifier per direction for the object's life; only its socket changes.
void TCustomWSocket::watch(QSocketNotifier*& notifier, int type, bool on, void (TCustomWSocket::*handler)())
{
    if (fd_ < 0) return;
    if (!notifier) {
        if (!on) return;
        notifier = new QSocketNotifier(QSocketNotifier::Type(type), this);
        notifier->setSocket(fd_);
        connect(notifier, &QSocketNotifier::activated, this, [this, handler] {
            if (state_ != StateClosed && fd_ >= 0) (this->*handler)();
        });
    }
    notifier->setEnabled(on);
}

void TCustomWSocket::writable()
{
    if (flushQueue() && outQueue_.isEmpty()) watchWrite(false);
}

void TCustomWSocket::setDeadlineQueue(platform::DeadlineQueue* queue)
{
    if (deadline_) return; // never move a running deadline
    deadlineQueue_ = queue;
}

void TCustomWSocket::armDeadline(int msecs)
{
    cancelDeadline();
    QPointer<TCustomWSocket> self(this);
    if (!deadlineQueue_) deadlineQueue_ = platform::DeadlineQueue::forCurrentThread();
    deadline_ = deadlineQueue_->add(msecs, [self] {
        if (!self) return;
        self->deadline_ = 0;
        self->timedOut();
    });
}

void TCustomWSocket::cancelDeadline()
{
    if (deadline_ && deadlineQueue_) deadlineQueue_->cancel(deadline_);
    deadline_ = 0;
}

bool TCustomWSocket::startResolve(const QString& host, const QString& port,
                                  std::function<void(const TVarSin&)> ready)
{
    lastErrorText_.clear();
    QString why;
    const auto p = ResolvePort(port, protocol_, &why);
    if (!p) {
        lastErrorText_ = why;
        return false;
    }
    const QString h = host.trimmed();
    if (auto literal = TVarSin::fromLiteral(h)) {
        literal->setPort(*p);
        ready(*literal);
        return true;
    }
    state_ = StateConnecting;
    const quint16 portNumber = *p;
    lookup_ = std::make_unique<LookupHandle>(StartLookup(
        LookupQuery::forward(h, LookupFamily::Choose), nullptr, this,
        [this, portNumber, ready](const LookupResult& r) {
            const auto done = std::move(lookup_); // the handle outlives this completion
            if (!r.ok() || r.entry.addresses.isEmpty()) {
                state_ = StateClosed;
                SocketError(r.error ? r.error : 11004);
                return;
            }
            TVarSin addr = r.entry.addresses.first();
            addr.setPort(portNumber);
            ready(addr);
        }));
    return true;
}

bool TCustomWSocket::flushQueue()
{
    while (!outQueue_.isEmpty() && fd_ >= 0) {
        const ssize_t r = platform::SendSome(fd_, outQueue_.constData(), size_t(outQueue_.size()));
        if (r > 0) {
            outQueue_.remove(0, qsizetype(r));
        } else if (r == -EAGAIN || r == 0) {
            return true;
        } else {
            outQueue_.clear();
            SocketError(codeOf(r));
            return false;
        }
    }
    return true;
}

void TCustomWSocket::SendText(const QByteArray& text)
{
    if (text.isEmpty() || fd_ < 0) return;
    if (!outQueue_.isEmpty()) { // keep the order behind bytes still waiting
        outQueue_.append(text);
        return;
    }
    qsizetype sent = 0;
    while (sent < text.size()) {
        const ssize_t r = platform::SendSome(fd_, text.constData() + sent, size_t(text.size() - sent));
        if (r > 0) {
            sent += r;
        } else if (r == -EAGAIN || r == 0) {
            outQueue_ = text.mid(sent);
            watchWrite(true);
            return;
        } else {
            SocketError(codeOf(r));
            return;
        }
    }
}

QByteArray TCustomWSocket::ReceiveText()
{
    readCalled_ = true;
    if (fd_ < 0) return {};
    if (readNotifier_ && !readNotifier_->isEnabled()) readNotifier_->setEnabled(true);
    char buf[ReceiveBufferSize];
    const ssize_t r = platform::ReceiveSome(fd_, buf, sizeof buf);
    if (r > 0) return QByteArray(buf, qsizetype(r));
    if (r == 0 || r == -EAGAIN) return {};
    // A datagram socket learns of an ICMP port unreachable here: "reset by peer".
    SocketError(r == -ECONNREFUSED && type_ == SOCK_DGRAM ? 10054 : codeOf(r));
    return {};
}

int TCustomWSocket::SendBuf(const void* data, int length)
{
    if (fd_ < 0 || length <= 0 || !outQueue_.isEmpty()) return 0;
    const ssize_t r = platform::SendSome(fd_, data, size_t(length));
    if (r >= 0) return int(r);
    if (r != -EAGAIN) SocketError(r == -ECONNREFUSED && type_ == SOCK_DGRAM ? 10054 : codeOf(r));
    return 0;
}

void TCustomWSocket::dropSocket()
{
    cancelDeadline();
    outQueue_.clear();
    if (fd_ < 0) return;
    const int fd = fd_;
    setSocket(-1);
    platform::CloseSocket(fd);
}

void TCustomWSocket::closeGracefully()
{
    if (lookup_) lookup_->cancel();
    lookup_.reset();
    cancelDeadline();
    if (fd_ < 0) return;
    // 1. No more notifications.
    if (readNotifier_) readNotifier_->setEnabled(false);
    if (writeNotifier_) writeNotifier_->setEnabled(false);
    // Bytes still queued get one last chance.
    flushQueue();
    outQueue_.clear();
    if (fd_ < 0) return;
    // 2. Shut down sending (not connected counts as done).
    if (const int r = platform::ShutdownSend(fd_); r < 0) {
        SocketError(codeOf(r));
        return;
    }
    // 3. Drain what has arrived, bounded: a peer that never stops sending
    // (chargen) must not hold the event loop; the rest is reset by the close.
    char buf[ReceiveBufferSize];
    for (int i = 0; i < 256 && platform::ReceiveSome(fd_, buf, sizeof buf) > 0; ++i) {}
    // 4. Close.
    const int fd = fd_;
    setSocket(-1);
    if (const int r = platform::CloseSocket(fd); r < 0) SocketError(codeOf(r));
}

void TCustomWSocket::deliverData()
{
    QPointer<TCustomWSocket> self(this);
    readCalled_ = false;
    dataArrived();
    if (self && !readCalled_ && Socket() >= 0) watchRead(false);
}

bool TCustomWSocket::openConnected(const TVarSin& addr)
{
    const int fd = platform::OpenSocket(addr.family(), type_);
    if (fd < 0) {
        setState(StateClosed);
        SocketError(codeOf(fd));
        return false;
    }
    if (type_ == SOCK_STREAM) platform::SetOobInline(fd);
    const int r = platform::StartConnect(fd, addr.sockaddrPtr(), addr.length());
    if (r != 0 && !(r == -EINPROGRESS && type_ == SOCK_STREAM)) {
        platform::CloseSocket(fd);
        setState(StateClosed);
        SocketError(codeOf(r));
        return false;
    }
    setSocket(fd);
    setState(StateConnecting);
    return true;
}

// ---------------------------------------------------------------- TAsyncTCPClient

TAsyncTCPClient::TAsyncTCPClient(QObject* parent) : TCustomWSocket(SOCK_STREAM, parent) {}

bool TAsyncTCPClient::Connect()
{
    if (State() != StateClosed) return false;
    return startResolve(Host, Port, [this](const TVarSin& addr) { beginConnect(addr); });
}

void TAsyncTCPClient::beginConnect(const TVarSin& addr)
{
    if (!openConnected(addr)) return;
    // Done only once writable and SO_ERROR was read, even when it finished at once.
    connecting_ = true;
    watchWrite(true);
    armDeadline(connectTimeout());
}

void TAsyncTCPClient::failConnect(int code)
{
    connecting_ = false;
    dropSocket();
    setState(StateClosed);
    SocketError(code);
}

void TAsyncTCPClient::timedOut()
{
    if (connecting_) failConnect(10060);
}

void TAsyncTCPClient::writable()
{
    if (!connecting_) {
        TCustomWSocket::writable();
        return;
    }
    cancelDeadline();
    watchWrite(false);
    const int err = platform::TakeSocketError(Socket());
    if (err != 0) {
        failConnect(platform::SocketErrorFromErrno(err < 0 ? -err : err));
        return;
    }
    connecting_ = false;
    setState(StateConnected);
    watchRead(true);
    if (PendingSendBytes() > 0) watchWrite(true);
    connected();
}

void TAsyncTCPClient::connected()
{
    if (OnConnect) OnConnect(this, Socket());
}

void TAsyncTCPClient::dataArrived()
{
    if (OnData) OnData(this, Socket());
}

void TAsyncTCPClient::readable()
{
    if (connecting_) return;
    char c;
    const ssize_t r = platform::ReceiveSome(Socket(), &c, 1, true);
    if (r > 0) {
        deliverData();
        return;
    }
    if (r == -EAGAIN) return;
    closeEvent(r == 0 ? 0 : codeOf(r));
}

void TAsyncTCPClient::closeEvent(int error)
{
    if (error == 10050) {
        SocketError(error);
        return;
    }
    watchRead(false);
    QPointer<TCustomWSocket> self(this);
    if (OnClose) OnClose(this, Socket());
    if (self) Close();
}

void TAsyncTCPClient::Close()
{
    if (State() != StateConnected && State() != StateConnecting) return;
    connecting_ = false;
    closeGracefully();
    if (Socket() < 0) setState(StateClosed);
}

// ---------------------------------------------------------------- TAsyncUDPClient

TAsyncUDPClient::TAsyncUDPClient(QObject* parent) : TCustomWSocket(SOCK_DGRAM, parent) {}

bool TAsyncUDPClient::Open()
{
    if (State() != StateClosed) return false;
    return startResolve(Host, Port, [this](const TVarSin& addr) {
        if (!openConnected(addr)) return;
        watchRead(true);
        opened();
    });
}

void TAsyncUDPClient::Close()
{
    if (State() != StateConnected && State() != StateConnecting) return;
    closeGracefully();
    if (Socket() < 0) setState(StateClosed);
}

void TAsyncUDPClient::dataArrived()
{
    if (OnData) OnData(this, Socket());
}

void TAsyncUDPClient::readable()
{
    char c;
    const ssize_t r = platform::ReceiveSome(Socket(), &c, 1, true);
    if (r >= 0) { // an empty datagram is data too
        deliverData();
        return;
    }
    if (r == -EAGAIN) return;
    // The pending error is consumed by this receive; report it once.
    SocketError(r == -ECONNREFUSED ? 10054 : codeOf(r));
}
