#pragma once
// The frame the monitors' HTML logs share: the page head with the colours, the
// title line with the maker's links, the start line and the heading row of the
// log's table (which each entry then extends).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

extern const char* const MakerUrl;
extern const char* const ProductUrl;

// One line of a log: UTF-8 with CR LF.
QByteArray LogLine(const QString& text);

struct HtmlLogHead {
    QString generator;   // the GENERATOR meta value
    QString title;       // the page title
    QString heading;     // the big heading of the page
    QString started;     // the start line's text (escaped here)
    QStringList columns; // the table's headings
    QString align;       // of the headings: "left", "center"
};
// `color(i)` gives the text of "HTML Colors" entry i (0 background .. 6 heading text).
QByteArray HtmlLogHeadBytes(const HtmlLogHead& head, const std::function<QString(int)>& color);
