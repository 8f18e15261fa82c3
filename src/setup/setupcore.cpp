#include "setup/setupcore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTextStream>

#include <cerrno>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace setup {

const QString kManifestName = QStringLiteral("UnInstal.manifest");
const QString kUninstallerName = QStringLiteral("UnInstal");
const QString kProgramName = QStringLiteral("netvane");
const QString kCapabilitiesNote = QStringLiteral(
    "cap_net_raw lets every user of this machine send raw packets through Netvane (ping, trace, ICMP), "
    "cap_net_bind_service lets it listen on ports below 1024 (SNMP traps on UDP 162).");

namespace {

const QString kGroupName = QStringLiteral("Netvane");
const QString kDesktopEntry = QStringLiteral("Netvane.desktop");
const QString kIconName = QStringLiteral("netvane.svg");
const QString kHelpPage = QStringLiteral("DOC/English/mframe.htm");
const QStringList kGroupEntries = {QStringLiteral("Netvane.desktop"), QStringLiteral("Help.desktop"),
                                   QStringLiteral("UnInstall.desktop")};

// Names of the main program's files in its data folder (compared without regard to case).
const QStringList kProgramFiles = {
    QStringLiteral("netvane"),      QStringLiteral("netvane.ini"),  QStringLiteral("hmonitor.lst"),
    QStringLiteral("hostname.lst"), QStringLiteral("scanners.lst"), QStringLiteral("services.lst"),
    QStringLiteral("timeserv.lst"), QStringLiteral("trfilter.lst"), QStringLiteral("snmpfres.lst"),
    QStringLiteral("alive.wav"),    QStringLiteral("chimes.wav"),   QStringLiteral("dead.wav"),
    QStringLiteral("cfilter.lst"),  QStringLiteral("whois.lst"),    QStringLiteral("udpcheck.lst"),
    QStringLiteral("hmonitor.log")};

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

bool lexists(const QString& path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool isFolder(const QString& path)
{
    struct stat st;
    return ::stat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString folderPart(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// Writes a file through a temporary file beside it and a rename.
bool writeReplacing(const QString& destination, mode_t mode, const std::function<bool(int fd, QString*)>& fill,
                    QString* error)
{
    const QFileInfo info(destination);
    QByteArray tmpl = native(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".XXXXXX"));
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (error) *error = errnoText(errno);
        return false;
    }
    bool ok = fill(fd, error);
    if (ok && ::fchmod(fd, mode) != 0) {
        if (error) *error = errnoText(errno);
        ok = false;
    }
    if (ok && ::fsync(fd) != 0) {
        if (error) *error = errnoText(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        if (error) *error = errnoText(errno);
        ok = false;
    }
    if (ok && ::rename(tmpl.constData(), native(destination).constData()) != 0) {
        if (error) *error = errnoText(errno);
        ok = false;
    }
    if (!ok) ::unlink(tmpl.constData());
    return ok;
}

bool writeAll(int fd, const char* data, qint64 size, QString* error)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errnoText(errno);
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool writeText(const QString& destination, const QByteArray& text, mode_t mode, QString* error = nullptr)
{
    return writeReplacing(
        destination, mode, [&](int fd, QString* e) { return writeAll(fd, text.constData(), text.size(), e); }, error);
}

// Opens the folder that holds `rel` under `root`, never following a symbolic link
// on the way. Returns -1 when a part is missing or is not a real folder.
int openParentBeneath(const QString& root, const QString& rel, QByteArray* leaf)
{
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return -1;
    int fd = ::open(native(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
        const int next = ::openat(fd, native(parts.at(i)).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(fd);
        fd = next;
    }
    *leaf = native(parts.last());
    return fd;
}

// Removes one recorded file (or, with `folder`, an empty recorded folder) under
// root without following links; true when nothing of that name is left there.
bool removeBeneath(const QString& root, const QString& rel, bool folder)
{
    QByteArray leaf;
    const int fd = openParentBeneath(root, rel, &leaf);
    if (fd < 0) return true; // a parent is gone or was replaced by a link: nothing of ours is there
    struct stat st;
    bool gone = true;
    if (::fstatat(fd, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool isDir = S_ISDIR(st.st_mode);
        if (isDir && folder)
            ::unlinkat(fd, leaf.constData(), AT_REMOVEDIR);
        else if (!isDir)
            ::unlinkat(fd, leaf.constData(), 0); // removes a link itself, never its target
        gone = ::fstatat(fd, leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    }
    ::close(fd);
    return gone;
}

// Deletes the listed names (any letter case) and "*.ini" in a folder; links and
// files only. True when none of the listed names is left.
// Names in an open folder, read through the descriptor.
QStringList namesIn(int fd)
{
    QStringList names;
    const int dup = ::dup(fd);
    if (dup < 0) return names;
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return names;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name != QStringLiteral(".") && name != QStringLiteral("..")) names.append(name);
    }
    ::closedir(dir);
    return names;
}

// Removes the program's files (and with `inis` every "*.ini") from an open folder.
bool cleanFolderFd(int fd, bool inis)
{
    bool all = true;
    for (const QString& name : namesIn(fd)) {
        const bool listed = kProgramFiles.contains(name, Qt::CaseInsensitive);
        if (!listed && !(inis && name.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive))) continue;
        struct stat st;
        const QByteArray n = native(name);
        if (::fstatat(fd, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::unlinkat(fd, n.constData(), 0) != 0 && listed) all = false;
    }
    return all;
}

bool cleanDataFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return true;
    const bool all = cleanFolderFd(fd, true);
    ::close(fd);
    ::rmdir(native(folder).constData());
    return all;
}

const char* const kAccountDataPath[] = {".local", "share", "Netvane"};

// Opens root/account/.local/share/Netvane one component at a time without following
// links; returns the folder and its parent (both to be closed), or false.
bool openAccountData(const QString& profilesRoot, const QString& account, int* folder, int* parent)
{
    if (account.isEmpty() || account.contains(QLatin1Char('/')) || account == QStringLiteral(".") ||
        account == QStringLiteral(".."))
        return false;
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(native(profilesRoot).constData(), flags);
    if (fd < 0) return false;
    int up = -1;
    std::vector<QByteArray> parts{native(account)};
    for (const char* p : kAccountDataPath) parts.emplace_back(p);
    for (const QByteArray& part : parts) {
        const int next = ::openat(fd, part.constData(), flags);
        if (up >= 0) ::close(up);
        up = fd;
        fd = next;
        if (fd < 0) {
            ::close(up);
            return false;
        }
    }
    *folder = fd;
    *parent = up;
    return true;
}

} // namespace

QStringList OtherAccountsWithData(const QString& profilesRoot)
{
    QStringList accounts;
    if (profilesRoot.isEmpty()) return accounts;
    QStringList names = QDir(profilesRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    names.sort();
    for (const QString& name : names) {
        int fd = -1, parent = -1;
        if (!openAccountData(profilesRoot, name, &fd, &parent)) continue;
        const QStringList inside = namesIn(fd);
        if (inside.contains(QStringLiteral("netvane.ini"), Qt::CaseInsensitive)) accounts.append(name);
        ::close(fd);
        ::close(parent);
    }
    return accounts;
}

QString OtherAccountsQuestion(const QStringList& accounts)
{
    QString list;
    for (const QString& a : accounts) list += QStringLiteral("  ") + a + QLatin1Char('\n');
    return QStringLiteral("The following user accounts store some Netvane config files:\n  ") + list.trimmed() +
           QStringLiteral("\nWould you like to remove all config files?");
}

bool CleanAccountData(const QString& profilesRoot, const QString& account)
{
    int fd = -1, parent = -1;
    if (!openAccountData(profilesRoot, account, &fd, &parent)) return true;
    const bool all = cleanFolderFd(fd, false);
    ::close(fd);
    ::unlinkat(parent, "Netvane", AT_REMOVEDIR);
    ::close(parent);
    return all;
}

namespace {

QString desktopEscape(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

// One argument of an Exec line, quoted when it holds a reserved character.
QString execArgument(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        if (reserved.contains(c)) quote = true;
    QString out;
    for (const QChar c : arg) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else if (quote
                 && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            out += QLatin1Char('\\') + QString(c);
        else
            out += c;
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

} // namespace

QString WithSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

Role ChooseRole(const QStringList& args, const QString& executableFileName)
{
    if (args.size() == 1 && args.first() == QStringLiteral("Wait")) return Role::Wait;
    const QString name = executableFileName.section(QLatin1Char('/'), -1).toUpper();
    if (name == QStringLiteral("SETUP") || name == QStringLiteral("SETUP2")) return Role::Setup;
    return Role::Uninstall;
}

bool KeepWindowOpen(const QStringList& args)
{
    return args.size() == 1 && args.first() == QStringLiteral("/t");
}

Environment CurrentEnvironment()
{
    Environment env;
    env.admin = ::geteuid() == 0;
    env.home = WithSlash(QDir::homePath());
    env.userDesktopFolder = WithSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) data = env.home + QStringLiteral(".local/share");
    env.userProgramsFolder = WithSlash(data) + QStringLiteral("applications/");
    env.dataFolder = WithSlash(data) + QStringLiteral("Netvane/");
    env.sharedProgramsFolder = QStringLiteral("/usr/local/share/applications/");
    env.systemPrefixes = {QStringLiteral("/usr/"), QStringLiteral("/opt/")};
    env.programFilesFolder = env.admin ? QStringLiteral("/opt/") : env.home + QStringLiteral(".local/opt/");
    // There is no shared desktop folder on Linux: the entry goes to the caller's own.
    env.desktopFolder = env.userDesktopFolder;
    env.programsFolder = env.admin ? env.sharedProgramsFolder : env.userProgramsFolder;
    if (env.admin) {
        env.profilesRoot = QStringLiteral("/home/");
        for (const char* var : {"PKEXEC_UID", "SUDO_UID"}) {
            bool ok = false;
            const uint uid = qEnvironmentVariable(var).toUInt(&ok);
            if (!ok || uid == 0) continue;
            if (const passwd* pw = ::getpwuid(uid)) {
                env.invokingUser = QString::fromLocal8Bit(pw->pw_name);
                break;
            }
        }
    }
    return env;
}

bool ForceFolder(const QString& path)
{
    if (path.isEmpty() || isFolder(path)) return true;
    return QDir().mkpath(path);
}

QString NormalizeDestination(const QString& text, const Environment& env, const QString& currentFolder)
{
    QString t = text.trimmed();
    if (t == QStringLiteral("~") || t.startsWith(QStringLiteral("~/"))) t = env.home + t.mid(2);
    if (t.size() < 4) t = ProposedFolder(QString(), env);
    if (!t.startsWith(QLatin1Char('/'))) t = WithSlash(currentFolder) + t;
    t = WithSlash(QDir::cleanPath(t));
    const QStringList bare = {QStringLiteral("/opt/"), QStringLiteral("/usr/local/"), env.programFilesFolder};
    if (bare.contains(t)) t += QStringLiteral("Netvane/");
    return t;
}

QString ProposedFolder(const QString& lastRunPath, const Environment& env)
{
    if (!lastRunPath.isEmpty() && lastRunPath.contains(QLatin1Char('/'))) return WithSlash(folderPart(lastRunPath));
    if (!env.programFilesFolder.isEmpty()) return env.programFilesFolder + QStringLiteral("Netvane/");
    return env.home + QStringLiteral("Netvane/");
}

QString ReadLastRunPath()
{
    QSettings registry(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvell"),
                       QStringLiteral("Netvane"));
    return registry.value(QStringLiteral("LastRunPath")).toString();
}

bool WriteLastRunPath(const QString& executablePath)
{
    QSettings registry(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Orvell"),
                       QStringLiteral("Netvane"));
    registry.setValue(QStringLiteral("LastRunPath"), executablePath);
    registry.sync();
    return registry.status() == QSettings::NoError;
}

bool SafeRelativeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QStringLiteral("..") || part == QStringLiteral(".")) return false;
    return !name.split(QLatin1Char('/'), Qt::SkipEmptyParts).isEmpty();
}

SetupIni ReadSetupIni(const QString& path)
{
    SetupIni ini;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ini.error = QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString());
        return ini;
    }
    QTextStream in(&file);
    QString first;
    if (!in.readLineInto(&first)) {
        ini.error = QStringLiteral("\"%1\" is empty").arg(path);
        return ini;
    }
    first = first.trimmed();
    int digits = 0;
    while (digits < first.size() && first.at(digits).isDigit()) ++digits;
    bool ok = false;
    ini.fileLines = first.left(digits).toInt(&ok);
    if (!ok) {
        ini.error = QStringLiteral("The first line of \"%1\" is not a number").arg(path);
        return ini;
    }
    QString line;
    while (in.readLineInto(&line)) {
        line = line.trimmed();
        if (line.isEmpty()) continue;
        ini.lines.append({line.at(0), line.mid(2, 255)});
    }
    if (file.error() != QFileDevice::NoError)
        ini.error = QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString());
    return ini;
}

bool CopyReplacing(const QString& source, const QString& destination, QString* error)
{
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        if (error) *error = errnoText(errno);
        return false;
    }
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = QStringLiteral("not a regular file");
        ::close(in);
        return false;
    }
    const bool ok = writeReplacing(
        destination, st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID),
        [in](int fd, QString* e) {
            char buf[65536];
            for (;;) {
                const ssize_t n = ::read(in, buf, sizeof buf);
                if (n == 0) return true;
                if (n < 0) {
                    if (errno == EINTR) continue;
                    if (e) *e = errnoText(errno);
                    return false;
                }
                if (!writeAll(fd, buf, n, e)) return false;
            }
        },
        error);
    ::close(in);
    return ok;
}

