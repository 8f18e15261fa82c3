#include "monitors/TrapFilter.h"

#include "app/lerecords.h"
#include "app/settings.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kMagic = QByteArrayLiteral("QxNVATrapFilters");
constexpr quint16 kVersion = 7;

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
    LeRecordReader in(data);
    QByteArray magic;
    if (!in.string(&magic, error)) return false;
    if (magic != kMagic) {
        *error = QStringLiteral("File is corrupt, or is not a filter list file");
        return false;
    }
    quint16 version = 0;
    quint32 count = 0;
    QByteArray skipped;
    if (!in.u16(&version)) return LeRecordReader::fail(error);
    if (version > kVersion) {
        *error = QStringLiteral("Unsupported file version, please download the latest version of Netvane");
        return false;
    }
    if (!in.u32(&count) || !in.bytes(8, &skipped)) return LeRecordReader::fail(error);
    TTrapFilter& f = record.Filter;
    QByteArray text;
    auto modeAndList = [&](quint8* mode, QString* list) {
        if (!in.u8(mode)) return LeRecordReader::fail(error);
        if (!in.string(&text, error)) return false;
        *list = QString::fromLatin1(text);
        return true;
    };
    if (!modeAndList(&f.DeviceMode, &f.DeviceList) || !modeAndList(&f.SpecificMode, &f.SpecificList)
        || !modeAndList(&f.EnterpriseMode, &f.EnterpriseList))
        return false;
    quint8 oidCheck = 0;
    quint32 condition = 0;
    if (!in.u8(&f.GenericMode) || !in.u8(&f.GenericSet) || !in.u8(&oidCheck) || !in.u32(&condition))
        return LeRecordReader::fail(error);
    f.OidCheck = oidCheck != 0;
    f.Condition = qint32(condition);
    if (!in.string(&text, error)) return false;
    f.Oid = QString::fromLatin1(text);
    if (!in.string(&text, error)) return false;
    f.Value = QString::fromLatin1(text);
    if (!in.bytes(17, &f.Reserved17)) return LeRecordReader::fail(error);
    if (!in.string(&f.ReservedText1, error) || !in.string(&f.ReservedText2, error)) return false;
    if (!in.u8(&record.Reserved)) return LeRecordReader::fail(error);
    return true;
}

bool SaveTrapFilter(const QString& path, const TTrapRec& record, QString* error)
{
    const TTrapFilter& f = record.Filter;
    QByteArray out;
    PutCounted(out, kMagic);
    PutLe(out, kVersion, 2);
    PutLe(out, 1, 4);
    out.append(QByteArray(8, '\0'));
    out.append(char(f.DeviceMode));
    PutCounted(out, f.DeviceList.toLatin1());
    out.append(char(f.SpecificMode));
    PutCounted(out, f.SpecificList.toLatin1());
    out.append(char(f.EnterpriseMode));
    PutCounted(out, f.EnterpriseList.toLatin1());
    out.append(char(f.GenericMode));
    out.append(char(f.GenericSet));
    out.append(char(f.OidCheck ? 1 : 0));
    PutLe(out, quint32(f.Condition), 4);
    PutCounted(out, f.Oid.toLatin1());
    PutCounted(out, f.Value.toLatin1());
    out.append(f.Reserved17.leftJustified(17, '\0', true));
    PutCounted(out, f.ReservedText1);
    PutCounted(out, f.ReservedText2);
    out.append(char(record.Reserved));
    return SaveRecordFile(path, out, error);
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
