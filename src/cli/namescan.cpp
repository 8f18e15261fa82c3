// netvane-cli namescan: the Name Scanner.

#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "scanners/namescan.h"

namespace {

class NameScanCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        ScanArgs parsed;
        if (!ParseScanArgs(args, {}, &parsed, error)) return nullptr;
        const NameScanRequest request{parsed.source, NameScanSettings::fromOptions()};
        return StartTool(scanner_, *context.pane, request, error);
    }

private:
    std::unique_ptr<TNameScanner> scanner_;
};

} // namespace

NETVANE_CLI_TOOL(NameScanCliTool, "namescan", "START [END] | --list FILE",
                 "reverse lookups of a range (Name Scanner)")