QStringList ReducedLog(const QStringList& log)
{
    QStringList out = log;
    for (int i = out.size() - 1; i >= 0; --i)
        if (out.at(i) == QStringLiteral("Done") || out.at(i).endsWith(QStringLiteral(" .. Ok"))) out.removeAt(i);
    return out;
}

bool ReadManifest(const QString& folder, Manifest* manifest, QString* error)
{
    QFile file(WithSlash(folder) + kManifestName);
    // The record is never read through a link: a link planted there is not ours.
    if (QFileInfo(file.fileName()).isSymLink() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        if (line.size() < 3 || line.at(1) != QLatin1Char(' ')) continue;
        const QString value = line.mid(2);
        switch (line.at(0).unicode()) {
        case 'F':
            if (SafeRelativeName(value)) manifest->files.append(value);
            break;
        case 'D':
            if (SafeRelativeName(value)) manifest->folders.append(value);
            break;
        case 'L':
            if (value.startsWith(QLatin1Char('/'))) manifest->entries.append(QDir::cleanPath(value));
            break;
        default: break;
        }
    }
    return true;
}

bool WriteManifest(const QString& folder, const Manifest& manifest, QString* error)
{
    QByteArray text = "# Netvane uninstall record: what the setup program installed\n";
    auto add = [&text](char kind, const QStringList& list) {
        for (const QString& v : list) text += QByteArray(1, kind) + ' ' + v.toUtf8() + '\n';
    };
    add('D', manifest.folders);
    add('F', manifest.files);
    add('L', manifest.entries);
    return writeText(WithSlash(folder) + kManifestName, text, 0644, error);
}

