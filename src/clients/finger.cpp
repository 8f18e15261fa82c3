#include "clients/finger.h"

#include "app/outputpane.h"
#include "net/QxSock.h"
#include "net/names.h"

#include <QTimer>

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
    return t;
}

FingerTool::FingerTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), sock_(new TFingerSock(this)), stopFlag_(new StopFlag(this)),
      idle_(new QTimer(this))
{
    lookupIP = [](const QString& host, StopFlag* stop, QObject* context, std::function<void(const QString&)> done) {
        LookupIP(host, stop, context, std::move(done));
    };
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, &FingerTool::onIdle);
    sock_->OnFingerConnect = [this](TCustomWSocket*) { onConnect(); };
    sock_->OnData = [this](TCustomWSocket*, int) { onData(); };
    sock_->OnClose = [this](TCustomWSocket*, int) { onClose(); };
    sock_->OnError = [this](TCustomWSocket*, int, const QString& msg) { onError(msg); };
}

FingerTool::~FingerTool()
{
    sock_->OnFingerConnect = nullptr;
    sock_->OnData = nullptr;
    sock_->OnClose = nullptr;
    sock_->OnError = nullptr;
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
    request_ = request;
    typed_ = text;
    target_ = SplitFingerQuery(text);
    answer_.reset();
    address_.clear();
    stopped_ = false;
    stopFlag_->clear();
    running_ = true;
    const quint64 generation = ++generation_;

    AppendLine(pane_, QStringLiteral("Looking up ") + target_.host + QStringLiteral(" ..."));
    lookupIP(target_.host, stopFlag_, this, [this, generation](const QString& ip) { resolved(generation, ip); });
    return true;
}

void FingerTool::resolved(quint64 generation, const QString& ip)
{
    // Stop during the lookup: nothing more, and no connection.
    if (generation != generation_ || !running_ || stopped_) return;
    if (ip.isEmpty()) {
        AppendToLastLine(pane_, QStringLiteral(" not found in DNS !"));
        AppendLine(pane_, QStringLiteral("Error: Host not found in DNS."));
        return finish(ToolOutcome::Failed);
    }
    address_ = ip;
    ReplaceLastLine(pane_, QStringLiteral("connecting to ") + ip);
    sock_->Host = ip;
    sock_->Port = request_.port;
    sock_->User = target_.user;
    sock_->RawQuery = false;
    if (!sock_->Query()) {
        AppendLine(pane_, QStringLiteral("Error: ")
                              + (sock_->LastErrorText().isEmpty() ? QStringLiteral("Cannot connect")
                                                                   : sock_->LastErrorText()));
        finish(ToolOutcome::Failed);
    }
}

void FingerTool::onConnect()
{
    if (!running_) return;
    ReplaceLastLine(pane_, QStringLiteral("connect to ") + typed_ + QStringLiteral(" ..."));
    AppendLine(pane_, QString());
    answer_ = std::make_unique<AnswerText>(pane_, request_.limits.maxBytes);
    idle_->start(request_.limits.idleMs);
}

void FingerTool::onData()
{
    const QByteArray bytes = sock_->ReceiveText();
    if (!running_ || !answer_) return;
    idle_->start(request_.limits.idleMs);
    if (answer_->feed(bytes)) return;
    AppendLine(pane_, AnswerCapLine(request_.limits.maxBytes));
    closeSocket();
    emitRecord(QString());
    finish(ToolOutcome::Failed);
}

void FingerTool::onClose()
{
    if (!running_) return;
    // Whatever is still waiting is read now; the socket delivered its data before the close.
    for (QByteArray more = sock_->ReceiveText(); !more.isEmpty() && answer_; more = sock_->ReceiveText())
        if (!answer_->feed(more)) break;
    if (answer_) answer_->finish();
    emitRecord(QString());
    finish(ToolOutcome::Completed);
}

void FingerTool::onError(const QString& msg)
{
    if (!running_ || closing_) return;
    if (answer_) answer_->finish();
    AppendLine(pane_, QStringLiteral("Error: ") + msg);
    emitRecord(msg);
    finish(ToolOutcome::Failed);
}

void FingerTool::onIdle()
{
    if (!running_ || !answer_) return;
    answer_->finish();
    AppendLine(pane_, AnswerIdleLine(request_.limits.idleMs));
    closeSocket();
    emitRecord(QString(), true);
    finish(ToolOutcome::Failed);
}

void FingerTool::stop()
{
    if (!running_) return;
    stopped_ = true;
    stopFlag_->set();
    closeSocket();
    if (answer_) answer_->finish();
    AppendLine(pane_, QStringLiteral("Canceled by user"));
    emitRecord(QStringLiteral("Canceled by user"));
    finish(ToolOutcome::Stopped);
}

// Closing ends the answer: a failure of the close itself is not reported.
void FingerTool::closeSocket()
{
    closing_ = true;
    sock_->Close();
    closing_ = false;
}

// A record for every connection that was made.
void FingerTool::emitRecord(const QString& error, bool cut)
{
    if (!answer_) return;
    AnswerRecord r;
    r.server = target_.host;
    r.address = address_;
    r.port = sock_->Port.toInt();
    r.query = target_.user;
    r.bytes = answer_->bytes();
    r.cut = cut || answer_->cut();
    r.error = error;
    r.text = answer_->text();
    Q_EMIT record(r.toRecord(QStringLiteral("finger"), false));
}

void FingerTool::finish(ToolOutcome outcome)
{
    if (!running_) return;
    running_ = false;
    idle_->stop();
    answer_.reset();
    finishLater(outcome);
}
