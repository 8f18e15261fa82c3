#include "monitors/hostmonlog.h"

#include "app/datafolder.h"
#include "app/settings.h"
#include "monitors/hmonitor.h"
#include "monitors/htmllog.h"
#include "platform/orderedwriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

namespace {


// A date format of the settings file (d, m, y, h, n, s as the program has always
// read them) in Qt's letters; other characters stand for themselves.
QString qtDateFormat(const QString& pattern)
{
    QString out;
    bool afterHour = false;
    int i = 0;
    while (i < pattern.size()) {
        const QChar ch = pattern[i];
        int run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == ch.toLower()) ++run;
        const QChar lower = ch.toLower();
        QString token;
        if (lower == QLatin1Char('d')) token = QString(run, QLatin1Char('d'));
        else if (lower == QLatin1Char('m')) token = QString(run, afterHour ? QLatin1Char('m') : QLatin1Char('M'));
        else if (lower == QLatin1Char('n')) token = QString(run, QLatin1Char('m'));
        else if (lower == QLatin1Char('y')) token = QString(run >= 3 ? 4 : 2, QLatin1Char('y'));
        else if (lower == QLatin1Char('h')) token = QString(run, QLatin1Char('h'));
        else if (lower == QLatin1Char('s')) token = QString(run, QLatin1Char('s'));
        else {
            QString lit = pattern.mid(i, run);
            lit.replace(QLatin1Char('\''), QStringLiteral("''"));
            token = QLatin1Char('\'') + lit + QLatin1Char('\'');
        }
        if (lower != QLatin1Char('m')) afterHour = lower == QLatin1Char('h');
        out += token;
        i += run;
    }
    return out;
}

QByteArray line(const QString& text)
{
    return LogLine(text);
}

QString esc(const QString& value)
{
    return value.toHtmlEscaped();
}

} // namespace

HostMonLogSettings HostMonLogSettings::fromOptions()
{
    const auto& o = Options();
    HostMonLogSettings s;
    s.nameMethod = o.HostMonitor.LogNameMethod;
    s.logFile = o.HostMonitor.LogFile;
    s.logFile2 = o.HostMonitor.LogFile2;
    s.format = o.HostMonitor.LogFormat;
    s.folder = DataFolder();
    s.colors = o.HtmlColors.Color;
    return s;
}

QString HostMonLogPattern(const QString& pattern, const QDate& date)
{
    const int a = pattern.indexOf(QLatin1Char('%'));
    const int b = a < 0 ? -1 : pattern.indexOf(QLatin1Char('%'), a + 1);
    if (b < 0) return pattern;
    const QString format = pattern.mid(a + 1, b - a - 1);
    return pattern.left(a) + QLocale::c().toString(date, qtDateFormat(format)) + pattern.mid(b + 1);
}

QString HostMonLog::ColorText(int value)
{
    return HtmlColorText(value);
}

QString HostMonLog::LogName() const
{
    QString name;
    switch (settings.nameMethod) {
    case 0: name = settings.logFile; break;
    case 1:
    case 2: name = HostMonLogPattern(settings.logFile2, now().date()); break;
    default: return QString();
    }
    if (name.trimmed().isEmpty()) return QString();
    if (QFileInfo(name).isRelative() && !settings.folder.isEmpty()) name = QDir(settings.folder).filePath(name);
    return name;
}

namespace {

// Appends one entry (an HTML entry goes before the closing "</table>" the last
// one left); the hint text of a failure, empty when written.
QString AppendEntry(const QString& name, bool html, const QByteArray& header, const QByteArray& entry)
{
    QFile f(name);
    if (!f.exists()) {
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QStringLiteral("Cannot create log file \"") + name + QLatin1Char('"');
        if (html) f.write(header);
    } else {
        if (!f.open(QIODevice::ReadWrite)) return QStringLiteral("Cannot open log file \"") + name + QLatin1Char('"');
        const qint64 size = f.size();
        f.seek(size);
        if (html && size > 10) {
            f.seek(size - 10);
            const QByteArray tail = f.read(8).toLower();
            if (tail == "</table>") {
                f.resize(size - 10);
                f.seek(size - 10);
            } else {
                f.seek(size);
            }
        }
    }
    f.write(entry);
    f.close();
    if (f.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot write log file \"") + name + QStringLiteral("\": ") + f.errorString();
    return QString();
}

} // namespace

bool HostMonLog::write(const QByteArray& textEntry, const std::function<QByteArray()>& htmlEntry)
{
    const QString name = LogName();
    if (name.isEmpty()) return false;
    const bool html = settings.format == 1;
    const QByteArray entry = html ? htmlEntry() : textEntry;
    const QByteArray header = html ? htmlHeader() : QByteArray();
    if (writer) {
        writer->submit([name, html, header, entry] { return AppendEntry(name, html, header, entry); });
        return true;
    }
    const QString hint = AppendEntry(name, html, header, entry);
    if (!hint.isEmpty() && onHint) onHint(hint);
    return hint.isEmpty();
}

QByteArray HostMonLog::htmlHeader() const
{
    return HtmlLogHeadBytes({QStringLiteral("Orvell Netvane"), QStringLiteral("HostMonitor report"),
                             QStringLiteral("HostMonitor`s Log File"),
                             QStringLiteral("Start generated ") + HMDateTimeText(now()),
                             {QStringLiteral("Event time"), QStringLiteral("Host"), QStringLiteral("Status"),
                              QStringLiteral("Reply"), QStringLiteral("Test method")},
                             QStringLiteral("center")},
                            [this](int i) { return c(i); });
}

