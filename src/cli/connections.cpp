// netvane-cli connections: the connection table once, filtered as the page filters.

#include "cli/clitool.h"
#include "monitors/connectionstool.h"

namespace {

class ConnectionsCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        ConnectionsRequest request;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args.at(i);
            if (a == QLatin1String("--resolve")) {
                request.resolve = true;
            } else if (a == QLatin1String("--filter") || a.startsWith(QLatin1String("--filter="))) {
                QString text;
                if (a.contains(QLatin1Char('='))) text = a.mid(a.indexOf(QLatin1Char('=')) + 1);
                else if (i + 1 < args.size()) text = args.at(++i);
                else return usage(error, QStringLiteral("--filter needs an address list"));
                const QStringList lines = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
                if (lines.isEmpty()) return usage(error, QStringLiteral("--filter needs an address list"));
                if (const QString bad = ConnAddressFilter::FirstInvalidLine(lines); !bad.isEmpty())
                    return usage(error, QStringLiteral("--filter takes addresses and ranges (ADDR or ADDR-ADDR), not \"%1\"").arg(bad));
                request.includeList = lines;
            } else if (a == QLatin1String("--drop")) {
                if (i + 2 >= args.size()) return usage(error, QStringLiteral("--drop needs LOCAL:PORT REMOTE:PORT"));
                ConnectionsRequest::Tuple t;
                if (!endpoint(args.at(i + 1), &t.localAddr, &t.localPort)
                    || !endpoint(args.at(i + 2), &t.remoteAddr, &t.remotePort))
                    return usage(error, QStringLiteral("--drop needs LOCAL:PORT REMOTE:PORT"));
                request.drop = t;
                i += 2;
            } else if (a == QLatin1String("--refresh") || a == QLatin1String("--count")) {
                bool ok = false;
                const int v = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
                if (!ok || v < (a == QLatin1String("--count") ? 1 : 100) || v > 100000)
                    return usage(error, QStringLiteral("%1 needs a number").arg(a));
                (a == QLatin1String("--count") ? count_ : refreshMs_) = v;
                ++i;
            } else {
                return usage(error, QStringLiteral("unknown argument %1").arg(a));
            }
        }
        ++runs_;
        return StartTool(tool_, *context.pane, request, error);
    }
    bool closingLine() const override { return false; }
    // --refresh: the table again after each interval, until Ctrl+C or --count runs.
    int repeatDelay() const override
    {
        if (refreshMs_ < 0 || (count_ > 0 && runs_ >= count_)) return -1;
        return refreshMs_;
    }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("connections [--resolve] [--filter ADDRESSES] [--refresh MS [--count N]] | --drop LOCAL:PORT REMOTE:PORT"));
    }

    // "ADDR:PORT" or "[ADDR]:PORT"
    static bool endpoint(const QString& text, QString* addr, int* port)
    {
        const int colon = static_cast<int>(text.lastIndexOf(QLatin1Char(':')));
        if (colon <= 0) return false;
        bool ok = false;
        *port = text.mid(colon + 1).toInt(&ok);
        *addr = text.left(colon);
        if (addr->startsWith(QLatin1Char('[')) && addr->endsWith(QLatin1Char(']'))) *addr = addr->mid(1, addr->size() - 2);
        return ok && *port > 0 && *port < 65536;
    }

    int refreshMs_ = -1;
    int count_ = 0;
    int runs_ = 0;
    std::unique_ptr<ConnectionsTool> tool_;
};

} // namespace

NETVANE_CLI_TOOL(ConnectionsCliTool, "connections", "[--resolve] [--filter ADDR[-ADDR][,...]] [--refresh MS [--count N]] | --drop LOCAL:PORT REMOTE:PORT",
                 "lists the machine's TCP and UDP sockets with their processes (Connections)")
