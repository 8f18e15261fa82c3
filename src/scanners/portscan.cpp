#include "scanners/portscan.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "scanners/ScanLists.h"
#include "net/WSockets.h"
#include "net/icmp.h"
#include "net/names.h"
#include "platform/deadlines.h"
#include "platform/nbsocket.h"
#include "platform/readiness.h"
#include "platform/sockerr.h"

#include <netinet/in.h>

#include <cerrno>

PortScanSettings PortScanSettings::fromOptions()
{
    const auto& o = Options();
    PortScanSettings s;
    s.portsScanCnt = o.Services.PortsScanCnt;
    s.showPortName = o.Services.ShowPortName == 1;
    s.showPortDescription = o.Services.ShowPortDescription;
    s.lookUpBeforeScan = o.ScanPorts.LookUpBeforeScanPorts;
    s.skipIfNotResolve = o.ScanPorts.SkipIfNotResolve;
    s.pingBeforeScan = o.ScanPorts.PingBeforeScan;
    s.skipIfNoReply = o.ScanPorts.SkipIfNoReply;
    s.showHostMessages = o.ScanPorts.ShowHostMessages;
    s.messageTimeWait = o.ScanPorts.MessageTimeWait;
    s.sendStrToService = o.ScanPorts.SendStrToService;
    s.showOpenPortsOnly = o.ScanPorts.ShowOpenPortsOnly;
    s.showHostsDescription = o.Environ.ShowHostsDescription;
    s.clearOldInfo = o.Environ.ClearOldInfo;
    s.pingTimeout = o.PingTrace.Timeout;
    s.pingSize = o.PingTrace.PacketSize;
    s.pingTtl = o.PingTrace.TTL;
    s.pingPackets = o.PingTrace.Packets;
    s.connectTimeoutMs = TCustomWSocket::DefaultConnectTimeoutMs;
    return s;
}

namespace {

int digitValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) return c.unicode() - 'A' + 10;
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) return c.unicode() - 'a' + 10;
    return -1;
}

const QString kScanning = QStringLiteral("Scaning ports ...");

} // namespace

const char* PortStateName(PortState state)
{
    return state == PortState::Open ? "open" : "closed";
}

const RecordSchema<PortResult>& PortResult::Schema()
{
    using R = PortResult;
    static const RecordSchema<R> schema{"port",
                                        {
                                            {"host", [](const R& r) -> QVariant { return r.host; }},
                                            {"port", [](const R& r) -> QVariant { return r.port; }},
                                            {"state", [](const R& r) -> QVariant { return QString::fromLatin1(PortStateName(r.state)); }},
                                            {"service", [](const R& r) -> QVariant { return r.service; }},
                                            {"banner", [](const R& r) -> QVariant { return r.banner; }},
                                            {"error", [](const R& r) -> QVariant { return r.error; }},
                                        }};
    return schema;
}

QByteArray DecodeSendString(const QString& text)
{
    const QByteArray raw = text.toLatin1();
    QByteArray out;
    out.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        if (raw.at(i) == '%' && i + 2 < raw.size()) {
            const int a = digitValue(QLatin1Char(raw.at(i + 1)));
            const int b = digitValue(QLatin1Char(raw.at(i + 2)));
            if (a >= 0 && b >= 0) {
                out.append(char((16 * a + b) % 256));
                i += 2;
                continue;
            }
        }
        out.append(raw.at(i));
    }
    return out;
}

QStringList TidyProbeLines(const QStringList& entries)
{
    QStringList out;
    for (int i = 0; i < entries.size(); ++i) {
        QString e = entries.at(i);
        while (e.endsWith(QLatin1Char('\r')) || e.endsWith(QLatin1Char('\n'))) e.chop(1);
        if (i == 0) {
            out.append(e);
            continue;
        }
        if (e.trimmed().isEmpty()) continue;
        QString indented = QStringLiteral("  ");
        for (int k = 0; k < e.size(); ++k) {
            indented.append(e.at(k));
            const bool lf = e.at(k) == QLatin1Char('\n');
            const bool loneCr = e.at(k) == QLatin1Char('\r') && (k + 1 >= e.size() || e.at(k + 1) != QLatin1Char('\n'));
            if (lf || loneCr) indented.append(QStringLiteral("  "));
        }
        out.append(indented);
    }
    return out;
}

