#include "monitors/TrapFilter.h"

#include "app/datafolder.h"
#include "app/settings.h"
#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TTrapRec sample()
{
    TTrapRec r;
    r.Reserved = 9;
    TTrapFilter& f = r.Filter;
    f.DeviceMode = 1;
    f.DeviceList = TrapListText({"10.0.0.1", "10.0.0.12"});
    f.SpecificMode = 2;
    f.SpecificList = TrapListText({"7"});
    f.EnterpriseMode = 1;
    f.EnterpriseList = TrapListText({"1.3.6.1.4.1.8072"});
    f.GenericMode = 1;
    f.GenericSet = 0x41;
    f.OidCheck = true;
    f.Oid = QStringLiteral("1.3.6.1.2.1.1.3.0");
    f.Condition = 12;
    f.Value = QStringLiteral("5");
    f.Reserved17 = QByteArray(17, '\x5a');
    f.ReservedText1 = "kept";
    return r;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(TrapFilter, ListTexts)
{
    EXPECT_EQ(TrapListText({}), QString());
    EXPECT_EQ(TrapListText({"10.0.0.1", "", "10.0.0.12"}), QStringLiteral("\r\n10.0.0.1\r\n10.0.0.12\r\n"));
    EXPECT_EQ(TrapListLines(QStringLiteral("\r\n10.0.0.1\r\n\r\n10.0.0.12\r\n")), (QStringList{"10.0.0.1", "10.0.0.12"}));
    // Whole-line membership: 10.0.0.1 is on the list, 10.0.0.11 is not.
    const QString list = TrapListText({"10.0.0.1", "10.0.0.12"});
    EXPECT_TRUE(list.contains(QStringLiteral("\r\n10.0.0.1\r\n")));
    EXPECT_FALSE(list.contains(QStringLiteral("\r\n10.0.0.11\r\n")));
}

TEST(TrapFilter, FileRoundTripAndLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trfilter.lst");
    QString error;
    ASSERT_TRUE(SaveTrapFilter(path, sample(), &error)) << error.toStdString();
    const QByteArray bytes = bytesOf(path);
    EXPECT_EQ(bytes.left(20), QByteArray("\x10\0\0\0QxNVATrapFilters", 20));
    EXPECT_EQ(bytes.mid(20, 14), QByteArray("\x07\0\x01\0\0\0\0\0\0\0\0\0\0\0", 14));
    EXPECT_EQ(bytes.at(34), '\x01'); // DeviceMode
    EXPECT_EQ(bytes.right(1), QByteArray("\x09"));
    TTrapRec back;
    back.Filter.PrevValue = QStringLiteral("stale");
    ASSERT_TRUE(LoadTrapFilter(path, back, &error)) << error.toStdString();
    EXPECT_TRUE(back == sample());
}

TEST(TrapFilter, DamagedFiles)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good");
    QString error;
    ASSERT_TRUE(SaveTrapFilter(good, sample(), &error));
    const QByteArray bytes = bytesOf(good);
    QByteArray version8 = bytes, version6 = bytes, longString = bytes, badMagic = bytes;
    version8[20] = 8;
    version6[20] = 6;
    longString.replace(35, 4, QByteArray("\0\0\1\0", 4)); // DeviceList of 65536 bytes
    badMagic[8] = 'x';
    const struct { const char* name; QByteArray bytes; const char* message; } cases[] = {
        {"version 8", version8, "Unsupported file version, please download the latest version of Netvane"},
        {"magic", badMagic, "File is corrupt, or is not a filter list file"},
        {"long", longString, "String is too long. File may be corrupt."},
        {"cut", bytes.left(bytes.size() - 1), "Unexpected end of file."},
        {"empty", QByteArray(), "Unexpected end of file."},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        TTrapRec r = sample();
        QString message;
        EXPECT_FALSE(LoadTrapFilter(path, r, &message)) << c.name;
        EXPECT_EQ(message, QString::fromLatin1(c.message)) << c.name;
    }
    // An older version is read.
    QFile f(dir.filePath("v6"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(version6);
    f.close();
    TTrapRec r;
    EXPECT_TRUE(LoadTrapFilter(dir.filePath("v6"), r, &error)) << error.toStdString();
    EXPECT_EQ(r.Filter.DeviceList, sample().Filter.DeviceList);
}

// With the hooks installed the filter travels with the settings; no file is no filter.
TEST(TrapFilter, SavedAndLoadedWithTheSettings)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    SetDataFolders(folder, folder);
    SetSettingsFilePath(folder + QStringLiteral("netvane.ini"));
    InstallTrapFilterHooks();
    LiveTrapFilter() = sample();
    EXPECT_TRUE(LoadGlobalSettings().isEmpty());
    EXPECT_TRUE(LiveTrapFilter() == TTrapRec()) << "no file: an empty filter";
    LiveTrapFilter() = sample();
    EXPECT_TRUE(SaveGlobalSettings());
    LiveTrapFilter() = TTrapRec();
    EXPECT_TRUE(LoadGlobalSettings().isEmpty());
    EXPECT_TRUE(LiveTrapFilter() == sample());
    SetTrapFilterHooks({}, {});
}

} // namespace
