// netvane-cli udpscan: the UDP Scanner with the checks of udpcheck.lst.

#include "app/datafolder.h"
#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "scanners/udpscan.h"

namespace {

class UdpScanCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        QStringList rest = args;
        QStringList names;
        const int at = rest.indexOf(QStringLiteral("--checks"));
        if (at >= 0) {
            if (at + 1 >= rest.size()) {
                *error = QStringLiteral("--checks needs check names such as \"ntp,snmp\"");
                return nullptr;
            }
            for (const QString& n : rest.at(at + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
                names.append(n.trimmed());
            rest.remove(at, 2);
        }
        ScanArgs parsed;
        if (!ParseScanArgs(rest, {QStringLiteral("--all")}, &parsed, error)) return nullptr;
        UdpScanSettings settings = UdpScanSettings::fromOptions();
        if (parsed.rest.contains(QStringLiteral("--all"))) settings.showOpenedOnly = false;

        TUdpCheckList list;
        QString why;
        const QString path = FindDataFile(QStringLiteral("udpcheck.lst"));
        if (!list.Load(path, &why)) {
            *error = QStringLiteral("Cannot load udpcheck.lst\r\n") + why;
            return nullptr;
        }
        QList<TUdpCheck> checks;
        for (const QString& name : names) {
            bool found = false;
            for (TUdpCheck c : list.Items()) {
                if (c.Name.compare(name, Qt::CaseInsensitive) != 0) continue;
                c.Enabled = true;   // named on the command line: run it
                checks.append(c);
                found = true;
            }
            if (!found) {
                *error = QStringLiteral("No UDP check named \"%1\" in udpcheck.lst").arg(name);
                return nullptr;
            }
        }
        if (names.isEmpty()) checks = list.Items();
        const UdpScanRequest request{parsed.source, checks, settings};
        return StartTool(tool_, *context.pane, request, error);
    }

    // The host blocks are put in address order at the end.
    bool holdsLines(const QStringList&) const override { return true; }

private:
    std::unique_ptr<TUdpScanTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(UdpScanCliTool, "udpscan", "START [END] | --list FILE [--checks NAME,...] [--all]",
                 "UDP service checks of a range (UDP Scanner); --all lists closed and silent checks too")
