#include "scanners/netbios.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "app/toolfields.h"
#include "net/lookup.h"
#include "net/lookupcalls.h"
#include "platform/nbt.h"
#include "platform/sockerr.h"

#include <arpa/inet.h>

#include <algorithm>
#include <limits>

using codec::nbns::AdapterStatus;

namespace {

const QString kAddressFormat = QStringLiteral("%1:%2:%3:%4:%5:%6");

QString MacText(const std::array<std::uint8_t, 6>& m)
{
    QString s;
    for (int i = 0; i < 6; ++i) {
        if (i) s += QLatin1Char(':');
        s += QStringLiteral("%1").arg(m[i], 2, 16, QLatin1Char('0'));
    }
    return s;
}

QString Hex(unsigned v, int width) { return QStringLiteral("%1").arg(v, width, 16, QLatin1Char(' ')); }

QString NameTypeText(std::uint8_t flags) { return (flags & 0x80) ? QStringLiteral("GROUP_NAME   ") : QStringLiteral("UNIQUE_NAME  "); }

QString NameStateText(std::uint8_t flags)
{
    switch (flags & 7) {
    case 4: return QStringLiteral("REGISTERED     ");
    case 5: return QStringLiteral("DEREGISTERED   ");
    case 6: return QStringLiteral("DUPLICATE      ");
    case 7: return QStringLiteral("DUPLICATE_DEREG");
    default: return QString();
    }
}

std::uint16_t Clamp16(std::uint64_t v) { return std::uint16_t(std::min<std::uint64_t>(v, 0xffff)); }
std::uint32_t Clamp32(std::uint64_t v) { return std::uint32_t(std::min<std::uint64_t>(v, 0xffffffffu)); }

bool IsLocalTarget(const QString& t) { return t.isEmpty() || t == QLatin1String("*"); }

// The local interfaces block's name: the field up to its first zero byte, at most
// 16 bytes, trimmed, control bytes masked.
QString LocalBlockName(const std::array<std::uint8_t, 16>& field)
{
    QString s;
    for (std::uint8_t c : field) {
        if (c == 0) break;
        s += (c < 0x20 || (c >= 0x7f && c <= 0x9f)) ? QLatin1Char('.') : QChar(QLatin1Char(char(c)));
    }
    return s.trimmed();
}

QList<platform::NbInterface>& CachedInterfaces()
{
    static QList<platform::NbInterface> list;
    return list;
}

} // namespace

QString NetBiosCodeText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Ok");
    case 1: return QStringLiteral("illegal buffer length");
    case 3: return QStringLiteral("illegal command");
    case 5: return QStringLiteral("command timed out");
    case 6: return QStringLiteral("message incomplete, issue another command");
    case 7: return QStringLiteral("illegal buffer address");
    case 8: return QStringLiteral("session number out of range");
    case 9: return QStringLiteral("no resource available");
    case 10: return QStringLiteral("session closed");
    case 11: return QStringLiteral("command cancelled");
    case 13: return QStringLiteral("duplicate name");
    case 14: return QStringLiteral("name table full");
    case 15: return QStringLiteral("no deletions, name has active sessions");
    case 17: return QStringLiteral("local session table full");
    case 18: return QStringLiteral("remote session table full");
    case 19: return QStringLiteral("illegal name number");
    case 20: return QStringLiteral("no callname");
    case 21: return QStringLiteral("cannot put * in NCB_NAME");
    case 22: return QStringLiteral("name in use on remote adapter");
    case 23: return QStringLiteral("name deleted");
    case 24: return QStringLiteral("session ended abnormally");
    case 25: return QStringLiteral("name conflict detected");
    case 33: return QStringLiteral("interface busy, IRET before retrying");
    case 34: return QStringLiteral("too many commands outstanding, retry later");
    case 35: return QStringLiteral("ncb_lana_num field invalid");
    case 36: return QStringLiteral("command completed while cancel occurring");
    case 38: return QStringLiteral("command not valid to cancel");
    case 48: return QStringLiteral("name defined by anther local process");
    case 52: return QStringLiteral("environment undefined. RESET required");
    case 53: return QStringLiteral("required OS resources exhausted");
    case 54: return QStringLiteral("max number of applications exceeded");
    case 55: return QStringLiteral("no saps available for netbios");
    case 56: return QStringLiteral("requested resources are not available");
    case 57: return QStringLiteral("invalid ncb address or length > segment");
    case 59: return QStringLiteral("invalid NCB DDID");
    case 60: return QStringLiteral("lock of user area failed");
    case 63: return QStringLiteral("NETBIOS not loaded");
    case 64: return QStringLiteral("system error");
    default: return QString();
    }
}

