// netvane-cli sysinfo: System Info of one agent, every area as text, or one
// JSON object with the areas.

#include "app/settings.h"
#include "cli/clitool.h"
#include "cli/snmpargs.h"
#include "monitors/sysinfo.h"
#include "net/AddrList.h"


namespace {

const char* const kUsage = "HOST [-c COMMUNITY] [-v 1|2c] [-p PORT] [-t MS] [-r SENDS]";

class SysInfoCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        SysInfoRequest request;
        SysInfoTarget& t = request.target;
        const auto& scan = Options().SnmpScan;
        SnmpArgs o; // the SNMP Scanner's settings, then the options
        o.port = scan.Port;
        o.timeoutMs = scan.Timeout;
        o.sends = scan.Retries;
        QString why;
        const QString usage = QString::fromLatin1(kUsage);
        if (!ParseSnmpArgs(args, &o, &why)) return UsageError(error, why, usage);
        t.community = o.community;
        t.version = o.version;
        t.port = o.port;
        t.timeoutMs = o.timeoutMs;
        t.retries = o.sends;
        const QStringList& positional = o.positional;
        if (positional.size() != 1) return UsageError(error, QStringLiteral("give one host"), usage);
        const QString host = positional.first();
        if (const auto address = ParseDottedIPv4(host))
            t.address = *address;
        else
            t.host = host;
        return StartTool(tool_, *context.pane, request, error);
    }
    bool oneObject() const override { return true; }

private:
    std::unique_ptr<TSysInfoTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(SysInfoCliTool, "sysinfo", kUsage,
                 "System Info of an SNMP agent: system, interfaces, load, memory, disks, TCP, processes, software")