InstallRun::InstallRun(Mode mode, QString setupFolder, QString destination, QString selfPath)
    : mode_(mode), setupFolder_(WithSlash(setupFolder)), destination_(WithSlash(destination.trimmed())),
      selfPath_(std::move(selfPath))
{}

void InstallRun::line(const QString& text)
{
    log_.append(text);
    if (addLine) addLine(text);
}

void InstallRun::append(const QString& text)
{
    if (log_.isEmpty()) log_.append(QString());
    log_.last() += text;
    if (appendToLast) appendToLast(text);
}

void InstallRun::advance()
{
    ++count_;
    if (progress) progress(count_, ini_.fileLines);
}

void InstallRun::noteFolders(const QString& name)
{
    QString f = name;
    while (f.endsWith(QLatin1Char('/'))) f.chop(1);
    QStringList parts = f.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 1; i <= parts.size(); ++i) {
        const QString sub = parts.mid(0, i).join(QLatin1Char('/'));
        if (!manifest_.folders.contains(sub)) manifest_.folders.append(sub);
    }
}

bool InstallRun::begin()
{
    ini_ = ReadSetupIni(setupFolder_ + QStringLiteral("setup.ini"));
    if (!ini_.error.isEmpty()) {
        error_ = ini_.error;
        success_ = false;
        return false;
    }
    if (!ForceFolder(destination_)) {
        error_ = QStringLiteral("Cannot create the folder \"%1\"").arg(destination_);
        success_ = false;
        return false;
    }
    // An update adds to what the earlier install recorded.
    if (mode_ == Mode::Update) ReadManifest(destination_, &manifest_);
    if (progress) progress(0, ini_.fileLines);
    return true;
}

