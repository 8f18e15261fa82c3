// netvane-cli snmp: get, next, walk and bulkwalk for administrators' scripts.

#include "cli/clitool.h"
#include "snmp/snmpquery.h"

namespace {

const char* const kUsage = "get|next|walk|bulkwalk HOST OID... [-c COMMUNITY] [-v 1|2c] [-p PORT] [-t MS] [-r SENDS]";

class SnmpCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        SnmpQueryRequest request;
        QString community = QStringLiteral("public");
        int version = 1, port = 161, timeout = 1000, sends = 6;
        QStringList positional;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args.at(i);
            const bool hasValue = i + 1 < args.size();
            auto number = [&](int* out, int low, int high) {
                bool ok = false;
                const int v = args.at(++i).toInt(&ok);
                if (!ok || v < low || v > high) return false;
                *out = v;
                return true;
            };
            if (a == QLatin1String("-c") && hasValue) {
                community = args.at(++i);
            } else if (a == QLatin1String("-v") && hasValue) {
                const QString v = args.at(++i);
                if (v == QLatin1String("1")) version = 0;
                else if (v == QLatin1String("2c")) version = 1;
                else return UsageError(error, QStringLiteral("version must be 1 or 2c"), QString::fromLatin1(kUsage));
            } else if (a == QLatin1String("-p") && hasValue) {
                if (!number(&port, 1, 65535)) return UsageError(error, QStringLiteral("bad port"), QString::fromLatin1(kUsage));
            } else if (a == QLatin1String("-t") && hasValue) {
                if (!number(&timeout, 1, 600000)) return UsageError(error, QStringLiteral("bad time-out"), QString::fromLatin1(kUsage));
            } else if (a == QLatin1String("-r") && hasValue) {
                if (!number(&sends, 1, 100)) return UsageError(error, QStringLiteral("bad send count"), QString::fromLatin1(kUsage));
            } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1 && !a.at(1).isDigit() && a.at(1) != QLatin1Char('.')) {
                return UsageError(error, QStringLiteral("unknown option %1").arg(a), QString::fromLatin1(kUsage));
            } else {
                positional.append(a);
            }
        }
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
        request.target = SetTarget(host, port, timeout, sends, version, community.toUtf8(), false);
        request.oids = positional;
        return StartTool(tool_, *context.pane, request, error);
    }
    bool closingLine() const override { return false; }

private:
    std::unique_ptr<TSnmpQueryTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(SnmpCliTool, "snmp", "get|next|walk|bulkwalk HOST OID... [-c COMMUNITY] [-v 1|2c]",
                 "SNMP queries with numeric OIDs (defaults: -v 2c, -c public, 1000 ms, 6 sends)")
