// netvane-cli finger.

#include "cli/clitool.h"
#include "clients/finger.h"

namespace {

class FingerCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        FingerRequest request;
        bool haveQuery = false;
        for (const QString& a : args) {
            if (a.startsWith(QLatin1String("--")))
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            if (haveQuery) return usage(error, QStringLiteral("only one query can be sent"));
            request.text = a;
            haveQuery = true;
        }
        if (request.text.trimmed().isEmpty()) return usage(error, QStringLiteral("no query given"));
        return StartTool(tool_, *context.pane, request, error);
    }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("finger [USER]@HOST | HOST"));
    }

    std::unique_ptr<FingerTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(FingerCliTool, "finger", "[USER]@HOST | HOST",
                 "ask a host's Finger service about a user, or about all users")
