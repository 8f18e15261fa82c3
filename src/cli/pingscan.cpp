// netvane-cli pingscan: the Ping Scanner's lines on standard output.

#include "app/outputpane.h"
#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "net/icmp.h"
#include "scanners/pingscan.h"

#include <cstdio>

namespace {

class PingScanCliTool : public CliTool {
public:
    bool start(const QStringList& args, CliContext& context, QString* error) override
    {
        ScanArgs parsed;
        if (!ParseScanArgs(args, {QStringLiteral("--continuous")}, &parsed, error)) return false;
        if (LoadEchoService() == PingModeNone) std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(IcmpStartupLine()));
        scanner_ = new TPingScanner(*context.pane, this);
        scanner_->settings = PingScanSettings::fromOptions();
        scanner_->settings.continuous = parsed.rest.contains(QStringLiteral("--continuous"));
        const TargetSource source = parsed.source;
        scanner_->prepareTargets = [source](TAddrList& targets) { return BeginTargets(targets, source); };
        connect(scanner_, &TPingScanner::finished, this, &CliTool::finished);
        if (!scanner_->start()) {
            *error = QStringLiteral("Address range not specified.");
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (scanner_) scanner_->stop();
    }

private:
    TPingScanner* scanner_ = nullptr;
};

} // namespace

NETVANE_CLI_TOOL(PingScanCliTool, "pingscan", "START [END] | --list FILE [--continuous]",
                 "pings every target of a range (Ping Scanner)")