QString PortHint(int port, const TPortList& ports)
{
    const QString name = ports.PortName(port);
    if (name.isEmpty()) return QStringLiteral("Port %1 : description unknown").arg(port);
    const QString description = ports.PortDescription(port);
    QString hint = QStringLiteral("Port %1 (%2)").arg(port).arg(name);
    if (!description.isEmpty()) hint += QStringLiteral(" : ") + description;
    return hint;
}

QList<PortScanEvent> KeepFoundPortEvents(const QList<PortScanEvent>& events)
{
    using E = PortScanEvent;
    auto kept = [](const E& e) {
        switch (e.kind) {
        case E::Note:
            return !(e.text.startsWith(QLatin1String("Name ")) && e.text.contains(QLatin1String("not resolved")))
                && !(e.text.startsWith(QLatin1String("Ping ")) && !e.text.contains(QLatin1String(" Ok")));
        case E::Port: return e.port.state == PortState::Open;
        case E::Closing: return false;
        default: return true;
        }
    };
    QList<E> out;
    for (int i = 0; i < events.size(); ++i) {
        const E& e = events.at(i);
        if (!kept(e)) continue;
        if (e.kind == E::Host) {
            // A host stays when something under it stays.
            bool any = false;
            for (int k = i + 1; k < events.size() && events.at(k).kind != E::Host && events.at(k).kind != E::Message; ++k)
                if (events.at(k).kind != E::Closing && kept(events.at(k))) {
                    any = true;
                    break;
                }
            if (!any) continue;
        }
        out.append(e);
    }
    return out;
}

QStringList PortScanLines(const QList<PortScanEvent>& events)
{
    using E = PortScanEvent;
    QStringList out;
    for (int i = 0; i < events.size(); ++i) {
        const E& e = events.at(i);
        switch (e.kind) {
        case E::Host: out << QString() << QStringLiteral("Address : ") + e.text; break;
        case E::Port: out << e.port.line << e.port.bannerLines; break;
        case E::Summary: out << e.text << QString(); break;
        case E::Message:
            out << e.text;
            if (i + 1 == events.size() || events.at(i + 1).kind != E::Message) out << QString();
            break;
        case E::Note:
        case E::Closing: out << e.text; break;
        }
    }
    return out;
}

TPortList& ProgramPortList()
{
    static TPortList list;
    return list;
}

QString ConfiguredPortText()
{
    const auto& o = Options();
    TPortList& list = ProgramPortList();
    list.SetChecked(o.Services.Checked);
    return o.Services.UsePortsList == 1 ? o.Services.PortsList : list.CheckedPortText();
}

// ---------------------------------------------------------------- TSmartPort

namespace {

int codeOf(long negErrno) { return platform::SocketErrorFromErrno(int(-negErrno)); }

} // namespace

TSmartPort::TSmartPort(TPortScanner* owner, QObject* parent) : QObject(parent), owner_(owner) {}

TSmartPort::~TSmartPort()
{
    cancelDeadline();
    if (watch_) owner_->loop_->removeBeforeClose(watch_);
    if (fd_ >= 0) platform::CloseSocket(fd_);
}

void TSmartPort::SetHost(const QString& host) { host_ = host; }
void TSmartPort::SetPort(int port) { port_ = port; }

QString TSmartPort::portHead() const
{
    QString head = QStringLiteral("Port ") + QString::number(port_).rightJustified(3, QLatin1Char(' '));
    if (owner_->settings.showPortName)
        head += (QStringLiteral(" (") + ProgramPortList().PortName(port_) + QLatin1Char(')')).leftJustified(18, QLatin1Char(' '));
    return head;
}