bool InstallRun::step()
{
    if (next_ >= ini_.lines.size()) return false;
    const IniLine l = ini_.lines.at(next_++);
    const QChar kind = l.kind;
    if (kind != QLatin1Char('D') && kind != QLatin1Char('0') && kind != QLatin1Char('1')) return true;
    QString name = l.name;
    if (kind == QLatin1Char('D')) {
        line(QStringLiteral("Create sub-dir \"%1\" .. ").arg(destination_ + name));
        if (!SafeRelativeName(name)) {
            append(QStringLiteral("Error: refused name"));
            success_ = false;
            return true;
        }
        const bool ok = ForceFolder(destination_ + name);
        append(ok ? QStringLiteral("Ok") : QStringLiteral("Error"));
        if (ok) noteFolders(name);
        return true;
    }
    line(QStringLiteral("copying file ") + name + QStringLiteral(" .. "));
    if (!SafeRelativeName(name)) {
        append(QStringLiteral("Error: refused name"));
        success_ = false;
        advance();
        return true;
    }
    const QString folder = folderPart(name);
    if (!folder.isEmpty()) {
        if (!isFolder(destination_ + folder)) ForceFolder(destination_ + folder);
        noteFolders(folder);
    }
    if (mode_ == Mode::Update && kind == QLatin1Char('0') && lexists(destination_ + name)) {
        append(QStringLiteral("Skip"));
        if (!manifest_.files.contains(name)) manifest_.files.append(name);
        advance();
        return true;
    }
    if (CopyReplacing(setupFolder_ + name, destination_ + name)) {
        append(QStringLiteral("Ok"));
        if (!manifest_.files.contains(name)) manifest_.files.append(name);
    } else {
        append(QStringLiteral("Error"));
        success_ = false;
    }
    advance();
    return true;
}

