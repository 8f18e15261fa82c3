#pragma once
// The Host Monitor log: one file, text or HTML, whose name may follow the month
// or the day. Every entry opens the file, writes and closes it again, on the
// writer's thread when one is given.

#include <QDateTime>
#include <QString>

#include <array>
#include <functional>

struct THMTestRec;
namespace platform {
class OrderedWriter;
}

struct HostMonLogSettings {
    int nameMethod = 0;                              // 0 fixed, 1 monthly, 2 daily, 3 disabled
    QString logFile = QStringLiteral("hmonitor.log");
    QString logFile2 = QStringLiteral("%ddmmyyyy%log");
    int format = 0;                                  // 0 text, 1 HTML
    QString folder;                                  // relative names are taken from here (trailing '/')
    std::array<int, 15> colors{};                    // "HTML Colors" values (blue in the high byte)
    static HostMonLogSettings fromOptions();
};

// The HTML report of the list: a page titled `title` with one table of the
// headings and rows given (every value escaped), in the report colours.
QByteArray HostMonHtmlReport(const QString& title, const QStringList& headings, const QList<QStringList>& rows,
                             const std::array<int, 15>& colors, const QDateTime& now);

// The pattern's part between the first two '%' as a date format for `date`
// (dd day, mm month, yyyy year, as the date formats of the settings file mean
// them); a pattern without two '%' is returned unchanged.
QString HostMonLogPattern(const QString& pattern, const QDate& date);

class HostMonLog {
public:
    HostMonLogSettings settings;
    // Gives the hint text of a failure ("Cannot create log file ...") when
    // written here; the writer's failed() gives it otherwise.
    std::function<void(const QString&)> onHint;
    // Where entries are written (off the caller's thread); null: at once, here.
    platform::OrderedWriter* writer = nullptr;
    // The clock (tests set a fixed one).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // The current file (absolute when `folder` is set), or empty when disabled.
    QString LogName() const;
    // False when the log is disabled or (written here) the entry failed.
    bool WriteSystemMessage(const QString& message);
    bool WriteHostResult(const THMTestRec& rec);

    // "#rrggbb" of a report colour.
    static QString ColorText(int value);

private:
    bool write(const QByteArray& textEntry, const std::function<QByteArray()>& htmlEntry);
    QByteArray htmlHeader() const;
    QString c(int i) const { return ColorText(settings.colors[std::size_t(i)]); }
};
