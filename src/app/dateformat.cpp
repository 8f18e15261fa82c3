#include "app/dateformat.h"

namespace {
QString& format()
{
    static QString value = QLocale::system().dateFormat(QLocale::ShortFormat);
    return value;
}
} // namespace

QString ShortDateFormat()
{
    return format();
}

void SetShortDateFormat(const QString& f)
{
    format() = f;
}

DateFormatCheck CheckDateFormat(const QString& userFormat, const QLocale& locale, const QDate& today)
{
    DateFormatCheck result;
    result.format = userFormat;
    if (userFormat.contains(QLatin1String("ddd"), Qt::CaseInsensitive)) {
        QString f = userFormat;
        int at;
        while ((at = f.indexOf(QLatin1String("ddd"), 0, Qt::CaseInsensitive)) >= 0) f.remove(at, 1);
        result.format = f;
        result.message = QStringLiteral("Warning: Netvane cannot use your current date format because \"") + userFormat
            + QStringLiteral("\" cannot uniquely represent date (\"") + locale.toString(today, QStringLiteral("dddd"))
            + QStringLiteral("\" is not correct date).\r\n\r\n")
            + QStringLiteral("The program will use nearest appropriate format: ") + f;
    }
    const QDate probe(1999, 12, 29);
    const QString text = locale.toString(probe, result.format);
    const QDate back = locale.toDate(text, result.format);
    if (result.format.isEmpty() || back != probe) {
        result.format = QStringLiteral("MM/dd/yyyy");
        // Named as users write it; Qt's letters for day and year are lower case.
        result.message = QStringLiteral("Sorry, Netvane doesn`t support your current date format \"") + userFormat
            + QStringLiteral("\".\r\n") + QStringLiteral("The program will use default date format: MM/DD/YYYY");
    }
    return result;
}
