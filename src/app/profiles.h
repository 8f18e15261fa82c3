#pragma once
// The program's per-user registry values (QSettings "Orvell"/"Netvane", native
// format): CurrentProfile, LastRunPath and the "Profiles" group of registered
// profile files; and the profiles list of the options dialog.
//
// Every function takes the QSettings to use, so tests can point it elsewhere;
// NetvaneRegistry() gives the real one.

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// QSettings("Orvell", "Netvane") in the native format.
std::unique_ptr<QSettings> NetvaneRegistry();

// The value of CurrentProfile, empty when absent.
QString ReadCurrentProfile(QSettings& registry);
// CurrentProfile = the settings file's bare name when it lies in `dataFolder`,
// else its full path.
void WriteCurrentProfile(QSettings& registry, const QString& settingsPath, const QString& dataFolder);
// LastRunPath = the full path of the running executable.
void WriteLastRunPath(QSettings& registry, const QString& executablePath);

// Full paths held by the "Profiles" group, in their order (Profile0, Profile1, ...).
QStringList RegisteredProfiles(QSettings& registry);
// Registers a profile saved by "Save as..": renumbers the values as "Profile" +
// position and adds the path unless it is already there.
void RegisterProfilePath(QSettings& registry, const QString& path);

// Whether a file may be a profile: any settings file but the data files that
// share its extension ("setup.ini", the installer's list).
bool IsProfileFile(const QString& path);

// A sorted, duplicate-free list of profile files with a base folder (the data
// folder): bare names for files in it, full paths for others.
class TProfilesList {
public:
    explicit TProfilesList(const QString& baseFolder);

    void clear() { items_.clear(); }
    // Adds every profile file in the base folder matching the mask (by bare name).
    void AddFilesByMask(const QString& mask = QStringLiteral("*.ini"));
    // Adds every registered path that names an existing profile file.
    void AddRegistered(QSettings& registry);
    // Adds one file by its display form; false when it was already there.
    bool add(const QString& path);
    // Bare names first, then paths; each group ascending by lower-cased text.
    void sort();

    // The display form of a path: bare name when it lies in the base folder.
    QString entryFor(const QString& path) const;
    // The full path of an entry (a bare name lies in the base folder).
    QString pathOf(const QString& entry) const;
    // Puts the current settings file in the list when missing and returns its
    // index (the entry to select).
    int selectCurrent(const QString& settingsPath);

    const QStringList& items() const { return items_; }
    const QString& baseFolder() const { return base_; }

private:
    QString base_;
    QStringList items_;
};

// Fills a list the way the options dialog does: files of the data folder, the
// registered ones, sorted; the current settings file selected (index returned).
int FillProfilesList(TProfilesList& list, QSettings& registry, const QString& settingsPath);
