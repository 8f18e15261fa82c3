#include "cli/scanargs.h"

#include "app/boundedread.h"

#include <QFile>

bool ParseScanArgs(const QStringList& args, const QStringList& flags, ScanArgs* out, QString* error)
{
    QStringList positional;
    QString listFile;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--list")) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("--list needs a file name");
                return false;
            }
            listFile = args.at(++i);
        } else if (flags.contains(a)) {
            out->rest.append(a);
        } else if (a.startsWith(QLatin1String("--"))) {
            *error = QStringLiteral("unknown option %1").arg(a);
            return false;
        } else {
            positional.append(a);
        }
    }
    if (!listFile.isEmpty()) {
        if (!positional.isEmpty()) {
            *error = QStringLiteral("give either START [END] or --list FILE, not both");
            return false;
        }
        QByteArray bytes;
        QString why;
        if (!ReadBoundedFile(listFile, &bytes, &why)) {
            *error = QStringLiteral("cannot read %1: %2").arg(listFile, why);
            return false;
        }
        QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
        for (QString& line : lines)
            if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // An empty file is passed on as one blank line: the tool reports the empty list.
        out->source.listLines = lines.isEmpty() ? QStringList{QString()} : lines;
        if (out->source.listLines.join(QString()).trimmed().isEmpty()) out->source.listLines = {QStringLiteral(";")};
        return true;
    }
    if (positional.isEmpty() || positional.size() > 2) {
        *error = QStringLiteral("give START [END] or --list FILE");
        return false;
    }
    out->source.start = positional.at(0);
    out->source.end = positional.value(1);
    return true;
}
