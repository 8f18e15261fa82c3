#pragma once
// Result records as machine-readable text: CSV (RFC 4180: a header row, then one
// row per record; fields holding a comma, quote or line break are quoted) and
// JSON (one object per record, fields in record order; null for no value).

#include "app/tool.h"

#include <QString>
#include <QStringList>

#include <optional>

enum class RecordFormat { Text, Csv, Json };
// "text", "csv" or "json"; nothing for any other word.
std::optional<RecordFormat> ParseRecordFormat(const QString& word);

QString CsvField(const QVariant& value);
QString CsvRow(const QStringList& cells);
// The record's values in the order of `fields` (missing fields are empty).
QString CsvRecord(const ResultRecord& record, const QStringList& fields);

QString JsonString(const QString& text);
QString JsonValue(const QVariant& value);
QString JsonRecord(const ResultRecord& record);
