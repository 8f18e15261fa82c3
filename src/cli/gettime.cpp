// netvane-cli gettime.

#include "cli/clitool.h"
#include "app/settings.h"
#include "clients/gettime.h"

namespace {

class GetTimeCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        GetTimeRequest request;
        bool haveHost = false;
        for (const QString& a : args) {
            if (a == QLatin1String("--set")) {
                request.setClock = true;
                continue;
            }
            if (a == QLatin1String("--force")) {
                request.force = true;
                continue;
            }
            if (a.startsWith(QLatin1String("--")))
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            if (haveHost) return usage(error, QStringLiteral("only one time server can be asked"));
            request.text = a;
            haveHost = true;
        }
        if (request.text.trimmed().isEmpty()) return usage(error, QStringLiteral("no time server given"));
        if (request.force && !request.setClock) return usage(error, QStringLiteral("--force goes with --set"));
        request.maxStepSeconds = Options().GetTime.MaxStep;
        return StartTool(tool_, *context.pane, request, error);
    }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("gettime HOST[:PORT] [--set [--force]]"));
    }

    std::unique_ptr<GetTimeTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(GetTimeCliTool, "gettime", "HOST[:PORT] [--set [--force]]",
                 "read a time server's clock (SNTP, or RFC 868 on port 37) and show the offset; --set sets the clock "
                 "(a step over GetTime/MaxStep seconds only with --force)")
