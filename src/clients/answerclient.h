#pragma once
// What the Finger and WhoIs tools share: one TFingerSock connection whose
// answer is written into the pane (AnswerText), bounded by AnswerLimits,
// ended by the peer's close, a socket error, the idle time-out, the byte cap
// or stop(), and reported as one AnswerRecord per connection made.
//
// A tool says how to find the server and what to send; it connects with
// connectTo() and ends its own answers in onClose().

#include "app/outputpane.h"
#include "app/tool.h"
#include "clients/answertext.h"
#include "net/QxSock.h"
#include "net/names.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

// Name to address: LookupIP of names.h.
using AnswerLookup = std::function<void(const QString& host, StopFlag* stop, QObject* context,
                                        std::function<void(const QString& ip)> done)>;
AnswerLookup DefaultAnswerLookup();

// "Error: ..." when a connection could not be started.
QString AnswerConnectErrorLine(const TFingerSock& sock);

// Feeds what the socket still holds to the answer, up to its cap.
void DrainAnswer(TFingerSock& sock, AnswerText* answer);

template <class Request>
class AnswerClientTool : public TypedTool<Request> {
public:
    using Lookup = AnswerLookup;
    // Name to address (LookupIP of names.h unless replaced, for tests).
    Lookup lookupIP = DefaultAnswerLookup();

    ~AnswerClientTool() override
    {
        sock_->OnFingerConnect = nullptr;
        sock_->OnData = nullptr;
        sock_->OnClose = nullptr;
        sock_->OnError = nullptr;
    }

    // "Canceled by user"; the socket is closed, a pending lookup abandoned.
    void stop() override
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
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return schema_.names(); }

protected:
    AnswerClientTool(OutputPane& pane, const RecordSchema<AnswerRecord>& schema, QObject* parent)
        : TypedTool<Request>(parent), pane_(pane), sock_(new TFingerSock(this)), stopFlag_(new StopFlag(this)),
          idle_(new QTimer(this)), schema_(schema)
    {
        idle_->setSingleShot(true);
        QObject::connect(idle_, &QTimer::timeout, this, [this] { onIdle(); });
        sock_->OnFingerConnect = [this](TCustomWSocket*) { onConnect(); };
        sock_->OnData = [this](TCustomWSocket*, int) { onData(); };
        sock_->OnClose = [this](TCustomWSocket*, int) { onClose(); };
        sock_->OnError = [this](TCustomWSocket*, int, const QString& msg) { onError(msg); };
    }

    // The line that replaces "connecting to ..." once connected.
    virtual QString connectedLine() const = 0;
    // The peer closed: the tool ends the answer (live() is checked by the tool).
    virtual void onClose() = 0;
    // The tool's own fields of a record: server, query, referral.
    virtual void describe(AnswerRecord& r) const = 0;

    // A new run with `request`: the answer of the last one is dropped. Returns its generation.
    quint64 beginRun(const Request& request)
    {
        request_ = request;
        answer_.reset();
        address_.clear();
        stopped_ = false;
        stopFlag_->clear();
        running_ = true;
        return ++generation_;
    }
    bool live() const { return running_ && !stopped_; }
    bool live(quint64 generation) const { return generation == generation_ && live(); }

    // Ends the run when a lookup found no address; true then.
    bool notFound(const QString& ip)
    {
        if (!ip.isEmpty()) return false;
        AppendToLastLine(pane_, QStringLiteral(" not found in DNS !"));
        AppendLine(pane_, QStringLiteral("Error: Host not found in DNS."));
        finish(ToolOutcome::Failed);
        return true;
    }

    // Connects to `ip` and sends `user` (a raw line, or a Finger user).
    void connectTo(const QString& ip, const QString& port, const QString& user, bool raw)
    {
        address_ = ip;
        ReplaceLastLine(pane_, QStringLiteral("connecting to ") + ip);
        sock_->Host = ip;
        sock_->Port = port;
        sock_->User = user;
        sock_->RawQuery = raw;
        if (!sock_->Query()) {
            AppendLine(pane_, AnswerConnectErrorLine(*sock_));
            finish(ToolOutcome::Failed);
        }
    }

    // Closing ends the answer: a failure of the close itself is not reported.
    void closeSocket()
    {
        closing_ = true;
        sock_->Close();
        closing_ = false;
    }

    // A record for every connection that was made.
    void emitRecord(const QString& error, bool cut = false)
    {
        if (!answer_) return;
        AnswerRecord r;
        describe(r);
        r.address = address_;
        r.port = sock_->Port.toInt();
        r.bytes = answer_->bytes();
        r.cut = cut || answer_->cut();
        r.error = error;
        r.text = answer_->text();
        Q_EMIT this->record(schema_.record(r));
    }

    void finish(ToolOutcome outcome)
    {
        if (!running_) return;
        running_ = false;
        idle_->stop();
        answer_.reset();
        this->finishLater(outcome);
    }

    OutputPane& pane_;
    TFingerSock* sock_;
    StopFlag* stopFlag_;
    QTimer* idle_;
    Request request_;
    QString address_; // the address connected to
    std::unique_ptr<AnswerText> answer_;
    bool running_ = false;
    bool stopped_ = false;
    quint64 generation_ = 0;

private:
    void onConnect()
    {
        if (!live()) return;
        ReplaceLastLine(pane_, connectedLine());
        AppendLine(pane_, QString());
        answer_ = std::make_unique<AnswerText>(pane_, request_.limits.maxBytes);
        idle_->start(request_.limits.idleMs);
    }

    void onData()
    {
        const QByteArray bytes = sock_->ReceiveText();
        if (!live() || !answer_) return;
        idle_->start(request_.limits.idleMs);
        if (answer_->feed(bytes)) return;
        AppendLine(pane_, AnswerCapLine(request_.limits.maxBytes));
        closeSocket();
        emitRecord(QString());
        finish(ToolOutcome::Failed);
    }

    void onError(const QString& msg)
    {
        if (!live() || closing_) return;
        if (answer_) answer_->finish();
        AppendLine(pane_, QStringLiteral("Error: ") + msg);
        emitRecord(msg);
        finish(ToolOutcome::Failed);
    }

    void onIdle()
    {
        if (!live() || !answer_) return;
        answer_->finish();
        AppendLine(pane_, AnswerIdleLine(request_.limits.idleMs));
        closeSocket();
        emitRecord(QString(), true);
        finish(ToolOutcome::Failed);
    }

    const RecordSchema<AnswerRecord>& schema_;
    bool closing_ = false;
};
