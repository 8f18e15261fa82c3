#pragma once
// Settings files of the INI kind with private-profile semantics: sections and
// keys match case-insensitively, the first occurrence wins, a missing file or
// key yields the default, and a write keeps every other line as it was.
//
// An IniFile holds the whole file in memory: open it, read or change it, then
// save(). Every save is atomic (temporary file in the same folder, rename), so
// a failed save leaves the previous file untouched and returns an error text.
// Do not keep an IniFile across other code that writes the same file.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class IniFile {
public:
    // Loads the file when it exists; a missing file is an empty document.
    explicit IniFile(const QString& path);

    const QString& path() const { return path_; }
    // Error text when the file exists but could not be read, else empty.
    const QString& loadError() const { return loadError_; }
    // True when the file existed and was read.
    bool existed() const { return existed_; }

    // --- values (overrides of --set are seen by every read) ---
    // The trimmed value with one pair of enclosing quotes removed; def when absent.
    QString readString(const QString& section, const QString& key, const QString& def = QString()) const;
    // Decimal integer; def when absent or unparsable.
    int readInteger(const QString& section, const QString& key, int def) const;
    // On exactly when the value is "1"; def when absent.
    bool readFlag(const QString& section, const QString& key, bool def) const;
    // On when the value is a number other than 0; def when absent or not a number.
    bool readBool(const QString& section, const QString& key, bool def) const;
    // True when the key is present (in the file or as an override).
    bool valueExists(const QString& section, const QString& key) const;
    bool sectionExists(const QString& section) const;
    // Every key=value line of the section's first block in file order, each with
    // its own value; overrides applied and override-only keys appended.
    QList<QPair<QString, QString>> sectionEntries(const QString& section, bool withOverrides = true) const;
    QStringList sectionKeys(const QString& section) const;

    // Changes the value (in place when present, else at the end of its section,
    // else in a new section at the end). Line breaks in the value become spaces.
    // A key that has an override is never written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    // Writes 0 or 1 (the form of both the flag and the bool kind).
    void writeBool(const QString& section, const QString& key, bool value);
    void deleteKey(const QString& section, const QString& key);
    // Removes every block of the section, header included.
    void eraseSection(const QString& section);

    // --- raw sections (lines that are not key=value pairs) ---
    // Appends every line after the first line beginning with "[" + section + "]"
    // up to the next section header line or the end. Returns whether it was found.
    bool readRawSection(const QString& section, QStringList& lines) const;
    // Replaces the section's first block (or appends it) with the given lines.
    void writeRawSection(const QString& section, const QStringList& lines);

    // Writes the document atomically. Returns false with an error text on failure;
    // the file on disk then keeps its previous content.
    bool save(QString* error = nullptr);
    bool modified() const { return modified_; }
    // The next save leaves the file readable and writable by its owner only
    // (for files that hold passwords).
    void setOwnerOnly(bool on) { ownerOnly_ = on; }

    // The document's lines (without line ends), for tests and diagnostics.
    const QStringList& lines() const { return lines_; }

    // A section header line: not empty, begins with "[", first "]" is the last character.
    static bool isSectionHeaderLine(const QString& line);

    // Process-wide overrides ("Section/Key" → value) seen by every read and never
    // written. Installed by netvane-cli for --set.
    static void setOverrides(const QList<QPair<QString, QString>>& overrides);
    static QList<QPair<QString, QString>> overrides();
    // The override of one key, if any (the last given wins).
    static bool overrideFor(const QString& section, const QString& key, QString* value = nullptr);

private:
    struct Entry { int line; QString key; QString value; };
    int findSection(const QString& section, int from = 0) const; // header line or -1
    int sectionEnd(int header) const;                            // first line after the block
    int findKeyLine(const QString& section, const QString& key) const;
    QString rawValue(const QString& section, const QString& key, bool* found) const;

    QString path_;
    QString loadError_;
    QStringList lines_;
    QString eol_ = QStringLiteral("\n");
    bool existed_ = false;
    bool bom_ = false;
    bool latin1_ = false;
    bool modified_ = false;
    bool ownerOnly_ = false;
};

// Raw-section access to the settings file (scan lists, connection filter).
// Each call opens the file, runs one operation and, for writes, saves it.
class TQxIniFile {
public:
    explicit TQxIniFile(const QString& path) : path_(path) {}
    const QString& path() const { return path_; }
    // Lines of the section are appended to `lines` (callers clear it first).
    bool ReadRawSection(const QString& section, QStringList& lines) const;
    // Returns false with an error text when the file could not be written.
    bool WriteRawSection(const QString& section, const QStringList& lines, QString* error = nullptr);

private:
    QString path_;
};
