// netvane-cli nbscan: the NB Scanner (shared resources).

#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "scanners/nbscan.h"

namespace {

class NBScanCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        ScanArgs parsed;
        if (!ParseScanArgs(args, {}, &parsed, error)) return nullptr;
        parsed.source.ownList = ScanListNBScanner;
        NBScanRequest request{parsed.source, NBScanSettings::fromOptions()};
        request.settings.rowsToPane = true;
        return StartTool(tool_, *context.pane, request, error);
    }
    // The rows are written once the scan is over.
    bool holdsLines(const QStringList&) const override { return true; }

private:
    std::unique_ptr<TNBScanTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(NBScanCliTool, "nbscan", "START [END] | --list FILE",
                 "operating system and shared resources of a range (NB Scanner)")
