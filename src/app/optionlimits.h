#pragma once
// The values the options dialog lets the user choose for each integer option,
// shared with netvane-cli so that a script cannot store what the dialog refuses.

#include <QString>

struct OptionLimit {
    const char* section;
    const char* key;
    int min;
    int max;
    int step;   // the dialog's step (1 for choices)
};

// Limits of an integer option; nullptr when the dialog sets no limits on it.
const OptionLimit* FindOptionLimit(const QString& section, const QString& key);
// Empty when `text` is acceptable for the key, else the error text
// ("Lookup/Port must be between 1 and 65535").
QString CheckOptionLimit(const QString& section, const QString& key, const QString& text);
