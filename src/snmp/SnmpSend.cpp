#include "snmp/SnmpSend.h"

#include "codec/snmp.h"
#include "codec/snmpvalue.h"
#include "platform/resolver.h"
#include "platform/sockerr.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

std::string oidText(const QString& oid)
{
    QString t = oid.trimmed();
    if (t.startsWith(QLatin1Char('.'))) t.remove(0, 1);
    return t.toStdString();
}

QString socketText(int err) { return platform::SocketErrorMessage(platform::SocketErrorFromErrno(err)); }

bool resolve(QString host, int port, platform::SocketAddress* out)
{
    int family = AF_UNSPEC;
    if (host.endsWith(QLatin1String("::ipv6"), Qt::CaseInsensitive)) {
        family = AF_INET6;
        host.chop(6);
    } else if (host.endsWith(QLatin1String("::ipv4"), Qt::CaseInsensitive)) {
        family = AF_INET;
        host.chop(6);
    }
    host = host.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
    const QByteArray latin = host.toLatin1();
    if (family != AF_INET6 && !host.contains(QLatin1Char(':'))) {
        if (const auto v4 = platform::ParseIPv4Literal(latin); v4 && host.count(QLatin1Char('.')) == 3) {
            auto* sin = reinterpret_cast<sockaddr_in*>(&out->storage);
            sin->sin_family = AF_INET;
            sin->sin_port = htons(quint16(port));
            sin->sin_addr.s_addr = *v4;
            out->length = sizeof(sockaddr_in);
            return true;
        }
    }
    if (family != AF_INET) {
        if (const auto v6 = platform::ParseIPv6Literal(latin)) {
            if (!platform::IPv6SocketsAvailable()) return false;
            auto* sin6 = reinterpret_cast<sockaddr_in6*>(&out->storage);
            sin6->sin6_family = AF_INET6;
            sin6->sin6_port = htons(quint16(port));
            std::memcpy(&sin6->sin6_addr, v6->data(), 16);
            out->length = sizeof(sockaddr_in6);
            return true;
        }
    }
    if (host.isEmpty() || host.contains(QLatin1Char(':'))) return false;
    for (int fam : {AF_INET, AF_INET6}) {
        if (family != AF_UNSPEC && fam != family) continue;
        if (fam == AF_INET6 && !platform::IPv6SocketsAvailable()) continue;
        platform::ResolvedHost r = platform::ResolveHost(host, fam);
        if (r.error == 0 && !r.addresses.empty()) {
            *out = r.addresses.front();
            if (fam == AF_INET)
                reinterpret_cast<sockaddr_in*>(&out->storage)->sin_port = htons(quint16(port));
            else
                reinterpret_cast<sockaddr_in6*>(&out->storage)->sin6_port = htons(quint16(port));
            return true;
        }
    }
    return false;
}

std::optional<qint32> peekRequestId(const QByteArray& data)
{
    return codec::snmp::peekRequestId({reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())});
}

const char* const kPhysAddressColumns[] = {
    "1.3.6.1.2.1.2.2.1.6.",  "1.3.6.1.2.1.3.1.1.2.",  "1.3.6.1.2.1.4.22.1.2.",   "1.3.6.1.2.1.12.3.1.2.",
    "1.3.6.1.3.1.1.23.1.2.", "1.3.6.1.3.1.1.24.1.3.", "1.3.6.1.2.1.31.1.4.1.1.",
};

bool isControl(char c) { return (uchar(c) < 0x20 && c != '\r' && c != '\n') || uchar(c) == 0x7F; }

QByteArray percentHex(const QByteArray& bytes)
{
    QByteArray out;
    out.reserve(bytes.size() * 3);
    static const char digits[] = "0123456789ABCDEF";
    for (char c : bytes) {
        out += '%';
        out += digits[uchar(c) >> 4];
        out += digits[uchar(c) & 15];
    }
    return out;
}

} // namespace

qint32 NewRequestId() { return qint32(QRandomGenerator::global()->bounded(1, 0x7FFFFFFF)); }

TSNMPRec::TSNMPRec() : RequestID(NewRequestId()) {}

void TSNMPRec::AddVarBind(const QString& oid, const QByteArray& value, int type)
{
    binds_.append(TSNMPMib{oid, value, type});
}

void TSNMPRec::DeleteVarBind(int index)
{
    if (index >= 0 && index < binds_.size()) binds_.removeAt(index);
}

const TSNMPMib* TSNMPRec::VarBindAt(int index) const
{
    return index >= 0 && index < binds_.size() ? &binds_.at(index) : nullptr;
}

int TSNMPRec::FindVarBind(const QString& oid) const
{
    const std::string want = oidText(oid);
    for (int i = 0; i < binds_.size(); ++i)
        if (oidText(binds_.at(i).OID) == want) return i;
    return -1;
}

