// netvane-cli sysinfo: System Info of one agent, every area as text, or one
// JSON object with the areas.

#include "app/settings.h"
#include "cli/clitool.h"
#include "monitors/sysinfo.h"

#include <QHostAddress>

namespace {

const char* const kUsage = "HOST [-c COMMUNITY] [-v 1|2c] [-p PORT] [-t MS] [-r SENDS]";

class SysInfoCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        SysInfoRequest request;
        SysInfoTarget& t = request.target;
        const auto& scan = Options().SnmpScan;
        t.port = scan.Port;
        t.timeoutMs = scan.Timeout;
        t.retries = scan.Retries;
        t.version = 1;
        t.community = "public";
        QStringList positional;
        const QString usage = QString::fromLatin1(kUsage);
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
                t.community = args.at(++i).toUtf8();
            } else if (a == QLatin1String("-v") && hasValue) {
                const QString v = args.at(++i);
                if (v == QLatin1String("1")) t.version = 0;
                else if (v == QLatin1String("2c")) t.version = 1;
                else return UsageError(error, QStringLiteral("version must be 1 or 2c"), usage);
            } else if (a == QLatin1String("-p") && hasValue) {
                if (!number(&t.port, 1, 65535)) return UsageError(error, QStringLiteral("bad port"), usage);
            } else if (a == QLatin1String("-t") && hasValue) {
                if (!number(&t.timeoutMs, 1, 600000)) return UsageError(error, QStringLiteral("bad time-out"), usage);
            } else if (a == QLatin1String("-r") && hasValue) {
                if (!number(&t.retries, 1, 100)) return UsageError(error, QStringLiteral("bad send count"), usage);
            } else if (a.startsWith(QLatin1Char('-'))) {
                return UsageError(error, QStringLiteral("unknown option %1").arg(a), usage);
            } else {
                positional.append(a);
            }
        }
        if (positional.size() != 1) return UsageError(error, QStringLiteral("give one host"), usage);
        const QString host = positional.first();
        QHostAddress address;
        if (address.setAddress(host) && address.protocol() == QHostAddress::IPv4Protocol)
            t.address = address.toIPv4Address();
        else
            t.host = host;
        return StartTool(tool_, *context.pane, request, error);
    }
    bool oneObject() const override { return true; }

private:
    std::unique_ptr<TSysInfoTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(SysInfoCliTool, "sysinfo", "HOST [-c COMMUNITY] [-v 1|2c]",
                 "System Info of an SNMP agent: system, interfaces, load, memory, disks, TCP, processes, software")