bool ParseAdapterRange(const QString& text, int interfaces, int* first, int* last, QString* error)
{
    const QString t = text.trimmed();
    const int dash = t.indexOf(QLatin1Char('-'), 1);
    auto number = [error](const QString& part, int* out) {
        bool ok = false;
        const int v = part.trimmed().toInt(&ok);
        if (!ok) {
            *error = QStringLiteral("'%1' is not a valid integer value").arg(part.trimmed());
            return false;
        }
        *out = v;
        return true;
    };
    if (dash < 0) {
        if (!number(t, first)) return false;
        *last = *first;
        return true;
    }
    if (!number(t.left(dash), first) || !number(t.mid(dash + 1), last)) return false;
    // Every adapter asked for is shown, one that does not exist with its error;
    // adapter numbers are one byte, the same for every target.
    Q_UNUSED(interfaces);
    *first = std::max(*first, 0);
    *last = std::min(*last, 254);
    return true;
}

QStringList NetBiosStatusLines(const AdapterStatus& a, bool detail)
{
    QStringList out;
    if (detail) {
        auto add = [&out](const char* label, qulonglong v) { out.append(QLatin1String(label) + QString::number(v)); };
        add("adapter type                  : ", a.adapterType);
        out.append(QStringLiteral("software version              : %1.%2").arg(a.revMajor).arg(a.revMinor));
        add("reporting time period         : ", a.duration);
        add("receive crc errors            : ", a.frmrRecv);
        add("receive other errors          : ", a.frmrXmit);
        add("transmit collisions           : ", a.iframeRecvErr);
        add("transmit other errors         : ", a.xmitAborts);
        add("successfull transmissions     : ", a.xmitSuccess);
        add("successfull receives          : ", a.recvSuccess);
        add("transmit retries              : ", a.iframeXmitErr);
        add("number of `no receive buffer` : ", a.recvBuffUnavail);
        add("t1 time-outs                  : ", a.t1Timeouts);
        add("ti time_outs                  : ", a.tiTimeouts);
        add("number of free ncb`s          : ", a.freeNcbs);
        add("number of configured ncb`s    : ", a.maxCfgNcbs);
        add("max ncb`s used                : ", a.maxNcbs);
        add("number of `no transmit buffer`: ", a.xmitBufUnavail);
        add("max. datagram size            : ", a.maxDgramSize);
        add("number of pending sessions    : ", a.pendingSess);
        add("number of configured sessions : ", a.maxCfgSess);
        add("max sessions used             : ", a.maxSess);
        add("max. session packet size      : ", a.maxSessPktSize);
        add("number of names in local table: ", a.nameCount);
    }
    out.append(QStringLiteral("Adapter Address               : ") + MacText(a.adapterAddress));
    if (a.nameCount != 0) {
        out.append(QStringLiteral("Names             Num  Status : "));
        for (const auto& e : a.names) {
            const QString name = QString::fromLatin1(codec::nbns::DisplayName(e.name));
            out.append(QStringLiteral("  ") + name.leftJustified(15, QLatin1Char(' ')) + QLatin1Char(' ')
                       + Hex(e.number, 2) + QStringLiteral("     ") + Hex(e.flags, 2) + QStringLiteral("     ")
                       + NameTypeText(e.flags) + NameStateText(e.flags));
        }
    }
    return out;
}

AdapterStatus LocalAdapterStatus(const platform::NbInterface& i, const std::optional<codec::Bytes>& ownReply)
{
    AdapterStatus a;
    if (ownReply) {
        if (const auto d = codec::nbns::DecodeNodeStatus(*ownReply)) a = AdapterStatus::fromNodeStatus(*d.value);
    }
    // The interface's own facts replace whatever the name server reported.
    a.adapterAddress = i.mac;
    a.revMajor = a.revMinor = 0;
    a.duration = 0;
    a.frmrRecv = Clamp16(i.rxCrcErrors);
    a.frmrXmit = Clamp16(i.rxErrors);
    a.iframeRecvErr = Clamp16(i.collisions);
    a.xmitAborts = Clamp16(i.txErrors);
    a.xmitSuccess = Clamp32(i.txPackets);
    a.recvSuccess = Clamp32(i.rxPackets);
    a.recvBuffUnavail = Clamp16(i.rxMissed);
    a.maxDgramSize = Clamp16(i.mtu > 28 ? std::uint64_t(i.mtu - 28) : 0); // UDP payload of one frame
    return a;
}

