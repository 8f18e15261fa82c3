#pragma once
// The port list ("services.lst"): fixed-column lines
//   cols 1-5 port (right-aligned), 6 "/", 7-9 protocol, 10-14 blanks,
//   15-34 service name (padded to 20, at most 19 significant), 35- description.
// Also the cursor over a port text such as "21-25, 80, 110".

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

class TPortList {
public:
    TPortList();   // starts with the built-in entries

    // Loads the file; on failure keeps the current entries and returns false
    // with the warning text the page shows.
    bool Load(const QString& path, QString* warning);
    // Writes the file atomically; false with an error text when it fails.
    bool Save(const QString& path, QString* error) const;

    const QStringList& Lines() const { return lines_; }
    void SetLines(const QStringList& lines);
    // Tick marks, one "0"/"1" character per line ("Services"/"Checked").
    QString Checked() const { return checked_; }
    void SetChecked(const QString& marks) { checked_ = marks; }
    bool IsChecked(int line) const { return line < checked_.size() && checked_.at(line) == QLatin1Char('1'); }
    // ", " + port for every ticked line, in list order (leading ", " included).
    QString CheckedPortText() const;
    // Ticked port numbers joined by ", " (the "Selected for scanning:" box).
    QString SelectedPorts() const;

    QString PortName(int port) const;
    QString PortDescription(int port) const;

    static QStringList BuiltIn();
    // A line as the port dialog builds it.
    static QString BuildLine(int port, const QString& protocol, const QString& name, const QString& description);

private:
    int find(int port) const;
    void reindex();
    QStringList lines_;
    QHash<int, int> first_;   // port -> index of its first line
    QString checked_;
};

// A port text such as "21-25, 80" parsed once into its runs of ports, in text
// order: numbers and "from-to" ranges separated by any other characters; a
// range runs from the port before it (0 at the start) to its end, at most
// 65535. Ports outside 1..65535 stay in (the scanner shows them as invalid).
class TPortSet {
public:
    struct Run {
        int first;
        int last;
    };
    TPortSet() = default;
    explicit TPortSet(const QString& text);
    const std::vector<Run>& runs() const { return runs_; }
    // Ports the set yields, repeats included; those in 1..65535.
    int count() const;
    int validCount() const;

private:
    std::vector<Run> runs_;
};

// Cursor over a port set.
class TPortText {
public:
    explicit TPortText(const QString& text = QString()) { Reset(TPortSet(text)); }
    void Reset(const TPortSet& set);
    // Next port, or -1 at the end of the set.
    int NextPort();
    // Number of ports the whole set yields; does not move the cursor.
    int CountPorts() const { return set_.count(); }

private:
    TPortSet set_;
    size_t run_ = 0;
    int next_ = 0;
};
