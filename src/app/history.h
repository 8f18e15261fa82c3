#pragma once
// Drop-down histories of the input boxes, kept in sections of the settings file
// as "Address1", "Address2", ... (tool boxes) or "Item1", ... (options dialog),
// most recent first. Each box belongs to one of 18 history groups (0..17), whose
// change flags say which histories SaveAddressHistory writes.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class IniFile;

struct HistoryBox {
    QString section;  // settings section, e.g. "PortScanAddr1"
    QString box;      // the input box's name, e.g. "PortsStartAddr"; options-dialog boxes: a description
    int group;        // history group 0..17
    bool itemKeys;    // keys "Item"+n instead of "Address"+n
};

// Every history box: the 18 sections with "Address" keys, then the five of the
// options dialog with "Item" keys.
const QList<HistoryBox>& HistoryBoxes();
// The history group of a tool's input box (by objectName), or -1 when the box
// keeps no history.
int HistoryGroupOfBox(const QString& box);

// Change flags of the history groups (UI thread), all clear at start-up.
constexpr int HistoryGroupCount = 18;
void SetHistoryGroup(int group);
bool HistoryGroupSet(int group);
bool AnyHistoryGroupSet();
void ClearHistoryGroups();

// Histories by section name. With KeptAddresses off the result is empty.
// Each list holds the non-empty values of keys 1..DeepAddresses.
QMap<QString, QStringList> LoadAddressHistory();
QMap<QString, QStringList> LoadAddressHistory(const IniFile& ini, int depth);

// Writes the histories (by section name) of the boxes whose group is set, as
// keys 1..count (keys beyond stay), when KeptAddresses is on and a group is
// set; then clears the groups. Returns false with an error text when the
// settings file could not be written (the groups then stay set).
bool SaveAddressHistory(const QMap<QString, QStringList>& histories, QString* error = nullptr);
// The writing step alone, for the given groups, into an open document.
void SaveAddressHistory(const QMap<QString, QStringList>& histories, const QList<int>& groups, IniFile& ini);
