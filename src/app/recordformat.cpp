#include "app/recordformat.h"

#include <QJsonDocument>

#include <cmath>

std::optional<RecordFormat> ParseRecordFormat(const QString& word)
{
    if (word == QLatin1String("text")) return RecordFormat::Text;
    if (word == QLatin1String("csv")) return RecordFormat::Csv;
    if (word == QLatin1String("json")) return RecordFormat::Json;
    return std::nullopt;
}

namespace {

bool nested(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    default: return false;
    }
}

} // namespace

QString CsvField(const QVariant& value)
{
    QString text = RecordValueText(value);
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))
        || text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text = QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString CsvRow(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (const QString& c : cells) out.append(CsvField(c));
    return out.join(QLatin1Char(','));
}

QString CsvRecord(const ResultRecord& record, const QStringList& fields)
{
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) out.append(CsvField(record.value(f)));
    return out.join(QLatin1Char(','));
}

QString JsonString(const QString& text)
{
    QString out = QStringLiteral("\"");
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\f': out += QStringLiteral("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString JsonValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QStringLiteral("null");
    if (nested(value)) return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (isNumber(value)) {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return QStringLiteral("null");
        return value.toString();
    }
    return JsonString(value.toString());
}

QString JsonRecord(const ResultRecord& record)
{
    QStringList parts;
    parts.reserve(record.fields.size());
    for (const auto& f : record.fields) parts.append(JsonString(f.first) + QLatin1Char(':') + JsonValue(f.second));
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}
