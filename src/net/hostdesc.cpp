#include "net/hostdesc.h"

#include "app/boundedread.h"
#include "app/datafolder.h"

#include <QFile>

namespace {
QStringList& descriptionList()
{
    static QStringList list;
    return list;
}
} // namespace

bool LoadHostDescriptions(const QString& path)
{
    descriptionList().clear();
    QStringList lines;
    QByteArray all;
    if (!ReadBoundedFile(path, &all, nullptr)) return false;
    for (QByteArray line : all.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        lines.append(QString::fromUtf8(line));
    }
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    descriptionList() = lines;
    return true;
}

bool LoadHostDescriptionFile() { return LoadHostDescriptions(FindDataFile(QStringLiteral("HostName.lst"))); }

void SetHostDescriptions(const QStringList& lines) { descriptionList() = lines; }
const QStringList& HostDescriptions() { return descriptionList(); }
QString HostDescription(const QString& name) { return HostDescription(descriptionList(), name); }

QString HostDescription(const QStringList& list, const QString& name)
{
    QString cand = name.trimmed().toUpper();
    if (list.isEmpty() || cand.isEmpty()) return {};
    if (cand.endsWith(QLatin1Char('.'))) cand.chop(1);
    while (!cand.isEmpty()) {
        for (const QString& line : list) {
            const QString upper = line.toUpper();
            // The name must be the line's whole first word: "ns" does not match "ns1 ...".
            if (upper.startsWith(cand) && (upper.size() == cand.size() || upper.at(cand.size()).isSpace()))
                return line;
        }
        while (cand.startsWith(QLatin1Char('.'))) cand.remove(0, 1);
        const int dot = cand.indexOf(QLatin1Char('.'));
        if (dot < 0) return {};
        cand = cand.mid(dot);
    }
    return {};
}
