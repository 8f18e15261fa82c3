#include "app/outputpane.h"
#include "app/settings.h"


QString OutputPane::text() const
{
    return lines().join(QStringLiteral("\r\n"));
}

QStringList OutputPane::lines() const
{
    QStringList out;
    const int n = lineCount();
    out.reserve(n);
    for (int i = 0; i < n; ++i) out.append(line(i));
    return out;
}

void MemoryPane::setLastLine(const QString& text)
{
    if (lines_.isEmpty())
        lines_.append(text);
    else
        lines_.last() = text;
}

namespace {

QString withoutNul(QString text)
{
    text.remove(QChar(0));
    return text;
}

// Lines between CR LF, LF or CR breaks, in one pass (an 800 KB page is one call).
QStringList splitLines(const QString& text)
{
    QStringList parts;
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\n' && c != u'\r') continue;
        parts.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    parts.append(text.mid(start));
    return parts;
}

// Appends text to the last line (or starts the first line); further lines follow.
void appendSpread(OutputPane& pane, const QString& text)
{
    const QStringList parts = splitLines(text);
    if (pane.lineCount() == 0)
        pane.pushLine(parts.first());
    else
        pane.setLastLine(pane.line(pane.lineCount() - 1) + parts.first());
    for (int i = 1; i < parts.size(); ++i) pane.pushLine(parts.at(i));
}

} // namespace

QStringList PaneLines(const QString& text)
{
    return splitLines(withoutNul(text));
}

void AppendLine(OutputPane& pane, const QString& text)
{
    for (const QString& part : PaneLines(text)) pane.pushLine(part);
    // Environ/AutoScrollDown: follow new lines unless the user is reading the pane.
    if (Options().Environ.AutoScrollDown && !pane.hasKeyboardFocus()) pane.requestScrollToEnd();
}

void AppendToLastLine(OutputPane& pane, const QString& text)
{
    appendSpread(pane, withoutNul(text));
}

void ReplaceLastLine(OutputPane& pane, const QString& text)
{
    const QStringList parts = splitLines(withoutNul(text));
    if (pane.lineCount() == 0)
        pane.pushLine(parts.first());
    else
        pane.setLastLine(parts.first());
    for (int i = 1; i < parts.size(); ++i) pane.pushLine(parts.at(i));
}

void AppendReceivedText(OutputPane& pane, const QString& data)
{
    QString fixed;
    fixed.reserve(data.size() + 16);
    for (int i = 0; i < data.size(); ++i) {
        if (data.at(i) == QLatin1Char('\n') && (i == 0 || data.at(i - 1) != QLatin1Char('\r')))
            fixed.append(QLatin1Char('\r'));
        fixed.append(data.at(i));
    }
    appendSpread(pane, fixed);
}

void ScrollToEnd(OutputPane& pane)
{
    pane.requestScrollToEnd();
}

QString FormatDuration(qint64 msecs)
{
    if (msecs < 0) msecs = 0;
    const qint64 ofDay = msecs % (24LL * 3600 * 1000);
    const qint64 minutes = (ofDay / 60000) % 60;
    const qint64 seconds = (ofDay / 1000) % 60;
    const qint64 millis = ofDay % 1000;
    const qint64 s = minutes * 60 + seconds;
    if (s <= 9) return QString::number(seconds * 1000 + millis) + QStringLiteral(" ms");
    return QString::number(s) + QStringLiteral(" sec");
}

bool AddToHistory(QStringList& items, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const int at = items.indexOf(t);
    if (at >= 0) items.removeAt(at);
    items.prepend(t);
    return true;
}

int SearchText(const QString& text, const QString& needle, int from, bool wholeWord, bool matchCase)
{
    if (needle.isEmpty()) return -1;
    const QString hay = matchCase ? text : text.toLower();
    const QString t = matchCase ? needle : needle.toLower();
    int pos = qMax(0, from);
    while (pos <= hay.size()) {
        const int hit = hay.indexOf(t, pos);
        if (hit < 0) return -1;
        if (!wholeWord) return hit;
        const int after = hit + t.size();
        const bool before = hit > 0 && hay.at(hit - 1).isLetterOrNumber();
        const bool next = after < hay.size() && hay.at(after).isLetterOrNumber();
        if (!before && !next) return hit;
        pos = hit + 1;
    }
    return -1;
}

int SearchPane(OutputPane& pane, const QString& needle, bool fromStart, bool wholeWord, bool matchCase)
{
    const int from = fromStart ? 0 : pane.selectionStart() + 1;
    const int hit = SearchText(pane.text(), needle, from, wholeWord, matchCase);
    if (hit >= 0) pane.select(hit, needle.size());
    return hit;
}

int SearchList(const SearchRows& list, const QString& needle, bool fromStart, bool wholeWord, bool matchCase)
{
    int start = 0;
    if (!fromStart && list.focusedRow >= 0) start = list.focusedRow + 1;
    if (start >= list.rows.size()) start = 0;
    for (int r = start; r < list.rows.size(); ++r) {
        const QStringList& row = list.rows.at(r);
        QString text = row.value(0);
        const int subItems = qMin(int(row.size()) - 1, list.columns - 1);
        for (int i = 1; i <= subItems; ++i) text += QLatin1Char('\r') + row.at(i);
        if (SearchText(text, needle, 0, wholeWord, matchCase) >= 0) return r;
    }
    return -1;
}
