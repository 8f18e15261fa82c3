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
        tool_ = std::make_unique<FingerTool>(*context.pane);
        if (!tool_->start(request)) {
            *error = tool_->errorText();
            return nullptr;
        }
        return tool_.get();
    }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        *error = text + QStringLiteral(" (usage: finger [USER]@HOST | HOST)");
        return nullptr;
    }

    std::unique_ptr<FingerTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(FingerCliTool, "finger", "[USER]@HOST | HOST",
                 "ask a host's Finger service about a user, or about all users")