void TSNMPRec::Clear()
{
    Version = 0;
    Community = "public";
    PDUType = ErrorStatus = ErrorIndex = 0;
    Enterprise.clear();
    AgentAddress.clear();
    GenericTrap = SpecificTrap = 0;
    TimeStamp = 0;
    binds_.clear();
}

QByteArray TSNMPRec::Encode(QString* error) const
{
    codec::snmp::Message m;
    m.version = Version;
    m.community = Community.toStdString();
    m.pduType = std::uint8_t(PDUType);
    m.requestId = RequestID;
    m.errorStatus = ErrorStatus;
    m.errorIndex = ErrorIndex;
    m.enterprise = oidText(Enterprise);
    m.agentAddress = AgentAddress.toStdString();
    m.genericTrap = GenericTrap;
    m.specificTrap = SpecificTrap;
    m.timeStamp = TimeStamp;
    for (const TSNMPMib& b : binds_)
        m.varbinds.push_back({oidText(b.OID), std::uint8_t(b.ValueType), b.Value.toStdString()});
    const auto bytes = codec::snmp::encode(m);
    if (!bytes) {
        if (error) *error = QString::fromStdString(bytes.error);
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(bytes.value->data()), qsizetype(bytes.value->size()));
}

bool TSNMPRec::Decode(const QByteArray& data, QString* error)
{
    const auto d =
        codec::snmp::decode({reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())});
    if (!d) {
        if (error) *error = QString::fromStdString(d.error);
        return false;
    }
    const codec::snmp::Message& m = *d.value;
    Version = m.version;
    Community = QByteArray::fromStdString(m.community);
    PDUType = m.pduType;
    RequestID = m.requestId;
    ErrorStatus = m.errorStatus;
    ErrorIndex = m.errorIndex;
    Enterprise = QString::fromStdString(m.enterprise);
    AgentAddress = QString::fromStdString(m.agentAddress);
    GenericTrap = m.genericTrap;
    SpecificTrap = m.specificTrap;
    TimeStamp = m.timeStamp;
    binds_.clear();
    for (const auto& vb : m.varbinds) AddVarBind(QString::fromStdString(vb.oid), QByteArray::fromStdString(vb.value), vb.type);
    return true;
}

namespace {
thread_local const std::atomic_bool* exchangeCancel = nullptr;
bool exchangeCanceled() { return exchangeCancel && exchangeCancel->load(); }
} // namespace

void SetExchangeCancel(const std::atomic_bool* flag)
{
    exchangeCancel = flag;
}

UdpExchangeResult UdpExchange(const QString& host, int port, int timeoutMs, int localPort, const QByteArray& request,
                              int bufferSize, const std::function<bool(const QByteArray&)>& accept)
{
    UdpExchangeResult r;
    platform::SocketAddress addr;
    if (!resolve(host, port, &addr)) {
        r.count = -2;
        r.error = QStringLiteral("Cannot resolve server name to IP address");
        return r;
    }
    const int fd = ::socket(addr.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        r.count = -3;
        r.error = socketText(errno);
        return r;
    }
    auto fail = [&](int code, int err) {
        r.count = code;
        r.error = socketText(err);
        ::close(fd);
        return r;
    };
    if (localPort > 0) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        platform::SocketAddress local;
        local.storage.ss_family = sa_family_t(addr.family());
        if (addr.family() == AF_INET) {
            reinterpret_cast<sockaddr_in*>(&local.storage)->sin_port = htons(quint16(localPort));
            local.length = sizeof(sockaddr_in);
        } else {
            reinterpret_cast<sockaddr_in6*>(&local.storage)->sin6_port = htons(quint16(localPort));
            local.length = sizeof(sockaddr_in6);
        }
        if (::bind(fd, local.get(), local.length) != 0) return fail(-8, errno);
    }
    // Connected: the kernel drops datagrams from other sources and reports ICMP errors.
    if (::connect(fd, addr.get(), addr.length) != 0) return fail(-4, errno);
    if (!request.isEmpty() && ::send(fd, request.constData(), size_t(request.size()), 0) < 0) return fail(-4, errno);
    if (bufferSize <= 0) {
        ::close(fd);
        return r;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray buf(bufferSize, Qt::Uninitialized);
    while (true) {
        const qint64 left = qint64(timeoutMs) - clock.elapsed();
        if (exchangeCanceled()) {
            r.count = 0;
            r.error = QStringLiteral("Canceled");
            ::close(fd);
            return r;
        }
        pollfd p{fd, POLLIN, 0};
        const int slice = exchangeCancel ? int(std::min<qint64>(left, 100)) : int(left);
        const int ready = left > 0 ? ::poll(&p, 1, slice) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return fail(-5, errno);
        if (ready == 0 && clock.elapsed() < timeoutMs) continue;
        if (ready == 0) {
            r.count = 0;
            r.error = QStringLiteral("Timeout");
            ::close(fd);
            return r;
        }
        const ssize_t n = ::recv(fd, buf.data(), size_t(buf.size()), 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return fail(-5, errno);
        }
        QByteArray got = buf.left(qsizetype(n));
        if (accept && !accept(got)) continue;
        ::close(fd);
        r.count = int(n);
        r.reply = std::move(got);
        return r;
    }
}

