#pragma once
// Where the program, its data files and its settings file live.
//
// Program folder: the executable's folder. Data folder: a per-user folder
// ("~/.local/share/Netvane/") when the program is installed under a system
// prefix (/usr, /usr/local, /opt), else the program folder. Folders carry a
// trailing '/'.

#include <QString>
#include <QStringList>

// The outcome of the data-folder rule for one executable folder.
struct DataFolderSetup {
    QString programFolder;  // executable folder, trailing '/'
    QString dataFolder;     // trailing '/'
    bool createdDataFolder = false; // the per-user folder was made now
    bool copiedSettings = false;    // and received the shipped netvane.ini
    QString error;          // what failed while creating or copying, else empty
};

// Applies the rule: under a system prefix the data folder is `perUserFolder`;
// when that folder does not exist yet it is created with its parents and the
// program folder's "netvane.ini" is copied into it (a later run copies nothing).
// `systemPrefixes` are the install prefixes (empty: the system's, /usr and /opt).
DataFolderSetup SetupDataFolder(const QString& executableFolder, const QString& perUserFolder,
                                const QStringList& systemPrefixes = {});

// Runs SetupDataFolder for the running executable and the real per-user folder
// and makes the result current. Returns the outcome (error text for the caller
// to report; start-up continues). Call once before anything reads settings.
DataFolderSetup InitDataFolders();
// Makes given folders current (tests, and callers that resolved them otherwise).
void SetDataFolders(const QString& programFolder, const QString& dataFolder);

const QString& ProgramFolder();
const QString& DataFolder();

// DataFolder() + name when that file exists, else ProgramFolder() + name.
QString FindDataFile(const QString& name);

// The note appended to messages about failed saves: non-empty when the data
// folder is the program folder and the user may not write there. Computed once.
const QString& SharedFolderNote();
// The note's text itself, for a given situation.
QString SharedFolderNoteFor(const QString& programFolder, const QString& dataFolder);

// The settings file path: `currentProfile` (the registry value) or "netvane.ini";
// a name without a folder part is placed in `dataFolder`.
QString ResolveSettingsPath(const QString& currentProfile, const QString& dataFolder);

// The current settings file (full path). Set at start-up from CurrentProfile
// (or netvane-cli's --ini) and changed only by the profile commands.
const QString& SettingsFilePath();
void SetSettingsFilePath(const QString& path);
