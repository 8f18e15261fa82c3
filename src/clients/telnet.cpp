#include "clients/telnet.h"

#include "clients/answertext.h"
#include "platform/idna.h"
#include "platform/resolver.h"

namespace {

std::span<const std::uint8_t> bytesOf(const QByteArray& a)
{
    return {reinterpret_cast<const std::uint8_t*>(a.constData()), std::size_t(a.size())};
}

QByteArray toQByteArray(const codec::Bytes& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

} // namespace

// ---- TelnetMemoText

void TelnetMemoText::feed(const QByteArray& data)
{
    QByteArray bytes = data;
    bytes.replace("\r\n", "\n");
    bytes.replace("\n\r", "\n");
    const QString text = QString::fromUtf8(bytes);
    QString run;
    for (QChar c : text) {
        if (caret_) {
            caret_ = false; // the partner of "^" (its control character) is not shown
            continue;
        }
        const char16_t u = c.unicode();
        switch (u) {
        case 0: case 11: case 12: case u'\r': continue;
        case 7:
            appendRun(run), run.clear();
            if (onBell) onBell();
            continue;
        case 8: {
            appendRun(run), run.clear();
            const int last = pane_.lineCount() - 1;
            if (last >= 0) {
                const QString line = pane_.line(last);
                if (!line.isEmpty()) pane_.setLastLine(line.left(line.size() - 1));
            }
            continue;
        }
        case 9: {
            appendRun(run), run.clear();
            const int col = pane_.lineCount() ? int(pane_.line(pane_.lineCount() - 1).size()) : 0;
            appendRun(QString(8 - col % 8, QLatin1Char(' ')));
            continue;
        }
        case 10:
            appendRun(run), run.clear();
            newLine();
            continue;
        case u'^':
            appendRun(run), run.clear();
            caret_ = true;
            continue;
        default: run.append(c);
        }
    }
    appendRun(run);
}

void TelnetMemoText::appendRun(const QString& run)
{
    if (run.isEmpty()) return;
    if (pane_.lineCount() == 0) {
        pane_.pushLine(run);
        return;
    }
    pane_.setLastLine(pane_.line(pane_.lineCount() - 1) + run);
}

void TelnetMemoText::newLine()
{
    if (pane_.lineCount() == 0) pane_.pushLine(QString());
    pane_.pushLine(QString());
    trim();
}

void TelnetMemoText::trim()
{
    const int count = pane_.lineCount();
    if (maxLines_ <= 0 || count <= maxLines_) return;
    // Keep the newer half: the cost of the rebuild is spread over maxLines/2 lines.
    const int keep = maxLines_ / 2;
    QStringList lines;
    lines.reserve(keep);
    for (int i = count - keep; i < count; ++i) lines.append(pane_.line(i));
    pane_.clear();
    for (const QString& l : lines) pane_.pushLine(l);
}

// ---- TelnetTool

TelnetTool::TelnetTool(OutputPane& pane, QObject* parent)
    : TypedTool<TelnetRequest>(parent), pane_(pane), sock_(new TAsyncTCPClient(this)), stopFlag_(new StopFlag(this)),
      idle_(new QTimer(this)), memo_(pane)
{
    lookupIP = [](const QString& host, StopFlag* stop, QObject* context, std::function<void(const QString&)> done) {
        LookupIP(host, stop, context, std::move(done));
    };
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, [this] { onIdle(); });
    sock_->OnConnect = [this](TCustomWSocket*, int) { onConnect(); };
    sock_->OnData = [this](TCustomWSocket*, int) { onData(); };
    sock_->OnClose = [this](TCustomWSocket*, int) { onClose(); };
    sock_->OnError = [this](TCustomWSocket*, int, const QString& msg) { onError(msg); };
    io_.OnLocalEcho = [this] { Q_EMIT localEchoChanged(io_.LocalEcho); };
}

TelnetTool::~TelnetTool()
{
    sock_->OnConnect = nullptr;
    sock_->OnData = nullptr;
    sock_->OnClose = nullptr;
    sock_->OnError = nullptr;
    io_.OnLocalEcho = nullptr;
}

const RecordSchema<TelnetSession>& TelnetSession::Schema()
{
    using R = TelnetSession;
    static const RecordSchema<R> schema{"telnet", {
        {"host", [](const R& r) -> QVariant { return r.host; }},
        {"address", [](const R& r) -> QVariant { return r.address; }},
        {"port", [](const R& r) -> QVariant { return r.port; }},
        {"sent", [](const R& r) -> QVariant { return r.sent; }},
        {"received", [](const R& r) -> QVariant { return r.received; }},
        {"error", [](const R& r) -> QVariant { return r.error; }},
    }};
    return schema;
}

