#include "app/history.h"

#include "app/datafolder.h"
#include "app/inifile.h"
#include "app/settings.h"

#include <bitset>

namespace {

std::bitset<HistoryGroupCount>& groups()
{
    static std::bitset<HistoryGroupCount> flags;
    return flags;
}

QString keyName(const HistoryBox& box, int n)
{
    return (box.itemKeys ? QStringLiteral("Item") : QStringLiteral("Address")) + QString::number(n);
}

} // namespace

const QList<HistoryBox>& HistoryBoxes()
{
    // Section names are the file's own, "UdpAdd1" included.
    static const QList<HistoryBox> boxes = {
        {QStringLiteral("NetBIOSAddr"), QStringLiteral("NetBIOSStartAddr"), 1, false},
        {QStringLiteral("NBScanAddr1"), QStringLiteral("NBStartAddr"), 2, false},
        {QStringLiteral("NBScanAddr2"), QStringLiteral("NBEndAddr"), 2, false},
        {QStringLiteral("HostScanAddr1"), QStringLiteral("StartAddr"), 3, false},
        {QStringLiteral("HostScanAddr2"), QStringLiteral("EndAddr"), 3, false},
        {QStringLiteral("PortScanAddr1"), QStringLiteral("PortsStartAddr"), 4, false},
        {QStringLiteral("PortScanAddr2"), QStringLiteral("PortsEndAddr"), 4, false},
        {QStringLiteral("PingScanAddr1"), QStringLiteral("PingStartAddr"), 5, false},
        {QStringLiteral("PingScanAddr2"), QStringLiteral("PingEndAddr"), 5, false},
        {QStringLiteral("TraceAddr"), QStringLiteral("TraceHost"), 6, false},
        {QStringLiteral("WhoIsAddr"), QStringLiteral("WhoIsQuery"), 7, false},
        {QStringLiteral("FingerAddr"), QStringLiteral("FingerHost"), 8, false},
        {QStringLiteral("LookUpAddr"), QStringLiteral("LookUpHost"), 9, false},
        {QStringLiteral("TelnetAddr"), QStringLiteral("TelnetHost"), 10, false},
        {QStringLiteral("HttpAddr"), QStringLiteral("URLCombo"), 12, false},
        {QStringLiteral("UdpAdd1"), QStringLiteral("UdpStartAddr"), 13, false},
        {QStringLiteral("UdpAddr2"), QStringLiteral("UDPEndAddr"), 13, false},
        {QStringLiteral("snmpAddr1"), QStringLiteral("snmpStartAddr"), 17, false},
        {QStringLiteral("snmpAddr2"), QStringLiteral("snmpEndAddr"), 17, false},
        {QStringLiteral("PortsListHistory"), QStringLiteral("port list box"), 0, true},
        {QStringLiteral("DNSServersHistory"), QStringLiteral("DNS server box"), 11, true},
        {QStringLiteral("HttpDataHistory"), QStringLiteral("post data box"), 15, true},
        {QStringLiteral("HttpProxyHistory"), QStringLiteral("proxy box"), 14, true},
        {QStringLiteral("HttpAgentHistory"), QStringLiteral("agent box"), 16, true},
    };
    return boxes;
}

int HistoryGroupOfBox(const QString& box)
{
    for (const HistoryBox& hb : HistoryBoxes())
        if (!hb.itemKeys && hb.box == box) return hb.group;
    return -1;
}

void SetHistoryGroup(int group)
{
    if (group >= 0 && group < HistoryGroupCount) groups().set(group);
}

bool HistoryGroupSet(int group)
{
    return group >= 0 && group < HistoryGroupCount && groups().test(group);
}

bool AnyHistoryGroupSet()
{
    return groups().any();
}

void ClearHistoryGroups()
{
    groups().reset();
}

QMap<QString, QStringList> LoadAddressHistory(const IniFile& ini, int depth)
{
    QMap<QString, QStringList> out;
    for (const HistoryBox& box : HistoryBoxes()) {
        // Walk the keys the file has rather than 1..depth, so a huge depth costs nothing.
        const QString prefix = box.itemKeys ? QStringLiteral("Item") : QStringLiteral("Address");
        QMap<int, QString> byNumber;
        for (const auto& [key, value] : ini.sectionEntries(box.section)) {
            if (!key.startsWith(prefix, Qt::CaseInsensitive)) continue;
            bool ok = false;
            const int n = key.mid(prefix.size()).toInt(&ok);
            if (!ok || n < 1 || n > depth || key.mid(prefix.size()) != QString::number(n)) continue;
            if (!byNumber.contains(n)) byNumber.insert(n, value); // the first of equal keys wins
        }
        QStringList items;
        for (const QString& v : std::as_const(byNumber))
            if (!v.isEmpty()) items.append(v);
        out.insert(box.section, items);
    }
    return out;
}

QMap<QString, QStringList> LoadAddressHistory()
{
    if (!Options().Environ.KeptAddresses) return {};
    return LoadAddressHistory(IniFile(SettingsFilePath()), Options().Environ.DeepAddresses);
}

void SaveAddressHistory(const QMap<QString, QStringList>& histories, const QList<int>& groupList, IniFile& ini)
{
    for (const HistoryBox& box : HistoryBoxes()) {
        if (!groupList.contains(box.group)) continue;
        const auto it = histories.constFind(box.section);
        if (it == histories.cend()) continue;
        for (int i = 0; i < it->size(); ++i) ini.writeString(box.section, keyName(box, i + 1), it->at(i));
    }
}

bool SaveAddressHistory(const QMap<QString, QStringList>& histories, QString* error)
{
    if (!Options().Environ.KeptAddresses || !AnyHistoryGroupSet()) return true;
    QList<int> set;
    for (int g = 0; g < HistoryGroupCount; ++g)
        if (HistoryGroupSet(g)) set.append(g);
    IniFile ini(SettingsFilePath());
    SaveAddressHistory(histories, set, ini);
    if (ini.modified() && !ini.save(error)) return false;
    ClearHistoryGroups();
    return true;
}