void LocalInterfacesBlock(QStringList& lines, const QList<platform::NbInterface>& interfaces,
                          const QList<const AdapterStatus*>& statuses)
{
    const QString rule(84, QLatin1Char('-'));
    lines.append(QStringLiteral("------------------- Local Interfaces (retrieved info by NetBIOS) -------------------"));
    lines.append(rule);
    lines.append(QStringLiteral("  #  :      MAC Address     AdpType   SoftVer   MaxDGSize   MaxSessions  Names"));
    lines.append(rule);
    if (interfaces.isEmpty()) {
        lines.append(QStringLiteral("Error: Cannot enumerate network interfaces"));
    } else {
        for (int n = 0; n < interfaces.size(); ++n) {
            const AdapterStatus* a = statuses.value(n);
            QStringList rows;
            QString tail;
            if (a) {
                tail = QString::asprintf(" %6d  %6d.%d  %9d  %10d      ", a->adapterType, a->revMajor, a->revMinor,
                                         a->maxDgramSize, a->maxSess);
                for (int k = 0; k < int(a->names.size()); ++k) {
                    const QString name = LocalBlockName(a->names[k].name);
                    if (k == 0) tail += name;
                    else rows.append(QString(71, QLatin1Char(' ')) + name);
                }
            } else {
                tail = QStringLiteral("  Unknown");
            }
            const QString mac = a ? MacText(a->adapterAddress) : QStringLiteral("??:??:??:??:??:??");
            lines.append(QString::asprintf("%3x  :  ", n) + mac + tail);
            lines.append(rows);
        }
    }
    lines.append(QString(83, QLatin1Char('-')));
    lines.append(QString());
    lines.append(QString());
}

void LocalInterfacesBlock(QStringList& lines)
{
    const QList<platform::NbInterface> interfaces = platform::NbInterfaces();
    QList<std::uint32_t> addresses;
    for (const auto& i : interfaces) addresses.append(i.address);
    const QList<platform::NbReply> replies = platform::NodeStatusAllBlocking(addresses, 2, 250);
    QList<AdapterStatus> statuses;
    for (int k = 0; k < interfaces.size(); ++k) statuses.append(LocalAdapterStatus(interfaces[k], replies[k]));
    QList<const AdapterStatus*> pointers;
    for (const auto& s : statuses) pointers.append(&s);
    LocalInterfacesBlock(lines, interfaces, pointers);
}

QStringList CompactNetBIOS(const QStringList& lines)
{
    QStringList out;
    bool inBlock = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (i == lines.size() - 1) {
            out.append(line);
        } else if (line.contains(QLatin1String("GetStatus")) && line.contains(QLatin1String("Result : Ok"))) {
            out.append(line);
            inBlock = true;
        } else if (inBlock) {
            out.append(line);
            inBlock = !line.isEmpty();
        }
    }
    return out;
}

NetBIOSSettings NetBIOSSettings::fromOptions()
{
    NetBIOSSettings s;
    s.clearOldInfo = Options().Environ.ClearOldInfo;
    s.detail = LoadToolFields().value(QStringLiteral("Environ/NetBIOSDetail"), QStringLiteral("1")) != QLatin1String("0");
    return s;
}

const RecordSchema<NetBIOSName>& NetBIOSName::Schema()
{
    using R = NetBIOSName;
    static const RecordSchema<R> schema{"netbios", {
        {"target", [](const R& r) -> QVariant { return r.target; }},
        {"adapter", [](const R& r) -> QVariant { return r.adapter; }},
        {"code", [](const R& r) -> QVariant { return r.code; }},
        {"result", [](const R& r) -> QVariant { return r.result.isEmpty() ? NetBiosCodeText(r.code) : r.result; }},
        {"mac", [](const R& r) -> QVariant { return r.mac; }},
        {"name", [](const R& r) -> QVariant { return r.name; }},
        {"suffix", [](const R& r) -> QVariant { return r.suffix; }},
        {"type", [](const R& r) -> QVariant { return r.type; }},
        {"state", [](const R& r) -> QVariant { return r.state; }},
    }};
    return schema;
}

