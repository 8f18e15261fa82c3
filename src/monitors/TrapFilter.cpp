#include "monitors/TrapFilter.h"

#include "app/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QByteArray kMagic = QByteArrayLiteral("QxNVATrapFilters");
constexpr quint16 kVersion = 7;

class Reader {
public:
    explicit Reader(const QByteArray& data) : data_(data) {}
    bool u8(quint8* v)
    {
        if (pos_ + 1 > data_.size()) return false;
        *v = quint8(data_.at(pos_++));
        return true;
    }
    bool uint(int bytes, quint32* v)
    {
        if (pos_ + bytes > data_.size()) return false;
        *v = 0;
        for (int i = 0; i < bytes; ++i) *v |= quint32(quint8(data_.at(pos_ + i))) << (8 * i);
        pos_ += bytes;
        return true;
    }
    bool raw(int n, QByteArray* out)
    {
        if (pos_ + n > data_.size()) return false;
        *out = data_.mid(pos_, n);
        pos_ += n;
        return true;
    }
    // A string; false with its error text.
    bool string(QByteArray* out, QString* error)
    {
        quint32 n = 0;
        if (!uint(4, &n)) return eof(error);
        if (n > 65535) {
            *error = QStringLiteral("String is too long. File may be corrupt.");
            return false;
        }
        if (!raw(int(n), out)) return eof(error);
        return true;
    }
    static bool eof(QString* error)
    {
        *error = QStringLiteral("Unexpected end of file.");
        return false;
    }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

void putUint(QByteArray& out, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.append(char((v >> (8 * i)) & 0xFF));
}

void putString(QByteArray& out, const QByteArray& bytes)
{
    putUint(out, quint32(bytes.size()), 4);
    out.append(bytes);
}

const QLatin1String kCrLf("\r\n");

} // namespace

QString TrapListText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        if (!line.isEmpty()) text += kCrLf + line;
    return text.isEmpty() ? text : text + kCrLf;
}

QStringList TrapListLines(const QString& text)
{
    QStringList lines = text.split(kCrLf);
    lines.removeAll(QString());
    return lines;
}

bool LoadTrapFilter(const QString& path, TTrapRec& record, QString* error)
{
    record = TTrapRec();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    Reader in(data);
    QByteArray magic;
    if (!in.string(&magic, error)) return false;
    if (magic != kMagic) {
        *error = QStringLiteral("File is corrupt, or is not a filter list file");
        return false;
    }
    quint32 version = 0, count = 0;
    QByteArray skipped;
    if (!in.uint(2, &version)) return Reader::eof(error);
    if (version > kVersion) {
        *error = QStringLiteral("Unsupported file version, please download the latest version of Netvane");
        return false;
    }
    if (!in.uint(4, &count) || !in.raw(8, &skipped)) return Reader::eof(error);
    TTrapFilter& f = record.Filter;
    QByteArray text;
    auto modeAndList = [&](quint8* mode, QString* list) {
        if (!in.u8(mode)) return Reader::eof(error);
        if (!in.string(&text, error)) return false;
        *list = QString::fromLatin1(text);
        return true;
    };
    if (!modeAndList(&f.DeviceMode, &f.DeviceList) || !modeAndList(&f.SpecificMode, &f.SpecificList)
        || !modeAndList(&f.EnterpriseMode, &f.EnterpriseList))
        return false;
    quint8 oidCheck = 0;
    quint32 condition = 0;
    if (!in.u8(&f.GenericMode) || !in.u8(&f.GenericSet) || !in.u8(&oidCheck) || !in.uint(4, &condition))
        return Reader::eof(error);
    f.OidCheck = oidCheck != 0;
    f.Condition = qint32(condition);
    if (!in.string(&text, error)) return false;
    f.Oid = QString::fromLatin1(text);
    if (!in.string(&text, error)) return false;
    f.Value = QString::fromLatin1(text);
    if (!in.raw(17, &f.Reserved17)) return Reader::eof(error);
    if (!in.string(&f.ReservedText1, error) || !in.string(&f.ReservedText2, error)) return false;
    if (!in.u8(&record.Reserved)) return Reader::eof(error);
    return true;
}

bool SaveTrapFilter(const QString& path, const TTrapRec& record, QString* error)
{
    const TTrapFilter& f = record.Filter;
    QByteArray out;
    putString(out, kMagic);
    putUint(out, kVersion, 2);
    putUint(out, 1, 4);
    out.append(QByteArray(8, '\0'));
    out.append(char(f.DeviceMode));
    putString(out, f.DeviceList.toLatin1());
    out.append(char(f.SpecificMode));
    putString(out, f.SpecificList.toLatin1());
    out.append(char(f.EnterpriseMode));
    putString(out, f.EnterpriseList.toLatin1());
    out.append(char(f.GenericMode));
    out.append(char(f.GenericSet));
    out.append(char(f.OidCheck ? 1 : 0));
    putUint(out, quint32(f.Condition), 4);
    putString(out, f.Oid.toLatin1());
    putString(out, f.Value.toLatin1());
    out.append(f.Reserved17.leftJustified(17, '\0', true));
    putString(out, f.ReservedText1);
    putString(out, f.ReservedText2);
    out.append(char(record.Reserved));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

TTrapRec& LiveTrapFilter()
{
    static TTrapRec record;
    return record;
}

void InstallTrapFilterHooks()
{
    SetTrapFilterHooks(
        [](const QString& path) -> QString {
            // No file yet: no filter (every trap passes).
            if (!QFileInfo::exists(path)) {
                LiveTrapFilter() = TTrapRec();
                return QString();
            }
            QString error;
            return LoadTrapFilter(path, LiveTrapFilter(), &error) ? QString() : error;
        },
        [](const QString& path) -> QString {
            QString error;
            return SaveTrapFilter(path, LiveTrapFilter(), &error) ? QString() : error;
        });
}