void TSmartPort::StartProbe()
{
    ++generation_;
    lines_.clear();
    status_.clear();
    showBanner_ = false;
    received_.clear();
    outQueue_.clear();
    state_ = PortState::Closed;
    error_.clear();
    errorCode_ = 0;
    waiting_ = false;
    peerClosed_ = false;
    finished_ = false;
    inUse_ = true;
    starting_ = true;
    if (port_ < 0 || port_ > 65535) {
        QString why;
        TCustomWSocket::ResolvePort(QString::number(port_), IPPROTO_TCP, &why);
        onError(why.isEmpty() ? QStringLiteral("Invalid port") : why);
    } else if (owner_->hostError_) {
        fail(owner_->hostError_);
    } else {
        connectTo(owner_->hostAddr_);
    }
    starting_ = false;
}

void TSmartPort::connectTo(quint32 netAddr)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port_));
    addr.sin_addr.s_addr = netAddr;
    const int fd = platform::OpenSocket(AF_INET, SOCK_STREAM);
    if (fd < 0) return fail(codeOf(fd));
    // Only banners are read; for them urgent data arrive in line, as the socket clients have it.
    if (owner_->settings.showHostMessages) platform::SetOobInline(fd);
    const int r = platform::StartConnect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    if (r != 0 && r != -EINPROGRESS) {
        platform::CloseSocket(fd);
        return fail(codeOf(r));
    }
    // Done only once writable and SO_ERROR was read, even when it finished at once.
    int err = 0;
    const quint64 watch = owner_->loop_->add(fd, platform::ReadinessLoop::Writable,
                                             [this](unsigned events) { onReady(events); }, &err);
    if (!watch) {
        platform::CloseSocket(fd);
        return fail(platform::SocketErrorFromErrno(err));
    }
    fd_ = fd;
    watch_ = watch;
    clientState_ = TCustomWSocket::StateConnecting;
    deadline_ = owner_->deadlines_->add(owner_->settings.connectTimeoutMs, [this] {
        deadline_ = 0;
        if (clientState_ == TCustomWSocket::StateConnecting) fail(10060);
    });
}

void TSmartPort::cancelDeadline()
{
    if (deadline_) owner_->deadlines_->cancel(deadline_);
    deadline_ = 0;
}

// Every call below that can end the probe is the last thing its caller does:
// the end hands the slot to the next port at once.
void TSmartPort::onReady(unsigned events)
{
    using L = platform::ReadinessLoop;
    if (clientState_ == TCustomWSocket::StateConnecting) {
        cancelDeadline();
        const int err = platform::TakeSocketError(fd_);
        if (err != 0) return fail(platform::SocketErrorFromErrno(err < 0 ? -err : err));
        clientState_ = TCustomWSocket::StateConnected;
        return onConnect();
    }
    if ((events & L::Writable) && !outQueue_.isEmpty()) {
        flushQueue();
        if (finished_) return;
    }
    if (events & (L::Readable | L::Hangup | L::Error)) onReadable();
}

void TSmartPort::onConnect()
{
    if (finished_) return;
    state_ = PortState::Open;
    const auto& s = owner_->settings;
    // "Ok !" pads the line to a fixed width.
    status_ = QStringLiteral("Ok !").leftJustified((s.showPortName ? 37 : 19) - int(portHead().size()) - 5, QLatin1Char(' '));
    if (s.showPortDescription && !s.showHostMessages)
        status_ += QStringLiteral("  (port %1 - %2)").arg(port_).arg(ProgramPortList().PortDescription(port_));
    if (!s.showHostMessages) return complete();
    const QByteArray send = DecodeSendString(s.sendStrToService);
    if (!send.isEmpty()) {
        status_ += QStringLiteral("Send data.  ");
        sendText(send);
        if (finished_) return; // the send failed and ended the probe
    }
    status_ += QStringLiteral("Wait incoming data ..  ");
    waiting_ = true;
    owner_->loop_->modify(watch_, platform::ReadinessLoop::Readable
                                      | (outQueue_.isEmpty() ? 0u : unsigned(platform::ReadinessLoop::Writable)));
    deadline_ = owner_->deadlines_->add(qint64(qBound(1, s.messageTimeWait, 3600)) * 1000, [this] {
        deadline_ = 0;
        if (waiting_) finishBannerWait();
    });
}

