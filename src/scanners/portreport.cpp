#include "scanners/portreport.h"

#include "app/settings.h"

QString PortReportNames::nameOf(int port) const
{
    if (showDescription || !showHostMessages) return description ? description(port) : QString();
    if (showName == 1) return name ? name(port) : QString();
    return QString();
}

PortReportNames PortReportNames::fromOptions()
{
    const auto& o = Options();
    PortReportNames names;
    names.showDescription = o.Services.ShowPortDescription;
    names.showHostMessages = o.ScanPorts.ShowHostMessages;
    names.showName = o.Services.ShowPortName;
    names.name = [](int port) { return ProgramPortList().PortName(port); };
    names.description = [](int port) { return ProgramPortList().PortDescription(port); };
    return names;
}

QStringList PortHtmlReport(const QList<PortScanEvent>& events, const QString& title, const PortReportNames& names,
                           const ReportContext& ctx)
{
    const QString b = QStringLiteral("bgcolor=\"") + ctx.c(7) + QLatin1Char('"');
    const QString f = QStringLiteral("<font color=") + ctx.c(8) + QStringLiteral(">");
    const QString headCell = QStringLiteral("<td colspan=3 bgcolor=\"") + ctx.c(5) + QStringLiteral("\"><strong><font color=\"")
        + ctx.c(6) + QStringLiteral("\">");
    const QString closeCell = QStringLiteral("</font></strong></td></tr>");
    QStringList out;
    out << ReportHeader(title, true, ctx);
    bool table = true;   // a table is open
    bool cell = false;   // an address cell is open
    auto ensureTable = [&] {
        if (!table) out << ReportTableOpen(ctx);
        table = true;
    };
    auto endCell = [&] {
        if (cell) out << closeCell;
        cell = false;
    };
    // A block of text (a banner, a message) under the port column.
    auto textBlock = [&](const QStringList& lines) {
        endCell();
        ensureTable();
        out << QStringLiteral("<tr><td></td><td colspan=2 bgcolor=\"") + ctx.c(5)
                + QStringLiteral("\"><strong><font color=\"") + ctx.c(6) + QStringLiteral("\"><pre>");
        for (const QString& line : lines) out << HtmlText(line);
        out << QStringLiteral("</pre></font></strong></td></tr>");
    };

    for (const PortScanEvent& e : events) {
        switch (e.kind) {
        case PortScanEvent::Closing:
            endCell();
            if (table) out << QStringLiteral("</table>");
            table = false;
            out << QStringLiteral("<br>") + HtmlText(e.text) + QStringLiteral("<br>");
            break;
        case PortScanEvent::Host:
            endCell();
            out << (table ? QStringLiteral("</table>") : QString()) + QStringLiteral("<br>") + ReportTableOpen(ctx);
            table = true;
            out << QStringLiteral(" <tr>") + headCell + HtmlText(QStringLiteral("Address : ") + e.text);
            cell = true;
            break;
        case PortScanEvent::Note:
            if (cell) {
                out << QStringLiteral("<br>") + HtmlText(e.text);
            } else {
                ensureTable();
                out << QStringLiteral(" <tr>") + headCell + HtmlText(e.text) + closeCell;
            }
            break;
        case PortScanEvent::Summary:
            endCell();
            ensureTable();
            out << QStringLiteral(" <tr>") + headCell + HtmlText(e.text) + closeCell;
            break;
        case PortScanEvent::Port: {
            endCell();
            ensureTable();
            QString row = QStringLiteral(" <tr><td align=right ") + b + QStringLiteral("><strong>") + f;
            if (e.port.port > 0) {
                // The state without the description the line may end with.
                QString status = e.port.status.trimmed();
                const int paren = status.indexOf(QLatin1Char('('));
                if (paren >= 0) status.truncate(paren);
                row += QString::number(e.port.port) + QStringLiteral("</font></strong></td><td ") + b
                    + QStringLiteral("><strong>") + f + HtmlText(names.nameOf(e.port.port))
                    + QStringLiteral("</font></strong></td><td ") + b + QStringLiteral("><strong>") + f
                    + HtmlText(status);
            } else {
                row += QStringLiteral("  Error: Cannot identify port</font></strong></td><td><strong><font>")
                    + QStringLiteral("</font></strong></td><td><strong><font>");
            }
            out << row;
            out << QStringLiteral(" </font></strong></td></tr>");
            if (!e.port.bannerLines.isEmpty()) textBlock(e.port.bannerLines);
            break;
        }
        case PortScanEvent::Message: textBlock({e.text}); break;
        }
    }
    endCell();
    out << ReportFooter(table);
    return out;
}
