#include "clients/httptext.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>

namespace {

// Every step below copies the text once, left to right: a page with many tags
// costs its length, not its length times the number of tags.

// `what` at `at`, in any letter case.
bool At(const QString& text, qsizetype at, QLatin1String what)
{
    return at + what.size() <= text.size()
           && QStringView(text).mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// Removes every block from `open` to the end of `close`; a start without an end stops the pass.
QString RemoveBlocks(const QString& text, QLatin1String open, QLatin1String close)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, from, Qt::CaseInsensitive);
        const qsizetype end = start < 0 ? -1 : text.indexOf(close, start + open.size(), Qt::CaseInsensitive);
        if (end < 0) break;
        out.append(QStringView(text).mid(from, start - from));
        from = end + close.size();
    }
    out.append(QStringView(text).mid(from));
    return out;
}

// Replaces, left to right, every `what` of `swaps` by its `with`. Each `what`
// starts with `first` and holds it only there, so no two matches overlap.
struct Swap {
    QLatin1String what;
    QString with;
};
QString ReplaceAll(const QString& text, QChar first, std::initializer_list<Swap> swaps)
{
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(first); at >= 0; at = text.indexOf(first, at)) {
        const Swap* hit = nullptr;
        for (const Swap& s : swaps) {
            if (At(text, at, s.what)) {
                hit = &s;
                break;
            }
        }
        if (!hit) {
            ++at;
            continue;
        }
        out.append(QStringView(text).mid(from, at - from));
        out.append(hit->with);
        at += hit->what.size();
        from = at;
    }
    out.append(QStringView(text).mid(from));
    return out;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString Iconv(const QByteArray& bytes, const QString& charset, bool* known)
{
    iconv_t cd = iconv_open("UTF-8", charset.toLatin1().constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *known = false;
        return {};
    }
    *known = true;
    QByteArray out;
    out.reserve(bytes.size() * 2 + 16);
    char buffer[16384];
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, int(o - buffer));
        if (r != size_t(-1)) break;
        if (errno == E2BIG) continue;
        // A byte the charset does not map, or a sequence cut at the end: U+FFFD, go on.
        out.append("\xEF\xBF\xBD");
        ++in;
        --inLeft;
    }
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, int(o - buffer));
    iconv_close(cd);
    return QString::fromUtf8(out);
}

} // namespace

QString HtmlToText(const QString& html)
{
    QString t = RemoveBlocks(html, QLatin1String("<!--"), QLatin1String("-->"));
    t = RemoveBlocks(t, QLatin1String("<applet"), QLatin1String("</applet>"));
    t = RemoveBlocks(t, QLatin1String("<object"), QLatin1String("</object>"));
    t = RemoveBlocks(t, QLatin1String("<script"), QLatin1String("</script>"));

    // Each pattern holds one "<" (its first character), so one pass replaces them all.
    const QString crlf = QStringLiteral("\r\n");
    t = ReplaceAll(t, QLatin1Char('<'),
                   {{QLatin1String("<p>"), crlf},
                    {QLatin1String("<br>"), crlf},
                    {QLatin1String("<tr>"), crlf},
                    {QLatin1String("<li>"), crlf + QStringLiteral(" - ")},
                    {QLatin1String("</td>"), crlf}});

    // Remaining tags; a "<" without a ">" after it stays.
    {
        QString out;
        out.reserve(t.size());
        qsizetype from = 0;
        for (;;) {
            const qsizetype lt = t.indexOf(QLatin1Char('<'), from);
            const qsizetype gt = lt < 0 ? -1 : t.indexOf(QLatin1Char('>'), lt + 1);
            if (gt < 0) break;
            out.append(QStringView(t).mid(from, lt - from));
            from = gt + 1;
        }
        out.append(QStringView(t).mid(from));
        t = out;
    }

    // The first four give no "&"; "&amp;" does, so "&amp;lt;" ends as "<" as it did
    // when each entity was replaced in turn.
    t = ReplaceAll(t, QLatin1Char('&'),
                   {{QLatin1String("&copy;"), QStringLiteral("(c)")},
                    {QLatin1String("&#8226;"), QStringLiteral("-")},
                    {QLatin1String("&#149;"), QStringLiteral("-")},
                    {QLatin1String("&nbsp;"), QStringLiteral(" ")}});
    t = ReplaceAll(t, QLatin1Char('&'), {{QLatin1String("&amp;"), QStringLiteral("&")}});
    t = ReplaceAll(t, QLatin1Char('&'), {{QLatin1String("&gt;"), QStringLiteral(">")}});
    t = ReplaceAll(t, QLatin1Char('&'), {{QLatin1String("&lt;"), QStringLiteral("<")}});

    // Lines: leading blanks go (trailing ones too on the last line); two line
    // breaks in a row become one, three or more become two.
    t = ReplaceAll(t, QLatin1Char('\r'), {{QLatin1String("\r\n"), QStringLiteral("\n")}});
    QStringList lines = t.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        int i = 0;
        while (i < line.size() && IsBlank(line.at(i))) ++i;
        line.remove(0, i);
    }
    QString& last = lines.last();
    int end = last.size();
    while (end > 0 && IsBlank(last.at(end - 1))) --end;
    last.truncate(end);

    QString out;
    out.reserve(t.size());
    for (int i = 0; i < lines.size();) {
        out += lines.at(i);
        int breaks = 0;
        int j = i + 1;
        // Empty lines after this one are extra line breaks of the same run.
        while (j < lines.size() && lines.at(j).isEmpty() && j + 1 < lines.size()) {
            ++breaks;
            ++j;
        }
        if (j >= lines.size()) {
            // The run reaches the end of the text: it is trimmed away below.
            break;
        }
        ++breaks; // the break after lines[i]
        const int kept = breaks >= 3 ? 2 : 1;
        out += QString(kept, QLatin1Char('\n'));
        i = j;
    }
    return out.trimmed();
}

QString ContentTypeCharset(const QString& contentType)
{
    static const QRegularExpression re(QStringLiteral("(?:^|;)\\s*charset\\s*=\\s*\"?([^\";\\s]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(contentType);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString MetaCharset(const QByteArray& body)
{
    static const QRegularExpression re(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(QString::fromLatin1(body.left(4096)));
    return m.hasMatch() ? m.captured(1) : QString();
}

QString DecodeHttpBody(const QByteArray& body, const QString& contentType, QString* unknown)
{
    if (unknown) unknown->clear();
    QString charset = ContentTypeCharset(contentType);
    if (charset.isEmpty()) charset = MetaCharset(body);
    const QString name = charset.toLower();
    if (name.isEmpty()) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(body);
        if (!utf8.hasError()) return text;
        return QString::fromLatin1(body);
    }
    if (name == QLatin1String("utf-8") || name == QLatin1String("utf8")) return QString::fromUtf8(body);
    if (name == QLatin1String("iso-8859-1") || name == QLatin1String("latin1") || name == QLatin1String("us-ascii"))
        return QString::fromLatin1(body);
    bool known = false;
    const QString text = Iconv(body, charset, &known);
    if (known) return text;
    if (unknown) *unknown = charset;
    return QString::fromUtf8(body);
}
