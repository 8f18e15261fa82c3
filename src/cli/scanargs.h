#pragma once
// Target arguments shared by the sweeping tools: START [END] or --list FILE.

#include "scanners/ScanLists.h"

#include <QStringList>

struct ScanArgs {
    TargetSource source;
    QStringList rest;   // arguments the tool handles itself (options it knows)
};

// Parses the arguments; `flags` are the tool's own options without a value, which
// go to `rest`. False with a message for bad arguments or an unreadable list.
bool ParseScanArgs(const QStringList& args, const QStringList& flags, ScanArgs* out, QString* error);
