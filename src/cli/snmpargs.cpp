#include "cli/snmpargs.h"

bool ParseSnmpArgs(const QStringList& args, SnmpArgs* out, QString* why)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        auto number = [&](int* value, int low, int high, const char* what) {
            bool ok = false;
            const int v = args.at(++i).toInt(&ok);
            if (!ok || v < low || v > high) {
                *why = QString::fromLatin1(what);
                return false;
            }
            *value = v;
            return true;
        };
        if (a == QLatin1String("-c") && hasValue) {
            out->community = args.at(++i).toUtf8();
        } else if (a == QLatin1String("-v") && hasValue) {
            const QString v = args.at(++i);
            if (v == QLatin1String("1")) {
                out->version = 0;
            } else if (v == QLatin1String("2c")) {
                out->version = 1;
            } else {
                *why = QStringLiteral("version must be 1 or 2c");
                return false;
            }
        } else if (a == QLatin1String("-p") && hasValue) {
            if (!number(&out->port, 1, 65535, "bad port")) return false;
        } else if (a == QLatin1String("-t") && hasValue) {
            if (!number(&out->timeoutMs, 1, 600000, "bad time-out")) return false;
        } else if (a == QLatin1String("-r") && hasValue) {
            if (!number(&out->sends, 1, 100, "bad send count")) return false;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1 && !a.at(1).isDigit() && a.at(1) != QLatin1Char('.')) {
            *why = QStringLiteral("unknown option %1").arg(a);
            return false;
        } else {
            out->positional.append(a);
        }
    }
    return true;
}
