#pragma once
// Result records. A tool's results are typed structs, one per record kind; each
// kind has one field table (`RecordSchema`) that gives, field by field, the
// CSV/JSON name, the value and, for fields a list or an HTML report shows, the
// column caption. Everything that writes results (the command line's csv/json,
// a page's CSV/JSON, list columns, reports) reads the table, so a field is
// named in one place.
//
// `ResultRecord` is the form a record travels in (signals, a page's record
// list): the kind, the fields in table order, and the typed struct itself for
// writers that want more than the fields.

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <any>
#include <vector>

struct ResultRecord {
    QString kind;                             // "port", "ping", "name", "hop", ...
    QList<QPair<QString, QVariant>> fields;   // a null QVariant has no value
    std::any item;                            // the typed struct, when built from one

    ResultRecord& add(const QString& name, const QVariant& value)
    {
        fields.append({name, value});
        return *this;
    }
    QVariant value(const QString& name) const;
    QStringList fieldNames() const;
    // The typed struct, or nullptr when the record holds another kind.
    template <class T>
    const T* as() const
    {
        return std::any_cast<T>(&item);
    }
};
Q_DECLARE_METATYPE(ResultRecord)

// A value as text: empty for no value, true/false, nested maps and lists as
// compact JSON, anything else as QVariant gives it.
QString RecordValueText(const QVariant& value);

template <class T>
struct RecordField {
    const char* name;              // CSV/JSON field name
    QVariant (*value)(const T&);   // the value; QVariant() for none
    const char* column = nullptr;  // caption of the list/HTML column that shows it, if any
};

template <class T>
struct RecordSchema {
    const char* kind;
    std::vector<RecordField<T>> fields;

    QStringList names() const
    {
        QStringList out;
        for (const auto& f : fields) out.append(QString::fromLatin1(f.name));
        return out;
    }
    QStringList columns() const
    {
        QStringList out;
        for (const auto& f : fields)
            if (f.column) out.append(QString::fromLatin1(f.column));
        return out;
    }
    // The fields of `item` in table order, with the struct kept beside them.
    ResultRecord record(const T& item) const
    {
        ResultRecord r;
        r.kind = QString::fromLatin1(kind);
        r.fields.reserve(qsizetype(fields.size()));
        for (const auto& f : fields) r.fields.append({QString::fromLatin1(f.name), f.value(item)});
        r.item = item;
        return r;
    }
};

// The record of a typed result: T::Schema() gives its table.
template <class T>
ResultRecord MakeRecord(const T& item)
{
    return T::Schema().record(item);
}
template <class T>
QStringList RecordNames()
{
    return T::Schema().names();
}

// A typed item of a run's course that is not a result (a host reached, a
// summary): carried as a record without fields, for the writers that show
// the whole run.
template <class T>
ResultRecord EventRecord(const char* kind, const T& item)
{
    ResultRecord r;
    r.kind = QString::fromLatin1(kind);
    r.item = item;
    return r;
}
