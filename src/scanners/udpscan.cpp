#include "scanners/udpscan.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "codec/udpcheck.h"
#include "net/icmp.h"
#include "net/names.h"
#include "platform/deadlines.h"
#include "platform/nbsocket.h"
#include "platform/readiness.h"

#include <QTime>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

namespace uc = codec::udpcheck;

namespace {

constexpr int kMaxHosts = 16;
constexpr int kReplyBuffer = 2048;

std::span<const std::uint8_t> span(const QByteArray& b)
{
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

QByteArray decode(const QString& text)
{
    const codec::Bytes b = uc::DecodePercent(text.toLatin1().toStdString());
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

QString dotted(quint32 netAddr)
{
    return DottedIPv4(ntohl(netAddr));
}

QString now() { return QTime::currentTime().toString(QStringLiteral("hh:mm:ss")); }

// The address of a host line ("IP: a.b.c.d  ..."), first octet most significant.
quint32 lineAddress(const QString& line)
{
    const QString text = line.mid(4).section(QLatin1Char(' '), 0, 0);
    return ParseDottedIPv4(text).value_or(0);
}

} // namespace

UdpScanSettings UdpScanSettings::fromOptions()
{
    const auto& o = Options();
    UdpScanSettings s;
    s.getHostName = o.UDPTester.GetHostName;
    s.skipUnresolved = o.UDPTester.SkipUnresolved;
    s.pingBeforeScan = o.UDPTester.PingBeforeScan;
    s.skipNonReplied = o.UDPTester.SkipNonReplied;
    s.timeoutMs = o.UDPTester.Timeout;
    s.retries = o.UDPTester.Retries;
    s.showOpenedOnly = o.UDPTester.ShowOpenedOnly;
    s.showNames = o.UDPTester.ShowNames;
    s.showDescr = o.UDPTester.ShowDescr;
    s.showReply = o.UDPTester.ShowReply;
    s.clearOldInfo = o.Environ.ClearOldInfo;
    s.pingTimeout = o.PingTrace.Timeout;
    s.pingSize = o.PingTrace.PacketSize;
    s.pingTtl = o.PingTrace.TTL;
    s.pingPackets = o.PingTrace.Packets;
    s.parallelTargets = o.PingTrace.ParallelTargets;
    return s;
}

const char* UdpStateName(UdpState state)
{
    switch (state) {
    case UdpState::Open: return "open";
    case UdpState::Closed: return "closed";
    case UdpState::Silent: break;
    }
    return "silent";
}

const RecordSchema<UdpResult>& UdpResult::Schema()
{
    using R = UdpResult;
    static const RecordSchema<R> schema{"udp", {
        {"host", [](const R& r) -> QVariant { return r.host; }},
        {"port", [](const R& r) -> QVariant { return r.result.check.Port; }},
        {"service", [](const R& r) -> QVariant { return r.result.check.Name; }},
        {"state", [](const R& r) -> QVariant { return QString::fromLatin1(UdpStateName(r.result.state)); }},
        {"reply", [](const R& r) -> QVariant { return r.result.shown; }},
    }};
    return schema;
}

QString UdpShownText(const TUdpCheck& check, const QByteArray& reply, qint64 replyMs)
{
    if (check.DisplayMode == uc::ReplyTime) return FormatDuration(replyMs);
    if (check.From < 0 || check.Till < 0) return QString();
    return QString::fromLatin1(
        uc::ShownBytes(quint8(check.DisplayMode), span(reply), quint32(check.From), quint32(check.Till)));
}

int UdpHostBudget(int hosts)
{
    hosts = std::max(1, hosts);
    return hosts <= kMaxHosts ? 32 / hosts : 2;
}

QStringList SortHostBlocks(const QStringList& lines)
{
    struct Item { int block = -1; QString line; };
    std::vector<Item> items;
    std::vector<QStringList> blocks;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("IP: "))) {
            blocks.push_back({line});
            items.push_back({int(blocks.size()) - 1, {}});
        } else if (line.startsWith(QLatin1String(" Port #")) && !items.empty() && items.back().block >= 0) {
            blocks.back().append(line);
        } else {
            items.push_back({-1, line});
        }
    }
    std::vector<int> order(blocks.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return lineAddress(blocks[a].first()) < lineAddress(blocks[b].first());
    });
    QStringList out;
    std::size_t next = 0;
    for (const Item& item : items) {
        if (item.block < 0)
            out.append(item.line);
        else
            out.append(blocks[order[next++]]);
    }
    return out;
}

