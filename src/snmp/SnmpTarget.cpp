#include "snmp/SnmpTarget.h"

#include "app/boundedread.h"
#include "app/datafolder.h"
#include "app/lerecords.h"
#include "app/settings.h"
#include "codec/snmptargets.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

#include <bit>
#include <cstring>

namespace {

const char kMagic[] = "QxSnmpBase";
constexpr quint16 kFileVersion = 7;

QByteArray scramble(const QByteArray& bytes)
{
    return QByteArray::fromStdString(codec::snmptargets::Scramble(bytes.toStdString()));
}

void putString(QByteArray& out, const QByteArray& s) { PutCounted(out, scramble(s.left(65535))); }

double nowAsDays()
{
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
    return double(epoch.msecsTo(QDateTime::currentDateTime())) / 86400000.0;
}

} // namespace

QString DottedAddress(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}

QString SnmpTargetText(const TSnmpTargetRec& t)
{
    const QString dotted = DottedAddress(t.address);
    return t.port == 161 ? dotted : dotted + QLatin1Char(':') + QString::number(t.port);
}

TSnmpTargetList::TSnmpTargetList(int capacity) : capacity_(qMax(1, capacity)) {}

void TSnmpTargetList::setCapacity(int capacity)
{
    QMutexLocker l(&lock_);
    capacity_ = qMax(1, capacity);
    while (items_.size() > capacity_) items_.removeFirst();
}

int TSnmpTargetList::Count() const
{
    QMutexLocker l(&lock_);
    return int(items_.size());
}

TSnmpTargetRec TSnmpTargetList::GetTarget(int index) const
{
    QMutexLocker l(&lock_);
    return items_.value(index);
}

QList<TSnmpTargetRec> TSnmpTargetList::Snapshot() const
{
    QMutexLocker l(&lock_);
    return items_;
}

bool TSnmpTargetList::FindTarget(quint32 address, TSnmpTargetRec* out) const
{
    QMutexLocker l(&lock_);
    for (const TSnmpTargetRec& t : items_)
        if (t.address == address) {
            *out = t;
            return true;
        }
    return false;
}

void TSnmpTargetList::AddTarget(const TSnmpTargetRec& target, bool append)
{
    QMutexLocker l(&lock_);
    if (!append) {
        for (TSnmpTargetRec& t : items_)
            if (t.address == target.address) {
                t.hostName = target.hostName;
                t.port = target.port;
                t.version = target.version;
                t.community = target.community;
                return;
            }
    }
    if (items_.size() >= capacity_) items_.removeFirst();
    items_.append(target);
}

void TSnmpTargetList::Clear()
{
    QMutexLocker l(&lock_);
    items_.clear();
}

double TSnmpTargetList::savedTime() const
{
    QMutexLocker l(&lock_);
    return saved_;
}

quint64 TSnmpTargetList::reserved() const
{
    QMutexLocker l(&lock_);
    return reserved_;
}

bool TSnmpTargetList::SaveToFile(const QString& fileName, double time, QString* error)
{
    QMutexLocker l(&lock_);
    saved_ = time < 0.9 ? nowAsDays() : time;
    QByteArray out;
    out.reserve(40 + int(items_.size()) * 48);
    putString(out, kMagic);
    PutLe(out, kFileVersion, 2);
    PutLe(out, quint32(items_.size()), 4);
    quint64 bits = 0;
    std::memcpy(&bits, &saved_, 8);
    PutLe(out, quint32(bits), 4);
    PutLe(out, quint32(bits >> 32), 4);
    PutLe(out, quint32(reserved_), 4);
    PutLe(out, quint32(reserved_ >> 32), 4);
    for (const TSnmpTargetRec& t : items_) {
        PutLe(out, t.address, 4);
        PutLe(out, quint32(t.port), 4);
        PutLe(out, t.version, 1);
        putString(out, t.hostName.toUtf8());
        putString(out, t.community);
        PutLe(out, t.reserved32, 4);
        PutLe(out, t.reserved16, 2);
        PutLe(out, t.reserved8, 1);
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(out) != out.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool TSnmpTargetList::LoadFromFile(const QString& fileName, QString* error)
{
    QByteArray data;
    if (!ReadBoundedFile(fileName, &data, error)) return false;
    const codec::snmptargets::File file = codec::snmptargets::Parse(
        {reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())});
    // A header that could not be read leaves the list's times as they were.
    if (!file.headerRead) {
        *error = QString::fromStdString(file.error);
        return false;
    }
    {
        QMutexLocker l(&lock_);
        saved_ = std::bit_cast<double>(file.savedBits);
        reserved_ = file.reserved;
    }
    for (const codec::snmptargets::Target& in : file.targets) {
        TSnmpTargetRec t;
        t.address = in.address;
        t.port = qint32(in.port);
        t.version = in.version;
        t.hostName = QString::fromUtf8(in.hostName.data(), qsizetype(in.hostName.size()));
        t.community = QByteArray(in.community.data(), qsizetype(in.community.size()));
        t.reserved32 = in.reserved32;
        t.reserved16 = in.reserved16;
        t.reserved8 = in.reserved8;
        AddTarget(t, true);
    }
    if (!file.error.empty()) {
        *error = QString::fromStdString(file.error);
        return false;
    }
    return true;
}

TSnmpTargetList& ProgramSnmpTargets()
{
    static TSnmpTargetList list(Options().Environ.SnmpHistorySize);
    return list;
}

bool LoadProgramSnmpTargets(QString* warning)
{
    const QString path = FindDataFile(QStringLiteral("snmpfres.lst"));
    if (path.isEmpty() || !QFile::exists(path)) return true;
    QString error;
    if (ProgramSnmpTargets().LoadFromFile(path, &error)) return true;
    *warning = QStringLiteral("Cannot load ") + path + QStringLiteral(" file.\r\n") + error;
    return false;
}

bool SaveProgramSnmpTargets(QString* warning)
{
    if (ProgramSnmpTargets().Count() == 0) return true;
    QString error;
    if (ProgramSnmpTargets().SaveToFile(QDir(DataFolder()).filePath(QStringLiteral("snmpfres.lst")), 0, &error)) return true;
    *warning = QStringLiteral("Cannot save snmpfres.lst file.\r\n") + error;
    return false;
}
