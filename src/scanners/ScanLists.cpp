#include "scanners/ScanLists.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/outputpane.h"

#include <QFileInfo>

QStringList& ScanList(int index)
{
    static QStringList lists[ScanListCount];
    return lists[qBound(0, index, ScanListCount - 1)];
}

bool LoadScanLists(const QString& settingsPath, QString* error)
{
    if (!QFileInfo::exists(settingsPath)) return true;
    IniFile ini(settingsPath);
    if (!ini.loadError().isEmpty()) {
        if (error) *error = QStringLiteral("Error: cannot load scan lists from file \"%1\"").arg(settingsPath);
        return false;
    }
    for (int i = 0; i < ScanListCount; ++i) {
        QStringList lines;
        ini.readRawSection(ScanListSection(i), lines);
        ScanList(i) = lines;
    }
    return true;
}

bool SaveScanLists(const QString& settingsPath, QString* error)
{
    IniFile ini(settingsPath);
    if (!ini.loadError().isEmpty()) {
        if (error)
            *error = QStringLiteral("Error: cannot save scan lists to file \"%1\" %2").arg(settingsPath, SharedFolderNote());
        return false;
    }
    for (int i = 0; i < ScanListCount; ++i) ini.writeRawSection(ScanListSection(i), ScanList(i));
    if (ini.save()) return true;
    if (error) *error = QStringLiteral("Error: cannot save scan lists to file \"%1\" %2").arg(settingsPath, SharedFolderNote());
    return false;
}

QString BeginTargets(TAddrList& targets, const TargetSource& source)
{
    if (!source.listLines.isEmpty()) return targets.SetList(source.listLines);
    if (!source.useList) return targets.SetRange(source.start, source.end);
    return targets.SetList(ScanList(source.scanListMode == 1 ? source.ownList : ScanListGlobal));
}

bool HasFirstTarget(OutputPane& pane, const TAddrList* targets)
{
    if (targets && !targets->Current().isEmpty()) return true;
    AppendLine(pane, QStringLiteral("Address range not specified."));
    return false;
}

QStringList CompactNameScan(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (line.contains(QLatin1String("not resolve")) || line.contains(QLatin1String("Done"))
            || line.contains(QLatin1String("by user")))
            continue;
        kept.append(line);
    }
    QStringList out;
    for (const QString& line : kept) {
        if (line.isEmpty() && !out.isEmpty() && out.last().isEmpty()) continue;
        out.append(line);
    }
    return out;
}

QStringList CompactPingScan(const QStringList& lines)
{
    QStringList out;
    for (int i = 0; i < lines.size(); ++i)
        if (i == lines.size() - 1 || lines.at(i).contains(QLatin1String("Received packet"))) out.append(lines.at(i));
    return out;
}
