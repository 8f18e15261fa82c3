#pragma once
// Options > Trap Watcher: its sheet edits a working copy of the trap filter,
// which OK of the options dialog makes the live filter.

class QWidget;
struct TTrapRec;

// The working copy held by the options dialog `optionsDialog`.
TTrapRec& TrapFilterWorkingCopy(QWidget* optionsDialog);