bool HostMonLog::WriteSystemMessage(const QString& message)
{
    const QString time = HMDateTimeText(now());
    const QByteArray text = line(QLatin1Char('[') + time + QStringLiteral("]\tSys\t") + message);
    return write(text, [&] {
        QByteArray out;
        out += line(QStringLiteral("  <tr>"));
        out += line(QStringLiteral("    <td bgcolor=\"") + c(14)
                    + QStringLiteral("\" valign=\"middle\" align=\"center\"> &nbsp;<font color=") + c(13)
                    + QStringLiteral("><!--QxSM-->") + esc(time) + QStringLiteral("<!--QxSM--></font>&nbsp;</td>"));
        out += line(QStringLiteral("    <td bgcolor=\"") + c(14)
                    + QStringLiteral("\" colspan=4 valign=\"middle\" align=\"left\"> &nbsp;<font color=") + c(13)
                    + QStringLiteral("><!--QxSM-->") + esc(message)
                    + QStringLiteral("<!--QxSM--></font>&nbsp;</td>"));
        out += line(QStringLiteral("  </tr>"));
        out += line(QStringLiteral("</table>"));
        return out;
    });
}

bool HostMonLog::WriteHostResult(const THMTestRec& rec)
{
    const QString time = HMDateTimeText(now());
    const QString status = HMStatusText(rec.Status);
    const QString reply = rec.Reply >= 1 ? QString::number(rec.Reply) + QStringLiteral(" ms") : QString();
    const QString replyPart = rec.Reply >= 1 ? QStringLiteral("\t ReplyTime: ") + reply : QString();
    const QString text = QLatin1Char('[') + time + QStringLiteral("]\t   \tHost: ") + rec.Host.leftJustified(20)
                         + QStringLiteral(" \t status: ") + status + QLatin1Char(' ') + replyPart;
    return write(line(text), [&] {
        QString font, cell;
        if (rec.Status == HMAlive) {
            font = QStringLiteral("<font color=") + c(9) + QLatin1Char('>');
            cell = QStringLiteral("bgcolor=") + c(11);
        } else if (HMIsDown(rec.Status)) {
            font = QStringLiteral("<font color=") + c(10) + QLatin1Char('>');
            cell = QStringLiteral("bgcolor=") + c(12);
        } else {
            font = QStringLiteral("<font color=") + c(8) + QLatin1Char('>');
            cell = QStringLiteral("bgcolor=\"") + c(7) + QLatin1Char('"');
        }
        const QString centred = QStringLiteral(" nowrap valign=\"top\" align=\"center\">&nbsp;");
        const QString left = QStringLiteral(" nowrap valign=\"top\" align=\"left\">  &nbsp;");
        auto td = [&](const QString& x, const QString& value) {
            return line(QStringLiteral("    <td ") + cell + x + font + QStringLiteral("<!--QxIM-->") + esc(value)
                        + QStringLiteral("<!--QxIM--></font>&nbsp;</td>"));
        };
        QByteArray out;
        out += line(QStringLiteral("  <tr>"));
        out += td(centred, time);
        out += td(left, rec.Host);
        out += td(left, status);
        out += td(centred, reply);
        out += td(left, QStringLiteral("Ping (Timeout - ") + QString::number(rec.Timeout) + QStringLiteral(" sec)"));
        out += line(QStringLiteral("  </tr>"));
        out += line(QStringLiteral("</table>"));
        return out;
    });
}

QByteArray HostMonHtmlReport(const QString& title, const QStringList& headings, const QList<QStringList>& rows,
                             const std::array<int, 15>& colors, const QDateTime& now)
{
    auto c = [&](int i) { return HtmlColorText(colors[std::size_t(i)]); };
    QByteArray out;
    out += line(QStringLiteral("<html><head>"));
    out += line(QStringLiteral("<meta name=\"GENERATOR\" content=\"Orvell Netvane\">"));
    out += line(QStringLiteral("<title>") + esc(title) + QStringLiteral("</title>"));
    out += line(QStringLiteral("</head>"));
    out += line(QStringLiteral("<body bgcolor=\"") + c(0) + QStringLiteral("\" text=\"") + c(1)
                + QStringLiteral("\" link=\"") + c(2) + QStringLiteral("\" vlink=\"") + c(3)
                + QStringLiteral("\" alink=\"") + c(4) + QStringLiteral("\">"));
    out += line(QStringLiteral("<p align=\"left\"><strong><big>") + esc(title)
                + QStringLiteral("</big></strong><br><font face=\"Arial\">Generated ") + esc(HMDateTimeText(now))
                + QStringLiteral("</font></p>"));
    out += line(QStringLiteral("<table border=\"0\" width=\"100%\">"));
    out += line(QStringLiteral("  <tr>"));
    for (const QString& h : headings)
        out += line(QStringLiteral("    <td bgcolor=\"") + c(5) + QStringLiteral("\" nowrap><strong><font color=\"")
                    + c(6) + QStringLiteral("\">") + esc(h) + QStringLiteral("</font></strong></td>"));
    out += line(QStringLiteral("  </tr>"));
    for (const QStringList& row : rows) {
        out += line(QStringLiteral("  <tr>"));
        for (const QString& v : row)
            out += line(QStringLiteral("    <td bgcolor=\"") + c(7) + QStringLiteral("\" nowrap><font color=\"")
                        + c(8) + QStringLiteral("\">") + esc(v) + QStringLiteral("&nbsp;</font></td>"));
        out += line(QStringLiteral("  </tr>"));
    }
    out += line(QStringLiteral("</table>"));
    out += line(QStringLiteral("</body></html>"));
    return out;
}
