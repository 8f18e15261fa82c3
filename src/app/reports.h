#pragma once
// Report writers: the HTML reports of panes and result lists, the text tables
// of the NB Scanner and SNMP Scanner lists, CSV and JSON of lists and records,
// and the file writers that put them on disk. Pure functions over lines and
// rows, so the window, the tests and any other caller share them.
//
// Every text that goes into HTML is escaped; HTML and text are UTF-8 (the HTML
// head declares it); text lines end with CR LF.

#include "app/homepages.h"
#include "app/tool.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>

inline constexpr const char* ReportHomePage = MakerHomePage;

struct ReportContext {
    std::array<int, 15> colors{};   // "HTML Colors" values (blue in the high byte)
    QDateTime now;                  // "Generated on" time
    QString c(int index) const;     // "#RRGGBB" of colour index
    // The colours of the settings and the current time.
    static ReportContext fromOptions();
};

// A result list as the reports see it: columns (width 0: left out of the HTML
// report) and rows of caption + sub-items, with the row's image (-1: none).
struct ReportColumn {
    QString caption;
    int width = 100;   // on-screen width in pixels
    int align = 0;     // 0 left, 1 right, 2 centre
};
struct ReportRow {
    QStringList cells; // caption first; a row may hold fewer cells than there are columns
    int image = -1;
};
struct ReportList {
    QList<ReportColumn> columns;
    QList<ReportRow> rows;
    bool hasImages = false;
};

QString HtmlText(const QString& text);

// The report frame. The date is the short date, "at", the long time.
QString ReportHeader(const QString& title, bool withTable, const ReportContext& ctx);
QString ReportFooter(bool closeTable = true);

// "<table border=0 ... width=100%>" in the report's frame colour.
QString ReportTableOpen(const ReportContext& ctx);

// Reports as the lines of an HTML file.
QStringList ListViewHtmlReport(const ReportList& list, const QString& title, const QSet<int>& wrapColumns,
                               const ReportContext& ctx);
QStringList MemoHtmlReport(const QStringList& lines, const QString& title, const ReportContext& ctx);

// The UDP report is built from host entries and closing lines, as the UDP
// scanner gives them.
struct UdpReportItem {
    bool closing = false;  // a "Done" / "Canceled" line (text)
    QString text;
    QString address;       // host entry
    QString name;
    QString replyTime;
    QStringList ports;     // " Port ..." lines, trimmed
};
QStringList UdpHtmlReport(const QList<UdpReportItem>& items, const QString& title, const ReportContext& ctx);

// NB Scanner list: Host, Status, Resource, Type, Provider, Comment, Local Name, dwUsage.
QStringList NBScanHtmlReport(const ReportList& list, const ReportContext& ctx);
QStringList NBScanTextReport(const ReportList& list);
// SNMP Scanner list; descriptionLimit (> 0) caps the width of column 3.
QStringList SnmpScanTextReport(const ReportList& list, int descriptionLimit);

// A list as CSV (header of captions) or as a JSON array of objects keyed by caption.
QString ListCsv(const ReportList& list);
QString ListJson(const ReportList& list);
// Records as netvane-cli --format csv / json writes them.
QString RecordsCsv(const QStringList& fields, const QList<ResultRecord>& records);
QString RecordsJson(const QList<ResultRecord>& records);

// Lines as file bytes: UTF-8, every line followed by CR LF.
QByteArray LinesBytes(const QStringList& lines);
// Writes data to a file. Overwrite goes through a temporary file renamed over
// the old one, so a failure leaves the old file whole; append (when the file
// exists) adds to its end. False with the reason in *error.
bool WriteReportFile(const QString& path, const QByteArray& data, bool append, QString* error);
// Save All's append writer: nothing without lines; else two line breaks, then
// the lines, appended (the file is created when absent).
bool AppendLinesToFile(const QStringList& lines, const QString& path, QString* error);