int TSNMPSend::tryWaitMs() const
{
    if (exactTimeout) return qMax(1, Timeout);
    return qMax(1, Timeout / 1000) * 1000;
}

bool TSNMPSend::SendRequest(TSNMPRec& request, TSNMPRec& reply)
{
    ErrorText.clear();
    request.RequestID = NewRequestId();
    QString err;
    Buffer = request.Encode(&err);
    if (Buffer.isEmpty()) {
        ErrorText = QStringLiteral("SNMP send error") + err;
        return false;
    }
    const qint32 id = request.RequestID;
    // A datagram that decodes with another ID belongs to an earlier request;
    // one that does not decode is taken (and reported as invalid).
    const auto ours = [id](const QByteArray& data) {
        const auto got = peekRequestId(data);
        return !got || *got == id;
    };
    for (int attempt = 0; attempt < qMax(1, Retries); ++attempt) {
        const UdpExchangeResult r = UdpExchange(Host, Port, tryWaitMs(), 0, Buffer, 8192, ours);
        if (r.count > 0) {
            if (!reply.Decode(r.reply)) {
                ErrorText = QStringLiteral("Invalid response from SNMP agent");
                return false;
            }
            return true;
        }
        ErrorText = r.error;
        if (r.count == -2 || r.count == -3) break;  // the same failure on every try
        if (exchangeCanceled()) break;
    }
    return false;
}

TSnmpToolRec SetTarget(const QString& host, int defaultPort, int timeoutMs, int retries, int version,
                       const QByteArray& community, bool floatFlag)
{
    TSnmpToolRec t;
    QString text = host;
    QString suffix;
    const int at = text.indexOf(QLatin1String("::ipv"), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        suffix = text.mid(at, 5 + 100);
        text.truncate(at);
    }
    t.Port = defaultPort;
    if (text.count(QLatin1Char(':')) <= 1) {
        const int colon = text.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            bool ok = false;
            const int port = text.mid(colon + 1, 6).toInt(&ok);
            t.Port = ok ? port : defaultPort;
            text.truncate(colon);
        }
    }
    t.Host = text + suffix;
    t.Timeout = timeoutMs;
    t.Retries = retries;
    t.Version = version;
    t.Community = community;
    t.Float = floatFlag;
    return t;
}

std::unique_ptr<TSNMPSend> NewRequest(const TSnmpToolRec& target)
{
    auto s = std::make_unique<TSNMPSend>();
    s->Host = target.Host;
    s->Port = target.Port;
    s->Retries = target.Retries;
    s->Timeout = target.Timeout;
    s->Query.Clear();
    s->Reply.Clear();
    s->Query.Version = target.Version;
    s->Query.Community = target.Community;
    return s;
}

QString SnmpErrorText(int status)
{
    static const char* const texts[] = {nullptr,
                                        "Too big",
                                        "No such name",
                                        "Bad value",
                                        "Read only",
                                        "General error",
                                        "No access",
                                        "Wrong type",
                                        "Wrong length",
                                        "Wrong encoding",
                                        "Wrong value",
                                        "No creation",
                                        "Inconsistent calue",
                                        "Resource unavailable",
                                        "Commit failed",
                                        "Undo failed",
                                        "Authorization error",
                                        "Not writable",
                                        "Inconsistent name"};
    if (status >= 1 && status <= 18) return QStringLiteral("SNMP error: ") + QLatin1String(texts[status]);
    return QStringLiteral("SNMP error: #") + QString::number(status);
}

