// netvane-cli snmpscan: the SNMP Scanner. Text output is the list: a header of
// the column captions, then every row, tab-separated, in list order.

#include "app/outputpane.h"
#include "cli/clitool.h"
#include "cli/scanargs.h"
#include "scanners/snmpscan.h"
#include "snmp/SnmpTarget.h"

namespace {

class SnmpScanCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        QStringList rest;
        QList<QByteArray> communities;
        for (int i = 0; i < args.size(); ++i) {
            if (args.at(i) == QLatin1String("--community")) {
                if (i + 1 >= args.size()) {
                    *error = QStringLiteral("--community needs a community string");
                    return nullptr;
                }
                communities.append(args.at(++i).toUtf8());
            } else {
                rest.append(args.at(i));
            }
        }
        ScanArgs parsed;
        if (!ParseScanArgs(rest, {}, &parsed, error)) return nullptr;
        SnmpScanRequest request{parsed.source, SnmpScanSettings::fromOptions()};
        if (!communities.isEmpty()) request.settings.communities = communities;
        static bool loaded = false;
        if (!loaded) {
            loaded = true;
            QString loadWarning;
            if (!LoadProgramSnmpTargets(&loadWarning)) AppendLine(*context.pane, loadWarning);
        }
        // The remembered agents are saved at each start, as on the page.
        QString warning;
        if (!SaveProgramSnmpTargets(&warning)) AppendLine(*context.pane, warning);
        if (!scanner_) scanner_ = std::make_unique<TSnmpScanner>();
        OutputPane* pane = context.pane;
        TSnmpScanner* scanner = scanner_.get();
        QObject::disconnect(scanner, &Tool::finished, nullptr, nullptr);
        QObject::connect(scanner, &Tool::finished, scanner, [scanner, pane] {
            QString saveWarning;
            if (!SaveProgramSnmpTargets(&saveWarning)) AppendLine(*pane, saveWarning);
            TSnmpScanModel* m = scanner->model();
            QStringList header = m->captions();
            for (QString& c : header) c = c.trimmed();
            AppendLine(*pane, header.join(QLatin1Char('\t')));
            for (int r = 0; r < m->rowCount(); ++r) AppendLine(*pane, m->rowTexts(r).join(QLatin1Char('\t')));
        });
        if (!scanner->start(request)) {
            *error = scanner->errorText();
            return nullptr;
        }
        return scanner;
    }
    bool holdsLines(const QStringList&) const override { return true; }
    bool closingLine() const override { return false; }

private:
    std::unique_ptr<TSnmpScanner> scanner_;
};

} // namespace

NETVANE_CLI_TOOL(SnmpScanCliTool, "snmpscan", "START [END] | --list FILE [--community C]...",
                 "find SNMP agents in a range and read their system facts (SNMP Scanner)")