bool TelnetTool::start(const TelnetRequest& request)
{
    if (running_) return refuse(QStringLiteral("A Telnet session is already running"));
    request_ = request;
    request_.host = request.host.trimmed();
    // "host:port", "[v6]:port" and a bare IPv6 address: the port in the text wins.
    if (request_.host.contains(QLatin1Char(':')) || request_.host.contains(QLatin1Char('['))
        || request_.host.contains(QLatin1Char(']'))) {
        const platform::HostPort hp = platform::ParseHostPort(request_.host);
        if (!hp.ok()) {
            const QString why = QStringLiteral("Error: ") + hp.error;
            AppendLine(pane_, why);
            return refuse(why);
        }
        request_.host = hp.host;
        if (hp.port) request_.port = hp.portText;
    }
    if (const platform::AsciiName ascii = platform::ToAsciiName(request_.host); !ascii.ok()) {
        const QString why = QStringLiteral("Error: ") + ascii.error;
        AppendLine(pane_, why);
        return refuse(why);
    }
    address_.clear();
    sent_ = receivedBytes_ = 0;
    connected_ = false;
    stopFlag_->clear();
    running_ = true;
    const quint64 generation = ++generation_;
    // A new peer: nothing of the last connection's protocol state carries over.
    io_.Reset();
    io_.TermType = request_.termType.toStdString();
    io_.SetWindowSize(request_.cols, request_.rows);
    memo_.reset();

    AppendLine(pane_, QStringLiteral("Looking up ") + platform::HostWithAsciiForm(request_.host) + QStringLiteral(" ..."));
    lookupIP(request_.host, stopFlag_, this, [this, generation](const QString& ip) { resolved(generation, ip); });
    return true;
}

void TelnetTool::resolved(quint64 generation, const QString& ip)
{
    if (generation != generation_ || !running_) return;
    if (ip.isEmpty()) {
        AppendToLastLine(pane_, QStringLiteral(" not found in DNS !"));
        running_ = false;
        finishLater(ToolOutcome::Failed);
        return;
    }
    address_ = ip;
    ReplaceLastLine(pane_, QStringLiteral("connecting to ") + ip + QStringLiteral(" ..."));
    sock_->Host = ip;
    sock_->Port = request_.port;
    if (!sock_->Connect()) {
        const QString why = sock_->LastErrorText().isEmpty() ? QStringLiteral("Cannot connect") : sock_->LastErrorText();
        AppendLine(pane_, QStringLiteral("Error: ") + why);
        running_ = false;
        finishLater(ToolOutcome::Failed);
    }
}

void TelnetTool::onConnect()
{
    if (!running_) return;
    connected_ = true;
    AppendLine(pane_, QStringLiteral("Connection established"));
    AppendLine(pane_, QString());
    if (request_.idleMs > 0) idle_->start(request_.idleMs);
    Q_EMIT connected();
}

void TelnetTool::onData()
{
    const QByteArray chunk = sock_->ReceiveText();
    if (!running_ || chunk.isEmpty()) return;
    receivedBytes_ += chunk.size();
    if (request_.idleMs > 0) idle_->start(request_.idleMs);
    const QByteArray data = toQByteArray(io_.Receive(bytesOf(chunk)));
    flushReply();
    if (data.isEmpty()) return;
    if (request_.memoData) memo_.feed(data);
    Q_EMIT received(data);
}

void TelnetTool::flushReply()
{
    if (io_.ReplyBuffer().empty() || !connected_) return;
    const QByteArray reply = toQByteArray(io_.TakeReply());
    sent_ += reply.size();
    sock_->SendText(reply);
}

void TelnetTool::send(const QByteArray& data)
{
    if (!connected_ || data.isEmpty()) return;
    const QByteArray wire = toQByteArray(codec::TelnetEscape(bytesOf(data)));
    sent_ += wire.size();
    if (request_.idleMs > 0) idle_->start(request_.idleMs);
    sock_->SendText(wire);
}

void TelnetTool::setWindowSize(int cols, int rows)
{
    request_.cols = cols;
    request_.rows = rows;
    io_.SetWindowSize(cols, rows);
    flushReply();
}

void TelnetTool::onClose()
{
    if (!running_) return;
    // What the server sent before closing is still shown.
    for (QByteArray more = sock_->ReceiveText(); !more.isEmpty(); more = sock_->ReceiveText()) {
        receivedBytes_ += more.size();
        const QByteArray data = toQByteArray(io_.Receive(bytesOf(more)));
        if (data.isEmpty()) continue;
        if (request_.memoData) memo_.feed(data);
        Q_EMIT received(data);
    }
    AppendLine(pane_, QStringLiteral("Session closed"));
    end(ToolOutcome::Completed, QString());
}

void TelnetTool::onError(const QString& msg)
{
    if (!running_ || closing_) return;
    AppendLine(pane_, QStringLiteral("Error: ") + msg);
    end(ToolOutcome::Failed, msg);
}

void TelnetTool::onIdle()
{
    if (!running_ || !connected_) return;
    AppendLine(pane_, QStringLiteral("Session closed: nothing sent or received for %1 s").arg(request_.idleMs / 1000.0));
    closing_ = true;
    sock_->Close();
    closing_ = false;
    end(ToolOutcome::Completed, QString());
}

void TelnetTool::stop()
{
    if (!running_) return;
    stopFlag_->set();
    AppendLine(pane_, QStringLiteral("Session closed by user"));
    closing_ = true;
    sock_->Close();
    closing_ = false;
    end(ToolOutcome::Stopped, QString());
}

void TelnetTool::end(ToolOutcome outcome, const QString& error)
{
    if (!running_) return;
    running_ = false;
    const bool wasConnected = connected_;
    connected_ = false;
    idle_->stop();
    if (!address_.isEmpty() && (wasConnected || !error.isEmpty())) {
        Q_EMIT record(MakeRecord(TelnetSession{request_.host, address_, request_.port, sent_, receivedBytes_, error}));
    }
    Q_EMIT closed();
    finishLater(outcome);
}
