// netvane-cli telnet: a session through TelnetTool. The server's data go to
// standard output as they arrive (options removed); the state lines
// ("connecting to ...", "Session closed") go to standard error.
//
// On a terminal the session is interactive: raw keys are sent as typed (Enter as
// CR LF), Ctrl+] opens a prompt where "quit" ends the session. Otherwise the
// input is sent line by line (each line ends in CR LF), a line whenever the
// server has been quiet for a moment (so that a password is not typed ahead of
// its prompt), until the server closes or nothing moved for --idle seconds.

#include "app/toolfields.h"
#include "cli/clitool.h"
#include "cli/stdoutpane.h"
#include "clients/telnet.h"
#include "platform/resolver.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int QuietMs = 400;
constexpr int DefaultIdleSec = 10;
const char* const Usage = "telnet [--idle SEC] [--cols N] [--rows N] HOST [PORT]";

class TelnetCliTool : public CliTool {
public:
    bool failureShown() const override { return true; }
    ~TelnetCliTool() override { restoreTerminal(); }

    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        TelnetRequest request;
        const ToolFieldMap fields = LoadToolFields();
        request.cols = std::clamp(fields.value(QStringLiteral("Telnet/Cols")).toInt(), 10, 132);
        request.rows = std::clamp(fields.value(QStringLiteral("Telnet/Rows")).toInt(), 25, 50);
        request.memoData = false;
        int idleSec = -1;
        QStringList positional;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            auto number = [&](int lo, int hi, int* out) {
                bool ok = false;
                const int v = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
                if (!ok || v < lo || v > hi) return false;
                *out = v;
                ++i;
                return true;
            };
            if (a == QLatin1String("--idle")) {
                if (!number(0, 86400, &idleSec)) return usage(error, QStringLiteral("--idle takes seconds (0-86400)"));
            } else if (a == QLatin1String("--cols")) {
                if (!number(10, 132, &request.cols)) return usage(error, QStringLiteral("--cols takes 10 to 132"));
            } else if (a == QLatin1String("--rows")) {
                if (!number(25, 50, &request.rows)) return usage(error, QStringLiteral("--rows takes 25 to 50"));
            } else if (a.startsWith(QLatin1String("--"))) {
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            } else {
                positional.append(a);
            }
        }
        if (positional.isEmpty() || positional.size() > 2) return usage(error, QStringLiteral("give HOST and an optional PORT"));
        request.host = positional[0];
        if (positional.size() > 1) {
            if (platform::ParseHostPort(request.host).port)
                return usage(error, QStringLiteral("give the port once: in HOST:PORT or as PORT"));
            request.port = positional[1];
        }
        interactive_ = ::isatty(0) && ::isatty(1);
        if (interactive_) {
            winsize ws{};
            if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) {
                request.cols = ws.ws_col;
                request.rows = ws.ws_row;
            }
        }
        request.idleMs = (idleSec >= 0 ? idleSec : (interactive_ ? 0 : DefaultIdleSec)) * 1000;
        // With --format csv/json the frame keeps the pane in memory: standard output is the records'.
        printData_ = dynamic_cast<MemoryPane*>(context.pane) == nullptr;

        if (!tool_) {
            tool_ = std::make_unique<TelnetTool>(status_);
            QObject::connect(tool_.get(), &TelnetTool::received, tool_.get(), [this](const QByteArray& data) {
                if (!printData_) return;
                std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
                std::fflush(stdout);
            });
            QObject::connect(tool_.get(), &TelnetTool::received, tool_.get(), [this] { restartQuiet(); });
            QObject::connect(tool_.get(), &TelnetTool::connected, tool_.get(), [this] { onConnected(); });
            QObject::connect(tool_.get(), &TelnetTool::closed, tool_.get(), [this] { onClosed(); });
            quiet_.setSingleShot(true);
            QObject::connect(&quiet_, &QTimer::timeout, tool_.get(), [this] { sendNextLine(); });
        }
        if (!tool_->start(request)) {
            *error = tool_->errorText();
            return nullptr;
        }
        input_ = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
        QObject::connect(input_.get(), &QSocketNotifier::activated, tool_.get(), [this] { readInput(); });
        return tool_.get();
    }

    bool closingLine() const override { return false; }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QString::fromLatin1(Usage));
    }

    void onConnected()
    {
        status_.finish();
        if (interactive_) rawTerminal();
        restartQuiet();
    }

    void onClosed()
    {
        restoreTerminal();
        quiet_.stop();
        if (input_) input_->setEnabled(false);
        status_.finish();
    }

    void readInput()
    {
        char buf[4096];
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) {
            input_->setEnabled(false);
            eof_ = true;
            if (!pending_.isEmpty()) lines_.append(pending_), pending_.clear();
            if (!interactive_ && !quiet_.isActive()) restartQuiet();
            return;
        }
        if (interactive_) {
            typed(QByteArray(buf, n));
            return;
        }
        pending_.append(buf, n);
        for (qsizetype nl = pending_.indexOf('\n'); nl >= 0; nl = pending_.indexOf('\n')) {
            QByteArray line = pending_.left(nl);
            if (line.endsWith('\r')) line.chop(1);
            lines_.append(line);
            pending_.remove(0, nl + 1);
        }
        if (!quiet_.isActive()) restartQuiet();
    }

    void restartQuiet()
    {
        if (!interactive_ && tool_->isConnected()) quiet_.start(QuietMs);
    }

    void sendNextLine()
    {
        if (lines_.isEmpty() || !tool_->isConnected()) return;
        tool_->send(lines_.takeFirst() + "\r\n");
        restartQuiet();
    }

    // Interactive keys: Enter is CR LF, Ctrl+] opens the prompt.
    void typed(const QByteArray& bytes)
    {
        if (prompt_) {
            command_.append(bytes);
            const qsizetype nl = command_.indexOf('\n');
            if (nl < 0) return;
            const QByteArray word = command_.left(nl).trimmed();
            command_.clear();
            prompt_ = false;
            if (word == "quit" || word == "q") {
                tool_->stop();
                return;
            }
            if (!word.isEmpty()) std::fputs("commands: quit\n", stderr);
            rawTerminal();
            return;
        }
        QByteArray out;
        for (char c : bytes) {
            if (c == 0x1d) {
                if (!out.isEmpty()) tool_->send(out), out.clear();
                restoreTerminal();
                prompt_ = true;
                std::fputs("\nnetvane-cli telnet> ", stderr);
                std::fflush(stderr);
                return;
            }
            if (c == '\r') out.append("\r\n");
            else out.append(c);
        }
        if (tool_->serverSaysLocalEcho()) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            std::fflush(stdout);
        }
        tool_->send(out);
    }

    void rawTerminal()
    {
        if (!interactive_) return;
        if (!haveSaved_ && ::tcgetattr(0, &saved_) == 0) haveSaved_ = true;
        if (!haveSaved_) return;
        termios raw = saved_;
        ::cfmakeraw(&raw);
        raw.c_oflag |= OPOST | ONLCR; // the server's LF still starts a line on the screen
        ::tcsetattr(0, TCSANOW, &raw);
    }

    void restoreTerminal()
    {
        if (haveSaved_) ::tcsetattr(0, TCSANOW, &saved_);
    }

    StdoutPane status_{stderr};
    std::unique_ptr<TelnetTool> tool_;
    std::unique_ptr<QSocketNotifier> input_;
    QTimer quiet_;
    QList<QByteArray> lines_;
    QByteArray pending_;
    QByteArray command_;
    bool interactive_ = false;
    bool printData_ = true;
    bool eof_ = false;
    bool prompt_ = false;
    bool haveSaved_ = false;
    termios saved_{};
};

} // namespace

NETVANE_CLI_TOOL(TelnetCliTool, "telnet", "[--idle SEC] [--cols N] [--rows N] HOST [PORT]",
                 "a Telnet session: interactive on a terminal, else the input lines are sent")
