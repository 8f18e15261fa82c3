#include "clients/httptext.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>

namespace {

// Removes every block from `open` to the end of `close`; a start without an end stops the pass.
void RemoveBlocks(QString& text, QLatin1String open, QLatin1String close)
{
    int from = 0;
    for (;;) {
        const int start = text.indexOf(open, from, Qt::CaseInsensitive);
        if (start < 0) return;
        const int end = text.indexOf(close, start + open.size(), Qt::CaseInsensitive);
        if (end < 0) return;
        text.remove(start, end + close.size() - start);
        from = start;
    }
}

void ReplaceAll(QString& text, QLatin1String what, const QString& with)
{
    text.replace(what, with, Qt::CaseInsensitive);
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
    QString t = html;
    RemoveBlocks(t, QLatin1String("<!--"), QLatin1String("-->"));
    RemoveBlocks(t, QLatin1String("<applet"), QLatin1String("</applet>"));
    RemoveBlocks(t, QLatin1String("<object"), QLatin1String("</object>"));
    RemoveBlocks(t, QLatin1String("<script"), QLatin1String("</script>"));

    const QString crlf = QStringLiteral("\r\n");
    ReplaceAll(t, QLatin1String("<p>"), crlf);
    ReplaceAll(t, QLatin1String("<br>"), crlf);
    ReplaceAll(t, QLatin1String("<tr>"), crlf);
    ReplaceAll(t, QLatin1String("<li>"), crlf + QStringLiteral(" - "));
    ReplaceAll(t, QLatin1String("</td>"), crlf);

    // Remaining tags; a "<" without a ">" after it stays.
    for (int from = 0;;) {
        const int lt = t.indexOf(QLatin1Char('<'), from);
        if (lt < 0) break;
        const int gt = t.indexOf(QLatin1Char('>'), lt + 1);
        if (gt < 0) break;
        t.remove(lt, gt + 1 - lt);
        from = lt;
    }

    ReplaceAll(t, QLatin1String("&copy;"), QStringLiteral("(c)"));
    ReplaceAll(t, QLatin1String("&#8226;"), QStringLiteral("-"));
    ReplaceAll(t, QLatin1String("&#149;"), QStringLiteral("-"));
    ReplaceAll(t, QLatin1String("&nbsp;"), QStringLiteral(" "));
    ReplaceAll(t, QLatin1String("&amp;"), QStringLiteral("&"));
    ReplaceAll(t, QLatin1String("&gt;"), QStringLiteral(">"));
    ReplaceAll(t, QLatin1String("&lt;"), QStringLiteral("<"));

    // Lines: leading blanks go (trailing ones too on the last line); two line
    // breaks in a row become one, three or more become two.
    t.replace(crlf, QStringLiteral("\n"));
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
