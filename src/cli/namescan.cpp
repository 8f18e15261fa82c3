// netvane-cli namescan: the Name Scanner's lines on standard output.

#include "app/datafolder.h"
#include "app/outputpane.h"
#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "net/names.h"
#include "scanners/namescan.h"

namespace {

class NameScanCliTool : public CliTool {
public:
    bool start(const QStringList& args, CliContext& context, QString* error) override
    {
        ScanArgs parsed;
        if (!ParseScanArgs(args, {}, &parsed, error)) return false;
        LoadHostDescriptions(FindDataFile(QStringLiteral("HostName.lst")));
        scanner_ = new TNameScanner(*context.pane, this);
        scanner_->settings = NameScanSettings::fromOptions();
        connect(scanner_, &TNameScanner::finished, this, [this, pane = context.pane](bool canceled) {
            AppendLine(*pane, QString());
            emit finished(canceled);
        });
        BeginTargets(targets_, parsed.source);
        if (!scanner_->start(&targets_)) {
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
    TAddrList targets_;
    TNameScanner* scanner_ = nullptr;
};

} // namespace

NETVANE_CLI_TOOL(NameScanCliTool, "namescan", "START [END] | --list FILE",
                 "reverse lookups of a range (Name Scanner)")
