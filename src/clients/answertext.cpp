#include "clients/answertext.h"

#include "app/outputpane.h"

#include <algorithm>

qsizetype CompleteUtf8Length(const QByteArray& bytes)
{
    const qsizetype n = bytes.size();
    // A sequence is at most four bytes: its lead byte is among the last four.
    for (qsizetype i = n - 1; i >= 0 && i >= n - 4; --i) {
        const auto c = quint8(bytes.at(i));
        if ((c & 0xC0) == 0x80) continue; // continuation byte
        int need = 1;
        if ((c & 0xE0) == 0xC0)
            need = 2;
        else if ((c & 0xF0) == 0xE0)
            need = 3;
        else if ((c & 0xF8) == 0xF0)
            need = 4;
        return i + need > n ? i : n;
    }
    return n;
}

QString VisibleControls(const QString& text)
{
    const auto control = [](char16_t c) {
        return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x7f && c <= 0x9f);
    };
    if (std::none_of(text.begin(), text.end(), [&](QChar c) { return control(c.unicode()); })) return text;
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (!control(c))
            out += ch;
        else if (c < 0x20)
            out += QChar(char16_t(0x2400 + c));
        else if (c == 0x7f)
            out += QChar(char16_t(0x2421));
        else
            out += QStringLiteral("M-^") + QChar(char16_t(c - 0x80 + 0x40));
    }
    return out;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

AnswerText::AnswerText(OutputPane& pane, qint64 maxBytes) : pane_(pane), maxBytes_(maxBytes) {}

bool AnswerText::feed(const QByteArray& bytes)
{
    if (finished_ || cut_) return false;
    QByteArray take = bytes;
    if (bytes_ + take.size() > maxBytes_) {
        take.truncate(qsizetype(maxBytes_ - bytes_));
        cut_ = true;
    }
    bytes_ += take.size();
    QByteArray data = tail_ + take;
    // At the cap, bytes of a character that will never be complete are dropped.
    const qsizetype complete = CompleteUtf8Length(data);
    tail_ = cut_ ? QByteArray() : data.mid(complete);
    data.truncate(complete);
    const QString text = QString::fromUtf8(data);
    text_ += text;
    write(text);
    if (cut_) finish();
    return !cut_;
}

void AnswerText::write(QString text)
{
    text.prepend(heldBreak_);
    heldBreak_.clear();
    QString trailing;
    if (text.endsWith(QLatin1String("\r\n")))
        trailing = QStringLiteral("\r\n");
    else if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        trailing = text.right(1);
    text.chop(trailing.size());
    // Held until more text follows; the break that ends the answer is not shown.
    if (!finished_) heldBreak_ = trailing;
    if (text.isEmpty()) return;
    if (!started_) {
        AppendLine(pane_, QString());
        started_ = true;
    }
    AppendReceivedText(pane_, VisibleControls(text));
}

void AnswerText::finish()
{
    if (finished_) return;
    finished_ = true;
    const QString rest = QString::fromUtf8(tail_);
    tail_.clear();
    text_ += rest;
    write(rest);
}

QString AnswerText::text() const
{
    QString t = text_;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

const RecordSchema<AnswerRecord>& AnswerRecord::Schema(bool withReferral)
{
    using R = AnswerRecord;
    const RecordField<R> head[] = {
        {"server", [](const R& r) -> QVariant { return r.server; }},
        {"address", [](const R& r) -> QVariant { return r.address; }},
        {"port", [](const R& r) -> QVariant { return r.port; }},
        {"query", [](const R& r) -> QVariant { return r.query; }},
    };
    const RecordField<R> referral{"referral", [](const R& r) -> QVariant { return r.referral; }};
    const RecordField<R> tail[] = {
        {"bytes", [](const R& r) -> QVariant { return r.bytes; }},
        {"cut", [](const R& r) -> QVariant { return r.cut; }},
        {"error", [](const R& r) -> QVariant { return r.error; }},
        {"text", [](const R& r) -> QVariant { return r.text; }},
    };
    auto make = [&](const char* kind, bool withRef) {
        RecordSchema<R> s{kind, {std::begin(head), std::end(head)}};
        if (withRef) s.fields.push_back(referral);
        s.fields.insert(s.fields.end(), std::begin(tail), std::end(tail));
        return s;
    };
    static const RecordSchema<R> finger = make("finger", false);
    static const RecordSchema<R> whois = make("whois", true);
    return withReferral ? whois : finger;
}

QString AnswerCapLine(qint64 maxBytes)
{
    return QStringLiteral("Error: Answer cut after %1 bytes: the server sent more.").arg(maxBytes);
}

QString AnswerIdleLine(int idleMs)
{
    const QString span = idleMs % 1000 == 0 ? QStringLiteral("%1 s").arg(idleMs / 1000)
                                            : QStringLiteral("%1 ms").arg(idleMs);
    return QStringLiteral("Error: No data from the server for %1; answer cut.").arg(span);
}
