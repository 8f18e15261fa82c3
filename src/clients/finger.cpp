#include "clients/finger.h"

#include "platform/idna.h"
#include "platform/resolver.h"

FingerTarget SplitFingerQuery(const QString& text)
{
    FingerTarget t;
    const int at = text.indexOf(QLatin1Char('@'));
    if (at < 0) {
        t.host = text.left(FingerTool::MaxHostLength);
    } else {
        t.user = text.left(at);
        t.host = text.mid(at + 1, FingerTool::MaxHostLength);
    }
    if (t.host.contains(QLatin1Char(':')) || t.host.contains(QLatin1Char('[')) || t.host.contains(QLatin1Char(']'))) {
        const platform::HostPort hp = platform::ParseHostPort(t.host);
        if (!hp.ok()) {
            t.error = hp.error;
            return t;
        }
        t.host = hp.host;
        if (hp.port) t.port = QString::number(*hp.port);
    }
    return t;
}

FingerTool::FingerTool(OutputPane& pane, QObject* parent)
    : AnswerClientTool(pane, AnswerRecord::Schema(false), parent)
{
}

bool FingerTool::start(const FingerRequest& request)
{
    if (running_) return refuse(QStringLiteral("A Finger query is already running"));
    const QString text = request.text.trimmed();
    if (HasLineBreak(text)) {
        const QString why = QStringLiteral("Error: The query holds a line break; nothing was sent.");
        AppendLine(pane_, why);
        return refuse(why);
    }
    typed_ = text;
    target_ = SplitFingerQuery(text);
    if (target_.error.isEmpty()) target_.error = platform::ToAsciiName(target_.host).error;
    if (!target_.error.isEmpty()) {
        const QString why = QStringLiteral("Error: ") + target_.error;
        AppendLine(pane_, why);
        return refuse(why);
    }
    const quint64 generation = beginRun(request);

    AppendLine(pane_, QStringLiteral("Looking up ") + platform::HostWithAsciiForm(target_.host) + QStringLiteral(" ..."));
    lookupIP(target_.host, stopFlag_, this, [this, generation](const QString& ip) { resolved(generation, ip); });
    return true;
}

void FingerTool::resolved(quint64 generation, const QString& ip)
{
    // Stop during the lookup: nothing more, and no connection.
    if (!live(generation) || notFound(ip)) return;
    connectTo(ip, target_.port.isEmpty() ? request_.port : target_.port, target_.user, false);
}

QString FingerTool::connectedLine() const
{
    return QStringLiteral("connect to ") + typed_ + QStringLiteral(" ...");
}

void FingerTool::onClose()
{
    if (!live()) return;
    DrainAnswer(*sock_, answer_.get());
    if (answer_) answer_->finish();
    emitRecord(QString());
    finish(ToolOutcome::Completed);
}

void FingerTool::describe(AnswerRecord& r) const
{
    r.server = target_.host;
    r.query = target_.user;
}