// The banner wait reads at most 1024 bytes per notice, as the socket clients do.
void TSmartPort::onReadable()
{
    char buf[TCustomWSocket::ReceiveBufferSize];
    const ssize_t r = platform::ReceiveSome(fd_, buf, sizeof buf);
    if (r > 0) {
        if (waiting_) received_.append(buf, qsizetype(r));
        return;
    }
    if (r == -EAGAIN) return;
    const int code = r == 0 ? 0 : codeOf(r);
    if (code == 10050) return fail(code); // "Network is down" is an error, not a close
    // The peer closed or reset the connection.
    owner_->loop_->modify(watch_, 0);
    peerClosed_ = true;
    if (waiting_) return finishBannerWait();
}

void TSmartPort::sendText(const QByteArray& text)
{
    outQueue_ = text;
    flushQueue();
}

void TSmartPort::flushQueue()
{
    while (!outQueue_.isEmpty()) {
        const ssize_t r = platform::SendSome(fd_, outQueue_.constData(), size_t(outQueue_.size()));
        if (r > 0) {
            outQueue_.remove(0, qsizetype(r));
        } else if (r == -EAGAIN || r == 0) {
            owner_->loop_->modify(watch_, (waiting_ ? unsigned(platform::ReadinessLoop::Readable) : 0u)
                                              | platform::ReadinessLoop::Writable);
            return;
        } else {
            outQueue_.clear();
            return fail(codeOf(r));
        }
    }
    if (waiting_) owner_->loop_->modify(watch_, platform::ReadinessLoop::Readable);
}

void TSmartPort::AbortProbe()
{
    ++generation_;
    waiting_ = false;
    finished_ = true;
    inUse_ = false;
    closeSocket();
}

void TSmartPort::finishBannerWait()
{
    waiting_ = false;
    cancelDeadline();
    status_ += received_.isEmpty() ? QStringLiteral("no data.  ") : QStringLiteral("data received.  ");
    showBanner_ = !received_.isEmpty();
    if (peerClosed_) status_ += QStringLiteral("Connection closed by remote host.  ");
    complete();
}

void TSmartPort::fail(int code)
{
    errorCode_ = code;
    onError(platform::SocketErrorMessage(code));
}

void TSmartPort::onError(const QString& text)
{
    if (finished_) return;
    error_ = text;
    if (waiting_) {   // the connection broke during the banner wait
        waiting_ = false;
        showBanner_ = !received_.isEmpty();
    }
    if (state_ == PortState::Open)
        status_ += QStringLiteral("  Error: ") + text;
    else
        status_ = text;
    if (owner_->settings.showPortDescription)
        status_ += QStringLiteral("  (port %1 - %2)").arg(port_).arg(ProgramPortList().PortDescription(port_));
    complete();
}

void TSmartPort::complete()
{
    finished_ = true;
    closeSocket();
    QStringList entries{portHead() + QStringLiteral(" ... ") + status_};
    if (showBanner_) entries.append(QString::fromUtf8(received_));
    lines_ = TidyProbeLines(entries);
    if (!starting_) return owner_->probeDone(this);
    // Failed before it started (bad port, no socket): handed on from the event
    // loop, so a host whose every port fails at once does not recurse port by port.
    QMetaObject::invokeMethod(this, [this, generation = generation_] {
        if (generation == generation_ && inUse_) owner_->probeDone(this);
    }, Qt::QueuedConnection);
}

// A connected socket closes gracefully (send side shut, what arrived drained,
// bounded as the socket clients do); a connecting one just closes.
void TSmartPort::closeSocket()
{
    cancelDeadline();
    if (watch_) owner_->loop_->removeBeforeClose(watch_);
    watch_ = 0;
    if (fd_ >= 0) {
        if (clientState_ == TCustomWSocket::StateConnected) {
            if (!outQueue_.isEmpty()) platform::SendSome(fd_, outQueue_.constData(), size_t(outQueue_.size()));
            platform::ShutdownSend(fd_);
            char buf[TCustomWSocket::ReceiveBufferSize];
            for (int i = 0; i < 256 && platform::ReceiveSome(fd_, buf, sizeof buf) > 0; ++i) {}
        }
        platform::CloseSocket(fd_);
        fd_ = -1;
    }
    outQueue_.clear();
    clientState_ = TCustomWSocket::StateClosed;
}

// ---------------------------------------------------------------- TPortScanner

