#include "app/datafolder.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString withSlash(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

struct Folders {
    QString program;
    QString data;
    QString settingsPath;
    bool noteDone = false;
    QString note;
};

Folders& folders()
{
    static Folders f;
    return f;
}

} // namespace

DataFolderSetup SetupDataFolder(const QString& executableFolder, const QString& perUserFolder,
                                const QStringList& systemPrefixes)
{
    DataFolderSetup r;
    r.programFolder = withSlash(executableFolder);
    const QStringList prefixes = systemPrefixes.isEmpty() ? platform::systemPrefixes() : systemPrefixes;
    if (!platform::isUnderPrefix(r.programFolder, prefixes)) {
        r.dataFolder = r.programFolder;
        return r;
    }
    r.dataFolder = withSlash(perUserFolder);
    if (QFileInfo::exists(r.dataFolder)) return r;
    if (!QDir().mkpath(r.dataFolder)) {
        r.error = QStringLiteral("Cannot create the data folder \"%1\"").arg(r.dataFolder);
        return r;
    }
    r.createdDataFolder = true;
    const QString shipped = r.programFolder + QStringLiteral("netvane.ini");
    if (!QFileInfo::exists(shipped)) return r; // nothing shipped: every key takes its default
    QFile source(shipped);
    if (!source.copy(r.dataFolder + QStringLiteral("netvane.ini")))
        r.error = QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(shipped, r.dataFolder, source.errorString());
    else
        r.copiedSettings = true;
    return r;
}

DataFolderSetup InitDataFolders()
{
    const DataFolderSetup r = SetupDataFolder(platform::executableFolder(), platform::userDataFolder());
    SetDataFolders(r.programFolder, r.dataFolder);
    return r;
}

void SetDataFolders(const QString& programFolder, const QString& dataFolder)
{
    Folders& f = folders();
    f.program = withSlash(programFolder);
    f.data = withSlash(dataFolder);
    f.noteDone = false;
}

const QString& ProgramFolder()
{
    return folders().program;
}

const QString& DataFolder()
{
    return folders().data;
}

QString FindDataFile(const QString& name)
{
    const QString inData = DataFolder() + name;
    if (QFileInfo::exists(inData)) return inData;
    return ProgramFolder() + name;
}

QString SharedFolderNoteFor(const QString& programFolder, const QString& dataFolder)
{
    const QString program = withSlash(QDir::cleanPath(programFolder));
    if (program != withSlash(QDir::cleanPath(dataFolder)) || platform::folderWritable(program)) return QString();
    return QStringLiteral(
        "\r\n\r\nNote:\r\nWhen Netvane installed outside of the system folders (/usr, /usr/local, /opt), "
        "it uses the same set of data files (in its own folder) for all users of this machine.\r\n"
        "Usually only the owner of that folder has \"write\" permission (unless you change access rights)");
}

const QString& SharedFolderNote()
{
    Folders& f = folders();
    if (!f.noteDone) {
        f.note = SharedFolderNoteFor(f.program, f.data);
        f.noteDone = true;
    }
    return f.note;
}

QString ResolveSettingsPath(const QString& currentProfile, const QString& dataFolder)
{
    const QString name = currentProfile.isEmpty() ? QStringLiteral("netvane.ini") : currentProfile;
    if (name.contains(QLatin1Char('/'))) return name;
    return withSlash(dataFolder) + name;
}

const QString& SettingsFilePath()
{
    return folders().settingsPath;
}

void SetSettingsFilePath(const QString& path)
{
    folders().settingsPath = path;
}