bool InstallRun::finish()
{
    line(QStringLiteral("copying ") + kUninstallerName + QStringLiteral(" .. "));
    if (CopyReplacing(selfPath_, destination_ + kUninstallerName)) {
        append(QStringLiteral("Ok"));
        if (!manifest_.files.contains(kUninstallerName)) manifest_.files.append(kUninstallerName);
    } else {
        append(QStringLiteral("Error"));
        success_ = false;
    }
    // The record lists what was copied even after a failure, so an uninstall can remove it.
    QString error;
    line(QStringLiteral("writing uninstall record .. "));
    if (WriteManifest(destination_, manifest_, &error)) {
        append(QStringLiteral("Ok"));
    } else {
        append(QStringLiteral("Error"));
        success_ = false;
    }
    if (success_) WriteLastRunPath(destination_ + kProgramName);
    line(QStringLiteral("Done"));
    return success_;
}

QString DesktopEntryText(const QString& name, const QString& comment, const QStringList& exec,
                         const QString& workingFolder, const QString& icon)
{
    QStringList args;
    for (const QString& a : exec) args.append(execArgument(a));
    QString t = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\n")
                    .arg(desktopEscape(name), desktopEscape(comment), desktopEscape(args.join(QLatin1Char(' '))));
    if (!workingFolder.isEmpty()) t += QStringLiteral("Path=") + desktopEscape(workingFolder) + QLatin1Char('\n');
    if (!icon.isEmpty()) t += QStringLiteral("Icon=") + desktopEscape(icon) + QLatin1Char('\n');
    t += QStringLiteral("Terminal=false\nCategories=Network;Monitor;\n");
    return t;
}

