#include "scanners/namescan.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "scanners/ScanLists.h"
#include "net/names.h"

#include <QTimer>

NameScanSettings NameScanSettings::fromOptions()
{
    NameScanSettings s;
    s.showHostsDescription = Options().Environ.ShowHostsDescription;
    s.clearOldInfo = Options().Environ.ClearOldInfo;
    return s;
}

const RecordSchema<NameResult>& NameResult::Schema()
{
    using R = NameResult;
    static const RecordSchema<R> schema{"name", {
        {"address", [](const R& r) -> QVariant { return r.address; }},
        {"name", [](const R& r) -> QVariant { return r.name; }},
        {"description", [](const R& r) -> QVariant { return r.description; }},
    }};
    return schema;
}

QString NameScanLine(const QString& entry, bool isAddress, const QString& name, const QString& description,
                     bool showDescriptions)
{
    if (!isAddress) return entry + QStringLiteral(" : invalid IP address !!");
    if (name.isEmpty()) return entry + QStringLiteral(" : not resolved");
    if (showDescriptions && !description.isEmpty())
        return entry + QStringLiteral(" : ") + name.leftJustified(25, QLatin1Char(' ')) + QStringLiteral("  (")
             + description + QLatin1Char(')');
    return entry + QStringLiteral(" : ") + name;
}

TNameScanner::TNameScanner(OutputPane& pane, QObject* parent) : TypedTool(parent), pane_(pane) {}

TNameScanner::~TNameScanner()
{
    qDeleteAll(queue_);   // a lookup still running is abandoned safely
}

bool TNameScanner::start(const NameScanRequest& request)
{
    if (running_) return refuse(QStringLiteral("The Name Scanner is already running"));
    settings = request.settings;
    if (settings.clearOldInfo) pane_.clear();
    BeginTargets(targets_, request.targets);
    if (!HasFirstTarget(pane_, &targets_)) return refuse(QStringLiteral("Address range not specified."));
    total_ = targets_.Count();
    done_ = 0;
    running_ = true;
    headShown_ = false;
    Q_EMIT progress(total_ > 1 ? 0 : -1);
    fill();
    advance();
    return true;
}

void TNameScanner::stop()
{
    if (!running_) return;
    end(true);
}

// Keeps `batchSize` lookups in flight: a new one starts as soon as a result is written.
void TNameScanner::fill()
{
    const int limit = qMax(1, settings.batchSize);
    while (queue_.size() < limit && !targets_.Current().isEmpty()) {
        auto* lookup = new TLookupThread(targets_.Current());
        connect(lookup, &TLookupThread::finished, this, &TNameScanner::onLookupDone);
        queue_.append(lookup);
        targets_.Next();
    }
}

// Writes results of the head of the queue while they are ready.
void TNameScanner::advance()
{
    while (running_ && !queue_.isEmpty()) {
        TLookupThread* head = queue_.first();
        if (!headShown_) {
            AppendLine(pane_, QStringLiteral("look ") + head->text() + QStringLiteral(" ..."));
            headShown_ = true;
        }
        if (!head->done()) return;
        const bool isAddress = head->addr() != INADDR_NONE;
        const QString name = head->error() == 0 ? head->name() : QString();
        const QString description =
            settings.showHostsDescription && !name.isEmpty() ? HostDescription(name) : QString();
        ReplaceLastLine(pane_, NameScanLine(head->text(), isAddress, name, description, settings.showHostsDescription));
        Q_EMIT record(MakeRecord(NameResult{head->text(), name, description}));
        queue_.removeFirst();
        delete head;
        headShown_ = false;
        ++done_;
        if (total_ > 1) Q_EMIT progress(double(done_) * 100.0 / total_);
        fill();
    }
    if (running_ && queue_.isEmpty()) end(false);
}

void TNameScanner::onLookupDone()
{
    if (running_ && !queue_.isEmpty() && queue_.first()->done()) advance();
}

void TNameScanner::end(bool canceled)
{
    running_ = false;
    qDeleteAll(queue_);
    queue_.clear();
    // The closing empty line is the caller's (the page frame or the CLI).
    AppendLine(pane_, canceled ? QStringLiteral("Canceled by user") : QStringLiteral("Done"));
    Q_EMIT progress(-1);
    finishLater(canceled ? ToolOutcome::Stopped : ToolOutcome::Completed);
}
