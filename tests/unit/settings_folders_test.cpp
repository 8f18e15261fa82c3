#include "app/datafolder.h"
#include "app/profiles.h"

#include "qtprint.h"
#include "settingsfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedProgram = ProgramFolder();
        savedData = DataFolder();
    }
    void TearDown() override { SetDataFolders(savedProgram, savedData); }
    QString root() const { return dir.path(); }
    QTemporaryDir dir;
    QString savedProgram, savedData;
};

TEST_F(FoldersTest, SystemPrefixUsesPerUserFolderCopiedOnFirstStartOnly)
{
    const QString exe = root() + "/usr/lib/netvane/";
    const QString user = root() + "/home/.local/share/Netvane";
    QDir().mkpath(exe);
    writeBytes(exe + "netvane.ini", "[Environ]\nFontSize=10\n");
    const QStringList prefixes{root() + "/usr/", root() + "/opt"};

    DataFolderSetup first = SetupDataFolder(exe, user, prefixes);
    EXPECT_EQ(first.programFolder, exe);
    EXPECT_EQ(first.dataFolder, user + "/");
    EXPECT_TRUE(first.createdDataFolder);
    EXPECT_TRUE(first.copiedSettings);
    EXPECT_TRUE(first.error.isEmpty()) << first.error.toStdString();
    EXPECT_EQ(readBytes(user + "/netvane.ini"), "[Environ]\nFontSize=10\n");

    writeBytes(user + "/netvane.ini", "[Environ]\nFontSize=14\n"); // the user's own settings
    writeBytes(exe + "netvane.ini", "[Environ]\nFontSize=11\n");   // an update ships new defaults
    DataFolderSetup second = SetupDataFolder(exe, user, prefixes);
    EXPECT_EQ(second.dataFolder, user + "/");
    EXPECT_FALSE(second.createdDataFolder);
    EXPECT_FALSE(second.copiedSettings);
    EXPECT_EQ(readBytes(user + "/netvane.ini"), "[Environ]\nFontSize=14\n");

    QDir().mkpath(root() + "/opt/netvane");
    EXPECT_EQ(SetupDataFolder(root() + "/opt/netvane", root() + "/other", prefixes).dataFolder, root() + "/other/");
}

TEST_F(FoldersTest, ElsewhereEverythingStaysBesideTheExecutable)
{
    const QString exe = root() + "/home/user/netvane";
    QDir().mkpath(exe);
    const QStringList prefixes{root() + "/usr/", root() + "/opt/"};
    const DataFolderSetup r = SetupDataFolder(exe, root() + "/share/Netvane", prefixes);
    EXPECT_EQ(r.programFolder, exe + "/");
    EXPECT_EQ(r.dataFolder, exe + "/");
    EXPECT_FALSE(QFileInfo::exists(root() + "/share/Netvane"));
    // "/usr" only counts as a whole folder name.
    QDir().mkpath(root() + "/usrlocal/bin");
    EXPECT_EQ(SetupDataFolder(root() + "/usrlocal/bin", root() + "/share", prefixes).dataFolder, root() + "/usrlocal/bin/");
}

TEST_F(FoldersTest, FindDataFilePrefersTheDataFolder)
{
    QDir().mkpath(root() + "/prog");
    QDir().mkpath(root() + "/data");
    SetDataFolders(root() + "/prog", root() + "/data");
    writeBytes(root() + "/prog/services.lst", "p");
    writeBytes(root() + "/prog/HostName.lst", "p");
    writeBytes(root() + "/data/HostName.lst", "d");
    writeBytes(root() + "/data/udpcheck.lst", "d");
    EXPECT_EQ(FindDataFile("services.lst"), root() + "/prog/services.lst");
    EXPECT_EQ(FindDataFile("HostName.lst"), root() + "/data/HostName.lst");
    EXPECT_EQ(FindDataFile("udpcheck.lst"), root() + "/data/udpcheck.lst");
    EXPECT_EQ(FindDataFile("missing.lst"), root() + "/prog/missing.lst");
}

TEST(SettingsPath, CurrentProfileResolution)
{
    EXPECT_EQ(ResolveSettingsPath("", "/home/u/.local/share/Netvane/"), "/home/u/.local/share/Netvane/netvane.ini");
    EXPECT_EQ(ResolveSettingsPath("work.ini", "/data/"), "/data/work.ini");
    EXPECT_EQ(ResolveSettingsPath("/srv/profiles/lab.ini", "/data/"), "/srv/profiles/lab.ini");
}