QStringList CreateEntries(const QString& destination, const Environment& env, const EntryChoice& choice,
                          QStringList* failed)
{
    const QString dest = WithSlash(destination);
    const QString program = dest + kProgramName;
    const QString icon = lexists(dest + kIconName) ? dest + kIconName : QString();
    QStringList written;
    auto put = [&](const QString& path, const QString& text, mode_t mode) {
        if (!ForceFolder(folderPart(path)) || !writeText(path, text.toUtf8(), mode)) {
            if (failed) failed->append(path);
            return;
        }
        written.append(path);
    };
    const QString main = DesktopEntryText(QStringLiteral("Netvane"), QStringLiteral("Netvane application"), {program},
                                          dest, icon);
    if (choice.desktop) put(env.desktopFolder + kDesktopEntry, main, 0755); // launchers on the desktop are executable
    if (choice.group) {
        const QString group = env.programsFolder + kGroupName + QLatin1Char('/');
        put(group + kGroupEntries.at(0), main, 0644);
        put(group + kGroupEntries.at(1),
            DesktopEntryText(QStringLiteral("Netvane Help"), QStringLiteral("Netvane Help (English)"),
                             {QStringLiteral("xdg-open"), dest + kHelpPage}, dest, icon),
            0644);
        put(group + kGroupEntries.at(2),
            DesktopEntryText(QStringLiteral("UnInstall Netvane"), QStringLiteral("Netvane UnInstaller"),
                             {dest + kUninstallerName}, dest, icon),
            0644);
    }
    return written;
}

bool RecordEntries(const QString& destination, const QStringList& entries)
{
    Manifest m;
    if (!ReadManifest(destination, &m)) return false;
    for (const QString& e : entries)
        if (!m.entries.contains(e)) m.entries.append(e);
    return WriteManifest(destination, m);
}

QString GrantCapabilities(const QString& binary)
{
    cap_t caps = cap_from_text("cap_net_raw,cap_net_bind_service=ep");
    if (!caps) return errnoText(errno);
    const int rc = cap_set_file(native(binary).constData(), caps);
    const int err = errno;
    cap_free(caps);
    return rc == 0 ? QString() : errnoText(err);
}

UninstallRun::UninstallRun(QString setupFolder, Environment env)
    : setupFolder_(WithSlash(setupFolder)), env_(std::move(env))
{
    haveManifest_ = ReadManifest(setupFolder_, &manifest_, &manifestError_);
    // Entries are removed only where the setup program puts them.
    QStringList known;
    for (const QString& folder : {env_.userProgramsFolder, env_.sharedProgramsFolder})
        for (const QString& e : kGroupEntries)
            known.append(QDir::cleanPath(folder + kGroupName + QLatin1Char('/') + e));
    for (const QString& folder : {env_.userDesktopFolder, env_.desktopFolder})
        known.append(QDir::cleanPath(folder + kDesktopEntry));
    manifest_.entries.erase(std::remove_if(manifest_.entries.begin(), manifest_.entries.end(),
                                           [&](const QString& e) { return !known.contains(e); }),
                            manifest_.entries.end());
}

