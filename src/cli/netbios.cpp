// netvane-cli netbios: NetBIOS information.

#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "scanners/netbios.h"

namespace {

class NetBIOSCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        QStringList rest = args;
        NetBIOSRequest request;
        request.adapters = QStringLiteral("0");
        const int at = rest.indexOf(QStringLiteral("--adapter"));
        if (at >= 0) {
            if (at + 1 >= rest.size())
                return UsageError(error, QStringLiteral("--adapter needs N or a-b"), usage());
            request.adapters = rest.at(at + 1);
            rest.remove(at, 2);
        }
        ScanArgs parsed;
        if (!ParseScanArgs(rest, {}, &parsed, error)) return nullptr;
        if (parsed.source.listLines.isEmpty() && !parsed.source.end.isEmpty())
            return UsageError(error, QStringLiteral("one TARGET only"), usage());
        request.targets = parsed.source;
        request.targets.ownList = ScanListNetBIOS;
        request.settings = NetBIOSSettings::fromOptions();
        return StartTool(tool_, *context.pane, request, error);
    }

    QString failureText() const override { return tool_ ? tool_->failureText() : QString(); }

private:
    static QString usage() { return QStringLiteral("netbios TARGET | --list FILE [--adapter N|a-b]"); }
    std::unique_ptr<TNetBIOSTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(NetBIOSCliTool, "netbios", "TARGET | --list FILE [--adapter N|a-b]",
                 "adapter status and name table of a machine, \"*\" for this one (NetBIOS)")
