#include "codec/nbns.h"
#include "platform/nbt.h"
#include "scanners/nbscan.h"
#include "scanners/netbios.h"

#include <gtest/gtest.h>

using codec::nbns::AdapterStatus;

namespace {

AdapterStatus::Entry Entry(const char* name, std::uint8_t number, std::uint8_t flags)
{
    AdapterStatus::Entry e;
    e.name = codec::nbns::NameField(name, number);
    e.number = number;
    e.flags = flags;
    return e;
}

} // namespace

TEST(NetBIOS, CodeTexts)
{
    EXPECT_EQ(NetBiosCodeText(0), "Ok");
    EXPECT_EQ(NetBiosCodeText(5), "command timed out");
    EXPECT_EQ(NetBiosCodeText(0x34), "environment undefined. RESET required");
    EXPECT_EQ(NetBiosCodeText(35), "ncb_lana_num field invalid");
    EXPECT_EQ(NetBiosCodeText(48), "name defined by anther local process");
    EXPECT_EQ(NetBiosCodeText(2), "");
    EXPECT_EQ(NetBiosCodeText(65), "");
}

TEST(NetBIOS, AdapterRanges)
{
    const struct {
        const char* text;
        int interfaces;
        bool ok;
        int first, last;
    } cases[] = {
        {"0-1", 4, true, 0, 1},   {" 3 ", 4, true, 3, 3},  {"2-1", 4, true, 2, 1},
        {"0-9", 2, true, 0, 9},   // every adapter asked for (those beyond 1 fail as adapters)
        {"7", 2, true, 7, 7},     // a single number is taken as it is (and fails as an adapter)
        {"0-1", 0, true, 0, 1},   {"0-999", 1, true, 0, 254}, // adapter numbers are one byte
        {"x", 2, false, 0, 0},    {"1-y", 2, false, 0, 0},
        {"", 2, false, 0, 0},
    };
    for (const auto& c : cases) {
        int first = -5, last = -5;
        QString error;
        EXPECT_EQ(ParseAdapterRange(QString::fromLatin1(c.text), c.interfaces, &first, &last, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(first, c.first) << c.text;
            EXPECT_EQ(last, c.last) << c.text;
        } else {
            EXPECT_TRUE(error.endsWith(QLatin1String("' is not a valid integer value"))) << c.text;
        }
    }
}

TEST(NetBIOS, StatusPrintout)
{
    AdapterStatus a;
    a.adapterAddress = {0x02, 0x4e, 0x56, 0x03, 0x00, 0x8b};
    a.adapterType = 0xfe;
    a.revMajor = 3;
    a.revMinor = 2;
    a.duration = 10;
    a.xmitSuccess = 70000;
    a.maxDgramSize = 1472;
    a.reserved1 = 999; // never printed
    a.names = {Entry("NVLAB-SMB", 0x20, 0x04), Entry("NVLABWG", 0x1e, 0x84), Entry("OLD", 0x00, 0x05),
               Entry("TWICE", 0x03, 0x86), Entry("GONE", 0x01, 0x87), Entry("NEW", 0x1d, 0x00)};
    a.nameCount = 6;
    const QStringList full = NetBiosStatusLines(a, true);
    ASSERT_EQ(full.size(), 23 + 1 + 1 + 6);
    EXPECT_EQ(full[0], "adapter type                  : 254");
    EXPECT_EQ(full[1], "software version              : 3.2");
    EXPECT_EQ(full[2], "reporting time period         : 10");
    EXPECT_EQ(full[7], "successfull transmissions     : 70000");
    EXPECT_EQ(full[13], "number of free ncb`s          : 0");
    EXPECT_EQ(full[17], "max. datagram size            : 1472");
    EXPECT_EQ(full[22], "number of names in local table: 6");
    EXPECT_FALSE(full.join('\n').contains("999"));
    EXPECT_EQ(full[23], "Adapter Address               : 02:4e:56:03:00:8b");
    EXPECT_EQ(full[24], "Names             Num  Status : ");
    EXPECT_EQ(full[25], "  NVLAB-SMB       20      4     UNIQUE_NAME  REGISTERED     ");
    EXPECT_EQ(full[26], "  NVLABWG         1e     84     GROUP_NAME   REGISTERED     ");
    EXPECT_EQ(full[27], "  OLD              0      5     UNIQUE_NAME  DEREGISTERED   ");
    EXPECT_EQ(full[28], "  TWICE            3     86     GROUP_NAME   DUPLICATE      ");
    EXPECT_EQ(full[29], "  GONE             1     87     GROUP_NAME   DUPLICATE_DEREG");
    EXPECT_EQ(full[30], "  NEW             1d      0     UNIQUE_NAME  ");

    const QStringList brief = NetBiosStatusLines(a, false);
    EXPECT_EQ(brief, full.mid(23));
    a.names.clear();
    a.nameCount = 0;
    EXPECT_EQ(NetBiosStatusLines(a, false), QStringList{"Adapter Address               : 02:4e:56:03:00:8b"});
}

TEST(NetBIOS, ControlBytesInNamesAreMasked)
{
    AdapterStatus a;
    AdapterStatus::Entry e;
    const std::uint8_t raw[16] = {0x01, 0x02, '_', '_', 'M', 'S', 'B', 'R', 'O', 'W', 'S', 'E', '_', '_', 0x02, 0x01};
    std::copy(std::begin(raw), std::end(raw), e.name.begin());
    e.number = 1;
    e.flags = 0x84;
    a.names = {e};
    a.nameCount = 1;
    EXPECT_EQ(NetBiosStatusLines(a, false).last(), "  ..__MSBROWSE__.  1     84     GROUP_NAME   REGISTERED     ");
}

TEST(NetBIOS, LocalInterfacesBlock)
{
    platform::NbInterface eth, wlan;
    eth.name = "eth0";
    wlan.name = "wlan0";
    AdapterStatus a;
    a.adapterAddress = {0x02, 0x4e, 0x56, 0x01, 0x00, 0x02};
    a.adapterType = 0;
    a.revMajor = 3;
    a.revMinor = 0;
    a.maxDgramSize = 1472;
    a.maxSess = 16;
    a.names = {Entry("CLIENT", 0x00, 0x04), Entry("CLIENT", 0x20, 0x04), Entry("WORKGROUP", 0x00, 0x84)};
    a.nameCount = 3;
    QStringList lines{"before"};
    LocalInterfacesBlock(lines, {eth, wlan}, {&a, nullptr});
    const QString rule(84, '-');
    const QStringList expected = {
        "before",
        "------------------- Local Interfaces (retrieved info by NetBIOS) -------------------",
        rule,
        "  #  :      MAC Address     AdpType   SoftVer   MaxDGSize   MaxSessions  Names",
        rule,
        "  0  :  02:4e:56:01:00:02      0       3.0       1472          16      CLIENT",
        QString(71, ' ') + "CLIENT",
        QString(71, ' ') + "WORKGROUP",
        "  1  :  ??:??:??:??:??:??  Unknown",
        QString(83, '-'),
        "",
        "",
    };
    EXPECT_EQ(lines, expected);

    QStringList none;
    LocalInterfacesBlock(none, {}, {});
    EXPECT_EQ(none.at(4), "Error: Cannot enumerate network interfaces");
    EXPECT_EQ(none.size(), 8);
}

TEST(NetBIOS, LocalAdapterStatusFromTheInterface)
{
    platform::NbInterface i;
    i.mac = {1, 2, 3, 4, 5, 6};
    i.mtu = 1500;
    i.txPackets = 5'000'000'000ULL; // clamped to 32 bits
    i.rxPackets = 12;
    i.rxCrcErrors = 70000;          // clamped to 16 bits
    const AdapterStatus none = LocalAdapterStatus(i, std::nullopt);
    EXPECT_EQ(none.adapterAddress, i.mac);
    EXPECT_EQ(none.maxDgramSize, 1472);
    EXPECT_EQ(none.xmitSuccess, 0xffffffffu);
    EXPECT_EQ(none.recvSuccess, 12u);
    EXPECT_EQ(none.frmrRecv, 0xffff);
    EXPECT_EQ(none.nameCount, 0);

    // Names come from the name server of the interface's own address.
    codec::Bytes reply = {0x00, 0x01, 0x84, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xc0, 0x0c,
                          0x00, 0x21, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x13, 0x01};
    const auto f = codec::nbns::NameField("HOST", 0x20);
    reply.insert(reply.end(), f.begin(), f.end());
    reply.insert(reply.end(), {0x04, 0x00});
    const AdapterStatus named = LocalAdapterStatus(i, reply);
    ASSERT_EQ(named.nameCount, 1);
    EXPECT_EQ(named.names[0].number, 0x20);
    EXPECT_EQ(named.adapterAddress, i.mac);
}

TEST(NBScan, TypeAndOsTexts)
{
    EXPECT_EQ(NBResourceTypeText(1), "Disk");
    EXPECT_EQ(NBResourceTypeText(2), "Printer");
    EXPECT_EQ(NBResourceTypeText(3), "IPC");
    EXPECT_EQ(NBResourceTypeText(7), "[7] unknown");

    auto status = [](std::initializer_list<std::pair<std::uint8_t, bool>> names) {
        codec::nbns::NodeStatus s;
        for (const auto& [suffix, group] : names) {
            codec::nbns::NodeName n;
            n.raw = codec::nbns::NameField("X", suffix);
            n.flags = group ? 0x8400 : 0x0400;
            s.names.push_back(n);
        }
        return s;
    };
    EXPECT_EQ(NBOsText(status({{0x00, false}, {0x20, false}, {0x1b, false}, {0x1c, true}})), "NT PDC");
    EXPECT_EQ(NBOsText(status({{0x00, false}, {0x20, false}, {0x1c, true}})), "NT BDC");
    EXPECT_EQ(NBOsText(status({{0x00, false}, {0x03, false}, {0x20, false}, {0x00, true}, {0x1e, true}})),
              "NT MEMBER SERVER");
    EXPECT_EQ(NBOsText(status({{0x00, false}, {0x00, true}})), "NT WORKSTATION");
    EXPECT_EQ(NBOsText(status({{0x00, true}, {0x1e, true}, {0x20, true}})), ""); // group names only
}

TEST(NBScan, KeepOnlyFoundResources)
{
    const QList<QString> statuses = {
        "",                                   // 0 the start row (caption only)
        "Ok (OS: NT MEMBER SERVER)",          // 1
        "",                                   // 2 a further resource
        "Pinging ... no reply",               // 3 removed
        "Scanning resources ...",             // 4 in progress: kept
        "Error: Connection refused",          // 5 removed
        "list of resources is empty",         // 6 removed
        "OS: Unknown",                        // 7 removed (does not begin with Ok)
        "Ok",                                 // 8
        "Err",                                // 9 three characters: kept
        "Lookup in DNS ... not resolved",     // 10 removed
        "Terminated",                         // 11 the last row: never removed
    };
    EXPECT_EQ(NBCompactRows(statuses), (QList<int>{3, 5, 6, 7, 10}));
}

TEST(NBScan, ModelRowsKeepTheirIds)
{
    TNBScanModel m;
    m.addRow(1, "Started");
    m.addRow(2);
    m.addRow(3);
    ASSERT_TRUE(m.insertAfter(2, 4));
    ASSERT_TRUE(m.insertAfter(4, 5));
    m.setCell(5, 2, "\\\\h\\c");
    EXPECT_EQ(m.rowOf(5), 3);
    EXPECT_EQ(m.cell(3, 2), "\\\\h\\c");
    EXPECT_EQ(m.rowOf(3), 4);
    m.removeRows(1, 1); // the host row of 2 is deleted: nothing is inserted after it
    EXPECT_FALSE(m.insertAfter(2, 6));
    m.setCell(2, 1, "gone"); // ignored
    EXPECT_EQ(m.rowCount(), 4);
    EXPECT_EQ(m.headerData(7, Qt::Horizontal).toString(), "dwUsage");
}

// Status rows (start, end, warnings, the closing empty row) are not records.
TEST(NBScan, RecordsAreResultRowsOnly)
{
    TNBScanModel m;
    m.addStatusRow(1, "Started (at 10:00:00)");
    m.addRow(2, "10.0.0.1");
    m.setCell(2, 1, "Ok");
    m.addRow(3);
    ASSERT_TRUE(m.insertAfter(2, 4));
    m.setCell(4, 2, "\\\\10.0.0.1\\share");
    m.addStatusRow(5, "Done (at 10:00:01)");
    m.addStatusRow(6);
    const QList<ResultRecord> records = NBScanListRecords(m);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(0).value("host").toString(), "10.0.0.1");
    EXPECT_EQ(records.at(0).value("status").toString(), "Ok");
    EXPECT_EQ(records.at(1).value("resource").toString(), "\\\\10.0.0.1\\share");
    EXPECT_FALSE(m.isStatusRow(1));
    EXPECT_TRUE(m.isStatusRow(0) && m.isStatusRow(4) && m.isStatusRow(5));
}

TEST(NetBIOS, KeepOnlyFoundResources)
{
    const QStringList lines = {
        "",
        "GetStatus (Machine : 10.0.0.1  Interface : 0) .. Result : command timed out",
        "",
        "GetStatus (Machine : 10.0.0.2  Interface : 0) .. Result : Ok",
        "Adapter Address               : 00:00:00:00:00:00",
        "Names             Num  Status : ",
        "  HOST            20      4     UNIQUE_NAME  REGISTERED     ",
        "",
        "Start address (x.y) is not a valid IP address",
        "Lookup in DNS ..  not resolved",
        "",
        "GetStatus (Machine : *  Interface : 1) .. Init error: ncb_lana_num field invalid",
        "last",
    };
    const QStringList expected = {
        "GetStatus (Machine : 10.0.0.2  Interface : 0) .. Result : Ok",
        "Adapter Address               : 00:00:00:00:00:00",
        "Names             Num  Status : ",
        "  HOST            20      4     UNIQUE_NAME  REGISTERED     ",
        "",
        "last",
    };
    EXPECT_EQ(CompactNetBIOS(lines), expected);
}