QStringList CompactUdpScan(const QStringList& lines)
{
    QStringList kept;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const bool drop = i != lines.size() - 1 && !line.isEmpty() && !line.contains(QLatin1String("(*)"))
                       && !line.contains(QLatin1String("Port "));
        if (!drop) kept.append(line);
    }
    QStringList out;
    for (int i = 0; i < kept.size(); ++i) {
        if (i > 0 && kept.at(i).startsWith(QLatin1String("IP")) && !kept.at(i - 1).isEmpty()) out.append(QString());
        out.append(kept.at(i));
    }
    return out;
}

// ---------------------------------------------------------------- TUDPPortTest

TUDPPortTest::TUDPPortTest(TUDPHostTest* host, int index) : host_(host), index_(index) {}

TUDPPortTest::~TUDPPortTest() { Abort(); }

void TUDPPortTest::Start()
{
    const TUdpCheck& check = host_->results[std::size_t(index_)].check;
    packet_ = decode(check.Packet);
    filter_ = decode(check.FilterText);
    auto* loop = host_->tool_->loop_;
    // One socket per probe, not connected: a TFTP server answers from a port of its
    // own (RFC 1350), so any port of the probed host counts, no other address does.
    // IP_RECVERR brings the ICMP errors about the probe to the socket all the same.
    const int fd = platform::OpenSocket(AF_INET, SOCK_DGRAM);
    const int on = 1;
    if (fd < 0 || ::setsockopt(fd, IPPROTO_IP, IP_RECVERR, &on, sizeof on) != 0) {
        if (fd >= 0) platform::CloseSocket(fd);
        // Ended from the event loop, so a host whose checks all fail at once does not recurse.
        deadline_ = host_->tool_->deadlines_->add(0, [this] { deadline_ = 0; finish(UdpState::Silent); });
        return;
    }
    int err = 0;
    fd_ = fd;
    watch_ = loop->add(fd_, platform::ReadinessLoop::Readable, [this](unsigned) { onReady(); }, &err);
    if (!watch_) {
        platform::CloseSocket(fd_);
        fd_ = -1;
        deadline_ = host_->tool_->deadlines_->add(0, [this] { deadline_ = 0; finish(UdpState::Silent); });
        return;
    }
    send();
}

void TUDPPortTest::send()
{
    ++attempts_;
    clock_.start();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(host_->results[std::size_t(index_)].check.Port));
    to.sin_addr.s_addr = host_->addr;
    ssize_t r;
    do r = ::sendto(fd_, packet_.constData(), size_t(packet_.size()), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                    sizeof to);
    while (r < 0 && errno == EINTR);
    if (r < 0 && errno == ECONNREFUSED) return finish(UdpState::Closed);   // an earlier attempt was refused
    deadline_ = host_->tool_->deadlines_->add(std::clamp(host_->tool_->settings.timeoutMs, 50, 60000), [this] {
        deadline_ = 0;
        onTimeout();
    });
}

void TUDPPortTest::onTimeout()
{
    if (attempts_ < std::clamp(host_->tool_->settings.retries, 1, 12)) return send();
    finish(UdpState::Silent);
}

void TUDPPortTest::onReady()
{
    char buf[kReplyBuffer];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t r;
    do r = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    while (r < 0 && errno == EINTR);
    // The error of the probe (port unreachable: no service; anything else: no answer).
    if (r < 0 && errno != EAGAIN) return finish(errno == ECONNREFUSED ? UdpState::Closed : UdpState::Silent);
    if (r <= 0) return;                                   // an empty datagram is no reply
    if (from.sin_addr.s_addr != host_->addr) return;      // another host's datagram
    TUdpTestResult& result = host_->results[std::size_t(index_)];
    result.replyMs = clock_.elapsed();
    result.reply = QByteArray(buf, qsizetype(r));
    result.passed = uc::Passes(quint8(result.check.FilterMode), span(result.reply), span(filter_));
    result.shown = UdpShownText(result.check, result.reply, result.replyMs);
    finish(result.passed ? UdpState::Open : UdpState::Closed);
}

