// netvane-cli portscan: the Port Scanner's lines on standard output.

#include "app/datafolder.h"
#include "app/outputpane.h"
#include "app/settings.h"
#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "net/icmp.h"
#include "net/names.h"
#include "scanners/portscan.h"

#include <cstdio>

namespace {

class PortScanCliTool : public CliTool {
public:
    bool start(const QStringList& args, CliContext& context, QString* error) override
    {
        QStringList rest = args;
        QString ports;
        const int at = rest.indexOf(QStringLiteral("--ports"));
        if (at >= 0) {
            if (at + 1 >= rest.size()) {
                *error = QStringLiteral("--ports needs a port text such as \"21-25, 80\"");
                return false;
            }
            ports = rest.at(at + 1);
            rest.remove(at, 2);
        }
        ScanArgs parsed;
        if (!ParseScanArgs(rest, {}, &parsed, error)) return false;

        TPortList& list = ProgramPortList();
        QString warning;
        if (!list.Load(FindDataFile(QStringLiteral("services.lst")), &warning))
            std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(warning));
        LoadHostDescriptions(FindDataFile(QStringLiteral("HostName.lst")));
        const auto& o = Options();
        list.SetChecked(o.Services.Checked);
        if (at < 0) ports = o.Services.UsePortsList == 1 ? o.Services.PortsList : list.CheckedPortText();
        if (LoadEchoService() == PingModeNone && o.ScanPorts.PingBeforeScan)
            std::fprintf(stderr, "netvane-cli: %s\n", qPrintable(IcmpStartupLine()));

        tool_ = new TPortScanTool(*context.pane, this);
        tool_->settings = PortScanSettings::fromOptions();
        connect(tool_, &TPortScanTool::finished, this, [this, pane = context.pane](bool canceled) {
            AppendLine(*pane, QString());
            emit finished(canceled);
        });
        BeginTargets(targets_, parsed.source);
        if (!tool_->start(&targets_, ports)) {
            *error = targets_.Current().isEmpty() ? QStringLiteral("Address range not specified.")
                                                  : QStringLiteral("List of ports not specified.");
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (tool_) tool_->stop();
    }

private:
    TAddrList targets_;
    TPortScanTool* tool_ = nullptr;
};

} // namespace

NETVANE_CLI_TOOL(PortScanCliTool, "portscan", "START [END] | --list FILE [--ports TEXT]",
                 "TCP connect scan of a range (Port Scanner)")
