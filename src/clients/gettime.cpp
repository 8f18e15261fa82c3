#include "clients/gettime.h"

#include "app/dateformat.h"
#include "codec/timeproto.h"
#include "platform/clock.h"
#include "platform/idna.h"
#include "platform/resolver.h"

#include <QDateTime>
#include <QLocale>
#include <QVariant>

namespace {

constexpr qint64 kSecondNs = 1000000000;

QString dateTimeText(const QDateTime& t)
{
    const QLocale locale = QLocale::system();
    return locale.toString(t, ShortDateFormat() + QLatin1Char(' ') + locale.timeFormat(QLocale::LongFormat));
}

QDateTime utcOf(qint64 ns) { return QDateTime::fromMSecsSinceEpoch(ns / 1000000, Qt::UTC); }
QDateTime localOf(qint64 ns) { return QDateTime::fromMSecsSinceEpoch(ns / 1000000, Qt::LocalTime); }

QString isoOf(qint64 ns) { return utcOf(ns).toString(Qt::ISODateWithMs); }

} // namespace

TimeTarget SplitTimeHost(const QString& text)
{
    TimeTarget t;
    const platform::HostPort hp = platform::ParseHostPort(text);
    t.host = hp.host;
    t.error = hp.error;
    if (hp.port) t.port = hp.portText; // "037" is SNTP: only "37" is the time protocol
    t.tcp = t.port == QLatin1String("37");
    if (t.port.isEmpty()) t.port = QStringLiteral("123");
    return t;
}