void TUDPPortTest::finish(UdpState state)
{
    Abort();
    TUdpTestResult& result = host_->results[std::size_t(index_)];
    result.done = true;
    result.state = state;
    host_->portDone(index_);
}

void TUDPPortTest::Abort()
{
    if (deadline_) host_->tool_->deadlines_->cancel(deadline_);
    deadline_ = 0;
    if (watch_) host_->tool_->loop_->removeBeforeClose(watch_);
    watch_ = 0;
    if (fd_ >= 0) platform::CloseSocket(fd_);
    fd_ = -1;
}

// ---------------------------------------------------------------- TUDPHostTest

TUDPHostTest::TUDPHostTest(TUdpScanTool* tool, const QString& target_)
    : QObject(tool), target(target_), tool_(tool), stop_(new StopFlag(this))
{
    for (const TUdpCheck& c : tool->checks_) {
        TUdpTestResult r;
        r.check = c;
        results.push_back(r);
    }
}

TUDPHostTest::~TUDPHostTest() = default;

void TUDPHostTest::Start()
{
    const UdpScanSettings& s = tool_->settings;
    const QString t = target.trimmed();
    if (const auto a = ParseDottedAddr(t)) {
        addr = *a;
        if (!s.getHostName) {
            // Handed on from the event loop: the tool is still filling its window.
            QMetaObject::invokeMethod(this, [this] { if (!terminated_) pingStep(); }, Qt::QueuedConnection);
            return;
        }
        LookupAddressName(t, stop_, this, [this](const QString& found) {
            if (terminated_) return;
            name = found;
            nameResolved = !found.isEmpty();
            if (!nameResolved && tool_->settings.skipUnresolved) {
                skipped = true;
                return report();
            }
            pingStep();
        });
        return;
    }
    ResolveName(t, stop_, this, [this, t](bool ok, const THostEntry& entry, int) {
        if (terminated_) return;
        if (!ok || entry.addresses.isEmpty()) {
            skipped = true;
            return report();
        }
        addr = entry.addresses.first().ipv4();
        name = entry.name.isEmpty() ? t : entry.name;
        nameResolved = true;
        pingStep();
    });
}

void TUDPHostTest::pingStep()
{
    const UdpScanSettings& s = tool_->settings;
    if (!s.pingBeforeScan) return prepared();
    pinger_ = new TPingHost(nullptr, this);
    connect(pinger_, &TPingHost::finished, this, [this](bool answered) {
        if (terminated_) return;
        if (answered) {
            pingMs = pinger_->roundTrip();
            return prepared();
        }
        pingMs = -1;
        if (tool_->settings.skipNonReplied) {
            skipped = true;
            return report();
        }
        prepared();
    });
    pinger_->Ping(dotted(addr), s.pingTimeout, s.pingSize, s.pingTtl, s.pingPackets);
}

void TUDPHostTest::prepared()
{
    ready_ = true;
    tool_->grantChecks();
}

void TUDPHostTest::RunChecks(int budget_)
{
    ready_ = false;
    checking_ = true;
    budget = std::max(1, budget_);
    launchMore();
    if (results.empty()) report();
}

void TUDPHostTest::launchMore()
{
    while (!terminated_ && running < budget && started < int(results.size())) {
        tests_.push_back(std::make_unique<TUDPPortTest>(this, started));
        ++started;
        ++running;
        tests_.back()->Start();
    }
}

void TUDPHostTest::portDone(int index)
{
    --running;
    ++finishedCount;
    if (results[std::size_t(index)].passed) ++passed;
    if (running == 0 && (terminated_ || started == int(results.size()))) return report();
    launchMore();
}

void TUDPHostTest::Terminate()
{
    terminated_ = true;
    stop_->set();
    if (pinger_) pinger_->Stop();
    for (auto& t : tests_) t->Abort();
}

