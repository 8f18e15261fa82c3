#pragma once
// The nine stored scan lists and the start of a sweeping tool's target walk.

#include "net/AddrList.h"

#include <QString>
#include <QStringList>

// The lists in memory, indexed by ScanListIndex (empty until loaded).
QStringList& ScanList(int index);

// Fills the nine lists from their raw sections of the settings file (when it
// exists). False with "Error: cannot load scan lists from file \"...\"".
bool LoadScanLists(const QString& settingsPath, QString* error);
// Writes the nine lists in index order. False with "Error: cannot save scan
// lists to file \"...\" " + the shared-folder note.
bool SaveScanLists(const QString& settingsPath, QString* error);

// Where a tool takes its targets from.
struct TargetSource {
    bool useList = false;     // the tool's "Use List" box
    int ownList = ScanListGlobal;
    int scanListMode = 0;     // 0: the global list for every tool, 1: the tool's own
    QString start, end;       // the range fields
    QStringList listLines;    // explicit lines (CLI --list); used when non-empty
};
// Sets up the walk; returns the first target (empty: nothing to do).
QString BeginTargets(TAddrList& targets, const TargetSource& source);

class OutputPane;
// False after writing "Address range not specified." when there is no first target.
bool HasFirstTarget(OutputPane& pane, const TAddrList* targets);

// "Keep only found resources": the pane's lines after compacting.
QStringList CompactNameScan(const QStringList& lines);
QStringList CompactPingScan(const QStringList& lines);