// ---- the tool ----

struct TNetBIOSTool::Target {
    QString text;           // as given (trimmed)
    bool dns = false;       // a name with a dot: looked up first
    int dnsState = 0;       // 0 pending, 1 resolved, 2 not resolved
    int lookupError = 0;    // why it was not resolved
    QString address;        // the lookup's first address
    bool headShown = false; // the lookup lines are written
    QList<TNetBIOSThread> queries;
    QList<bool> shown;      // the GetStatus line of query k is written
};

TNetBIOSTool::TNetBIOSTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), stop_(new StopFlag(this)), interfaces_(&CachedInterfaces())
{
}

TNetBIOSTool::~TNetBIOSTool() = default;

bool TNetBIOSTool::start(const NetBIOSRequest& request)
{
    if (running_) return refuse(QStringLiteral("NetBIOS is already running"));
    settings_ = request.settings;
    if (settings_.clearOldInfo) pane_.clear();
    *interfaces_ = platform::NbInterfaces();
    QString error;
    if (!ParseAdapterRange(request.adapters, int(interfaces_->size()), &first_, &last_, &error)) {
        return refuse(error); // a message box on the page, not a pane line
    }
    ++run_;
    stop_->clear();
    failed_ = 0;
    firstFailure_.clear();
    failureText_.clear();
    client_ = std::make_unique<platform::NbtClient>();
    queue_.clear();
    headAdapter_ = -1;
    begun_ = 0;
    fromList_ = request.targets.useList || !request.targets.listLines.isEmpty();
    running_ = true;
    if (fromList_) {
        const QString first = BeginTargets(list_, request.targets);
        if (first.isEmpty()) {
            AppendLine(pane_, QStringLiteral("Scan list is empty. Please, check out the \"Scan List\" page in the "
                                             "Options dialog."));
            running_ = false;
            finishLater(ToolOutcome::Completed);
            return true;
        }
        total_ = list_.Count();
    } else {
        single_ = request.targets.start.trimmed();
        singleTaken_ = false;
        total_ = 1;
    }
    Q_EMIT progress(total_ > 1 ? 0 : -1);
    fill();
    advance();
    return true;
}

void TNetBIOSTool::stop()
{
    if (!running_) return;
    stop_->set();
    end(true);
}

// Keeps the queries of up to `inFlight` targets under way.
void TNetBIOSTool::fill()
{
    while (running_ && queue_.size() < std::max(1, settings_.inFlight)) {
        QString text;
        if (fromList_) {
            if (list_.Current().isEmpty()) return;
            text = list_.Current().trimmed();
            list_.Next();
        } else {
            if (singleTaken_) return;
            singleTaken_ = true;
            text = single_;
        }
        auto t = std::make_shared<Target>();
        t->text = text;
        t->dns = text.contains(QLatin1Char('.')) && !ParseDottedIPv4(text);
        for (int n = first_; n <= last_; ++n) {
            TNetBIOSThread q;
            q.target = text;
            q.adapter = n;
            t->queries.append(q);
            t->shown.append(false);
        }
        queue_.append(t);
        if (t->dns) {
            const quint64 run = run_;
            std::weak_ptr<Target> weak = t;
            ResolveName(text, stop_, this, [this, run, weak](bool ok, const THostEntry& entry, int error) {
                auto target = weak.lock();
                if (!target || run != run_ || !running_) return;
                if (ok && !entry.addresses.isEmpty()) {
                    target->dnsState = 1;
                    target->address = entry.addresses.first().text();
                    launch(*target);
                } else {
                    target->dnsState = 2;
                    target->lookupError = error;
                }
                advance();
            });
        } else {
            t->dnsState = 1;
            launch(*t);
        }
    }
}

void TNetBIOSTool::launch(Target& t)
{
    for (auto& q : t.queries) {
        if (t.dns) q.target = t.address;
        launchAdapter(t, q);
    }
}

