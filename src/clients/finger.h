#pragma once
// The Finger tool (RFC 1288): asks a host's Finger service about one user
// ("user@host") or about all users ("host", "@host") and writes the answer
// into its pane. One query at a time on a TFingerSock.

#include "app/tool.h"
#include "clients/answertext.h"

#include <QString>

#include <functional>
#include <memory>

class OutputPane;
class QTimer;
class StopFlag;
class TCustomWSocket;
class TFingerSock;

struct FingerRequest {
    QString text;                        // "[user@]host" as typed
    QString port = QStringLiteral("79"); // service port (tests use others)
    AnswerLimits limits;
};

// The parts of a query text: the host is what follows the first "@" (the whole
// text without one), cut to 100 characters; the user what precedes it.
struct FingerTarget {
    QString user;
    QString host;
};
FingerTarget SplitFingerQuery(const QString& text);

class FingerTool : public TypedTool<FingerRequest> {
    Q_OBJECT
public:
    static constexpr int MaxHostLength = 100;

    explicit FingerTool(OutputPane& pane, QObject* parent = nullptr);
    ~FingerTool() override;

    // Name to address (LookupIP of names.h unless replaced, for tests).
    using Lookup = std::function<void(const QString& host, StopFlag* stop, QObject* context,
                                      std::function<void(const QString& ip)> done)>;
    Lookup lookupIP;

    // Starts the query. False (with an error line) when the text holds a line
    // break, or when a query is running. The closing empty line is the caller's.
    bool start(const FingerRequest& request) override;
    // "Canceled by user"; the socket is closed, a pending lookup abandoned.
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return AnswerRecord::fields(false); }

private:
    void resolved(quint64 generation, const QString& ip);
    void onConnect();
    void onData();
    void onClose();
    void onError(const QString& msg);
    void onIdle();
    void closeSocket();
    void emitRecord(const QString& error, bool cut = false);
    void finish(ToolOutcome outcome);

    OutputPane& pane_;
    TFingerSock* sock_;
    StopFlag* stopFlag_;
    QTimer* idle_;
    FingerRequest request_;
    FingerTarget target_;
    QString typed_;
    QString address_;
    std::unique_ptr<AnswerText> answer_;
    bool running_ = false;
    bool stopped_ = false;
    bool closing_ = false;
    quint64 generation_ = 0;
};
