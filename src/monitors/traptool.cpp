#include "monitors/traptool.h"

#include "app/outputpane.h"

#include <QTimer>

TTrapTool::TTrapTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), watcher_(new TTrapWatcher(filter_, this)), deadline_(new QTimer(this))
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

QStringList TTrapTool::recordFields() const
{
    return {QStringLiteral("time"),      QStringLiteral("source"),     QStringLiteral("version"),
            QStringLiteral("community"), QStringLiteral("type"),       QStringLiteral("enterprise"),
            QStringLiteral("generic"),   QStringLiteral("specific"),   QStringLiteral("filtered"),
            QStringLiteral("oid"),       QStringLiteral("value"),      QStringLiteral("bindings")};
}

bool TTrapTool::start(const TrapRequest& request)
{
    if (running_) return refuse(QStringLiteral("The Trap Watcher is already running"));
    filter_ = TTrapRec();
    if (!request.filterFile.isEmpty()) {
        QString error;
        if (!ReloadTrapFilter(request.filterFile, filter_, &error)) {
            const QString why = QStringLiteral("Cannot read trap filter \"%1\": %2").arg(request.filterFile, error);
            AppendLine(pane_, QStringLiteral("Error: ") + why);
            return refuse(why);
        }
    }
    watcher_->settings = request.settings;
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
        QStringList bindings;
        for (const auto& b : e.pdu.bindings)
            bindings.append(QString::fromStdString(b.oid) + QStringLiteral(" = ") + TrapValueRecord(b.value));
        ResultRecord r;
        r.kind = QStringLiteral("trap");
        const auto& b = e.pdu.bindings;
        r.add(QStringLiteral("time"), e.time.toString(Qt::ISODateWithMs))
            .add(QStringLiteral("source"), e.source)
            .add(QStringLiteral("version"), e.pdu.version == 0   ? QStringLiteral("1")
                                            : e.pdu.version == 1 ? QStringLiteral("2c")
                                                                 : QString::number(e.pdu.version))
            .add(QStringLiteral("community"), QString::fromStdString(e.pdu.community))
            .add(QStringLiteral("type"), six[2])
            .add(QStringLiteral("enterprise"), six[3])
            .add(QStringLiteral("generic"), e.pdu.generic)
            .add(QStringLiteral("specific"), e.pdu.specific)
            .add(QStringLiteral("filtered"), e.passed)
            .add(QStringLiteral("oid"), b.empty() ? QVariant() : QVariant(six[4]))
            .add(QStringLiteral("value"), b.empty() ? QVariant() : QVariant(TrapValueRecord(b.front().value)))
            .add(QStringLiteral("bindings"), bindings.join(QStringLiteral("; ")));
        emit record(r);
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
        if (watcher_->commandsStarted() || watcher_->commandsDropped())
            AppendLine(pane_, QStringLiteral("External commands started: %1, dropped: %2")
                                  .arg(watcher_->commandsStarted())
                                  .arg(watcher_->commandsDropped()));
        if (outcome == ToolOutcome::Stopped) AppendLine(pane_, QStringLiteral("Canceled by user"));
    }
    finishLater(outcome);
}
