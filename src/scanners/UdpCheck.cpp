#include "scanners/UdpCheck.h"

#include "app/boundedread.h"
#include "app/lerecords.h"
#include "codec/udpcheck.h"

#include <QFile>

#include <algorithm>

namespace {

namespace uc = codec::udpcheck;

TUdpCheck fromRecord(const uc::Record& r)
{
    TUdpCheck c;
    c.Id = int(r.id);
    c.Port = int(r.port);
    c.Enabled = r.enabled != 0;
    c.Name = QString::fromLatin1(r.name);
    c.Description = QString::fromLatin1(r.description);
    c.Packet = QString::fromLatin1(r.packet);
    c.FilterText = QString::fromLatin1(r.filterText);
    c.FilterMode = r.filterMode;
    c.DisplayMode = r.displayMode;
    c.From = int(r.from);
    c.Till = int(r.till);
    return c;
}

uc::Record toRecord(const TUdpCheck& c)
{
    uc::Record r;
    r.id = quint32(c.Id);
    r.port = quint32(c.Port);
    r.enabled = c.Enabled ? 1 : 0;
    r.name = c.Name.toLatin1().toStdString();
    r.description = c.Description.toLatin1().toStdString();
    r.packet = c.Packet.toLatin1().toStdString();
    r.filterText = c.FilterText.toLatin1().toStdString();
    r.filterMode = quint8(c.FilterMode);
    r.displayMode = quint8(c.DisplayMode);
    r.from = quint32(c.From);
    r.till = quint32(c.Till);
    return r;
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
    QByteArray data;
    if (!ReadBoundedFile(path, &data, error)) return false;
    const uc::ParsedFile parsed
        = uc::Parse({reinterpret_cast<const std::uint8_t*>(data.constData()), std::size_t(data.size())});
    if (!parsed.headerOk) {   // the list is not touched before the header is accepted
        *error = QString::fromStdString(parsed.error);
        return false;
    }
    Clear();
    for (const uc::Record& r : parsed.records) AddLoaded(fromRecord(r));
    if (parsed.error.empty()) return true;
    *error = QString::fromStdString(parsed.error);
    return false;
}

bool TUdpCheckList::Save(const QString& path, QString* error) const
{
    std::vector<uc::Record> records;
    for (const TUdpCheck& c : items_) records.push_back(toRecord(c));
    const codec::Bytes bytes = uc::Serialize(records);
    return SaveRecordFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())),
                          error);
}

TUdpCheckList& UdpChecks()
{
    static TUdpCheckList list;
    return list;
}