void TNetBIOSTool::launchAdapter(Target& t, TNetBIOSThread& q)
{
    Q_UNUSED(t);
    if (q.adapter < 0 || q.adapter >= interfaces_->size()) return initDone(q, nrc::BadLana);
    if (IsLocalTarget(q.target)) return initDone(q, nrc::Ok);
    if (const auto addr = ParseDottedIPv4(q.target)) {
        q.address = *addr;
        return initDone(q, nrc::Ok);
    }
    // A NetBIOS name: a broadcast name query on the interface, then the system's resolver.
    const QByteArray name = q.target.toUpper().toLatin1();
    TNetBIOSThread* qp = &q;
    const quint64 run = run_;
    const std::uint32_t broadcast = interfaces_->at(q.adapter).broadcast;
    q.query = client_->query(
        broadcast, true,
        [name](std::uint16_t id) { return codec::nbns::BuildNameQuery(id, name.toStdString(), 0x20, true); },
        [this, qp, run, name](const platform::NbReply& reply) {
            if (run != run_ || !running_) return;
            qp->query = 0;
            if (reply) {
                const auto a = codec::nbns::DecodeNameQueryAnswer(*reply);
                if (a && a.value->rcode == 0 && !a.value->addresses.empty()) {
                    qp->address = a.value->addresses.front();
                    initDone(*qp, nrc::Ok);
                    advance();
                    return;
                }
            }
            ResolveName(QString::fromLatin1(name), stop_, this, [this, qp, run](bool ok, const THostEntry& entry, int) {
                if (run != run_ || !running_) return;
                if (ok && !entry.addresses.isEmpty() && entry.addresses.first().isIPv4()) {
                    qp->address = ntohl(entry.addresses.first().ipv4());
                    initDone(*qp, nrc::Ok);
                } else {
                    initDone(*qp, nrc::NoCall);
                }
                advance();
            });
        },
        {settings_.sends, settings_.intervalMs});
}

void TNetBIOSTool::initDone(TNetBIOSThread& q, int code)
{
    q.initCode = code;
    if (code != nrc::Ok) {
        q.done = true;
        return;
    }
    statusQuery(q);
}

void TNetBIOSTool::statusQuery(TNetBIOSThread& q)
{
    TNetBIOSThread* qp = &q;
    const quint64 run = run_;
    if (client_->error() != 0) {
        q.code = 63; // no socket: NETBIOS not loaded
        q.done = true;
        return;
    }
    const bool local = IsLocalTarget(q.target);
    const platform::NbInterface iface = interfaces_->at(q.adapter);
    const std::uint32_t to = local ? iface.address : q.address;
    platform::NbtClient::Timing timing{settings_.sends, settings_.intervalMs};
    if (local) timing = {1, 300}; // the own name server answers at once, or there is none
    q.query = client_->query(
        to, false, [](std::uint16_t id) { return codec::nbns::BuildNodeStatusRequest(id); },
        [this, qp, run, local, iface](const platform::NbReply& reply) {
            if (run != run_ || !running_) return;
            qp->query = 0;
            if (local) {
                qp->buffer = LocalAdapterStatus(iface, reply).toBuffer();
                qp->code = nrc::Ok;
            } else if (!reply) {
                qp->code = nrc::CmdTimeout;
            } else if (const auto d = codec::nbns::DecodeNodeStatus(*reply)) {
                const AdapterStatus a = AdapterStatus::fromNodeStatus(*d.value);
                qp->buffer = a.toBuffer();
                qp->code = a.truncated ? nrc::Incomplete : nrc::Ok;
            } else {
                qp->code = nrc::SysError;
                qp->why = QString::fromStdString(d.error);
            }
            qp->done = true;
            advance();
        },
        timing);
}

void TNetBIOSTool::emitRecords(const TNetBIOSThread& q, const AdapterStatus* status)
{
    const int code = q.initCode != nrc::Ok ? q.initCode : q.code;
    NetBIOSName base;
    base.target = q.target;
    base.adapter = q.adapter;
    base.code = code;
    if (status) base.mac = MacText(status->adapterAddress);
    base.result = q.initCode != nrc::Ok ? NetBiosCodeText(code) : codeText(q);
    if (!status || status->names.empty()) {
        Q_EMIT record(MakeRecord(base));
        return;
    }
    for (const auto& e : status->names) {
        NetBIOSName r = base;
        r.name = QString::fromLatin1(codec::nbns::DisplayName(e.name));
        r.suffix = QStringLiteral("%1").arg(e.number, 2, 16, QLatin1Char('0'));
        r.type = (e.flags & 0x80) ? QStringLiteral("GROUP") : QStringLiteral("UNIQUE");
        r.state = NameStateText(e.flags).trimmed();
        Q_EMIT record(MakeRecord(r));
    }
}

