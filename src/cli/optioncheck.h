#pragma once
// The checks `settings set` applies to one option's value, shared with --set so
// that a one-run override cannot take what the settings file would refuse.

#include <QString>

// For an option of the settings file, or a whole number with limits that its
// tool reads itself: false with the error text when the value is not of its
// kind or outside its range; else true with the canonical "Section/Key" in
// *name and the value as it would be stored in *value. `known` is set false
// (and true is returned) for any other key, such as a tool page's field.
bool CheckOptionAssignment(const QString& section, const QString& key, const QString& text, QString* name,
                           QString* value, bool* known, QString* error);
