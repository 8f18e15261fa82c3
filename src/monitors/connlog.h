#pragma once
// The connection change log ("Connects.log"): one line per connection that was
// not shown at the refresh before, with a header when the file is new.

#include "app/homepages.h"
#include "monitors/connections.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <vector>

class TPortList;

inline constexpr const char* NetvaneHomePage = MakerHomePage;

// "[" + short date + " " + long time + "]"
QString ConnDateTimeText(const QDateTime& when);

class ConnLog {
public:
    // Writes the rows that pass the filter and were not shown last time (all of
    // them when the log was not active). Empty on success, else the hint text.
    QString Write(const QString& fileName, const std::vector<ConnEntry>& entries, const ConnFilter& filter,
                  const TPortList* ports, const QDateTime& now = QDateTime::currentDateTime());
    // Logging is off: the next Write starts with "- Log Enabled -" and a full listing.
    void Disable() { active_ = false; }
    bool Active() const { return active_; }
    // The row lines shown at this refresh (numeric ports), kept for the next one.
    void SetShown(QSet<QString> lines) { previous_ = std::move(lines); }

    // The log's path: a relative name is taken in the data folder.
    static QString PathOf(const QString& fileName);

private:
    bool active_ = false;
    QSet<QString> previous_;
};