// Writes what is ready, in target and adapter order.
void TNetBIOSTool::advance()
{
    while (running_ && !queue_.isEmpty()) {
        Target& t = *queue_.first();
        if (headAdapter_ < 0) {
            if (!t.headShown) {
                if (total_ > 1) Q_EMIT progress(double(begun_) * 100.0 / total_);
                ++begun_;
                if (t.dns) {
                    AppendLine(pane_, QStringLiteral("Start address (") + t.text
                                          + QStringLiteral(") is not a valid IP address"));
                    AppendLine(pane_, QStringLiteral("Lookup in DNS .. "));
                }
                t.headShown = true;
            }
            if (t.dnsState == 0) return;
            if (t.dns) {
                if (t.dnsState == 2) {
                    AppendToLastLine(pane_, QStringLiteral(" not resolved"));
                    if (t.lookupError == platform::kBadDottedAddress)
                        AppendToLastLine(pane_, QStringLiteral(": ") + platform::ErrorText(t.lookupError));
                    noStatus(t.text, QStringLiteral("not resolved"));
                    queue_.removeFirst();
                    if (!fromList_) return end(false);
                    fill();
                    continue;
                }
                AppendToLastLine(pane_, QStringLiteral("resolved : ") + t.address);
            }
            headAdapter_ = 0;
        }
        while (headAdapter_ < t.queries.size()) {
            if (stop_->isSet()) return end(true);
            TNetBIOSThread& q = t.queries[headAdapter_];
            if (!t.shown[headAdapter_]) {
                if (q.initCode < 0) return;
                AppendLine(pane_, QString());
                AppendLine(pane_, QStringLiteral("GetStatus (Machine : ") + q.target + QStringLiteral("  Interface : ")
                                      + QString::number(q.adapter) + QStringLiteral(") .. "));
                t.shown[headAdapter_] = true;
                if (q.initCode != nrc::Ok) {
                    AppendToLastLine(pane_, QStringLiteral("Init error: ") + NetBiosCodeText(q.initCode));
                    noStatus(q.target, NetBiosCodeText(q.initCode));
                    emitRecords(q, nullptr);
                    ++headAdapter_;
                    continue;
                }
            }
            if (!q.done) return;
            AppendToLastLine(pane_, QStringLiteral("Result : ") + codeText(q));
            if (q.code != nrc::Ok) noStatus(q.target, codeText(q));
            if (q.code == nrc::Ok) {
                const auto status = AdapterStatus::fromBuffer(q.buffer);
                for (const QString& line : NetBiosStatusLines(*status.value, settings_.detail)) AppendLine(pane_, line);
                AppendLine(pane_, QString());
                emitRecords(q, &*status.value);
            } else {
                emitRecords(q, nullptr);
            }
            ++headAdapter_;
        }
        queue_.removeFirst();
        headAdapter_ = -1;
        fill();
    }
    if (running_ && queue_.isEmpty()) end(false);
}

void TNetBIOSTool::end(bool stopped)
{
    running_ = false;
    ++run_; // late answers of this run are dropped
    queue_.clear();
    // An answer may be ending the run from inside the client's own handler.
    if (client_) client_.release()->deleteLater();
    // The closing empty line is the caller's (the page frame or the CLI).
    Q_EMIT progress(-1);
    if (!stopped && failed_ > 0) {
        failureText_ = failed_ == 1 ? firstFailure_
                                    : QStringLiteral("%1 queries got no status (first %2)").arg(failed_).arg(firstFailure_);
        finishLater(ToolOutcome::Failed);
        return;
    }
    finishLater(stopped ? ToolOutcome::Stopped : ToolOutcome::Completed);
}

void TNetBIOSTool::noStatus(const QString& target, const QString& why)
{
    if (failed_++ == 0) firstFailure_ = target + QStringLiteral(": ") + why;
}

QString TNetBIOSTool::codeText(const TNetBIOSThread& q)
{
    const QString text = NetBiosCodeText(q.code);
    return q.why.isEmpty() ? text : text + QStringLiteral(" (") + q.why + QLatin1Char(')');
}
