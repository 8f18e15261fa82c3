#include "monitors/traptool.h"

#include "app/outputpane.h"

#include <QTimer>

TTrapTool::TTrapTool(OutputPane& pane, QObject* parent) : TTrapTool(pane, ownFilter_, parent) {}

TTrapTool::TTrapTool(OutputPane& pane, TTrapRec& filter, QObject* parent)
    : TypedTool(parent), pane_(pane), filter_(&filter), watcher_(new TTrapWatcher(filter, this)), deadline_(new QTimer(this))
{
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] { end(ToolOutcome::Completed); });
    connect(watcher_, &TTrapWatcher::traps, this, &TTrapTool::onTraps);
    connect(watcher_, &TTrapWatcher::info, this, [this](const QDateTime& time, const QString& text, bool) {
        if (paneLines_) AppendLine(pane_, TrapTimeText(time) + QStringLiteral("  ") + text);
    });
    connect(watcher_, &TTrapWatcher::hint, this, [this](const QString& text) {
        if (paneLines_) AppendLine(pane_, text);
    });
}

TTrapTool::~TTrapTool() = default;

namespace {

QString versionText(int version)
{
    return version == 0 ? QStringLiteral("1") : version == 1 ? QStringLiteral("2c") : QString::number(version);
}

QString bindingsText(const TrapEvent& e)
{
    QStringList bindings;
    for (const auto& b : e.pdu.bindings)
        bindings.append(QString::fromStdString(b.oid) + QStringLiteral(" = ") + TrapValueRecord(b.value));
    return bindings.join(QStringLiteral("; "));
}

} // namespace

const RecordSchema<TrapRecord>& TrapRecord::Schema()
{
    using R = TrapRecord;
    static const RecordSchema<R> schema{"trap", {
        {"time", [](const R& r) -> QVariant { return r.event.time.toString(Qt::ISODateWithMs); }},
        {"source", [](const R& r) -> QVariant { return r.event.source; }},
        {"version", [](const R& r) -> QVariant { return versionText(r.event.pdu.version); }},
        {"community", [](const R& r) -> QVariant { return QString::fromStdString(r.event.pdu.community); }},
        {"type", [](const R& r) -> QVariant { return r.texts.value(2); }},
        {"enterprise", [](const R& r) -> QVariant { return r.texts.value(3); }},
        {"generic", [](const R& r) -> QVariant { return r.event.pdu.generic; }},
        {"specific", [](const R& r) -> QVariant { return r.event.pdu.specific; }},
        {"filtered", [](const R& r) -> QVariant { return r.event.passed; }},
        {"oid", [](const R& r) -> QVariant { return r.event.pdu.bindings.empty() ? QVariant() : QVariant(r.texts.value(4)); }},
        {"value", [](const R& r) -> QVariant { return r.event.pdu.bindings.empty() ? QVariant() : QVariant(TrapValueRecord(r.event.pdu.bindings.front().value)); }},
        {"bindings", [](const R& r) -> QVariant { return bindingsText(r.event); }},
    }};
    return schema;
}

bool TTrapTool::start(const TrapRequest& request)
{
    if (running_) return refuse(QStringLiteral("The Trap Watcher is already running"));
    if (filter_ == &ownFilter_) ownFilter_ = TTrapRec();
    if (filter_ == &ownFilter_ && !request.filterFile.isEmpty()) {
        QString error;
        if (!ReloadTrapFilter(request.filterFile, ownFilter_, &error)) {
            const QString why = QStringLiteral("Cannot read trap filter \"%1\": %2").arg(request.filterFile, error);
            AppendLine(pane_, QStringLiteral("Error: ") + why);
            return refuse(why);
        }
    }
    watcher_->settings = request.settings;
    watcher_->listener()->communities = request.settings.communities;
    paneLines_ = request.paneLines;
    count_ = request.count;
    seen_ = 0;
    if (paneLines_) AppendLine(pane_, TrapTextLine({QStringLiteral("Date"), QStringLiteral("Source host"),
                                                    QStringLiteral("Trap type"), QStringLiteral("Enterprise"),
                                                    QStringLiteral("OID"), QStringLiteral("Value")},
                                                   false));
    if (!watcher_->listener()->start(quint16(request.port), request.address)) {
        const QString why = watcher_->listener()->lastError();
        return refuse(why);
    }
    running_ = true;
    if (request.forSeconds > 0) deadline_->start(request.forSeconds * 1000);
    return true;
}

void TTrapTool::onTraps(const QList<TrapEvent>& batch)
{
    for (const TrapEvent& e : batch) {
        if (!running_) return;
        const QStringList six = TrapRowTexts(e);
        if (paneLines_) AppendLine(pane_, TrapTextLine(six, false));
        emit record(MakeRecord(TrapRecord{e, six}));
        if (count_ > 0 && ++seen_ >= quint64(count_)) {
            end(ToolOutcome::Completed);
            return;
        }
    }
}

void TTrapTool::stop()
{
    if (running_) end(ToolOutcome::Stopped);
}

void TTrapTool::end(ToolOutcome outcome)
{
    if (!running_) return;
    running_ = false;
    deadline_->stop();
    TTrapListener* l = watcher_->listener();
    l->stop();
    if (paneLines_) {
        AppendLine(pane_,
                   QStringLiteral("Traps received: %1, filtered: %2, lost: %3 (queue %4, receive buffer %5, too long %6)")
                       .arg(l->received())
                       .arg(l->filtered())
                       .arg(l->lost())
                       .arg(l->queueDropped())
                       .arg(l->kernelDropped())
                       .arg(l->oversizeDropped()));
        if (!l->communities.isEmpty() || l->refused())
            AppendLine(pane_, QStringLiteral("Refused (community not accepted): %1").arg(l->refused()));
        if (l->informs())
            AppendLine(pane_, QStringLiteral("Informs acknowledged: %1").arg(l->informs()));
        if (watcher_->commandsStarted() || watcher_->commandsDropped())
            AppendLine(pane_, QStringLiteral("External commands started: %1, dropped: %2")
                                  .arg(watcher_->commandsStarted())
                                  .arg(watcher_->commandsDropped()));
        if (outcome == ToolOutcome::Stopped) AppendLine(pane_, QStringLiteral("Canceled by user"));
    }
    finishLater(outcome);
}
