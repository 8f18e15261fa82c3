#include "app/inifile.h"

#include "qtprint.h"
#include "settingsfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void TearDown() override { IniFile::setOverrides({}); }
    QString file(const QString& name = QStringLiteral("netvane.ini")) const { return dir.path() + '/' + name; }
    QTemporaryDir dir;
};

TEST_F(IniFileTest, ReadRawSectionCases)
{
    const QByteArray text = "[Environ]\nA=1\n"
                            "[ScanList1]\n10.0.0.1\n\n10.0.0.9-10.0.0.12\n[x] not a header\n"
                            "[Empty]\n"
                            "[Next]\nB=2\n"
                            "[Last]\nlast line\n";
    writeBytes(file(), text);
    struct Case { QString section; bool found; QStringList lines; };
    const Case cases[] = {
        {"ScanList1", true, {"10.0.0.1", "", "10.0.0.9-10.0.0.12", "[x] not a header"}},
        {"Empty", true, {}},          // followed directly by another header
        {"scanlist1", true, {"10.0.0.1", "", "10.0.0.9-10.0.0.12", "[x] not a header"}},
        {"Last", true, {"last line"}}, // section at the end of the file
        {"Missing", false, {}},
    };
    const TQxIniFile ini(file());
    for (const Case& c : cases) {
        QStringList lines{"kept"}; // the reader appends
        EXPECT_EQ(ini.ReadRawSection(c.section, lines), c.found) << c.section.toStdString();
        EXPECT_EQ(lines, QStringList{"kept"} + c.lines) << c.section.toStdString();
    }
}

TEST_F(IniFileTest, WriteRawSectionReplacesInPlaceOrAppends)
{
    const QByteArray text = "; comment\n[A]\nk=1\n\n[List]\nold1\nold2\n[Empty]\n[B]\nk=2\n[Tail]\nt1\n";
    struct Case { QString section; QStringList lines; QByteArray expected; };
    const Case cases[] = {
        {"List", {"new1"}, "; comment\n[A]\nk=1\n\n[List]\nnew1\n[Empty]\n[B]\nk=2\n[Tail]\nt1\n"},
        {"Empty", {"e1", "e2"}, "; comment\n[A]\nk=1\n\n[List]\nold1\nold2\n[Empty]\ne1\ne2\n[B]\nk=2\n[Tail]\nt1\n"},
        {"Tail", {}, "; comment\n[A]\nk=1\n\n[List]\nold1\nold2\n[Empty]\n[B]\nk=2\n[Tail]\n"},
        {"New", {"n1", ""}, QByteArray(text) + "[New]\nn1\n\n"},
    };
    for (const Case& c : cases) {
        writeBytes(file(), text);
        TQxIniFile ini(file());
        QString error;
        ASSERT_TRUE(ini.WriteRawSection(c.section, c.lines, &error)) << error.toStdString();
        EXPECT_EQ(readBytes(file()), c.expected) << c.section.toStdString();
        QStringList back;
        EXPECT_TRUE(ini.ReadRawSection(c.section, back));
        EXPECT_EQ(back, c.lines);
    }
}