TEST_F(FoldersTest, SharedFolderNoteOnlyForAnUnwritableProgramFolder)
{
    const QString missing = root() + "/not-there/"; // nobody may create files in it
    EXPECT_TRUE(SharedFolderNoteFor(missing, missing).startsWith("\r\n\r\nNote:\r\n"));
    EXPECT_TRUE(SharedFolderNoteFor(missing, missing).contains("all users of this machine"));
    EXPECT_EQ(SharedFolderNoteFor(missing, root() + "/data/"), QString());
    EXPECT_EQ(SharedFolderNoteFor(root(), root() + "/"), QString());
}

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + "/config");
        registry = NetvaneRegistry();
        // Never the real user's settings.
        ASSERT_TRUE(registry->fileName().startsWith(dir.path())) << registry->fileName().toStdString();
        QDir().mkpath(data());
        QDir().mkpath(other());
    }
    void TearDown() override
    {
        registry.reset();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
    }
    QString data() const { return dir.path() + "/data/"; }
    QString other() const { return dir.path() + "/other/"; }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> registry;
};

TEST_F(ProfilesTest, ListOrderAndDuplicates)
{
    for (const char* name : {"netvane.ini", "b.ini", "A.ini", "notes.txt"}) writeBytes(data() + name, "");
    for (const char* name : {"z.ini", "a.ini", "B.ini"}) writeBytes(other() + name, "");
    for (const QString& p : {other() + "z.ini", other() + "a.ini", data() + "b.ini", other() + "gone.ini", other() + "B.ini"})
        RegisterProfilePath(*registry, p);

    TProfilesList list(data());
    const int current = FillProfilesList(list, *registry, data() + "b.ini");
    EXPECT_EQ(list.items(), (QStringList{"A.ini", "b.ini", "netvane.ini", other() + "a.ini", other() + "B.ini", other() + "z.ini"}));
    EXPECT_EQ(current, 1);
    EXPECT_EQ(list.pathOf("b.ini"), data() + "b.ini");
    EXPECT_EQ(list.pathOf(other() + "z.ini"), other() + "z.ini");

    // A current file that is not listed yet (never saved) is shown and selected.
    TProfilesList fresh(dir.path() + "/empty");
    EXPECT_EQ(FillProfilesList(fresh, *registry, dir.path() + "/empty/netvane.ini"), 0);
    EXPECT_EQ(fresh.items().first(), "netvane.ini");
}

// The installer's "setup.ini" is never a profile: not from the data folder, not
// when registered.
TEST_F(ProfilesTest, SetupIniIsNoProfile)
{
    for (const char* name : {"netvane.ini", "setup.ini", "Setup.INI.bak"}) writeBytes(data() + name, "");
    writeBytes(other() + "SETUP.INI", "");
    RegisterProfilePath(*registry, other() + "SETUP.INI");
    TProfilesList list(data());
    EXPECT_EQ(FillProfilesList(list, *registry, data() + "netvane.ini"), 0);
    EXPECT_EQ(list.items(), QStringList{"netvane.ini"});
    EXPECT_FALSE(IsProfileFile(data() + "setup.ini"));
    EXPECT_FALSE(IsProfileFile("SETUP.INI"));
    EXPECT_TRUE(IsProfileFile(data() + "setup2.ini"));
}

TEST_F(ProfilesTest, RegisterRenumbersAndSkipsKnownPaths)
{
    registry->beginGroup("Profiles");
    registry->setValue("Profile0", "/p/zero.ini");
    registry->setValue("Profile5", "/p/five.ini");
    registry->setValue("Profile12", "/p/twelve.ini");
    registry->endGroup();

    RegisterProfilePath(*registry, "/p/new.ini");
    RegisterProfilePath(*registry, "/p/five.ini");
    EXPECT_EQ(RegisteredProfiles(*registry), (QStringList{"/p/zero.ini", "/p/five.ini", "/p/twelve.ini", "/p/new.ini"}));
    registry->beginGroup("Profiles");
    EXPECT_EQ(registry->value("Profile3").toString(), "/p/new.ini");
    EXPECT_EQ(registry->value("Profile2").toString(), "/p/twelve.ini");
    EXPECT_FALSE(registry->contains("Profile12"));
    registry->endGroup();
}

TEST_F(ProfilesTest, CurrentProfileIsBareInsideTheDataFolder)
{
    WriteCurrentProfile(*registry, data() + "lab.ini", data());
    EXPECT_EQ(ReadCurrentProfile(*registry), "lab.ini");
    EXPECT_EQ(ResolveSettingsPath(ReadCurrentProfile(*registry), data()), data() + "lab.ini");
    WriteCurrentProfile(*registry, other() + "lab.ini", data());
    EXPECT_EQ(ReadCurrentProfile(*registry), other() + "lab.ini");
    EXPECT_EQ(ResolveSettingsPath(ReadCurrentProfile(*registry), data()), other() + "lab.ini");

    WriteLastRunPath(*registry, "/opt/netvane/netvane");
    EXPECT_EQ(NetvaneRegistry()->value("LastRunPath").toString(), "/opt/netvane/netvane");
}

} // namespace
