// netvane-cli http: the HTTP page's request with the settings of section "HTTP";
// --method and --data replace Request and PostData for this run, --header adds
// to Headers, --cacert replaces CAFile; --insecure and --fail as curl's.

#include "cli/clitool.h"
#include "clients/qxhttp.h"

namespace {

class HttpCliTool : public CliTool {
public:
    Tool* start(const QStringList& args, CliContext& context, QString* error) override
    {
        THTTPRec request = THTTPRec::fromOptions();
        bool haveUrl = false;
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args.at(i);
            QString option = a, value;
            bool hasValue = false;
            if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
                option = a.left(a.indexOf(QLatin1Char('=')));
                value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
                hasValue = true;
            }
            if (!hasValue && (a == QLatin1String("--insecure") || a == QLatin1String("--fail"))) {
                (a == QLatin1String("--insecure") ? request.Insecure : request.FailOnError) = true;
                continue;
            }
            if (option == QLatin1String("--method") || option == QLatin1String("--data")
                || option == QLatin1String("--header") || option == QLatin1String("--cacert")) {
                if (!hasValue) {
                    if (i + 1 >= args.size()) return usage(error, QStringLiteral("%1 needs a value").arg(option));
                    value = args.at(++i);
                }
                if (option == QLatin1String("--data")) {
                    request.PostData = value;
                    continue;
                }
                if (option == QLatin1String("--cacert")) {
                    request.CAFile = value;
                    continue;
                }
                if (option == QLatin1String("--header")) {
                    QString why;
                    const QString line = HttpHeaderLine(value, &why);
                    if (line.isEmpty()) return usage(error, why);
                    request.Headers.append(line);
                    continue;
                }
                const QString m = value.toUpper();
                if (m == QLatin1String("HEAD")) request.Request = 0;
                else if (m == QLatin1String("GET")) request.Request = 1;
                else if (m == QLatin1String("POST")) request.Request = 2;
                else return usage(error, QStringLiteral("--method takes HEAD, GET or POST, not \"%1\"").arg(value));
                continue;
            }
            if (a.startsWith(QLatin1String("--"))) return usage(error, QStringLiteral("unknown option %1").arg(a));
            if (haveUrl) return usage(error, QStringLiteral("only one URL can be requested"));
            request.URL = a;
            haveUrl = true;
        }
        if (request.URL.trimmed().isEmpty()) return usage(error, QStringLiteral("no URL given"));
        fail_ = request.FailOnError;
        return StartTool(tool_, *context.pane, request, error);
    }

    QString failureText() const override
    {
        if (fail_ && tool_ && tool_->lastStatus() >= 400)
            return QStringLiteral("HTTP status %1 (--fail)").arg(tool_->lastStatus());
        return {};
    }

private:
    static Tool* usage(QString* error, const QString& text)
    {
        return UsageError(error, text, QStringLiteral("http [--method HEAD|GET|POST] [--data TEXT] [--header NAME:VALUE]... "
                                                        "[--insecure] [--cacert FILE] [--fail] URL"));
    }

    std::unique_ptr<HttpTool> tool_;
    bool fail_ = false;
};

} // namespace

NETVANE_CLI_TOOL(HttpCliTool, "http",
                 "[--method HEAD|GET|POST] [--data TEXT] [--header NAME:VALUE]... [--insecure] [--cacert FILE] [--fail] URL",
                 "send one HTTP or HTTPS request and show the reply")