TPortScanner::TPortScanner(QObject* parent)
    : QObject(parent), loop_(platform::ReadinessLoop::forCurrentThread()),
      deadlines_(platform::DeadlineQueue::forCurrentThread())
{
}

TPortScanner::~TPortScanner()
{
    qDeleteAll(slots_); // before the loop's watches would outlive them
    slots_.clear();
}

void TPortScanner::Start(const QString& host, const TPortSet& ports)
{
    finished_ = open_ = active_ = 0;
    host_ = host;
    ports_.Reset(ports);
    total_ = ports.count();
    slotsInUse_ = qBound(1, settings.portsScanCnt, 128);
    hostError_ = 0;
    lookup_.reset();
    if (const auto a = ParseDottedAddr(host.trimmed())) {
        hostAddr_ = *a;
        return launch();
    }
    // A name: one lookup for all ports. The probes count as under way meanwhile.
    active_ = qMin(total_, slotsInUse_);
    lookup_ = std::make_unique<TDNSLookUp>();
    lookup_->OnDone = [this](TDNSLookUp*, const THostEntry* entry, int error) {
        if (auto* l = lookup_.release()) l->deleteLater();
        if (active_ < 0) return;
        if (error || !entry || entry->addresses.isEmpty())
            hostError_ = error ? error : 11004;
        else
            hostAddr_ = entry->addresses.first().ipv4();
        active_ = 0;
        launch();
    };
    lookup_->LookupName(host.trimmed());
}

void TPortScanner::launch()
{
    const int n = qMin(total_, slotsInUse_);
    while (slots_.size() < n) slots_.append(new TSmartPort(this, this));
    for (int i = 0; i < n; ++i) {
        TSmartPort* probe = slots_.at(n - 1 - i);
        probe->SetHost(host_);
        probe->SetPort(ports_.NextPort());
        ++active_;
        probe->StartProbe();
    }
    if (n == 0) {   // nothing to probe: end at once instead of waiting for nothing
        active_ = -2;
        QMetaObject::invokeMethod(this, [this] { if (OnAllDone) OnAllDone(); }, Qt::QueuedConnection);
    }
}

void TPortScanner::Abort()
{
    active_ = -2;
    lookup_.reset();
    for (TSmartPort* probe : slots_) probe->AbortProbe();
}

void TPortScanner::probeDone(TSmartPort* probe)
{
    if (active_ < 0) return;
    ++finished_;
    if (probe->isOpen()) ++open_;
    if (OnPortDone) OnPortDone(probe);
    if (active_ < 0) return;   // stopped from OnPortDone
    ScanNextPort(probe);
}

void TPortScanner::ScanNextPort(TSmartPort* probe)
{
    probe->AbortProbe();
    --active_;
    const int port = ports_.NextPort();
    if (port >= 0) {
        probe->SetPort(port);
        ++active_;
        probe->StartProbe();
        return;
    }
    if (active_ == 0) Abort();
    if (active_ < 1 && OnAllDone) OnAllDone();
}

QList<TPortScanner::MonitorRow> TPortScanner::MonitorRows() const
{
    static const char* const states[] = {"NotStarted", "Closed    ", "Connected ", "Listening ", "Open      "};
    QList<MonitorRow> rows;
    for (int i = 0; i < slotsInUse_; ++i) {
        MonitorRow row{i + 1, QStringLiteral("not used"), QString()};
        if (i < slots_.size()) {
            const quint8 st = slots_.at(i)->clientState();
            row.status = st <= 4 ? QString::fromLatin1(states[st]) : QString::number(st);
            row.port = QString::number(slots_.at(i)->GetPort());
        }
        rows.append(row);
    }
    return rows;
}

// ---------------------------------------------------------------- TPortScanTool

TPortScanTool::TPortScanTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), stop_(new StopFlag(this))
{
}

TPortScanTool::~TPortScanTool() = default;

