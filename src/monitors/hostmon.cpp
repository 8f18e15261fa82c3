#include "monitors/hostmon.h"

#include "app/datafolder.h"
#include "app/outputpane.h"
#include "app/settings.h"
#include "net/icmp.h"
#include "platform/detachedpool.h"
#include "platform/orderedwriter.h"
#include "platform/sound.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace st = codec::icmp::status;

HostMonSettings HostMonSettings::fromOptions()
{
    const auto& o = Options();
    HostMonSettings s;
    s.ttl = o.PingTrace.TTL;
    s.packetSize = o.PingTrace.PacketSize;
    s.sendIntervalUs = o.PingTrace.SendInterval;
    s.logSaveMode = o.HostMonitor.LogSaveMode;
    s.aliveSoundOn = o.Environ.Sound2;
    s.deadSoundOn = o.Environ.Sound3;
    s.aliveSound = o.Environ.AliveSound;
    s.deadSound = o.Environ.DeadSound;
    s.testsPerTick = o.HostMonitor.TestsPerTick;
    return s;
}

QStringList HMActionArguments(const QString& commandLine, const THMTestRec& rec, const QDateTime& now, qint64 tickMs)
{
    QStringList args = QProcess::splitCommand(commandLine.trimmed());
    const std::pair<QString, QString> macros[] = {
        {QStringLiteral("%DATETIME%"), HMDateTimeText(now)},
        {QStringLiteral("%HOSTNAME%"), rec.Host},
        {QStringLiteral("%HOSTCOMMENT%"), rec.Comment},
    };
    for (const auto& [macro, value] : macros)
        for (QString& a : args) {
            const int at = a.indexOf(macro, 0, Qt::CaseInsensitive);
            if (at < 0) continue;
            a.replace(at, macro.size(), value);
            break;
        }
    // The mail sample waits for this switch before it sends.
    const QString upper = commandLine.toUpper();
    if (upper.contains(QLatin1String("SENDMAIL")) && upper.contains(QLatin1String(" STARTAFTERLOAD")))
        args.append(QStringLiteral("/Tick=") + QString::number(tickMs));
    return args;
}

// ---- THostMonitor ----

struct THostMonitor::Test {
    qint32 id = 0;
    quint64 serial = 0;        // tells a test from a later one of the same record
    THMTestRec* rec = nullptr; // the record the test was made for (compared, never read)
    THMTestRec copy;           // what the test works on
    TVarSin target;
    LookupHandle lookup;
    quint64 ticket = 0;
    int made = 0;
    QObject context;           // ends a pending lookup's completion with the test
};

THostMonitor::THostMonitor(THMTestList& list, QObject* parent)
    : QObject(parent), list_(list), engine_(new EchoEngine(this)), pool_(new platform::DetachedPool(8, 256, this)),
      timer_(new QTimer(this))
{
    monotonic_.start();
    clock = [this] { return monotonic_.elapsed() + 1; };
    playSound = [](const QString& path) {
        QString file = path;
        if (QFileInfo(file).isRelative() && !QFileInfo::exists(file)) file = FindDataFile(path);
        platform::playSoundFile(file);
    };
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        tick();
        if (active_) timer_->start(TickMs);
    });
    connect(engine_, &EchoEngine::echoDone, this, &THostMonitor::onEcho);
    log.writer = new platform::OrderedWriter(this);
    connect(log.writer, &platform::OrderedWriter::failed, this, [this](const QString& hint) {
        if (log.onHint) log.onHint(hint);
    });
    connect(pool_, &platform::DetachedPool::failed, this, [this](const QString& error, const QStringList&) {
        log.WriteSystemMessage(QStringLiteral("Error: cannot execute external program (") + error
                               + QLatin1Char(')'));
    });
}

THostMonitor::~THostMonitor()
{
    cancelAll();
    delete log.writer; // every entry given is in the file before this returns
    log.writer = nullptr;
}

void THostMonitor::drainLog()
{
    if (log.writer) log.writer->drain();
}

qint64 THostMonitor::nowTick() const
{
    return clock();
}

void THostMonitor::setActive(bool on)
{
    if (on == active_) return;
    active_ = on;
    log.WriteSystemMessage(on ? QStringLiteral("Monitor start") : QStringLiteral("Monitor stop"));
    behind_ = false;
    lateness_ = worstLateness_ = lastWaitTick_ = 0;
    engine_->setSendInterval(settings.sendIntervalUs);
    if (on)
        timer_->start(TickMs);
    else
        timer_->stop();
}

bool THostMonitor::isTesting(qint32 id) const
{
    return tests_.contains(id);
}

