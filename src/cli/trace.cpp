// netvane-cli trace: the Trace page's lines on standard output.

#include "app/outputpane.h"
#include "clients/trace.h"
#include "cli/clitool.h"
#include "net/icmp.h"

#include <cstdio>

namespace {

class TraceCliTool : public CliTool {
public:
    bool start(const QStringList& args, CliContext& context, QString* error) override
    {
        QString host;
        bool dns = false;
        for (const QString& a : args) {
            if (a == QLatin1String("--dns"))
                dns = true;
            else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            else if (host.isEmpty())
                host = a;
            else
                return usage(error, QStringLiteral("only one host can be traced"));
        }
        if (host.trimmed().isEmpty()) return usage(error, QStringLiteral("no host given"));
        if (PingMode() == PingModeNone)
            std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(IcmpStartupLine()));

        out_ = context.pane;
        // With names, the heading is decorated when the target answers, so the
        // lines are printed once the run is over; without, as they come.
        pane_ = dns ? static_cast<OutputPane*>(&held_) : out_;
        tool_ = new TraceTool(*pane_, this);
        tool_->settings = TraceSettings::fromOptions();
        tool_->useDns = [dns] { return dns; };
        connect(tool_, &TraceTool::finished, this, [this](bool canceled) {
            AppendLine(*pane_, QString());
            if (pane_ == &held_)
                for (const QString& line : held_.lines()) AppendLine(*out_, line);
            emit finished(canceled);
        });
        tool_->start(host);
        return true;
    }

    void stop() override
    {
        if (tool_) tool_->stop();
    }

private:
    static bool usage(QString* error, const QString& text)
    {
        *error = text + QStringLiteral(" (usage: trace [--dns] HOST)");
        return false;
    }

    OutputPane* out_ = nullptr;
    OutputPane* pane_ = nullptr;
    MemoryPane held_;
    TraceTool* tool_ = nullptr;
};

class IcmpStatusCliTool : public CliTool {
public:
    bool start(const QStringList& args, CliContext& context, QString* error) override
    {
        if (!args.isEmpty()) {
            *error = QStringLiteral("icmp-status takes no arguments");
            return false;
        }
        AppendLine(*context.pane, IcmpStartupLine());
        if (PingMode() == PingModeNone) AppendLine(*context.pane, NoIcmpMessage());
        emit finished(false);
        return true;
    }
    void stop() override {}
};

} // namespace

NETVANE_CLI_TOOL(TraceCliTool, "trace", "[--dns] HOST",
                 "trace the route to a host (settings: Ping_Trace TTL, Timeout, PacketSize, Hops, StopTrace)")
NETVANE_CLI_TOOL(IcmpStatusCliTool, "icmp-status", "", "the ICMP mode chosen at start-up")