bool TPortScanTool::start(const PortScanRequest& request)
{
    if (running_) return refuse(QStringLiteral("The Port Scanner is already running"));
    settings = request.settings;
    if (settings.clearOldInfo) pane_.clear();
    BeginTargets(targets_, request.targets);
    if (!HasFirstTarget(pane_, &targets_)) {
        emitEvent({PortScanEvent::Message, QStringLiteral("Address range not specified."), {}});
        return refuse(QStringLiteral("Address range not specified."));
    }
    total_ = targets_.Count();
    ports_ = request.ports;
    // A text whose ports are all outside 1..65535 ("99999") has nothing to scan.
    if (ports_.validCount() == 0) {
        line(PortScanEvent::Message, QStringLiteral("List of ports not specified."));
        line(PortScanEvent::Message,
             QStringLiteral("Please, select ports to scan on the \"Ports\" page in the Options dialog."));
        AppendLine(pane_, QString());
        return refuse(QStringLiteral("List of ports not specified."));
    }
    if (!scanner_) {
        scanner_ = new TPortScanner(this);
        scanner_->OnPortDone = [this](TSmartPort* probe) { onPortDone(probe); };
        scanner_->OnAllDone = [this] { onAllDone(); };
        pinger_ = new TPingHost(nullptr, this);
    }
    scanner_->settings = settings;
    ++run_;
    stopped_ = false;
    stop_->clear();
    running_ = true;
    begun_ = 0;
    scanningShown_ = false;
    note_.reset();
    Q_EMIT progress(total_ > 1 ? 0 : -1);
    targets_.SetLineIndex(-1);
    nextHost();
    return true;
}

void TPortScanTool::stop()
{
    if (!running_) return;
    stopped_ = true;
    stop_->set();
    pinger_->Stop();
    scanner_->Abort();
    // The closing empty line is the caller's (the page frame or the CLI).
    line(PortScanEvent::Closing, QStringLiteral("Canceled by user"));
    Q_EMIT progress(-1);
    running_ = false;
    finishLater(ToolOutcome::Stopped);
}

void TPortScanTool::emitEvent(const PortScanEvent& event)
{
    Q_EMIT runEvent(event.eventRecord());
}

// A line of its own; a line under the address being written ends first.
void TPortScanTool::line(PortScanEvent::Kind kind, const QString& text)
{
    flushNote();
    scanningShown_ = false;
    AppendLine(pane_, text);
    emitEvent({kind, text, {}});
}

void TPortScanTool::note(const QString& text)
{
    flushNote();
    scanningShown_ = false;
    AppendLine(pane_, text);
    note_ = text;
}

void TPortScanTool::extendNote(const QString& text)
{
    AppendToLastLine(pane_, text);
    if (note_) *note_ += text;
}

void TPortScanTool::flushNote()
{
    if (note_) emitEvent({PortScanEvent::Note, *note_, {}});
    note_.reset();
}

void TPortScanTool::nextHost()
{
    if (stopped_) return;
    const QString target = targets_.Next();
    if (target.isEmpty()) return finish();
    ++begun_;
    if (total_ > 1) Q_EMIT progress(double(begun_) * 100.0 / total_);
    flushNote();
    AppendLine(pane_, QString());
    AppendLine(pane_, QStringLiteral("Address : ") + target);
    scanningShown_ = false;
    emitEvent({PortScanEvent::Host, target, {}});
    const quint64 run = run_;
    if (!IsDottedAddr(target)) {
        note(QStringLiteral("Address (") + target + QStringLiteral(") is not a valid IP address"));
        note(QStringLiteral("Lookup in DNS .. "));
        ResolveName(target, stop_, this, [this, run](bool ok, const THostEntry& entry, int) {
            if (run != run_ || stopped_) return;
            if (!ok || entry.addresses.isEmpty()) {
                extendNote(QStringLiteral(" not resolved"));
                return nextHost();
            }
            const QString address = entry.addresses.first().text();
            extendNote(QStringLiteral("resolved : ") + address);
            note(QStringLiteral("Scan only this host, ignore the range .. "));
            pingStep(address);
        });
        return;
    }
    if (!settings.lookUpBeforeScan) return pingStep(target);
    note(QStringLiteral("Name    : "));
    LookupAddressName(target, stop_, this, [this, run, target](const QString& name) {
        if (run != run_ || stopped_) return;
        if (name.isEmpty()) {
            extendNote(QStringLiteral("not resolved"));
            if (settings.skipIfNotResolve) return nextHost();
            return pingStep(target);
        }
        QString text = name;
        if (settings.showHostsDescription) {
            const QString description = HostDescription(name);
            if (!description.isEmpty()) text += QStringLiteral("   (") + description + QLatin1Char(')');
        }
        extendNote(text);
        pingStep(target);
    });
}