namespace {

// Removes the recorded entries that lie in `folder`; empty when none was there.
QString removeEntries(const QStringList& entries, const QString& folder, bool* anyFound)
{
    bool all = true;
    *anyFound = false;
    for (const QString& e : entries) {
        if (!e.startsWith(QDir::cleanPath(folder) + QLatin1Char('/'))) continue;
        if (!lexists(e)) continue;
        *anyFound = true;
        ::unlink(native(e).constData());
        if (lexists(e)) all = false;
    }
    return all ? QStringLiteral("Ok") : QStringLiteral("Error");
}

} // namespace

QString UninstallRun::programGroup()
{
    bool found = false;
    const QString user = env_.userProgramsFolder + kGroupName;
    QString result = removeEntries(manifest_.entries, user, &found);
    if (found) ::rmdir(native(user).constData());
    result = !found                           ? QStringLiteral("not found")
             : result == QStringLiteral("Ok") ? result
                                              : QStringLiteral("Error. Cannot delete program group");
    const QString shared = env_.sharedProgramsFolder + kGroupName;
    const QString r2 = removeEntries(manifest_.entries, shared, &found);
    if (found) {
        ::rmdir(native(shared).constData());
        result = r2 == QStringLiteral("Ok") ? r2 : QStringLiteral("Error. Need admin rights");
    }
    return result;
}

QString UninstallRun::desktopIcon()
{
    bool found = false;
    QString result = removeEntries(manifest_.entries, env_.userDesktopFolder, &found);
    result = !found                           ? QStringLiteral("not found")
             : result == QStringLiteral("Ok") ? result
                                              : QStringLiteral("Error. Cannot delete icon");
    if (env_.desktopFolder != env_.userDesktopFolder) {
        const QString r2 = removeEntries(manifest_.entries, env_.desktopFolder, &found);
        if (found) result = r2 == QStringLiteral("Ok") ? r2 : QStringLiteral("Error. Need admin rights");
    }
    return result;
}

QString UninstallRun::uninstallRecord()
{
    if (!haveManifest_) return QStringLiteral("Error. No uninstall record here");
    return QStringLiteral("Ok");
}

QString UninstallRun::files()
{
    if (!haveManifest_) {
        // A copy of the uninstaller outside an installation removes nothing.
        everything_ = false;
        return QStringLiteral("Warning : Nothing removed (no uninstall record)");
    }
    for (const QString& f : manifest_.files)
        if (!removeBeneath(setupFolder_, f, false)) everything_ = false;
    QStringList folders = manifest_.folders;
    // Deepest first, so that a folder is empty when its turn comes.
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/')); });
    for (const QString& f : folders)
        if (!removeBeneath(setupFolder_, f, true)) everything_ = false;
    // The per-user data folder belongs to this installation only when it lies in a system prefix.
    bool systemInstall = false;
    for (const QString& p : env_.systemPrefixes)
        if (setupFolder_.startsWith(p)) systemInstall = true;
    if (systemInstall && !env_.dataFolder.isEmpty() && !cleanDataFolder(env_.dataFolder)) everything_ = false;
    if (systemInstall && env_.admin) {
        const QStringList accounts = OtherAccountsWithData(env_.profilesRoot);
        if (!accounts.isEmpty() && askOtherAccounts && askOtherAccounts(OtherAccountsQuestion(accounts)))
            for (const QString& a : accounts)
                if (!CleanAccountData(env_.profilesRoot, a)) everything_ = false;
    }
    if (everything_) {
        // The running uninstaller may remove itself: its file is unlinked, the process goes on.
        removeBeneath(setupFolder_, kManifestName, false);
        ::rmdir(native(setupFolder_).constData());
    }
    return everything_ ? QStringLiteral("Ok") : QStringLiteral("Warning : Cannot delete some files");
}

} // namespace setup
