#pragma once
// The Telnet tool: one interactive connection through TTelnetIO. Its pane is the
// simple window: the tool writes its state lines there ("Looking up ...",
// "Connection established", "Session closed", "Error: ...") and, when asked,
// the received text by the simple window's rules (TelnetMemoText). The data
// bytes themselves are handed out by received() for a terminal.
//
// A run ends with Completed when the server closes (or the idle time-out
// passes), Stopped on stop() ("Session closed by user"), Failed on an error or
// an unknown host. One record per connection made.

#include "app/outputpane.h"
#include "app/tool.h"
#include "codec/qxTn.h"
#include "net/WSockets.h"
#include "net/names.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>

struct TelnetRequest {
    QString host;
    QString port = QStringLiteral("23");
    int cols = 80;                           // NAWS
    int rows = 25;
    QString termType = QStringLiteral("VT100");
    bool memoData = true;                    // received text into the pane by the simple window's rules
    int idleMs = 0;                          // ends the session after this long without traffic (0: never)
};

// The simple window's rules for received text, on a pane: LF alone ends lines
// (the CR of CR LF and LF CR goes; a CR on its own is dropped, a pane line holds
// no breaks), BS removes the last character of the last line, TAB pads to the
// next multiple of 8 columns, BEL rings (the callback), NUL, VT and FF are
// ignored, "^" hides itself and the character after it (also across chunks).
// The pane keeps at most maxLines lines: past that, the older half goes.
class TelnetMemoText {
public:
    static constexpr int DefaultMaxLines = 10000;

    explicit TelnetMemoText(OutputPane& pane, int maxLines = DefaultMaxLines) : pane_(pane), maxLines_(maxLines) {}
    void feed(const QByteArray& data);
    // A new connection: nothing pending from the last one.
    void reset() { caret_ = false; }

    std::function<void()> onBell;

private:
    void appendRun(const QString& run);
    void newLine();
    void trim();

    OutputPane& pane_;
    int maxLines_;
    bool caret_ = false; // the last chunk ended in "^": its partner comes first
};

// Record of a session that connected (or failed to): bytes on the wire, options included.
struct TelnetSession {
    QString host;
    QString address;
    QString port;
    qint64 sent = 0;
    qint64 received = 0;
    QString error;
    static const RecordSchema<TelnetSession>& Schema();
};

class TelnetTool : public TypedTool<TelnetRequest> {
    Q_OBJECT
public:
    using Lookup = std::function<void(const QString& host, StopFlag* stop, QObject* context,
                                      std::function<void(const QString& ip)> done)>;
    // Name to address (LookupIP unless replaced, for tests).
    Lookup lookupIP;

    explicit TelnetTool(OutputPane& pane, QObject* parent = nullptr);
    ~TelnetTool() override;

    bool start(const TelnetRequest& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<TelnetSession>(); }

    bool isConnected() const { return connected_; }
    // Data for the server (255 is doubled); nothing when not connected.
    void send(const QByteArray& data);
    // The terminal's size; announced when the server agreed to NAWS.
    void setWindowSize(int cols, int rows);
    // The server does not echo (it said WONT ECHO).
    bool serverSaysLocalEcho() const { return io_.LocalEcho; }
    const codec::TTelnetIO& io() const { return io_; }
    TelnetMemoText& memo() { return memo_; }

Q_SIGNALS:
    void connected();
    // Data bytes from the server, options removed.
    void received(const QByteArray& data);
    // The connection ended: by the server ("Session closed"), by the user or by an error.
    void closed();
    void localEchoChanged(bool localEcho);

private:
    void resolved(quint64 generation, const QString& ip);
    void onConnect();
    void onData();
    void onClose();
    void onError(const QString& msg);
    void onIdle();
    void flushReply();
    void end(ToolOutcome outcome, const QString& error);

    OutputPane& pane_;
    TAsyncTCPClient* sock_;
    StopFlag* stopFlag_;
    QTimer* idle_;
    codec::TTelnetIO io_;
    TelnetMemoText memo_;
    TelnetRequest request_;
    QString address_;
    qint64 sent_ = 0;
    qint64 receivedBytes_ = 0;
    quint64 generation_ = 0;
    bool running_ = false;
    bool connected_ = false;
    bool closing_ = false;
};
