#include "app/record.h"

#include <QJsonDocument>

QVariant ResultRecord::value(const QString& name) const
{
    for (const auto& f : fields)
        if (f.first == name) return f.second;
    return QVariant();
}

QStringList ResultRecord::fieldNames() const
{
    QStringList names;
    for (const auto& f : fields) names.append(f.first);
    return names;
}

QString RecordValueText(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() == QMetaType::Bool) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Maps and lists (records whose fields are whole tables) are written as JSON.
    if (value.typeId() == QMetaType::QVariantMap || value.typeId() == QMetaType::QVariantList)
        return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
    return value.toString();
}
