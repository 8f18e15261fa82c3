// netvane-cli ipmon: the IP Monitor's per-interval TCP, UDP and ICMP packet
// counts, one line per interval.

#include "app/settings.h"
#include "cli/clitool.h"
#include "monitors/ipmonitor.h"

namespace {

class IpMonCliTool : public CliTool {
public:
    bool closingLine() const override { return false; }
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        IpMonRequest request;
        request.intervalMs = Options().IPMonitor.MonTime; // the page's interval unless given
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            int* target = a == QLatin1String("--interval") ? &request.intervalMs
                          : a == QLatin1String("--count")  ? &request.count
                                                           : nullptr;
            if (!target) return usage(error, QStringLiteral("unknown argument %1").arg(a));
            bool ok = false;
            const int v = args.value(i + 1).toInt(&ok);
            if (!ok || v < 0) return usage(error, QStringLiteral("%1 needs a number").arg(a));
            *target = v;
            ++i;
        }
        return StartTool(tool_, *context.pane, request, error);
    }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("ipmon [--interval MS] [--count N]"));
    }
    std::unique_ptr<IpMonitorTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(IpMonCliTool, "ipmon", "[--interval MS] [--count N]",
                 "TCP, UDP and ICMP packets in, out and in error per interval (this machine)")
