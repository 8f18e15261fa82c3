#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace platform {

namespace {
QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}
} // namespace

QString executableFolder()
{
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (dir.isEmpty()) dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return withSlash(dir);
}

QStringList systemPrefixes()
{
    return {QStringLiteral("/usr/"), QStringLiteral("/opt/")}; // "/usr/" covers /usr/local
}

bool isUnderPrefix(const QString& folder, const QStringList& prefixes)
{
    const QString f = withSlash(QDir::cleanPath(folder));
    for (const QString& prefix : prefixes)
        if (f.startsWith(withSlash(QDir::cleanPath(prefix)))) return true;
    return false;
}

bool isSystemPrefix(const QString& folder)
{
    return isUnderPrefix(folder, systemPrefixes());
}

QString userDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return withSlash(base) + QStringLiteral("Netvane/");
}

bool folderWritable(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace platform
