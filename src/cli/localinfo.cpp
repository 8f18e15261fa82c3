// netvane-cli localinfo: the Local Info page's text of one topic (all by default).

#include "cli/clitool.h"
#include "monitors/localinfo.h"

namespace {

class LocalInfoCliTool : public CliTool {
public:
    bool closingLine() const override { return false; }
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        if (args.size() > 1)
            return UsageError(error, QStringLiteral("one topic at most"), usageText());
        const QString topic = localinfo::TopicForWord(args.value(0, QStringLiteral("all")));
        if (topic.isEmpty())
            return UsageError(error, QStringLiteral("unknown topic \"%1\"").arg(args.value(0)), usageText());
        return StartTool(tool_, *context.pane, LocalInfoRequest{topic}, error);
    }

private:
    static QString usageText()
    {
        return QStringLiteral("localinfo [") + localinfo::TopicWords().join(QLatin1Char('|')) + QLatin1Char(']');
    }
    std::unique_ptr<LocalInfoTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(LocalInfoCliTool, "localinfo", "[TOPIC]",
                 "this machine's system, memory, sockets, statistics, routes, interfaces, modems")
