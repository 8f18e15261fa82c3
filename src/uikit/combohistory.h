#pragma once
// Drop-down histories of combo boxes.

#include <QString>
#include <QStringList>

class QComboBox;

// Trims the text; when not empty, removes the first equal item (case-sensitive),
// inserts the text as the first item and keeps the box's edit text as it was.
void AddToHistory(QComboBox* box, const QString& text);
QStringList comboItems(const QComboBox* box);
// Appends the entries (the box's edit text stays as it was).
void appendComboItems(QComboBox* box, const QStringList& items);
