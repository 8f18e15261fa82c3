#include "clients/nslookup.h"

#include "app/settings.h"
#include "codec/dns.h"
#include "net/AddrList.h"
#include "net/hostdesc.h"
#include "net/lookupcalls.h"
#include "platform/cnamechain.h"
#include "platform/idna.h"
#include "platform/resolver.h"
#include "platform/sockerr.h"
#include "scanners/ScanLists.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <span>


NsLookupSettings NsLookupSettings::fromOptions()
{
    const auto& o = Options().Lookup;
    NsLookupSettings s;
    s.mode = o.Mode;
    s.server = o.Server;
    s.port = o.Port;
    s.protocol = o.Protocol;
    s.retries = o.Retries;
    s.timeout = o.Timeout;
    s.recursion = o.Recursion;
    s.query = o.Query;
    s.replyMode = o.ReplyMode;
    return s;
}

QString NormaliseLookupHost(const QString& text)
{
    QString host = text.trimmed().left(60);
    for (const QLatin1String prefix : {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://")})
        if (host.startsWith(prefix, Qt::CaseInsensitive)) host.remove(0, prefix.size());
    if (host.endsWith(QLatin1Char('/'))) host.chop(1);
    return host;
}

DnsQuestion QuestionFor(const QString& target, std::uint16_t qtype)
{
    DnsQuestion q{target, qtype, false};
    // A name outside ASCII: its A-labels, or IDNA's refusal.
    if (const platform::AsciiName ascii = platform::ToAsciiName(target); ascii.converted) {
        q.international = ascii.ok();
        if (ascii.ok()) q.name = QString::fromLatin1(ascii.ascii);
        else q.idnaError = ascii.error;
        return q;
    }
    // IPv6 address texts ("::1", "fe80::1") hold no letter or hex letters only: try them first.
    if (target.contains(QLatin1Char(':'))) {
        if (const auto v6 = platform::ParseIPv6Literal(target.toLatin1())) {
            std::uint8_t a[16];
            for (int i = 0; i < 16; ++i) a[i] = (*v6)[size_t(i)];
            return {QString::fromStdString(codec::dns::reverseName6(a)), codec::dns::type::PTR, false};
        }
    }
    for (const QChar c : target)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return q;
    const auto v4 = ParseDottedIPv4(target);
    if (target.size() > 241 || !v4) return {target, qtype, true};
    const std::uint8_t a[4] = {std::uint8_t(*v4 >> 24), std::uint8_t(*v4 >> 16), std::uint8_t(*v4 >> 8),
                               std::uint8_t(*v4)};
    return {QString::fromStdString(codec::dns::reverseName4(a)), codec::dns::type::PTR, false};
}

NsLookupTool::NsLookupTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), stopFlag_(new StopFlag(this))
{
    aliasChain = platform::CanonicalNameChain;
}

NsLookupTool::~NsLookupTool()
{
    batch_.abandon();
}

// Queries wait for their time-out and cannot be interrupted: they run on the
// application's pool, and a closed tool's late answers are dropped there.
template <class T>
void NsLookupTool::onWorker(std::function<T()> work, std::function<void(const T&)> done)
{
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    if (!pool) return;
    pool->run(
        this, [work = std::move(work)](const platform::CancelToken&) { return work(); },
        [this, g = generation_, done = std::move(done)](const T& result) {
            if (g == generation_ && running_) done(result);
        });
}

void NsLookupTool::queryOnWorker(const DnsQueryParams& params, std::function<void(const DnsQueryResult&)> done)
{
    onWorker<DnsQueryResult>(
        [params, q = query]() -> DnsQueryResult {
            try {
                return q(params);
            } catch (const std::exception& e) {
                return DnsQueryResult{-10, QString::fromLocal8Bit(e.what()), {}, false};
            }
        },
        std::move(done));
}

const RecordSchema<NsLookupResult>& NsLookupResult::Schema()
{
    using R = NsLookupResult;
    static const RecordSchema<R> schema{"lookup", {
        {"target", [](const R& r) -> QVariant { return r.target; }},
        {"mode", [](const R& r) -> QVariant { return r.advanced ? QStringLiteral("advanced") : QStringLiteral("standard"); }},
        {"server", [](const R& r) -> QVariant { return r.advanced ? QVariant(r.server) : QVariant(); }},
        {"query", [](const R& r) -> QVariant { return r.advanced && r.query.isEmpty() ? QVariant() : QVariant(r.query); }},
        {"type", [](const R& r) -> QVariant { return r.advanced ? QVariant(r.type) : QVariant(); }},
        {"protocol", [](const R& r) -> QVariant { return r.advanced && !r.protocol.isEmpty() ? QVariant(r.protocol) : QVariant(); }},
        {"rcode", [](const R& r) -> QVariant { return r.rcode >= 0 ? QVariant(r.rcode) : QVariant(); }},
        {"answers", [](const R& r) -> QVariant { return r.answers; }},
        {"error", [](const R& r) -> QVariant { return r.error; }},
    }};
    return schema;
}

bool NsLookupTool::start(const NsLookupRequest& request)
{
    if (running_) return refuse(QStringLiteral("A lookup is already running"));
    request_ = request;
    targets_ = request.targets;
    if (request.useList) {
        targets_.clear();
        TAddrList list;
        for (QString t = list.SetList(ScanList(request.scanListMode == 1 ? ScanListLookup : ScanListGlobal));
             !t.isEmpty(); t = list.Next())
            targets_.append({t, 0});
        if (targets_.isEmpty()) {
            const QString why =
                QStringLiteral("Scan list is empty. Please, check out the \"Scan List\" page in the Options dialog.");
            AppendLine(pane_, why);
            return refuse(why);
        }
    }
    for (NsLookupTarget& t : targets_) t.text = t.text.trimmed();
    targets_.removeIf([](const NsLookupTarget& t) { return t.text.isEmpty(); });
    if (targets_.isEmpty()) {
        const QString why = QStringLiteral("Host name or address not specified.");
        AppendLine(pane_, why);
        return refuse(why);
    }
    ++generation_;
    running_ = true;
    stopFlag_->clear();
    index_ = 0;
    unanswered_ = 0;
    firstFault_.clear();
    failureText_.clear();
    blankBefore_ = false;
    ahead_.clear();
    waitingFor_ = -1;
    batch_.abandon();
    batch_ = {};
    Q_EMIT progress(targets_.size() > 1 ? 0.0 : -1.0);
    QMetaObject::invokeMethod(this, [this, g = generation_] { if (g == generation_ && running_) nextTarget(); },
                              Qt::QueuedConnection);
    return true;
}

void NsLookupTool::stop()
{
    if (!running_) return;
    ++generation_; // the worker's late answer and a pending lookup are dropped
    stopFlag_->set();
    batch_.abandon();
    AppendLine(pane_, QStringLiteral("Canceled by user"));
    finish(ToolOutcome::Stopped);
}

void NsLookupTool::noAnswer(const QString& target, const QString& why)
{
    if (unanswered_++ == 0) firstFault_ = target + QStringLiteral(": ") + why;
}

void NsLookupTool::finish(ToolOutcome outcome)
{
    if (!running_) return;
    running_ = false;
    if (outcome == ToolOutcome::Completed && unanswered_ > 0) {
        outcome = ToolOutcome::Failed;
        failureText_ = targets_.size() == 1 ? firstFault_
                                            : QStringLiteral("%1 of %2 targets got no answer (first %3)")
                                                  .arg(unanswered_).arg(targets_.size()).arg(firstFault_);
    }
    if (targets_.size() > 1) Q_EMIT progress(-1);
    finishLater(outcome);
}

void NsLookupTool::nextTarget()
{
    if (index_ >= targets_.size()) {
        finish(ToolOutcome::Completed);
        return;
    }
    if (targets_.size() > 1) Q_EMIT progress(index_ * 100.0 / targets_.size());
    if (blankBefore_) AppendLine(pane_, QString());
    blankBefore_ = false;
    const NsLookupTarget& t = targets_[index_];
    if (request_.settings.mode == 1) {
        std::uint16_t qtype = t.qtype;
        if (qtype == 0) {
            const int i = qBound(0, request_.settings.query, kDnsQueryTypeCount - 1);
            qtype = kDnsQueryTypes[i].number;
        }
        advancedLookup(t.text, qtype);
    } else {
        standardLookup(t.text);
    }
}

void NsLookupTool::targetDone()
{
    ++index_;
    nextTarget();
}

// ---- standard mode ----

namespace {

QString described(const QString& name)
{
    if (!Options().Environ.ShowHostsDescription) return name;
    const QString d = HostDescription(name);
    if (d.isEmpty()) return name;
    return name.leftJustified(25) + QStringLiteral("  (") + d + QLatin1Char(')');
}

} // namespace

void NsLookupTool::standardLookup(const QString& target)
{
    // A name outside ASCII: the resolver is asked for its A-labels (a refusal comes back as its error).
    if (const platform::AsciiName ascii = platform::ToAsciiName(target); ascii.converted && ascii.ok())
        AppendLine(pane_, platform::InternationalNameLine(target, ascii.ascii));
    AppendLine(pane_, QStringLiteral("look ") + target + QStringLiteral(" ..."));
    const quint64 g = generation_;
    auto done = [this, g, target](bool ok, const THostEntry& e, int error) {
        if (g != generation_ || !running_) return;
        if (!ok || e.aliases.size() > 0 || TVarSin::fromLiteral(target) || !aliasChain) {
            standardDone(target, ok, error, e, e.aliases);
            return;
        }
        // The aliases: the resolver's canonical-name chain, on a worker.
        auto chain = aliasChain;
        onWorker<QStringList>([chain, target] { return chain(target); },
                              [this, target, e](const QStringList& aliases) { standardDone(target, true, 0, e, aliases); });
    };
    if (ParseDottedIPv4(target)) {
        ResolveAddress(target, stopFlag_, this, done);
    } else if (const auto v6 = TVarSin::fromLiteral(target); v6 && v6->isIPv6()) {
        // An IPv6 address text is an address, not a name: its reverse lookup.
        StartLookup(LookupQuery::reverseOf(*v6), stopFlag_, this,
                    [done](const LookupResult& r) { done(r.ok(), r.entry, r.error); });
    } else {
        ResolveName(target, stopFlag_, this, done);
    }
}

void NsLookupTool::standardDone(const QString& target, bool ok, int error, const THostEntry& e,
                                const QStringList& aliases)
{
    // "No such name" and "no data" are the resolver's answers; anything else is none.
    const bool answered = ok || error == 11001 || error == 11004;
    const QString why = answered ? QString() : platform::SocketErrorMessage(error);
    QStringList addresses;
    if (ok) {
        AppendToLastLine(pane_, QStringLiteral(" found"));
        AppendLine(pane_, QStringLiteral("Name    : ") + described(e.name));
        for (int i = 0; i < aliases.size(); ++i)
            AppendLine(pane_, (i == 0 ? QStringLiteral("Aliases : ") : QString(10, QLatin1Char(' ')))
                                  + described(aliases[i]));
        for (int i = 0; i < e.addresses.size(); ++i) {
            addresses << e.addresses[i].text();
            AppendLine(pane_, (i == 0 ? QStringLiteral("Address : ") : QString(10, QLatin1Char(' '))) + addresses.last());
        }
    } else {
        AppendToLastLine(pane_, QStringLiteral(" not resolved"));
    }
    NsLookupResult rec;
    rec.target = target;
    rec.query = ok ? e.name : QString();
    rec.answers = addresses.join(QStringLiteral("; "));
    rec.error = ok ? QString() : answered ? QStringLiteral("not resolved") : QStringLiteral("not resolved: ") + why;
    Q_EMIT record(MakeRecord(rec));
    if (!answered) noAnswer(target, why);
    blankBefore_ = true;
    targetDone();
}

// ---- advanced mode ----

QString NsLookupTool::queryLine() const
{
    return QStringLiteral("Query \"") + target_ + QStringLiteral("\" (type ") + DnsQueryTypeName(shownType_)
         + QStringLiteral(") to the ") + request_.settings.server;
}

std::optional<DnsQueryParams> NsLookupTool::paramsFor(int index) const
{
    const NsLookupTarget& t = targets_[index];
    std::uint16_t qtype = t.qtype;
    if (qtype == 0) qtype = kDnsQueryTypes[qBound(0, request_.settings.query, kDnsQueryTypeCount - 1)].number;
    const DnsQuestion q = QuestionFor(t.text, qtype);
    if (q.invalidAddress || !q.idnaError.isEmpty() || !codec::dns::encodeName(q.name.toUtf8().toStdString()))
        return std::nullopt;
    const NsLookupSettings& s = request_.settings;
    DnsQueryParams p;
    p.name = q.name;
    p.server = s.server;
    p.port = s.port;
    p.tcp = s.protocol == 1;
    p.recursion = s.recursion;
    p.qtype = q.qtype;
    p.timeoutSeconds = s.timeout;
    return p;
}

void NsLookupTool::aheadDone(int index, DnsQueryResult result)
{
    if (waitingFor_ == index) {
        waitingFor_ = -1;
        ahead_.erase(index);
        attemptDone(result);
    } else {
        ahead_[index] = std::move(result);
    }
}

void NsLookupTool::queryAllAhead()
{
    std::vector<DnsQueryParams> queries;
    std::vector<int> indices;
    for (int j = index_; j < targets_.size(); ++j) {
        if (const auto p = paramsFor(j)) {
            queries.push_back(*p);
            indices.push_back(j);
            ahead_[j];
        }
    }
    if (queries.empty()) return;
    platform::WorkerPool* pool = platform::WorkerPool::shared();
    if (!pool) return;
    batch_ = pool->start(this, [this, g = generation_, many = queryMany, queries = std::move(queries),
                                indices = std::move(indices)](platform::JobLink& link) {
        many(queries, 32, link.token().flag(), [&](DnsDelivery&& batch) {
            for (auto& [i, r] : batch) i = indices[size_t(i)];
            link.post([this, g, batch = std::move(batch)]() mutable {
                for (auto& [i, r] : batch) {
                    if (g != generation_ || !running_) return;
                    aheadDone(i, std::move(r));
                }
            });
        });
    });
}

void NsLookupTool::queryAhead()
{
    constexpr int kAhead = 16;
    for (int j = index_ + 1; j < targets_.size() && j <= index_ + kAhead; ++j) {
        if (ahead_.count(j)) continue;
        const auto p = paramsFor(j);
        if (!p) continue;
        ahead_[j];
        queryOnWorker(*p, [this, j](const DnsQueryResult& r) { aheadDone(j, r); });
    }
}

void NsLookupTool::advancedLookup(const QString& target, std::uint16_t qtype)
{
    target_ = target;
    shownType_ = qtype;
    const DnsQuestion q = QuestionFor(target, qtype);
    if (q.international) AppendLine(pane_, platform::InternationalNameLine(target, q.name.toLatin1()));
    AppendLine(pane_, queryLine() + QStringLiteral(" ..."));
    params_ = DnsQueryParams{};
    params_.name = q.name;
    params_.qtype = q.qtype;
    params_.tcp = request_.settings.protocol == 1;
    if (q.invalidAddress) {
        AppendToLastLine(pane_, QStringLiteral(" Invalid address"));
        Q_EMIT record(advancedRecord(QString(), QString(), QVariant(), QString(), QStringLiteral("Invalid address")));
        noAnswer(target, QStringLiteral("Invalid address"));
        targetDone();
        return;
    }
    if (!q.idnaError.isEmpty()) {
        AppendLine(pane_, QStringLiteral("Error: ") + q.idnaError);
        Q_EMIT record(advancedRecord(QString(), QString(), QVariant(), QString(), q.idnaError));
        noAnswer(target, q.idnaError);
        targetDone();
        return;
    }
    const NsLookupSettings& s = request_.settings;
    // A name the message cannot carry is reported once, not retried.
    if (auto bad = codec::dns::encodeName(q.name.toUtf8().toStdString()); !bad) {
        const QString why = QString::fromStdString(bad.error);
        AppendLine(pane_, QStringLiteral("DNS Query to server %1 for %2 failed. Error: %3").arg(s.server, q.name, why));
        Q_EMIT record(advancedRecord(q.name, QString(), QVariant(), QString(), why));
        noAnswer(target, why);
        targetDone();
        return;
    }
    params_ = *paramsFor(index_);
    attempt_ = 0;
    if (targets_.size() > 1 && !params_.tcp && queryMany && !batch_.started())
        queryAllAhead();
    else
        queryAhead();
    attempt();
}

void NsLookupTool::attempt()
{
    ++attempt_;
    if (attempt_ > 1) {
        AppendLine(pane_, QString());
        AppendLine(pane_, queryLine() + QStringLiteral(" ... attempt #") + QString::number(attempt_));
    }
    const quint64 g = generation_;
    if (attempt_ == 1) {
        if (const auto it = ahead_.find(index_); it != ahead_.end()) {
            if (!it->second) {
                waitingFor_ = index_; // its answer goes straight on
                return;
            }
            // Answered already: shown from the event loop, so a long list does not nest calls.
            DnsQueryResult r = std::move(*it->second);
            ahead_.erase(it);
            QMetaObject::invokeMethod(this, [this, g, r = std::move(r)] {
                if (g == generation_ && running_) attemptDone(r);
            }, Qt::QueuedConnection);
            return;
        }
    }
    queryOnWorker(params_, [this](const DnsQueryResult& r) { attemptDone(r); });
}

void NsLookupTool::attemptDone(const DnsQueryResult& r)
{
    const NsLookupSettings& s = request_.settings;
    if (r.result > 0) {
        if (r.truncatedOverUdp)
            AppendLine(pane_, QStringLiteral("The UDP reply was truncated (TC); the query was sent again over TCP."));
        FormatDnsReply(pane_, r.reply, DnsReplyMode(qBound(0, s.replyMode, 2)));
        const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(r.reply.constData()), size_t(r.reply.size()));
        const auto header = codec::dns::readHeader(bytes);
        const QString fault = DnsReplyFault(r.reply);
        Q_EMIT record(advancedRecord(params_.name,
                                     (params_.tcp || r.truncatedOverUdp) ? QStringLiteral("tcp") : QStringLiteral("udp"),
                                     header ? QVariant(int(header.value->rcode)) : QVariant(),
                                     DnsAnswerValues(r.reply).join(QStringLiteral("; ")),
                                     fault.isEmpty() ? QString() : QStringLiteral("malformed reply: ") + fault));
        if (!fault.isEmpty()) noAnswer(target_, QStringLiteral("malformed reply: ") + fault);
        blankBefore_ = true;
        targetDone();
        return;
    }
    AppendLine(pane_, QStringLiteral("DNS Query to server %1 for %2 failed. Error: %3").arg(s.server, params_.name, r.error));
    if (attempt_ < qMax(1, s.retries)) {
        attempt();
        return;
    }
    Q_EMIT record(advancedRecord(params_.name, params_.tcp ? QStringLiteral("tcp") : QStringLiteral("udp"), QVariant(),
                                 QString(), r.error));
    noAnswer(target_, r.error);
    targetDone();
}

ResultRecord NsLookupTool::advancedRecord(const QString& query, const QString& protocol, const QVariant& rcode,
                                          const QString& answers, const QString& error) const
{
    NsLookupResult rec;
    rec.target = target_;
    rec.advanced = true;
    rec.server = request_.settings.server;
    rec.query = query;
    rec.type = DnsQueryTypeName(params_.qtype);
    rec.protocol = protocol;
    rec.rcode = rcode.isValid() ? rcode.toInt() : -1;
    rec.answers = answers;
    rec.error = error;
    return MakeRecord(rec);
}
