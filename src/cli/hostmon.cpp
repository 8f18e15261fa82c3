// netvane-cli hostmon: the Host Monitor without a window, on a host list file or
// on hosts given here, for a bounded number of cycles or seconds.

#include "app/outputpane.h"
#include "cli/clitool.h"
#include "monitors/hostmon.h"

namespace {

class HostMonCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        HostMonRequest request;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            auto number = [&](int* out, int min) {
                bool ok = false;
                const int v = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
                if (!ok || v < min) return false;
                *out = v;
                ++i;
                return true;
            };
            if (a == QLatin1String("--list")) {
                if (i + 1 >= args.size()) return usage(error, QStringLiteral("--list needs a file"));
                request.listFile = args[++i];
            } else if (a == QLatin1String("--cycles")) {
                if (!number(&request.cycles, 1)) return usage(error, QStringLiteral("--cycles needs a count of 1 or more"));
            } else if (a == QLatin1String("--for")) {
                if (!number(&request.forSeconds, 1)) return usage(error, QStringLiteral("--for needs seconds (1 or more)"));
            } else if (a == QLatin1String("--interval")) {
                if (!number(&request.interval, 1)) return usage(error, QStringLiteral("--interval needs seconds"));
            } else if (a == QLatin1String("--timeout")) {
                if (!number(&request.timeout, 1)) return usage(error, QStringLiteral("--timeout needs seconds"));
            } else if (a == QLatin1String("--retries")) {
                if (!number(&request.retries, 1)) return usage(error, QStringLiteral("--retries needs a count"));
            } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            } else {
                request.hosts.append(a);
            }
        }
        if (request.listFile.isEmpty() && request.hosts.isEmpty())
            return usage(error, QStringLiteral("no host list and no hosts given"));
        if (request.cycles == 0 && request.forSeconds == 0)
            return usage(error, QStringLiteral("give --cycles N or --for SEC"));
        request.settings = HostMonSettings::fromOptions();
        request.logSettings = HostMonLogSettings::fromOptions();
        // Records only (--format csv|json): the pane is memory nobody reads, and a
        // monitor that runs for hours must not grow it.
        request.paneLines = !dynamic_cast<MemoryPane*>(context.pane);
        return StartTool(tool_, *context.pane, request, error);
    }
    bool closingLine() const override { return false; }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text,
                          QStringLiteral("hostmon [--list FILE] [HOST...] [--interval S] [--timeout S] [--retries N] "
                                         "--cycles N | --for SEC"));
    }
    std::unique_ptr<THostMonTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(HostMonCliTool, "hostmon",
                 "[--list FILE] [HOST...] [--interval S] [--timeout S] [--retries N] --cycles N | --for SEC",
                 "monitors hosts on their schedule, with actions and log (Host Monitor)")