int THostMonitor::tick()
{
    const qint64 now = nowTick();
    const int limit = qMax(1, settings.testsPerTick);
    int started = 0;
    auto runningFor = [&](const THMTestRec& r) { return r.StartedTick ? now - r.StartedTick : 0; };

    // 1. Requested tests; one under way for more than a minute is started again.
    for (int i = 0; i < list_.Count() && started < limit; ++i) {
        THMTestRec& r = *list_.Item(i);
        if (!r.RefreshRequested) continue;
        if (isTesting(r.Id) && runningFor(r) <= 60000) continue;
        r.RefreshRequested = false;
        startTest(r);
        ++started;
    }
    // 2. Never tested.
    for (int i = 0; i < list_.Count() && started < limit; ++i) {
        THMTestRec& r = *list_.Item(i);
        if (r.tested() || isTesting(r.Id)) continue;
        startTest(r);
        ++started;
    }
    // 3. Due tests, the longest overdue first, so a list larger than the tick's
    // share never starves its last rows.
    std::vector<std::pair<qint64, THMTestRec*>> due;
    for (int i = 0; i < list_.Count(); ++i) {
        THMTestRec& r = *list_.Item(i);
        if (!r.tested()) continue;
        if (isTesting(r.Id) && runningFor(r) <= 600000) continue;
        const qint64 dueAt = r.LastTestTick + qint64(r.Interval) * 1000;
        if (now > dueAt) due.emplace_back(dueAt, &r);
    }
    const std::size_t take = std::min<std::size_t>(due.size(), std::size_t(std::max(0, limit - started)));
    std::partial_sort(due.begin(), due.begin() + std::ptrdiff_t(take), due.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < take; ++i) {
        startTest(*due[i].second);
        ++started;
    }
    // The tests left waiting: how late the list is.
    qint64 late = 0;
    bool overdue = false;
    for (std::size_t i = take; i < due.size(); ++i) {
        const qint64 by = now - due[i].first;
        late = std::max(late, by);
        if (by > std::max(LateMs, qint64(due[i].second->Interval) * 100)) overdue = true;
    }
    trackSchedule(now, late, overdue);
    return started;
}

void THostMonitor::trackSchedule(qint64 now, qint64 late, bool overdue)
{
    lateness_ = late;
    if (late > 0) lastWaitTick_ = now;
    auto say = [this](const QString& text) {
        log.WriteSystemMessage(text);
        emit scheduleChanged(text);
    };
    if (!behind_ && overdue) {
        behind_ = true;
        worstLateness_ = late;
        behindLoggedAt_ = now;
        say(scheduleText());
    } else if (behind_ && late == 0 && now - lastWaitTick_ >= CaughtUpMs) {
        behind_ = false;
        say(QStringLiteral("On schedule again: every host is tested at its interval (tests started up to %1 s late)")
                .arg((worstLateness_ + 500) / 1000));
    } else if (behind_) {
        worstLateness_ = std::max(worstLateness_, late);
        // While behind, the log hears of it every 5 minutes.
        if (now - behindLoggedAt_ >= 300000) {
            behindLoggedAt_ = now;
            say(scheduleText());
        }
    }
}

int THostMonitor::testsPerTickNeeded() const
{
    double perSecond = 0;
    for (int i = 0; i < list_.Count(); ++i) perSecond += 1.0 / std::max(1, list_.Item(i)->Interval);
    return int(std::ceil(perSecond * TickMs / 1000.0 - 1e-9));
}

QString THostMonitor::scheduleText() const
{
    if (!behind_) return QString();
    return QStringLiteral("Behind schedule: tests start up to %1 s late; TestsPerTick is %2, the hosts' intervals "
                          "need %3")
        .arg((lateness_ + 500) / 1000)
        .arg(std::max(1, settings.testsPerTick))
        .arg(testsPerTickNeeded());
}

void THostMonitor::dropTest(qint32 id)
{
    Test* t = tests_.take(id);
    if (!t) return;
    if (t->ticket) {
        engine_->cancel(t->ticket);
        byTicket_.remove(t->ticket);
    }
    t->lookup.cancel();
    if (THMTestRec* r = list_.ById(id); r == t->rec) r->StartedTick = 0;
    delete t;
}

void THostMonitor::cancelAll()
{
    const auto ids = tests_.keys();
    for (qint32 id : ids) dropTest(id);
}

