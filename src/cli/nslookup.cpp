// netvane-cli nslookup.

#include "app/boundedread.h"
#include "cli/clitool.h"
#include "clients/nslookup.h"

namespace {

const char* const kUsage = "nslookup [--server ADDR[:PORT]] [--type T] [--tcp] [--mode compact|medium|full] "
                           "(NAME | --list FILE)";

// "addr", "addr:port", "[v6]", "[v6]:port"; a bare IPv6 address has no port.
bool splitServer(const QString& text, QString* host, int* port)
{
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close < 0) return false;
        *host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (rest.isEmpty()) return true;
        if (!rest.startsWith(QLatin1Char(':'))) return false;
        bool ok = false;
        *port = rest.mid(1).toInt(&ok);
        return ok && *port >= 1 && *port <= 65535;
    }
    if (text.count(QLatin1Char(':')) == 1) {
        bool ok = false;
        *port = text.section(QLatin1Char(':'), 1).toInt(&ok);
        *host = text.section(QLatin1Char(':'), 0, 0);
        return ok && *port >= 1 && *port <= 65535 && !host->isEmpty();
    }
    *host = text;
    return !host->isEmpty();
}

class NsLookupCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        NsLookupRequest request;
        request.settings = NsLookupSettings::fromOptions();
        QString name, listFile;
        std::uint16_t typeNumber = 0;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            const auto value = [&](QString* out) {
                if (i + 1 >= args.size()) return false;
                *out = args[++i];
                return true;
            };
            QString v;
            if (a == QLatin1String("--server")) {
                if (!value(&v)) return usage(error, QStringLiteral("--server needs an address"));
                int port = request.settings.port; // Lookup/Port unless the text names one
                QString host;
                if (!splitServer(v, &host, &port)) return usage(error, QStringLiteral("bad server %1").arg(v));
                request.settings.mode = 1;
                request.settings.server = host;
                request.settings.port = port;
            } else if (a == QLatin1String("--type")) {
                if (!value(&v)) return usage(error, QStringLiteral("--type needs a type"));
                // A type of the list is the Lookup/Query setting; any other (DNAME, TYPE65534) is asked as it is.
                typeNumber = DnsQueryTypeNumber(v);
                if (typeNumber == 0) return usage(error, QStringLiteral("unknown query type %1").arg(v));
                for (int t = 0; t < kDnsQueryTypeCount; ++t)
                    if (kDnsQueryTypes[t].number == typeNumber) request.settings.query = t;
            } else if (a == QLatin1String("--tcp")) {
                request.settings.protocol = 1;
            } else if (a == QLatin1String("--mode")) {
                if (!value(&v)) return usage(error, QStringLiteral("--mode needs compact, medium or full"));
                const QStringList modes{QStringLiteral("compact"), QStringLiteral("medium"), QStringLiteral("full")};
                const int m = modes.indexOf(v.toLower());
                if (m < 0) return usage(error, QStringLiteral("unknown reply mode %1").arg(v));
                request.settings.replyMode = m;
            } else if (a == QLatin1String("--list")) {
                if (!value(&listFile)) return usage(error, QStringLiteral("--list needs a file"));
            } else if (a.startsWith(QLatin1String("--"))) {
                return usage(error, QStringLiteral("unknown option %1").arg(a));
            } else if (name.isEmpty()) {
                name = a;
            } else {
                return usage(error, QStringLiteral("only one name can be looked up (use --list)"));
            }
        }
        if (!listFile.isEmpty()) {
            if (!name.isEmpty()) return usage(error, QStringLiteral("give a name or --list, not both"));
            QByteArray bytes;
            QString why;
            if (!ReadBoundedFile(listFile, &bytes, &why)) {
                *error = QStringLiteral("cannot read %1: %2").arg(listFile, why);
                return nullptr;
            }
            // One target a line, optionally followed by a query type of the list.
            for (const QByteArray& line : bytes.split('\n')) {
                const QStringList parts = QString::fromUtf8(line).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (parts.isEmpty()) continue;
                NsLookupTarget t{parts[0], 0};
                if (parts.size() > 1) {
                    t.qtype = DnsQueryTypeNumber(parts[1]);
                    if (t.qtype == 0) return usage(error, QStringLiteral("unknown query type %1 in %2").arg(parts[1], listFile));
                }
                request.targets.append(t);
            }
        } else if (!name.isEmpty()) {
            request.targets.append({NormaliseLookupHost(name), typeNumber}); // as the page's host box takes it
        } else {
            return usage(error, QStringLiteral("no name given"));
        }
        // --type for the lines of a list that name none.
        for (NsLookupTarget& t : request.targets)
            if (t.qtype == 0) t.qtype = typeNumber;
        if (request.settings.mode == 1 && request.settings.server.trimmed().isEmpty())
            return usage(error, QStringLiteral("advanced mode (Lookup/Mode=1) needs a server (--server)"));
        return StartTool(tool_, *context.pane, request, error);
    }

    QString failureText() const override { return tool_ ? tool_->failureText() : QString(); }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QString::fromLatin1(kUsage));
    }

    std::unique_ptr<NsLookupTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(NsLookupCliTool, "nslookup",
                 "[--server ADDR[:PORT]] [--type T] [--tcp] [--mode compact|medium|full] (NAME | --list FILE)",
                 "look a name or address up through the system resolver, or ask a DNS server (settings: Lookup)")
