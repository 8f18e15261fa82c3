// netvane-cli pingscan: the Ping Scanner; --continuous repeats the pass until Ctrl+C.

#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "scanners/pingscan.h"

namespace {

class PingScanCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        ScanArgs parsed;
        if (!ParseScanArgs(args, {QStringLiteral("--continuous")}, &parsed, error)) return nullptr;
        continuous_ = parsed.rest.contains(QStringLiteral("--continuous"));
        const PingScanRequest request{parsed.source, PingScanSettings::fromOptions()};
        return StartTool(scanner_, *context.pane, request, error);
    }
    int repeatDelay() const override { return continuous_ ? ContinuousPassDelayMs : -1; }

private:
    bool continuous_ = false;
    std::unique_ptr<TPingScanner> scanner_;
};

} // namespace

NETVANE_CLI_TOOL(PingScanCliTool, "pingscan", "START [END] | --list FILE [--continuous]",
                 "pings every target of a range (Ping Scanner)")
