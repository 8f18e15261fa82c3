// netvane-cli trace and icmp-status.

#include "app/outputpane.h"
#include "cli/clitool.h"
#include "clients/trace.h"
#include "net/icmp.h"

namespace {

class TraceCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        TraceRequest request;
        for (const QString& a : args) {
            if (a == QLatin1String("--dns"))
                request.useDns = true;
            else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            else if (request.host.isEmpty())
                request.host = a;
            else
                return usage(error, QStringLiteral("only one host can be traced"));
        }
        if (request.host.trimmed().isEmpty()) return usage(error, QStringLiteral("no host given"));
        request.settings = TraceSettings::fromOptions();
        return StartTool(tool_, *context.pane, request, error);
    }
    // With names, earlier lines are decorated when a hop's name arrives.
    bool holdsLines(const QStringList& args) const override { return args.contains(QStringLiteral("--dns")); }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("trace [--dns] HOST"));
    }

    std::unique_ptr<TraceTool> tool_;
};

class IcmpStatusCliTool : public CliTool {
public:
    bool closingLine() const override { return false; }
    bool usesDataFiles() const override { return false; }
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        if (!args.isEmpty()) {
            *error = QStringLiteral("icmp-status takes no arguments");
            return nullptr;
        }
        AppendLine(*context.pane, IcmpStartupLine());
        if (PingMode() == PingModeNone) AppendLine(*context.pane, NoIcmpMessage());
        tool_ = std::make_unique<InstantTool>();
        return tool_.get();
    }

private:
    std::unique_ptr<InstantTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(TraceCliTool, "trace", "[--dns] HOST",
                 "trace the route to a host (settings: Ping_Trace TTL, Timeout, PacketSize, Hops, StopTrace)")
NETVANE_CLI_TOOL(IcmpStatusCliTool, "icmp-status", "", "the ICMP mode chosen at start-up")
