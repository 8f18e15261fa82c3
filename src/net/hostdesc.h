#pragma once
// Host descriptions: the lines of "HostName.lst" that describe a host or one of
// its parent domains (UI thread).

#include <QString>
#include <QStringList>

// Loads the list from a file; on failure the list is left empty and false is
// returned (the caller shows "Warning: Cannot load file \"HostName.lst\"").
bool LoadHostDescriptions(const QString& path);
// Loads the data file "HostName.lst" found by the data-file rule.
bool LoadHostDescriptionFile();
void SetHostDescriptions(const QStringList& lines);
const QStringList& HostDescriptions();
// The first line beginning with the name, else with its parent domains written
// with a leading "." (case-insensitive); empty when nothing matches.
QString HostDescription(const QString& name);
QString HostDescription(const QStringList& list, const QString& name);
