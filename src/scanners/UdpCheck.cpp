#include "scanners/UdpCheck.h"

#include "app/lerecords.h"

#include <QFile>

#include <algorithm>

namespace {

const QByteArray kSignature = QByteArrayLiteral("QxNvaUDPs");
constexpr quint16 kVersion = 5;
// The scramble key of the counted strings in the records (57 letters and digits).
const QByteArray kKey = QByteArrayLiteral("N7vQ2kLm9XpR4tWz8YcB3hJd6FgS1aVe5UoTi0PnKqHbMxCwZyEr2Ls7D");
static_assert(sizeof("N7vQ2kLm9XpR4tWz8YcB3hJd6FgS1aVe5UoTi0PnKqHbMxCwZyEr2Ls7D") - 1 == 57);

QByteArray scramble(QByteArray bytes)
{
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes.at(i) ^ kKey.at((i + 1) % kKey.size()));
    return bytes;
}

void putString(QByteArray& out, const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    PutCounted(out, scramble(bytes));
}

} // namespace

int TUdpCheckList::EnabledCount() const
{
    return int(std::count_if(items_.cbegin(), items_.cend(), [](const TUdpCheck& c) { return c.Enabled; }));
}

int TUdpCheckList::IndexOfId(int id) const
{
    for (int i = 0; i < items_.size(); ++i)
        if (items_.at(i).Id == id) return i;
    return -1;
}

const TUdpCheck* TUdpCheckList::FindById(int id) const
{
    const int i = IndexOfId(id);
    return i < 0 ? nullptr : &items_.at(i);
}

int TUdpCheckList::AddNew(TUdpCheck check)
{
    check.Id = ++maxId_;
    items_.append(check);
    return check.Id;
}

bool TUdpCheckList::AddLoaded(const TUdpCheck& check)
{
    if (IndexOfId(check.Id) >= 0) return false;
    items_.append(check);
    maxId_ = std::max(maxId_, check.Id);
    return true;
}

void TUdpCheckList::Clear()
{
    items_.clear();
    maxId_ = 0;
}

void TUdpCheckList::SortByPort()
{
    std::stable_sort(items_.begin(), items_.end(), [](const TUdpCheck& a, const TUdpCheck& b) { return a.Port < b.Port; });
}

bool TUdpCheckList::Load(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    const QByteArray data = file.readAll();
    LeRecordReader in(data);
    QByteArray signature;
    quint32 length = 0;
    if (!in.u32(&length) || length != quint32(kSignature.size()) || !in.bytes(int(length), &signature)
        || signature != kSignature) {
        *error = QStringLiteral("File is corrupt, or is not a UDPCheckList file");
        return false;
    }
    quint16 version = 0;
    if (!in.u16(&version)) return LeRecordReader::fail(error);
    if (version != kVersion) {
        *error = QStringLiteral("Unsupported file version, please download the latest version of Netvane");
        return false;
    }
    quint32 count = 0;
    if (!in.u32(&count)) return LeRecordReader::fail(error);
    Clear();
    quint32 read = 0;
    for (; read < count && !in.atEnd(); ++read) {
        TUdpCheck c;
        quint32 id = 0, port = 0, from = 0, till = 0;
        quint8 enabled = 0, filter = 0, display = 0;
        QByteArray name, description, packet, filterText, reserved;
        if (!in.u32(&id) || !in.u32(&port) || !in.u8(&enabled)) return LeRecordReader::fail(error);
        if (!in.string(&name, error) || !in.string(&description, error) || !in.string(&packet, error)
            || !in.string(&filterText, error))
            return false;
        if (!in.u8(&filter) || !in.u8(&display) || !in.u32(&from) || !in.u32(&till) || !in.bytes(33, &reserved))
            return LeRecordReader::fail(error);
        c.Id = int(id);
        c.Port = int(port);
        c.Enabled = enabled != 0;
        c.Name = QString::fromLatin1(scramble(name));
        c.Description = QString::fromLatin1(scramble(description));
        c.Packet = QString::fromLatin1(scramble(packet));
        c.FilterText = QString::fromLatin1(scramble(filterText));
        c.FilterMode = filter;
        c.DisplayMode = display;
        c.From = int(from);
        c.Till = int(till);
        AddLoaded(c);
    }
    if (read < count) {
        *error = QStringLiteral("Cannot read list of UDP Checks. File may be corrupt");
        return false;
    }
    return true;
}

bool TUdpCheckList::Save(const QString& path, QString* error) const
{
    QByteArray out;
    PutLe(out, quint32(kSignature.size()), 4);
    out.append(kSignature);
    PutLe(out, kVersion, 2);
    PutLe(out, quint32(items_.size()), 4);
    for (const TUdpCheck& c : items_) {
        PutLe(out, quint32(c.Id), 4);
        PutLe(out, quint32(c.Port), 4);
        out.append(char(c.Enabled ? 1 : 0));
        putString(out, c.Name);
        putString(out, c.Description);
        putString(out, c.Packet);
        putString(out, c.FilterText);
        out.append(char(c.FilterMode));
        out.append(char(c.DisplayMode));
        PutLe(out, quint32(c.From), 4);
        PutLe(out, quint32(c.Till), 4);
        out.append(QByteArray(33, '\0'));
    }
    return SaveRecordFile(path, out, error);
}

TUdpCheckList& UdpChecks()
{
    static TUdpCheckList list;
    return list;
}