SnmpValue ReadVarBind(const TSNMPRec& reply, const QString& oid, bool floatFlag)
{
    SnmpValue v;
    v.oid = oid;
    if (reply.ErrorStatus != 0) {
        v.error = SnmpErrorText(reply.ErrorStatus);
        return v;
    }
    const int index = oid.isEmpty() ? (reply.VarBindCount() > 0 ? 0 : -1) : reply.FindVarBind(oid);
    const TSNMPMib* b = reply.VarBindAt(index);
    if (!b) {
        v.type = snmptag::Null;
        v.error = QStringLiteral("SNMP error: no value returned");
        return v;
    }
    v.oid = b->OID;
    v.type = b->ValueType;
    v.value = b->Value;
    switch (b->ValueType) {
    case snmptag::OctetString: {
        QByteArray s = b->Value;
        if (s.size() >= 2 && s.endsWith('\0')) {
            const QByteArray head = s.left(s.size() - 1);
            if (std::none_of(head.begin(), head.end(), isControl)) s = head;
        }
        const std::string o = oidText(b->OID);
        if (std::any_of(s.begin(), s.end(), isControl)) {
            s = percentHex(s);
        } else if (std::any_of(std::begin(kPhysAddressColumns), std::end(kPhysAddressColumns),
                               [&o](const char* p) { return o.rfind(p, 0) == 0; })) {
            s = percentHex(s);
        } else {
            s.replace('\n', "%0A");
            s.replace('\r', "%0D");
        }
        v.value = s;
        break;
    }
    case snmptag::Opaque: {
        const QByteArray& o = b->Value;
        if (!floatFlag) break;
        if (const auto f = codec::snmpvalue::OpaqueFloat({reinterpret_cast<const std::uint8_t*>(o.constData()),
                                                          std::size_t(o.size())})) {
            v.value = QString::asprintf("%4.2f", *f).toLatin1();
            v.type = snmptag::Float;
        }
        break;
    }
    case snmptag::NoSuchObject:
        v.value.clear();
        v.error = QStringLiteral("SNMP error: No such object");
        return v;
    case snmptag::NoSuchInstance:
        v.value.clear();
        v.error = QStringLiteral("SNMP error: No such instance");
        return v;
    case snmptag::EndOfMibView:
        v.value.clear();
        v.error = QStringLiteral("SNMP error: End of MIB view");
        return v;
    default:
        break;
    }
    v.ok = true;
    return v;
}

SnmpValue GetValue(TSNMPSend& request, const QString& oid, int pduType)
{
    request.Query.PDUType = pduType;
    request.Query.ErrorStatus = request.Query.ErrorIndex = 0;
    while (request.Query.VarBindCount()) request.Query.DeleteVarBind(0);
    while (request.Reply.VarBindCount()) request.Reply.DeleteVarBind(0);
    request.Query.AddVarBind(oid, {}, snmptag::Null);
    if (!request.Execute()) {
        SnmpValue v;
        v.oid = oid;
        v.error = request.ErrorText;
        return v;
    }
    return ReadVarBind(request.Reply, QString(), false);
}

WalkResult WalkBindings(TSNMPSend& request, const QString& base, int maxCount, bool bulk,
                        const std::function<bool(const TSNMPMib&)>& each)
{
    WalkResult w;
    const std::string root = oidText(base);
    QString last = QString::fromStdString(root);
    while (w.count < maxCount) {
        request.Query.PDUType = bulk ? snmptag::GetBulkRequest : snmptag::GetNextRequest;
        request.Query.ErrorStatus = 0;
        request.Query.ErrorIndex = bulk ? qMin(kMaxRepetitions, maxCount - w.count) : 0;
        while (request.Query.VarBindCount()) request.Query.DeleteVarBind(0);
        request.Query.AddVarBind(last, {}, snmptag::Null);
        if (!request.Execute()) {
            w.error = request.ErrorText;
            return w;
        }
        const TSNMPRec& r = request.Reply;
        if (r.ErrorStatus != 0) {
            // noSuchName answers a GetNext past the last object of an SNMPv1 agent.
            if (w.count == 0 && r.ErrorStatus != 2) w.error = SnmpErrorText(r.ErrorStatus);
            return w;
        }
        if (r.VarBindCount() == 0) {
            w.broken = QStringLiteral("the reply holds no variable bindings");
            return w;
        }
        for (int i = 0; i < r.VarBindCount(); ++i) {
            const TSNMPMib& b = *r.VarBindAt(i);
            const std::string o = oidText(b.OID);
            if (codec::snmp::isException(std::uint8_t(b.ValueType)) || !codec::snmp::oidStartsWith(o, root))
                return w;
            if (codec::snmp::compareOids(o, last.toStdString()) <= 0) {
                w.broken = QStringLiteral("OID not increasing: .%1 >= .%2")
                               .arg(last, QString::fromStdString(o));
                return w;
            }
            if (!each(b)) return w;
            last = QString::fromStdString(o);
            if (++w.count >= maxCount) return w;
        }
    }
    return w;
}

WalkResult Walk(TSNMPSend& request, const QString& base, int maxCount, bool floatFlag, QStringList* list)
{
    TSNMPRec one;
    return WalkBindings(request, base, maxCount, request.Query.Version != 0, [&](const TSNMPMib& b) {
        one.Clear();
        one.AddVarBind(b.OID, b.Value, b.ValueType);
        list->append(QString::fromUtf8(ReadVarBind(one, QString(), floatFlag).value));
        return true;
    });
}
