// netvane-cli whois.

#include "app/datafolder.h"
#include "cli/clitool.h"
#include "clients/whois.h"

namespace {

class WhoisCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        WhoisRequest request;
        QString listFile;
        bool haveQuery = false;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args.at(i);
            QString value;
            if (optionValue(args, i, QStringLiteral("--server"), &value)) {
                if (value.trimmed().isEmpty()) return usage(error, QStringLiteral("--server needs HOST[:PORT]"));
                request.server = value;
                request.autoDetect = false;
            } else if (optionValue(args, i, QStringLiteral("--list"), &value)) {
                if (value.isEmpty()) return usage(error, QStringLiteral("--list needs a file"));
                listFile = value;
            } else if (a.startsWith(QLatin1String("--"))) {
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            } else if (haveQuery) {
                return usage(error, QStringLiteral("only one query can be sent"));
            } else {
                request.query = a;
                haveQuery = true;
            }
        }
        if (request.query.trimmed().isEmpty()) return usage(error, QStringLiteral("no query given"));

        // The user's list: --list, else "WhoIs.Lst" by the data-file rule (none: an empty list).
        WhoisListModel list;
        if (!listFile.isEmpty()) {
            if (!list.load(listFile, error)) {
                *error = QStringLiteral("cannot read the WhoIs list \"%1\"").arg(listFile);
                return nullptr;
            }
        } else {
            list.load(FindDataFile(QStringLiteral("WhoIs.Lst")), nullptr);
        }
        request.userList = list.rows();
        request.settings = WhoisSettings::fromOptions();

        return StartTool(tool_, *context.pane, request, error);
    }

private:
    // "--name VALUE" or "--name=VALUE" at args[i]; moves i past the value.
    static bool optionValue(const QStringList& args, int& i, const QString& name, QString* value)
    {
        const QString& a = args.at(i);
        if (a.startsWith(name + QLatin1Char('='))) {
            *value = a.mid(name.size() + 1);
            return true;
        }
        if (a != name) return false;
        *value = i + 1 < args.size() ? args.at(++i) : QString();
        return true;
    }
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("whois [--server HOST[:PORT]] [--list FILE] QUERY"));
    }

    std::unique_ptr<WhoisTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(WhoisCliTool, "whois", "[--server HOST[:PORT]] [--list FILE] QUERY",
                 "query a WhoIs server; without --server it is found from the query (settings: WhoIs)")