void TUDPHostTest::report()
{
    if (reported_) return;
    reported_ = true;
    // Handed to the tool from the event loop, never from inside a probe's handler.
    QMetaObject::invokeMethod(tool_, [tool = tool_, self = QPointer<TUDPHostTest>(this)] {
        if (self) tool->hostReported(self);
    }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- TUdpScanTool

TUdpScanTool::TUdpScanTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), loop_(platform::ReadinessLoop::forCurrentThread()),
      deadlines_(platform::DeadlineQueue::forCurrentThread())
{
}

TUdpScanTool::~TUdpScanTool()
{
    for (auto& h : hosts_) h->Terminate();
    hosts_.clear();
    // Hosts already handed to deleteLater go now, while the queues they use are known.
    qDeleteAll(findChildren<TUDPHostTest*>(QString(), Qt::FindDirectChildrenOnly));
}

bool TUdpScanTool::start(const UdpScanRequest& request)
{
    if (running_) return refuse(QStringLiteral("The UDP Scanner is already running"));
    settings = request.settings;
    if (settings.clearOldInfo) pane_.clear();
    checks_.clear();
    for (const TUdpCheck& c : request.checks)
        if (c.Enabled) checks_.append(c);
    if (checks_.isEmpty()) {
        AppendLine(pane_, QStringLiteral("No services to scan are specified."));
        AppendLine(pane_, QStringLiteral("Please, select services on the UDP Tester page in the Options dialog."));
        AppendLine(pane_, QString());
        return refuse(QStringLiteral("No services to scan are specified."));
    }
    BeginTargets(targets_, request.targets);
    if (!HasFirstTarget(pane_, &targets_)) {
        AppendLine(pane_, QString());
        return refuse(QStringLiteral("Address range not specified."));
    }
    total_ = std::max(1, targets_.Count());
    hostsDone_ = 0;
    granted_ = 0;
    firstTaken_ = false;
    records_.clear();
    reportItems_.clear();
    stopped_ = false;
    running_ = true;
    Q_EMIT progress(total_ > 1 ? 0 : -1);
    started_.start();
    AppendLine(pane_, QStringLiteral("Started (at ") + now() + QLatin1Char(')'));
    AppendLine(pane_, QString());
    fillWindow();
    AppendLine(pane_, scanningLine());
    resultsStart_ = pane_.lineCount() - 1;
    return true;
}

// Hosts are looked up and pinged ahead, up to "ParallelTargets" at once; at
// most 16 of them run their checks at a time.
void TUdpScanTool::fillWindow()
{
    const int window = std::max(kMaxHosts, std::clamp(settings.parallelTargets, 1, 1024));
    while (int(hosts_.size()) < window) {
        const QString target = firstTaken_ ? targets_.Next() : targets_.Current();
        firstTaken_ = true;
        if (target.isEmpty()) return;
        hosts_.push_back(std::make_unique<TUDPHostTest>(this, target));
        hosts_.back()->Start();
    }
}

int TUdpScanTool::checkingHosts() const
{
    return int(std::count_if(hosts_.begin(), hosts_.end(), [](const auto& h) { return h->checking(); }));
}

// Ready hosts start their checks in target order while fewer than 16 check:
// the first ones with 32 div (hosts to scan) each (2 above 16 hosts), later
// ones with 32 div (hosts checking + 1).
void TUdpScanTool::grantChecks()
{
    if (stopped_) return;
    int checking = checkingHosts();
    for (auto& h : hosts_) {
        if (checking >= kMaxHosts) return;
        if (!h->readyForChecks()) continue;
        const int budget = granted_ < kMaxHosts ? UdpHostBudget(total_) : 32 / (checking + 1);
        ++granted_;
        ++checking;
        h->RunChecks(budget);
    }
}

QString TUdpScanTool::scanningLine() const
{
    return QStringLiteral("Scanning (%1 of %2) ...").arg(hostsDone_ + 1).arg(total_);
}

QString TUdpScanTool::hostLine(const TUDPHostTest& host, const QString& detected, UdpReportItem* item) const
{
    item->address = dotted(host.addr);
    QString line = QStringLiteral("IP: ") + item->address + QStringLiteral("  ");
    const QString tail = QStringLiteral("  Ports detected: ") + detected;
    if (settings.getHostName) {
        const QString name = host.nameResolved ? host.name : QStringLiteral("Unresolved");
        line += QStringLiteral(" Name: ") + name.leftJustified(31, QLatin1Char(' '));
        item->name = name.left(94).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
        if (!host.nameResolved && settings.skipUnresolved) return line;
    }
    if (!settings.pingBeforeScan) return line + tail;
    const QString reply = QStringLiteral("Reply time: ")
        + (host.pingMs >= 0 ? FormatDuration(host.pingMs) : QStringLiteral("No reply")).leftJustified(10);
    const bool withTail = host.pingMs >= 0 || !settings.skipNonReplied;
    item->replyTime = reply + (withTail ? QStringLiteral("  ") : QString());
    return line + QLatin1Char(' ') + reply + (withTail ? tail : QString());
}

void TUdpScanTool::hostReported(TUDPHostTest* host)
{
    if (!running_ || stopped_) return;
    const QString address = dotted(host->addr);
    UdpReportItem item;
    if (host->passed == 0) {
        if (settings.showOpenedOnly) {
            ReplaceLastLine(pane_, scanningLine());
        } else {
            ReplaceLastLine(pane_, hostLine(*host, QStringLiteral("0"), &item));
            reportItems_.emplace_back(ntohl(host->addr), item);
            AppendLine(pane_, scanningLine());
        }
    } else {
        ReplaceLastLine(pane_, hostLine(*host, QStringLiteral("%1 (*)").arg(host->passed), &item));
        for (const TUdpTestResult& r : host->results) {
            if (!r.passed) continue;
            QString line = QStringLiteral(" Port #") + QString::number(r.check.Port);
            if (settings.showNames) line += QStringLiteral(" (") + r.check.Name + QLatin1Char(')');
            if (settings.showDescr) line += QLatin1Char(' ') + r.check.Description;
            if (settings.showReply) line += QStringLiteral(" .. Reply: ") + r.shown;
            AppendLine(pane_, line);
            item.ports.append(line.trimmed());
        }
        reportItems_.emplace_back(ntohl(host->addr), item);
        if (settings.showOpenedOnly) AppendLine(pane_, QString());
        AppendLine(pane_, scanningLine());
    }
    if (!host->skipped)
        for (const TUdpTestResult& r : host->results)
            if (r.done && (r.passed || !settings.showOpenedOnly))
                records_.emplace_back(ntohl(host->addr), MakeRecord(UdpResult{address, r}));

    ++hostsDone_;
    if (total_ > 1) Q_EMIT progress(double(hostsDone_) * 100.0 / total_);
    const auto it = std::find_if(hosts_.begin(), hosts_.end(), [host](const auto& h) { return h.get() == host; });
    if (it != hosts_.end()) {
        it->release()->deleteLater();
        hosts_.erase(it);
    }
    fillWindow();
    grantChecks();
    if (hosts_.empty()) finish();
}

void TUdpScanTool::stop()
{
    if (!running_) return;
    stopped_ = true;
    for (auto& h : hosts_) {
        h->Terminate();
        h.release()->deleteLater();
    }
    hosts_.clear();
    finish();
}

void TUdpScanTool::finish()
{
    const int n = pane_.lineCount();
    if (resultsStart_ >= 0 && resultsStart_ < n) {
        QStringList block;
        for (int i = resultsStart_; i < n; ++i) block.append(pane_.line(i));
        const QStringList sorted = SortHostBlocks(block);
        for (int i = 0; i < sorted.size(); ++i)
            if (sorted.at(i) != block.at(i)) pane_.setLine(resultsStart_ + i, sorted.at(i));
    }
    UdpReportItem closing;
    closing.closing = true;
    if (stopped_) {
        // The closing empty line is the caller's (the page frame or the CLI).
        closing.text = QStringLiteral("Canceled by user");
    } else {
        ReplaceLastLine(pane_, QString());
        closing.text = QStringLiteral("Done (at %1). %2 host(s) scanned in %3 sec")
                           .arg(now())
                           .arg(total_)
                           .arg(started_.elapsed() / 1000);
    }
    AppendLine(pane_, closing.text);
    // The report lists the hosts as the pane shows them now: in address order.
    std::stable_sort(reportItems_.begin(), reportItems_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& item : reportItems_) Q_EMIT runEvent(EventRecord("udpscan", item.second));
    reportItems_.clear();
    Q_EMIT runEvent(EventRecord("udpscan", closing));
    std::stable_sort(records_.begin(), records_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& r : records_) Q_EMIT record(r.second);
    records_.clear();
    Q_EMIT progress(-1);
    running_ = false;
    finishLater(stopped_ ? ToolOutcome::Stopped : ToolOutcome::Completed);
}

QList<UdpReportItem> UdpReportItemsOf(const QList<ResultRecord>& events)
{
    QList<UdpReportItem> out;
    for (const ResultRecord& r : events)
        if (const auto* item = r.as<UdpReportItem>()) out.append(*item);
    return out;
}
