#include "monitors/connlog.h"

#include "app/datafolder.h"
#include "app/dateformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString ConnDateTimeText(const QDateTime& when)
{
    return QLatin1Char('[') + when.toString(ShortDateFormat()) + QLatin1Char(' ')
           + when.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']');
}

QString ConnLog::PathOf(const QString& fileName)
{
    if (QFileInfo(fileName).isAbsolute()) return fileName;
    return QDir(DataFolder()).filePath(fileName);
}

namespace {

bool openLog(QFile& file, const QDateTime& now)
{
    const bool exists = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    if (exists) return true;
    const QString dashes(133, QLatin1Char('-'));
    const int width = static_cast<int>(ConnDateTimeText(now).size());
    QString title = QStringLiteral("   Date       Time   ");
    if (width > title.size()) {
        const int blanks = width - static_cast<int>(title.size());
        title = QString(blanks / 2, QLatin1Char(' ')) + title + QString(blanks - blanks / 2, QLatin1Char(' '));
    }
    const QString header = QStringLiteral(" Connections Log File.   Created by Netvane.   ") + QLatin1String(NetvaneHomePage)
                           + QLatin1Char('\n') + dashes + QLatin1Char('\n') + title
                           + QStringLiteral("| Protocol | Local Address   Port            | Remote Address  Port            "
                                            "| Status            | Process:PID\n")
                           + dashes + QLatin1Char('\n');
    const QByteArray bytes = header.toLocal8Bit();
    return file.write(bytes) == bytes.size();
}

} // namespace

QString ConnLog::Write(const QString& fileName, const std::vector<ConnEntry>& entries, const ConnFilter& filter,
                       const TPortList* ports, const QDateTime& now)
{
    QFile file(PathOf(fileName));
    const QString failed = QStringLiteral("Error: cannot write to log file \"") + fileName + QStringLiteral("\" !");
    const bool wasActive = active_;
    active_ = true;   // set even when the file cannot be opened, as the page's refresh does
    if (!wasActive) {
        if (!openLog(file, now)) return failed;
        file.write((ConnDateTimeText(now) + QStringLiteral("- Log Enabled -\n")).toLocal8Bit());
    }
    const QString stamp = ConnDateTimeText(now);
    QString error;
    for (const ConnEntry& e : entries) {
        if (!filter.Passes(e)) continue;
        const QString line = ConnRowLine(e);
        if (wasActive && previous_.contains(line)) continue;
        if (!file.isOpen() && !openLog(file, now)) {
            error = failed;
            break;
        }
        file.write((stamp + (ports ? ConnRowLine(e, ports) : line) + QLatin1Char('\n')).toLocal8Bit());
    }
    return error;
}