void THostMonitor::startTest(THMTestRec& rec)
{
    dropTest(rec.Id);
    auto* t = new Test;
    t->id = rec.Id;
    t->serial = ++serial_;
    t->rec = &rec;
    t->copy = rec;
    tests_.insert(rec.Id, t);
    rec.StartedTick = nowTick();
    emit testStarted(rec.Id);

    int family = 0;
    const QString bare = HMHostWithoutSuffix(t->copy.Host.trimmed(), &family).trimmed();
    const auto literal = TVarSin::fromLiteral(bare);
    if (literal && (family == 0 || (family == 4) == literal->isIPv4())) {
        // An address needs no lookup; its first echo leaves on the next turn.
        const TVarSin target = *literal;
        const qint32 id = t->id;
        const quint64 serial = t->serial;
        QMetaObject::invokeMethod(this, [this, id, serial, target] {
            Test* t = tests_.value(id);
            if (t && t->serial == serial) resolved(t, target);
        }, Qt::QueuedConnection);
        return;
    }
    const qint32 id = t->id;
    t->lookup = StartLookup(LookupQuery::forward(t->copy.Host.trimmed(), LookupFamily::Choose), nullptr,
                            &t->context, [this, id](const LookupResult& result) {
                                Test* t = tests_.value(id);
                                if (!t) return;
                                if (!result.ok() || result.entry.addresses.isEmpty())
                                    return finishTest(t, HMUnknownHost, -1);
                                resolved(t, result.entry.addresses.first());
                            });
}

void THostMonitor::resolved(Test* t, const TVarSin& target)
{
    t->target = target;
    attempt(t);
}

void THostMonitor::attempt(Test* t)
{
    ++t->made;
    t->ticket = engine_->echo(t->target, settings.ttl & 0xff, settings.packetSize & 0xff,
                              qMax(1, t->copy.Timeout) * 1000);
    byTicket_.insert(t->ticket, t);
}

void THostMonitor::onEcho(quint64 ticket, const EchoResult& r)
{
    Test* t = byTicket_.take(ticket);
    if (!t) return;
    t->ticket = 0;
    // The engine measures the round trip on the monotonic clock.
    if (r.status == st::Success) return finishTest(t, HMAlive, r.roundTripMs);
    if (t->made < qMax(1, t->copy.Retries)) return attempt(t);
    finishTest(t, HMNoAnswer, -1);
}

void THostMonitor::finishTest(Test* t, int status, int reply)
{
    const qint32 id = t->id;
    THMTestRec* rec = list_.ById(id);
    const bool same = rec && rec == t->rec;
    tests_.remove(id);
    delete t;
    if (!same) return; // removed (or replaced) meanwhile: the result is dropped
    applyResult(id, status, reply);
}

bool THostMonitor::applyResult(qint32 id, int status, int reply)
{
    THMTestRec* rec = list_.ById(id);
    if (!rec) return false;
    rec->StartedTick = 0;
    const QDateTime time = QDateTime::currentDateTime();
    THMTestList::UpdateResult(*rec, status, reply, time, nowTick());
    handleResult(*rec, time);
    emit resultApplied(id, status, time, reply);
    return true;
}

void THostMonitor::handleResult(THMTestRec& rec, const QDateTime&)
{
    const int status = rec.Status, prev = rec.PrevStatus;
    if (status != HMAlive && !HMIsDown(status)) return;
    if (prev == HMAlive && HMIsDown(status)) {
        if (settings.deadSoundOn && playSound) playSound(settings.deadSound);
        if (rec.RunDead) runAction(rec, true);
    } else if (HMIsDown(prev) && status == HMAlive) {
        if (settings.aliveSoundOn && playSound) playSound(settings.aliveSound);
        if (rec.RunAlive) runAction(rec, false);
    }
    if ((settings.logSaveMode == 0 || status != prev) && !(loggingSuppressed && loggingSuppressed()))
        log.WriteHostResult(rec);
}

void THostMonitor::runAction(const THMTestRec& rec, bool dead)
{
    const QString line = dead ? rec.RunDeadCmd : rec.RunAliveCmd;
    const QStringList args = HMActionArguments(line, rec, QDateTime::currentDateTime(), nowTick());
    if (args.isEmpty()) return;
    emit actionQueued(rec.Id, dead, args);
    if (!pool_->launch(args))
        log.WriteSystemMessage(QStringLiteral("Error: cannot execute external program (too many actions waiting)"));
}

// ---- THostMonTool ----

THostMonTool::THostMonTool(OutputPane& pane, QObject* parent) : THostMonTool(pane, ownList_, parent) {}

