#pragma once
// The Trap Watcher page's "Trap filter" dialog, also used by the options dialog.

class QWidget;
struct TTrapRec;

// Edits a trap filter record in the "Trap filter" dialog; true on OK.
bool EditTrapFilter(QWidget* parent, TTrapRec& record);
