#pragma once
// Commands on result lists (any item view over a table or tree model, top-level
// rows): row text for Copy, Copy IP, Select All and the list search.

#include "app/outputpane.h"

#include <QString>

class QAbstractItemView;

namespace resultlist {

// Caption and sub-items of a row (column 0 first).
QStringList rowCells(const QAbstractItemView* view, int row);
// Selected rows in list order: caption + "\t" + each sub-item; rows joined by "\n".
QString selectedRowsText(const QAbstractItemView* view);
// The address of a row caption: its first word when a dotted IPv4 address, else
// the second word (without a surrounding "(" ")"), when it is one; else empty.
QString captionAddress(const QString& caption);
// Copy IP: the addresses of the selected rows, one per line, trimmed.
QString selectedAddresses(const QAbstractItemView* view);
bool isDottedIPv4(const QString& text);
// Select every row (multi-selection views) or nothing.
void selectAllRows(QAbstractItemView* view);
bool allowsMultiSelection(const QAbstractItemView* view);
// The search's view of the list.
SearchRows searchRows(const QAbstractItemView* view);
// Searches, and on a hit selects, focuses and shows the row. Row or -1.
int search(QAbstractItemView* view, const QString& needle, bool fromStart, bool wholeWord, bool matchCase);

} // namespace resultlist
