#pragma once
// The setup program's work without windows: the role chosen by the executable's
// name, the "setup.ini" list, copying into the installation folder, the desktop
// entries, the uninstall record (manifest) and the removal it allows.
// Folders carry a trailing '/'.

#include <QString>
#include <QStringList>

#include <functional>

namespace setup {

enum class Role { Wait, Setup, Uninstall };

// Role from the arguments (without the program name) and the executable's file name.
Role ChooseRole(const QStringList& args, const QString& executableFileName);
// True when the setup window stays open after a successful install ("/t").
bool KeepWindowOpen(const QStringList& args);

// Where things go for the current user: an administrator (root) gets the system
// places and the shared menu; anyone else a per-user install under the home folder.
struct Environment {
    bool admin = false;
    QString home;                 // trailing '/'
    QString programFilesFolder;   // "/opt/" for root, "~/.local/opt/" otherwise
    QString desktopFolder;        // where the desktop entry goes
    QString programsFolder;       // menu entries folder used for the program group
    QString userDesktopFolder;    // the user's own desktop
    QString userProgramsFolder;   // ~/.local/share/applications/
    QString sharedProgramsFolder; // /usr/local/share/applications/
    QString dataFolder;           // the main program's per-user folder ~/.local/share/Netvane/
    QStringList systemPrefixes;   // install prefixes where the program keeps data per user
    QString invokingUser;         // the non-root user behind sudo or pkexec, else empty
    QString profilesRoot;         // "/home/" for root: other accounts' data folders, else empty
};
Environment CurrentEnvironment();

QString WithSlash(QString path);

// Creates a folder and its missing parents; an empty or existing folder succeeds.
bool ForceFolder(const QString& path);

// The folder box's text after leaving it.
QString NormalizeDestination(const QString& text, const Environment& env, const QString& currentFolder);
// The folder proposed at start: LastRunPath's folder, else the program-files folder + "Netvane/".
QString ProposedFolder(const QString& lastRunPath, const Environment& env);
// The settings store the main program writes LastRunPath into.
QString ReadLastRunPath();
bool WriteLastRunPath(const QString& executablePath);

// A name of "setup.ini" or of the manifest: relative, no "..", no empty parts.
bool SafeRelativeName(const QString& name);

struct IniLine {
    QChar kind;
    QString name;
};
struct SetupIni {
    int fileLines = 0; // the first line's number
    QList<IniLine> lines;
    QString error; // non-empty when the file cannot be used
};
SetupIni ReadSetupIni(const QString& path);

// Copies through a temporary file in the destination folder and a rename, with the
// source's permission bits; a symbolic link at the destination is replaced, not followed.
bool CopyReplacing(const QString& source, const QString& destination, QString* error = nullptr);

// Lines in the log that remain after a failed run: failures and skips only.
QStringList ReducedLog(const QStringList& log);

// The uninstall record beside the uninstaller.
extern const QString kManifestName;    // "UnInstal.manifest"
extern const QString kUninstallerName; // "UnInstal"
extern const QString kProgramName;     // "netvane"
struct Manifest {
    QStringList files;   // relative to the installation folder
    QStringList folders; // relative, created by the install
    QStringList entries; // absolute paths of desktop and menu entries
};
bool ReadManifest(const QString& folder, Manifest* manifest, QString* error = nullptr);
bool WriteManifest(const QString& folder, const Manifest& manifest, QString* error = nullptr);

enum class Mode { Install, Update };

// One install or update, line by line, so that a window can stay responsive
// between lines.
class InstallRun {
public:
    InstallRun(Mode mode, QString setupFolder, QString destination, QString selfPath);
    std::function<void(const QString&)> addLine;      // a new log line
    std::function<void(const QString&)> appendToLast; // text added to the last log line
    std::function<void(int value, int maximum)> progress;

    // Opens "setup.ini"; false with errorText() when it cannot be used.
    bool begin();
    // Handles the next line; false when none is left.
    bool step();
    // Copies the uninstaller, writes the manifest and LastRunPath; returns success.
    bool finish();
    bool succeeded() const { return success_; }
    const QString& errorText() const { return error_; }
    const QString& destination() const { return destination_; }
    const QStringList& log() const { return log_; }

private:
    void line(const QString& text);
    void append(const QString& text);
    void advance();
    void noteFolders(const QString& name);

    Mode mode_;
    QString setupFolder_;
    QString destination_;
    QString selfPath_;
    SetupIni ini_;
    int next_ = 0;
    int count_ = 0;
    bool success_ = true;
    QString error_;
    QStringList log_;
    Manifest manifest_;
};

// Desktop entries made after an install; returns the paths written.
struct EntryChoice {
    bool desktop = false;
    bool group = false;
};
QStringList CreateEntries(const QString& destination, const Environment& env, const EntryChoice& choice,
                          QStringList* failed = nullptr);
// Adds written entry paths to the installation's manifest.
bool RecordEntries(const QString& destination, const QStringList& entries);
// A desktop entry's text (Exec quoted as the desktop entry format wants).
QString DesktopEntryText(const QString& name, const QString& comment, const QStringList& exec,
                         const QString& workingFolder, const QString& icon);

// Grants cap_net_raw and cap_net_bind_service to a binary; error text on failure.
QString GrantCapabilities(const QString& binary);
extern const QString kCapabilitiesNote;

// Other accounts' data folders (root + account + "/.local/share/Netvane/"): the accounts whose
// folder holds the main program's settings. Links are never followed on the way down.
QStringList OtherAccountsWithData(const QString& profilesRoot);
QString OtherAccountsQuestion(const QStringList& accounts);
// Removes the program's files from one account's data folder, and the folder when empty.
bool CleanAccountData(const QString& profilesRoot, const QString& account);

// The four items of the uninstall window.
class UninstallRun {
public:
    UninstallRun(QString setupFolder, Environment env);
    // False when no manifest lies beside the uninstaller: then nothing is removed.
    bool hasManifest() const { return haveManifest_; }
    QString programGroup();
    QString desktopIcon();
    QString uninstallRecord();
    QString files();
    bool everythingRemoved() const { return everything_; }
    // Asked (root, system install) before other accounts' data folders are cleaned; no answer = No.
    std::function<bool(const QString& question)> askOtherAccounts;

private:
    QString setupFolder_;
    Environment env_;
    Manifest manifest_;
    bool haveManifest_ = false;
    QString manifestError_;
    bool everything_ = true;
};

} // namespace setup
