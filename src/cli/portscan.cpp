// netvane-cli portscan: the Port Scanner.

#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "scanners/portscan.h"

namespace {

class PortScanCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        QStringList rest = args;
        QString ports;
        const int at = rest.indexOf(QStringLiteral("--ports"));
        if (at >= 0) {
            if (at + 1 >= rest.size()) {
                *error = QStringLiteral("--ports needs a port text such as \"21-25, 80\"");
                return nullptr;
            }
            ports = rest.at(at + 1);
            rest.remove(at, 2);
        }
        ScanArgs parsed;
        if (!ParseScanArgs(rest, {}, &parsed, error)) return nullptr;
        if (at < 0) ports = ConfiguredPortText();
        const PortScanRequest request{parsed.source, TPortSet(ports), PortScanSettings::fromOptions()};
        return StartTool(tool_, *context.pane, request, error);
    }

private:
    std::unique_ptr<TPortScanTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(PortScanCliTool, "portscan", "START [END] | --list FILE [--ports TEXT]",
                 "TCP connect scan of a range (Port Scanner)")