TEST_F(IniFileTest, ValueKindsAndDefaults)
{
    writeBytes(file(), "[Kinds]\n"
                       "Int= 42 \nIntBad=12abc\nIntEmpty=\nNeg=-7\nHuge=99999999999\n"
                       "One=1\nTwo=2\nZero=0\nWord=yes\n"
                       "Quoted=\"  spaced  \"\nPlain=  text with spaces  \n"
                       "[KINDS]\nLater=1\n");
    const IniFile ini(file());
    struct Case { const char* key; int asInt; bool asFlag; bool asBool; QString asText; };
    // Defaults passed: int 5, flag true, bool true, text "def".
    const Case cases[] = {
        {"Int", 42, false, true, "42"},
        {"IntBad", 5, false, true, "12abc"},
        {"IntEmpty", 5, false, true, ""},
        {"Neg", -7, false, true, "-7"},
        {"Huge", 5, false, true, "99999999999"},
        {"One", 1, true, true, "1"},
        {"Two", 2, false, true, "2"},
        {"Zero", 0, false, false, "0"},
        {"Word", 5, false, true, "yes"},
        {"Quoted", 5, false, true, "  spaced  "},
        {"Plain", 5, false, true, "text with spaces"},
        {"Missing", 5, true, true, "def"},
        {"Later", 5, true, true, "def"}, // only the first block of a section counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ini.readInteger("Kinds", c.key, 5), c.asInt);
        EXPECT_EQ(ini.readFlag("Kinds", c.key, true), c.asFlag);
        EXPECT_EQ(ini.readBool("Kinds", c.key, true), c.asBool);
        EXPECT_EQ(ini.readString("kinds", QString::fromLatin1(c.key).toUpper(), "def"), c.asText);
    }
    EXPECT_FALSE(ini.readFlag("Kinds", "IntEmpty", true)); // present but not "1"
    EXPECT_FALSE(ini.readBool("Kinds", "Zero", true));

    const IniFile missing(file("absent.ini"));
    EXPECT_FALSE(missing.existed());
    EXPECT_EQ(missing.readInteger("Kinds", "Int", 9), 9);
    EXPECT_EQ(missing.readString("Kinds", "Int", "d"), "d");
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine)
{
    const QByteArray text = "; settings\r\n[Environ]\r\nFontSize=9\r\n  fontname = Arial \r\n\r\n"
                            "[environ]\r\nFontSize=77\r\n[HTTP]\r\nURL=x\r\n";
    writeBytes(file(), text);
    IniFile ini(file());
    ini.writeInteger("ENVIRON", "FONTSIZE", 11);         // in place, first block
    ini.writeString("Environ", "NewKey", "v");           // end of the section, before its blank line
    ini.writeString("Lookup", "Server", "127.0.0.1");    // new section at the end
    ini.writeString("HTTP", "PostData", "a\r\nb");       // one line only
    ini.writeString("HTTP", "Agent", " padded ");        // quoted so it reads back the same
    QString error;
    ASSERT_TRUE(ini.save(&error)) << error.toStdString();
    EXPECT_EQ(readBytes(file()), QByteArray("; settings\r\n[Environ]\r\nFontSize=11\r\n  fontname = Arial \r\nNewKey=v\r\n\r\n"
                                            "[environ]\r\nFontSize=77\r\n[HTTP]\r\nURL=x\r\nPostData=a b\r\n"
                                            "Agent=\" padded \"\r\n[Lookup]\r\nServer=127.0.0.1\r\n"));
    const IniFile back(file());
    EXPECT_EQ(back.readString("HTTP", "Agent"), " padded ");
    EXPECT_EQ(back.readString("Environ", "FontName"), "Arial");
}

TEST_F(IniFileTest, WriteCreatesTheFileAndEraseRemovesEveryBlock)
{
    IniFile ini(file("new.ini"));
    ini.writeBool("SnmpCommunityList", "public", true);
    ini.writeString("Other", "k", "v");
    ini.writeBool("snmpcommunitylist", "private", false);
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(file("new.ini")), "[SnmpCommunityList]\npublic=1\nprivate=0\n[Other]\nk=v\n");

    writeBytes(file("new.ini"), "[S]\na=1\n[T]\nb=2\n[s]\nc=3\n");
    IniFile two(file("new.ini"));
    two.eraseSection("S");
    two.writeString("S", "d", "4");
    ASSERT_TRUE(two.save());
    EXPECT_EQ(readBytes(file("new.ini")), "[T]\nb=2\n[S]\nd=4\n");
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile)
{
    // Targets that cannot be written even by root.
    QDir(dir.path()).mkdir("folder");
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("pipe")).constData(), 0600), 0);
    const QString targets[] = {file("folder"), file("missing/dir/netvane.ini"), file("pipe")};
    for (const QString& target : targets) {
        IniFile ini(target); // a pipe is refused at once, never read
        EXPECT_EQ(ini.loadError().isEmpty(), !ini.existed()) << target.toStdString();
        ini.writeString("Environ", "FontName", "Arial");
        QString error;
        EXPECT_FALSE(ini.save(&error)) << target.toStdString();
        EXPECT_TRUE(error.contains(target)) << error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(file("folder")).isDir());
    EXPECT_FALSE(QFileInfo(file("pipe")).isFile());

    // A full disk: the file-size limit stops the write of the new content
    // half way; the previous file stays whole and no temporary file is left.
    const QByteArray old = "[Environ]\nFontName=Courier New\n";
    writeBytes(file(), old);
    IniFile ini(file());
    for (int i = 0; i < 200; ++i) ini.writeString("Big", QStringLiteral("Key%1").arg(i), QString(100, 'x'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved_ok = ini.save(&error);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(file()), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), (QStringList{"netvane.ini", "pipe"}));
}

TEST_F(IniFileTest, OverridesAreSeenButNeverWritten)
{
    const QByteArray text = "[Environ]\nFontName=Courier New\n[SnmpCommunityList]\npublic=1\n";
    writeBytes(file(), text);
    IniFile::setOverrides({{"environ/fontname", "Arial"}, {"SnmpCommunityList/private", "0"}, {"Environ/FontName", "Helvetica"}});
    IniFile ini(file());
    EXPECT_EQ(ini.readString("Environ", "FontName"), "Helvetica"); // the last --set of a key wins
    EXPECT_FALSE(ini.readBool("SnmpCommunityList", "private", true));
    EXPECT_EQ(ini.sectionKeys("SnmpCommunityList"), (QStringList{"public", "private"}));
    ini.writeString("Environ", "FontName", "Times");
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(file()), text);
}

} // namespace
