// netvane-cli snmp: get, next, walk and bulkwalk for administrators' scripts.

#include "cli/clitool.h"
#include "cli/snmpargs.h"
#include "snmp/snmpquery.h"

namespace {

const char* const kUsage = "get|next|walk|bulkwalk HOST OID... [-c COMMUNITY] [-v 1|2c] [-p PORT] [-t MS] [-r SENDS]";

class SnmpCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        SnmpQueryRequest request;
        SnmpArgs o;
        QString why;
        if (!ParseSnmpArgs(args, &o, &why)) return UsageError(error, why, QString::fromLatin1(kUsage));
        QStringList& positional = o.positional;
        if (positional.size() < 2) return UsageError(error, QStringLiteral("give an action and a host"), QString::fromLatin1(kUsage));
        const QString action = positional.takeFirst();
        if (action == QLatin1String("get")) request.action = SnmpQueryRequest::Get;
        else if (action == QLatin1String("next")) request.action = SnmpQueryRequest::Next;
        else if (action == QLatin1String("walk")) request.action = SnmpQueryRequest::Walk;
        else if (action == QLatin1String("bulkwalk")) request.action = SnmpQueryRequest::BulkWalk;
        else return UsageError(error, QStringLiteral("unknown action %1").arg(action), QString::fromLatin1(kUsage));
        const QString host = positional.takeFirst();
        if ((request.action == SnmpQueryRequest::Get || request.action == SnmpQueryRequest::Next) && positional.isEmpty())
            return UsageError(error, QStringLiteral("give an OID"), QString::fromLatin1(kUsage));
        if (request.action >= SnmpQueryRequest::Walk && positional.size() > 1)
            return UsageError(error, QStringLiteral("a walk takes one OID"), QString::fromLatin1(kUsage));
        request.target = SetTarget(host, o.port, o.timeoutMs, o.sends, o.version, o.community, false);
        request.oids = positional;
        return StartTool(tool_, *context.pane, request, error);
    }
    bool closingLine() const override { return false; }

private:
    std::unique_ptr<TSnmpQueryTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(SnmpCliTool, "snmp", kUsage,
                 "SNMP queries with numeric OIDs (defaults: -v 2c, -c public, 1000 ms, 6 sends)")
