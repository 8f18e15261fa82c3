// netvane-cli traps: the Trap Watcher without a window.

#include "app/datafolder.h"
#include "app/outputpane.h"
#include "app/settings.h"
#include "cli/clitool.h"
#include "monitors/traptool.h"

#include <QFileInfo>

namespace {

class TrapsCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        TrapRequest request;
        request.port = Options().TrapWatcher.Port;
        QStringList communities;
        const QString filter = FindDataFile(QStringLiteral("trfilter.lst"));
        if (QFileInfo::exists(filter)) request.filterFile = filter;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            auto number = [&](int* out, int min, int max) {
                bool ok = false;
                const int v = i + 1 < args.size() ? args[i + 1].toInt(&ok) : 0;
                if (!ok || v < min || v > max) return false;
                *out = v;
                ++i;
                return true;
            };
            if (a == QLatin1String("--port")) {
                if (!number(&request.port, 1, 65535)) return usage(error, QStringLiteral("--port needs 1..65535"));
            } else if (a == QLatin1String("--count")) {
                if (!number(&request.count, 1, INT_MAX)) return usage(error, QStringLiteral("--count needs 1 or more"));
            } else if (a == QLatin1String("--for")) {
                if (!number(&request.forSeconds, 1, INT_MAX / 1000))
                    return usage(error, QStringLiteral("--for needs seconds (1 or more)"));
            } else if (a == QLatin1String("--bind")) {
                if (i + 1 >= args.size() || args[i + 1].trimmed().isEmpty())
                    return usage(error, QStringLiteral("--bind needs an IPv4 or IPv6 address"));
                request.address = args[++i];
            } else if (a == QLatin1String("--community")) {
                if (i + 1 >= args.size() || args[i + 1].isEmpty())
                    return usage(error, QStringLiteral("--community needs a community name"));
                communities.append(args[++i]);
            } else if (a == QLatin1String("--filter")) {
                if (i + 1 >= args.size()) return usage(error, QStringLiteral("--filter needs a file"));
                request.filterFile = args[++i];
            } else {
                return usage(error, QStringLiteral("unknown argument %1").arg(a));
            }
        }
        if (request.count > 0 && request.forSeconds > 0)
            return usage(error, QStringLiteral("give --count or --for, not both"));
        request.settings = TrapWatchSettings::fromOptions();
        // Given on the command line, the list replaces the TrapWatcher/Communities setting.
        if (!communities.isEmpty()) request.settings.communities = communities;
        // Records only (--format csv|json): the pane is memory nobody reads.
        request.paneLines = !dynamic_cast<MemoryPane*>(context.pane);
        return StartTool(tool_, *context.pane, request, error);
    }
    bool closingLine() const override { return false; }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text,
                          QStringLiteral("traps [--port N] [--bind ADDR] [--community NAME]... [--filter FILE] [--count N | --for SEC]"));
    }
    std::unique_ptr<TTrapTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(TrapsCliTool, "traps", "[--port N] [--bind ADDR] [--community NAME]... [--filter FILE] [--count N | --for SEC]",
                 "receives SNMP traps, filters, logs and acts on them (Trap Watcher)")
