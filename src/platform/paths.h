#pragma once
// Where the program and its data live on Linux.

#include <QString>
#include <QStringList>

namespace platform {

// Folder of the running executable, with a trailing '/'.
QString executableFolder();
// True when a folder lies under a system prefix (/usr, /usr/local, /opt), where
// the program keeps its writable data in the per-user data folder.
bool isSystemPrefix(const QString& folder);
// The system prefixes isSystemPrefix checks, each with a trailing '/'.
QStringList systemPrefixes();
// True when the folder lies under one of the given prefixes.
bool isUnderPrefix(const QString& folder, const QStringList& prefixes);
// The per-user data folder ("~/.local/share/Netvane/"), with a trailing '/'.
QString userDataFolder();
// True when the current user may create files in the folder.
bool folderWritable(const QString& folder);

} // namespace platform