void TPortScanTool::pingStep(const QString& host)
{
    if (stopped_) return;
    if (!settings.pingBeforeScan) return hostAccepted(host);
    note(QStringLiteral("Ping .... "));
    const quint64 run = run_;
    disconnect(pinger_, nullptr, this, nullptr);
    connect(pinger_, &TPingHost::finished, this, [this, run, host](bool answered) {
        if (run != run_ || stopped_) return;
        disconnect(pinger_, nullptr, this, nullptr);
        if (answered) {
            extendNote(QStringLiteral("Ok, Time : ") + QString::number(pinger_->roundTrip()));
            return hostAccepted(host);
        }
        extendNote(QStringLiteral("no reply"));
        if (settings.skipIfNoReply) return nextHost();
        hostAccepted(host);
    });
    pinger_->Ping(host, settings.pingTimeout, settings.pingSize, settings.pingTtl, settings.pingPackets);
}

void TPortScanTool::hostAccepted(const QString& host)
{
    flushNote();
    AppendLine(pane_, kScanning);
    scanningShown_ = true;
    scanner_->Start(host, ports_);
}

Tool::Count TPortScanTool::progressCount() const
{
    const qint64 ports = ports_.count();
    const qint64 before = begun_ > 0 ? qint64(begun_ - 1) * ports : 0;
    return {before + (scanner_ ? scanner_->finished() : 0), qint64(total_) * ports};
}

void TPortScanTool::onPortDone(TSmartPort* probe)
{
    if (stopped_) return;
    if (probe->isOpen() || !settings.showOpenPortsOnly) {
        const QStringList entries = probe->resultLines();
        for (int i = 0; i < entries.size(); ++i) {
            if (i == 0 && scanningShown_)
                ReplaceLastLine(pane_, entries.at(i));
            else
                AppendLine(pane_, entries.at(i));
        }
        AppendLine(pane_, kScanning);
        scanningShown_ = true;
        PortResult result;
        result.host = probe->host();
        result.port = probe->GetPort();
        result.state = probe->state();
        result.service = ProgramPortList().PortName(result.port);
        result.banner = probe->bannerText();
        result.error = probe->errorText();
        result.line = entries.value(0);
        result.status = probe->statusText();
        for (int i = 1; i < entries.size(); ++i) result.bannerLines += PaneLines(entries.at(i));
        Q_EMIT record(MakeRecord(result));
        emitEvent({PortScanEvent::Port, QString(), result});
    } else if (scanningShown_) {
        ReplaceLastLine(pane_, kScanning + QStringLiteral(" [") + QString::number(probe->GetPort()) + QLatin1Char(']'));
    }
}

void TPortScanTool::onAllDone()
{
    if (stopped_) return;
    QString summary;
    if (scanner_->open() == 0)
        summary = QStringLiteral("no open ports found.");
    else if (scanner_->finished() >= 2)
        summary = QStringLiteral("%1 (of %2) open port(s) detected").arg(scanner_->open()).arg(scanner_->finished());
    if (scanningShown_)
        ReplaceLastLine(pane_, summary);
    else
        AppendLine(pane_, summary);
    scanningShown_ = false;
    if (!summary.isEmpty()) {
        emitEvent({PortScanEvent::Summary, summary, {}});
        AppendLine(pane_, QString());
    }
    nextHost();
}

void TPortScanTool::finish()
{
    Q_EMIT progress(-1);
    if (!stopped_) line(PortScanEvent::Closing, QStringLiteral("Done"));
    running_ = false;
    finishLater(ToolOutcome::Completed);
}

QList<PortScanEvent> PortScanEvents(const QList<ResultRecord>& events)
{
    QList<PortScanEvent> out;
    for (const ResultRecord& r : events)
        if (const auto* e = r.as<PortScanEvent>()) out.append(*e);
    return out;
}