QString DayTimeText(qint64 msecs)
{
    const qint64 secs = (qAbs(msecs) + 500) / 1000; // a measured span: to the nearest second
    const qint64 days = secs / 86400;
    const qint64 rest = secs % 86400;
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(rest / 3600, 2, 10, QLatin1Char('0'))
                              .arg(rest / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(rest % 60, 2, 10, QLatin1Char('0'));
    if (days < 1) return clock;
    return QString::number(days) + (days >= 2 ? QStringLiteral(" days ") : QStringLiteral(" day ")) + clock;
}

GetTimeTool::GetTimeTool(OutputPane& pane, QObject* parent)
    : TypedTool<GetTimeRequest>(parent), pane_(pane), timeSock_(new TTimeSock(this)), ntp_(new TNTPClient(this)),
      stopFlag_(new StopFlag(this)), timer_(new QTimer(this))
{
    connect(timer_, &QTimer::timeout, this, [this] { checkAttempt(); });
    timeSock_->OnConnect = [this](TCustomWSocket*, int) { onConnect(); };
    timeSock_->OnClose = [this](TCustomWSocket*, int) { onClose(); };
    timeSock_->OnError = [this](TCustomWSocket*, int, const QString& msg) { onError(msg); };
    ntp_->OnClose = [this](TCustomWSocket*, int) { onClose(); };
    ntp_->OnError = [this](TCustomWSocket*, int, const QString& msg) { onError(msg); };
    ntp_->OnIgnored = [this](TCustomWSocket*, const QString& reason) { onIgnored(reason); };
}

GetTimeTool::~GetTimeTool()
{
    timeSock_->OnConnect = nullptr;
    timeSock_->OnClose = nullptr;
    timeSock_->OnError = nullptr;
    ntp_->OnClose = nullptr;
    ntp_->OnError = nullptr;
    ntp_->OnIgnored = nullptr;
}

const RecordSchema<TimeReading>& TimeReading::Schema()
{
    using R = TimeReading;
    static const RecordSchema<R> schema{"time", {
        {"host", [](const R& r) -> QVariant { return r.host; }},
        {"address", [](const R& r) -> QVariant { return r.address; }},
        {"port", [](const R& r) -> QVariant { return r.port; }},
        {"protocol", [](const R& r) -> QVariant { return r.tcp ? QStringLiteral("time") : QStringLiteral("sntp"); }},
        {"stratum", [](const R& r) -> QVariant { return r.stratum >= 0 ? QVariant(r.stratum) : QVariant(); }},
        {"remote", [](const R& r) -> QVariant { return r.error.isEmpty() ? QVariant(isoOf(r.remoteNs)) : QVariant(); }},
        {"local", [](const R& r) -> QVariant { return r.error.isEmpty() ? QVariant(isoOf(r.localNs)) : QVariant(); }},
        {"offset", [](const R& r) -> QVariant { return r.error.isEmpty() ? QVariant(double(r.offsetNs) / 1e9) : QVariant(); }},
        {"delay", [](const R& r) -> QVariant { return r.error.isEmpty() && r.delayNs >= 0 ? QVariant(double(r.delayNs) / 1e9) : QVariant(); }},
        {"error", [](const R& r) -> QVariant { return r.error; }},
    }};
    return schema;
}

bool GetTimeTool::start(const GetTimeRequest& request)
{
    if (running_) return refuse(QStringLiteral("A time request is already running"));
    typed_ = request.text.trimmed();
    if (typed_.isEmpty()) {
        const QString why = QStringLiteral("Error: No time server given.");
        AppendLine(pane_, why);
        return refuse(why);
    }
    request_ = request;
    target_ = SplitTimeHost(typed_);
    if (target_.error.isEmpty()) target_.error = platform::ToAsciiName(target_.host).error;
    if (!target_.error.isEmpty()) {
        const QString why = QStringLiteral("Error: ") + target_.error;
        AppendLine(pane_, why);
        return refuse(why);
    }
    address_.clear();
    attempt_ = 0;
    queried_ = false;
    stopped_ = false;
    stopFlag_->clear();
    running_ = true;
    const quint64 generation = ++generation_;
    AppendLine(pane_, QStringLiteral("Looking up ") + platform::HostWithAsciiForm(target_.host) + QStringLiteral(" ..."));
    lookupIP(target_.host, stopFlag_, this, [this, generation](const QString& ip) { resolved(generation, ip); });
    return true;
}

void GetTimeTool::resolved(quint64 generation, const QString& ip)
{
    // Stop during the lookup: nothing more.
    if (generation != generation_ || !running_ || stopped_) return;
    if (ip.isEmpty()) {
        AppendToLastLine(pane_, QStringLiteral(" not found in DNS !"));
        AppendLine(pane_, QStringLiteral("Error: Host not found in DNS."));
        end(ToolOutcome::Failed);
        return;
    }
    address_ = ip;
    ReplaceLastLine(pane_, QStringLiteral("connecting to ") + target_.host + QStringLiteral(" ..."));
    attempt_ = 1;
    attemptClock_.start();
    if (request_.tickMs > 0) timer_->start(request_.tickMs);
    queried_ = true;
    bool started;
    if (target_.tcp) {
        timeSock_->Host = ip;
        started = timeSock_->Query();
    } else {
        ntp_->Host = ip;
        ntp_->Port = target_.port;
        started = ntp_->Query();
    }
    if (!started && running_) {
        const QString why = target_.tcp ? timeSock_->LastErrorText() : ntp_->LastErrorText();
        AppendLine(pane_, QStringLiteral("Error: ") + why);
        emitRecord(why);
        end(ToolOutcome::Failed);
    }
}

void GetTimeTool::checkAttempt()
{
    if (!running_ || stopped_ || attempt_ == 0) return;
    if (attemptClock_.elapsed() <= qint64(attempt_) * request_.attemptMs) return;
    if (attempt_ == 1) {
        attemptClock_.start();
        attempt_ = 2;
        // TCP: a connection under way is not started again; SNTP: a second request.
        if (target_.tcp) timeSock_->Query();
        else ntp_->Query();
        return;
    }
    attempt_ = 0;
    closeClients();
    AppendLine(pane_, QStringLiteral("Timeout"));
    emitRecord(QStringLiteral("Timeout"));
    end(ToolOutcome::Failed);
}

void GetTimeTool::onConnect()
{
    if (!running_ || stopped_) return;
    connectedNs_ = platform::systemClock().nowNs();
    ReplaceLastLine(pane_, QStringLiteral("connected to ") + typed_);
}

void GetTimeTool::onClose()
{
    if (!running_ || stopped_ || attempt_ == 0) return;
    attempt_ = 0;
    if (target_.tcp) {
        const QDateTime remote = timeSock_->Time();
        if (!remote.isValid()) {
            onError(timeSock_->ReplyError());
            return;
        }
        // The server read its clock between the connect and the reply, in whole
        // seconds: its middle against the middle of the exchange.
        const qint64 t3 = platform::systemClock().nowNs();
        const qint64 t0 = connectedNs_ ? connectedNs_ : t3;
        const qint64 remoteNs = remote.toSecsSinceEpoch() * kSecondNs + kSecondNs / 2;
        reading(dateTimeText(remote), remote.toSecsSinceEpoch() * kSecondNs, t3, remoteNs - (t0 + (t3 - t0) / 2),
                t3 - t0, -1);
    } else {
        if (!ntp_->Time().isValid()) {
            onError(ntp_->ReplyError());
            return;
        }
        // The server's time is its own Transmit Timestamp; the offset is measured.
        const QDateTime sent = ntp_->Time();
        reading(dateTimeText(sent), sent.toMSecsSinceEpoch() * 1000000, ntp_->ArrivedNs(), ntp_->OffsetNs(),
                ntp_->DelayNs(), ntp_->Stratum());
    }
}

void GetTimeTool::reading(const QString& remoteText, qint64 remoteNs, qint64 localNs, qint64 offsetNs,
                          qint64 delayNs, int stratum)
{
    const qint64 measuredNs = offsetNs;
    QString sign = offsetNs > 0 ? QStringLiteral("+") : QStringLiteral("-");
    if (qAbs(offsetNs) < kSecondNs) {
        offsetNs = 0;
        sign.clear();
    }
    offsetNs_ = offsetNs;
    hasReading_ = true;
    const qint64 nowNs = platform::systemClock().nowNs();
    const QString dashes = QStringLiteral("---------------------------") + QString(remoteText.size(), QLatin1Char('-'));
    AppendLine(pane_, dashes);
    AppendLine(pane_, QStringLiteral("UNC time on remote server: ") + remoteText);
    AppendLine(pane_, QStringLiteral("UNC time on local system : ") + dateTimeText(utcOf(localNs)));
    AppendLine(pane_, QStringLiteral("Difference               : ") + sign + DayTimeText(qAbs(offsetNs) / 1000000));
    AppendLine(pane_, QStringLiteral("Round-trip delay         : ") + QString::number(double(delayNs) / 1e6, 'f', 1)
                          + QStringLiteral(" ms"));
    AppendLine(pane_, QString());
    AppendLine(pane_, QStringLiteral("Local time               : ") + dateTimeText(localOf(nowNs)));
    AppendLine(pane_, QStringLiteral("Can be corrected to      : ")
                          + (offsetNs == 0 ? QStringLiteral("SYNCHRONIZED") : dateTimeText(localOf(nowNs + offsetNs))));
    AppendLine(pane_, dashes);
    closeClients();
    emitRecord(QString(), remoteNs, localNs, measuredNs, delayNs, stratum);
    if (!request_.setClock) return end(ToolOutcome::Completed);
    end(applyClockWithin(request_.force ? -1 : request_.maxStepSeconds) ? ToolOutcome::Completed : ToolOutcome::Failed);
}

bool GetTimeTool::applyClockWithin(qint64 maxStepSeconds)
{
    const qint64 limit = qMax<qint64>(1, maxStepSeconds);
    if (maxStepSeconds >= 0 && qAbs(offsetNs_) > limit * kSecondNs) {
        AppendLine(pane_, QStringLiteral("Error: The clock was not set: a step of %1 s is over the limit of %2 s "
                                         "(GetTime/MaxStep; --force sets it)")
                              .arg(qAbs(offsetNs_) / kSecondNs)
                              .arg(limit));
        return false;
    }
    return applyClock();
}

bool GetTimeTool::applyClock()
{
    const SetClockResult set = setClock();
    if (!set.ok) {
        AppendLine(pane_, QStringLiteral("Error: Cannot set the clock: ") + set.error);
        return false;
    }
    AppendLine(pane_, QStringLiteral("Local clock set to       : ") + dateTimeText(localOf(set.newTimeNs)));
    if (!set.warning.isEmpty()) AppendLine(pane_, set.warning);
    return true;
}

SetClockResult GetTimeTool::setClock()
{
    SetClockResult r;
    platform::SystemClock& clock = platform::systemClock();
    r.newTimeNs = clock.nowNs() + offsetNs_;
    if (const int err = clock.setNs(r.newTimeNs)) {
        r.error = platform::SetClockErrorText(err);
        return r;
    }
    r.ok = true;
    offsetNs_ = 0;
    r.warning = TimeDaemonWarning();
    return r;
}

QString GetTimeTool::TimeDaemonWarning()
{
    const QStringList daemons = platform::RunningTimeDaemons();
    if (daemons.isEmpty()) return {};
    return QStringLiteral("Warning: ") + daemons.join(QStringLiteral(", "))
           + (daemons.size() > 1 ? QStringLiteral(" are") : QStringLiteral(" is"))
           + QStringLiteral(" running and may undo the change.");
}

void GetTimeTool::onError(const QString& msg)
{
    if (!running_ || stopped_ || closing_) return;
    attempt_ = 0;
    closeClients();
    AppendLine(pane_, QStringLiteral("Error: ") + msg);
    emitRecord(msg);
    end(ToolOutcome::Failed);
}

void GetTimeTool::onIgnored(const QString& reason)
{
    if (!running_ || stopped_) return;
    AppendLine(pane_, reason);
}

void GetTimeTool::stop()
{
    if (!running_) return;
    stopped_ = true;
    stopFlag_->set();
    attempt_ = 0;
    closeClients();
    AppendLine(pane_, QStringLiteral("Canceled by user"));
    if (queried_) emitRecord(QStringLiteral("Canceled by user"));
    end(ToolOutcome::Stopped);
}

void GetTimeTool::closeClients()
{
    closing_ = true;
    timeSock_->Close();
    ntp_->Close();
    closing_ = false;
}

void GetTimeTool::emitRecord(const QString& error, qint64 remoteNs, qint64 localNs, qint64 offsetNs, qint64 delayNs,
                             int stratum)
{
    Q_EMIT record(MakeRecord(TimeReading{target_.host, address_, target_.tcp ? 37 : target_.port.toInt(), target_.tcp,
                                         stratum, error, remoteNs, localNs, offsetNs, delayNs}));
}

void GetTimeTool::end(ToolOutcome outcome)
{
    if (!running_) return;
    running_ = false;
    timer_->stop();
    finishLater(outcome);
}