THostMonTool::THostMonTool(OutputPane& pane, THMTestList& list, QObject* parent)
    : TypedTool(parent), pane_(pane), list_(&list), monitor_(new THostMonitor(list, this)), deadline_(new QTimer(this))
{
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] { end(ToolOutcome::Completed); });
    connect(monitor_, &THostMonitor::resultApplied, this, &THostMonTool::onResult);
    connect(monitor_, &THostMonitor::scheduleChanged, this, [this](const QString& text) {
        if (running_ && paneLines_) AppendLine(pane_, HMDateTimeText(QDateTime::currentDateTime()) + QStringLiteral("  ") + text);
    });
}

THostMonTool::~THostMonTool() = default;

const RecordSchema<HostTestResult>& HostTestResult::Schema()
{
    using R = HostTestResult;
    static const RecordSchema<R> schema{"hostmon", {
        {"host", [](const R& r) -> QVariant { return r.host; }},
        {"status", [](const R& r) -> QVariant { return r.status == HMAlive ? QStringLiteral("alive") : QStringLiteral("dead"); }},
        {"rtt_ms", [](const R& r) -> QVariant { return r.replyMs >= 0 ? QVariant(r.replyMs) : QVariant(); }},
        {"time", [](const R& r) -> QVariant { return r.time.toString(Qt::ISODateWithMs); }},
        {"text", [](const R& r) -> QVariant { return HMStatusText(r.status); }},
        {"comment", [](const R& r) -> QVariant { return r.comment; }},
    }};
    return schema;
}

bool THostMonTool::start(const HostMonRequest& request)
{
    if (running_) return refuse(QStringLiteral("The Host Monitor is already running"));
    const bool own = list_ == &ownList_;
    if (own) ownList_.Clear();
    if (own && !request.listFile.isEmpty()) {
        QString error;
        if (!ownList_.LoadFromFile(request.listFile, &error)) {
            const QString why = QStringLiteral("Cannot read host list \"%1\": %2").arg(request.listFile, error);
            AppendLine(pane_, QStringLiteral("Error: ") + why);
            return refuse(why);
        }
    }
    for (const QString& h : own ? request.hosts : QStringList()) {
        THMTestRec r;
        r.Host = h.trimmed();
        r.Interval = request.interval;
        r.Timeout = request.timeout;
        r.Retries = request.retries;
        if (const QString why = HMRecordProblem(r); !why.isEmpty()) {
            AppendLine(pane_, QStringLiteral("Error: ") + why);
            return refuse(why);
        }
        ownList_.Add(r);
    }
    if (own && ownList_.Count() == 0) {
        AppendLine(pane_, QStringLiteral("Error: no hosts to monitor"));
        return refuse(QStringLiteral("no hosts to monitor"));
    }
    results_.clear();
    cycles_ = request.cycles;
    paneLines_ = request.paneLines;
    cancelOnStop_ = request.cancelOnStop;
    monitor_->settings = request.settings;
    monitor_->log.settings = request.logSettings;
    if (paneLines_) monitor_->log.onHint = [this](const QString& hint) { AppendLine(pane_, hint); };
    running_ = true;
    monitor_->setActive(true);
    if (request.forSeconds > 0) deadline_->start(request.forSeconds * 1000);
    // The first tick at once: the never-tested hosts start now.
    if (request.firstTickNow)
        QMetaObject::invokeMethod(this, [this] {
            if (running_) monitor_->tick();
        }, Qt::QueuedConnection);
    return true;
}

void THostMonTool::onResult(qint32 id, int status, const QDateTime& time, int reply)
{
    THMTestRec* rec = list_->ById(id);
    if (!running_ || !rec) return;
    if (paneLines_) {
        QString line = HMDateTimeText(time) + QStringLiteral("  ") + rec->Host + QStringLiteral("  ")
                       + HMStatusText(status);
        if (reply >= 0) line += QStringLiteral("  ") + QString::number(reply) + QStringLiteral(" ms");
        AppendLine(pane_, line);
    }
    Q_EMIT record(MakeRecord(HostTestResult{rec->Host, rec->Comment, status, reply, time}));
    ++results_[id];
    if (cycles_ > 0 && results_.size() == list_->Count()) {
        for (int n : std::as_const(results_))
            if (n < cycles_) return;
        end(ToolOutcome::Completed);
    }
}

void THostMonTool::stop()
{
    if (running_) end(ToolOutcome::Stopped);
}

void THostMonTool::end(ToolOutcome outcome)
{
    if (!running_) return;
    running_ = false;
    deadline_->stop();
    if (cancelOnStop_) monitor_->cancelAll();
    monitor_->setActive(false);
    if (outcome == ToolOutcome::Stopped) AppendLine(pane_, QStringLiteral("Canceled by user"));
    finishLater(outcome);
}
