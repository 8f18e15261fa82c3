#include "scanners/ScanLookup.h"

#include "app/outputpane.h"
#include "net/lookupcalls.h"

void LookupIPVerbose(const QString& text, OutputPane& pane, StopFlag* stop, QObject* context,
                     std::function<void(bool, const QString&)> done)
{
    const QString t = text.trimmed();
    if (IsDottedAddr(t)) {
        CallLater(context, [done, t] { done(true, t); });
        return;
    }
    AppendLine(pane, QStringLiteral("address (") + t + QStringLiteral(") is not a valid IP address"));
    AppendLine(pane, QStringLiteral("Lookup in DNS .. "));
    OutputPane* p = &pane;
    ResolveName(t, stop, context, [done, p](bool ok, const THostEntry& e, int) {
        const QString ip = ok && !e.addresses.isEmpty() ? e.addresses.first().text() : QString();
        AppendToLastLine(*p, ip.isEmpty() ? QStringLiteral(" not resolved") : ip);
        done(!ip.isEmpty(), ip);
    });
}
