// The Host Monitor log: file names by date, the text and HTML formats, the
// header written only on creation, the table kept closed, escaped values.
#include "monitors/hmonitor.h"
#include "monitors/hostmonlog.h"

#include "qtprint.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QDateTime Eleventh(QDate(2026, 12, 11), QTime(23, 59, 58));

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct LogFixture {
    QTemporaryDir dir;
    HostMonLog log;
    QStringList hints;
    LogFixture(int format)
    {
        log.settings.folder = dir.path() + QLatin1Char('/');
        log.settings.format = format;
        log.settings.colors = {0x800000, 0xFFFFFF, 0xFFE0C1, 0xFFE0C1, 0xFFFBF0, 0xD54000, 0xFFFFFF, 0xFF8080,
                               0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFC575, 0x6300C6, 0xFFFFFF, 0xD3B503};
        log.now = [] { return Eleventh; };
        log.onHint = [this](const QString& h) { hints << h; };
    }
    QString path() const { return dir.filePath("hmonitor.log"); }
};

THMTestRec result(const QString& host, int status, int reply)
{
    THMTestRec r;
    r.Host = host;
    r.Status = quint8(status);
    r.Reply = reply;
    r.Timeout = 5;
    return r;
}

} // namespace

TEST(HostMonLog, FileNames)
{
    struct Case {
        int method;
        const char* file2;
        const char* expected;
    };
    const Case cases[] = {
        {2, "%ddmmyyyy%.log", "11122026.log"},
        {2, "%ddmmyyyy%log", "11122026log"},    // the default, without a dot
        {1, "%mmyyyy%.log", "122026.log"},
        {1, "hm-%yyyy-mm%-x.txt", "hm-2026-12-x.txt"},
        {2, "nopercent.log", "nopercent.log"},  // used unchanged
        {2, "one%dd.log", "one%dd.log"},
        {0, "%ddmmyyyy%.log", "fixed.log"},     // method 0 takes LogFile
    };
    for (const Case& c : cases) {
        HostMonLog log;
        log.settings.nameMethod = c.method;
        log.settings.logFile = "fixed.log";
        log.settings.logFile2 = QString::fromUtf8(c.file2);
        log.settings.folder = "/data/";
        log.now = [] { return Eleventh; };
        EXPECT_EQ(log.LogName(), QStringLiteral("/data/") + QString::fromUtf8(c.expected)) << c.file2;
    }
    HostMonLog log;
    log.settings.nameMethod = 0;
    log.settings.logFile = "/abs/x.log";
    log.settings.folder = "/data/";
    EXPECT_EQ(log.LogName(), "/abs/x.log"); // absolute names stay
    log.settings.nameMethod = 3;
    EXPECT_EQ(log.LogName(), "");
    EXPECT_FALSE(log.WriteSystemMessage("Monitor start"));
}

TEST(HostMonLog, TextEntries)
{
    LogFixture f(0);
    ASSERT_TRUE(f.log.WriteSystemMessage("Monitor start"));
    ASSERT_TRUE(f.log.WriteHostResult(result("10.201.4.1", HMAlive, 12)));
    ASSERT_TRUE(f.log.WriteHostResult(result("myhost", HMNoAnswer, -1)));
    ASSERT_TRUE(f.log.WriteHostResult(result("zero", HMAlive, 0)));
    const QString time = HMDateTimeText(Eleventh);
    const QByteArray expected =
        ("[" + time + "]\tSys\tMonitor start\r\n"
         "[" + time + "]\t   \tHost: 10.201.4.1           \t status: Host is alive \t ReplyTime: 12 ms\r\n"
         "[" + time + "]\t   \tHost: myhost               \t status: No answer \r\n"
         "[" + time + "]\t   \tHost: zero                 \t status: Host is alive \r\n").toUtf8();
    EXPECT_EQ(readAll(f.path()), expected);
    EXPECT_TRUE(f.hints.isEmpty());
}

TEST(HostMonLog, HtmlHeaderOnceTableClosedValuesEscaped)
{
    LogFixture f(1);
    ASSERT_TRUE(f.log.WriteSystemMessage("Monitor <start> & \"go\""));
    const QByteArray first = readAll(f.path());
    EXPECT_TRUE(first.startsWith("<html><head>\r\n<meta name=\"GENERATOR\" content=\"Orvell Netvane\">\r\n"));
    EXPECT_TRUE(first.endsWith("  </tr>\r\n</table>\r\n"));
    ASSERT_TRUE(f.log.WriteHostResult(result("<b>x&y</b>", HMAlive, 7)));
    ASSERT_TRUE(f.log.WriteHostResult(result("dead.host", HMUnknownHost, -1)));
    const QByteArray html = readAll(f.path());
    EXPECT_EQ(html.count("<html>"), 1);
    EXPECT_EQ(html.count("</table>"), 1);
    EXPECT_TRUE(html.endsWith("</table>\r\n"));
    EXPECT_EQ(html.count("<!--QxSM-->"), 4);
    EXPECT_EQ(html.count("<!--QxIM-->"), 20);
    EXPECT_TRUE(html.contains("<!--QxSM-->Monitor &lt;start&gt; &amp; &quot;go&quot;<!--QxSM-->"));
    EXPECT_TRUE(html.contains("<!--QxIM-->&lt;b&gt;x&amp;y&lt;/b&gt;<!--QxIM-->"));
    EXPECT_FALSE(html.contains("<b>x"));
    // Alive and dead colours, and the empty reply cell of a dead result.
    EXPECT_TRUE(html.contains("    <td bgcolor=#75C5FF nowrap valign=\"top\" align=\"center\">&nbsp;<font color=#FFFFFF>"
                              "<!--QxIM-->7 ms<!--QxIM--></font>&nbsp;</td>\r\n"));
    EXPECT_TRUE(html.contains("<td bgcolor=#C60063 nowrap valign=\"top\" align=\"center\">&nbsp;<font color=#FFFFFF>"
                              "<!--QxIM--><!--QxIM--></font>&nbsp;</td>\r\n"));
    EXPECT_TRUE(html.contains("<!--QxIM-->Ping (Timeout - 5 sec)<!--QxIM-->"));
    EXPECT_TRUE(html.contains(">Test method</font></strong></td>\r\n"));

    // Well-formed HTML for a strict reader.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is needed";
    QProcess p;
    p.start(xmllint, {"--html", "--noout", f.path()});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardError(), "");
}

TEST(HostMonLog, HtmlTailHandling)
{
    LogFixture f(1);
    struct Case {
        QByteArray before;
        bool cut;
    };
    const Case cases[] = {
        {"<table>\r\n</TABLE>\r\n", true},   // compared in lower case
        {"</table>\r\n", false},              // 10 bytes: not longer than 10
        {"<table>\r\n</table>\r\nx\r\n", false},
    };
    for (const Case& c : cases) {
        QFile out(f.path());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.before);
        out.close();
        ASSERT_TRUE(f.log.WriteSystemMessage("m"));
        const QByteArray after = readAll(f.path());
        const QByteArray kept = c.cut ? c.before.left(c.before.size() - 10) : c.before;
        EXPECT_TRUE(after.startsWith(kept + "  <tr>\r\n")) << c.before.toStdString();
        EXPECT_FALSE(after.contains("<html>")); // no header for an existing file
    }
}

TEST(HostMonLog, TextFileKeepsNoHeaderWhenSwitchedToHtml)
{
    LogFixture f(0);
    ASSERT_TRUE(f.log.WriteSystemMessage("Monitor start"));
    f.log.settings.format = 1;
    ASSERT_TRUE(f.log.WriteSystemMessage("Monitor stop"));
    const QByteArray bytes = readAll(f.path());
    EXPECT_FALSE(bytes.contains("<html>"));
    EXPECT_TRUE(bytes.startsWith("["));
    EXPECT_TRUE(bytes.endsWith("</table>\r\n"));
}

TEST(HostMonLog, FailuresSetTheHintAndWriteNothing)
{
    LogFixture f(0);
    f.log.settings.logFile = "missing-folder/x.log";
    EXPECT_FALSE(f.log.WriteSystemMessage("m"));
    ASSERT_EQ(f.hints.size(), 1);
    EXPECT_EQ(f.hints[0], "Cannot create log file \"" + f.dir.filePath("missing-folder/x.log") + "\"");
    f.log.settings.logFile = "ro.log";
    QFile ro(f.dir.filePath("ro.log"));
    ASSERT_TRUE(ro.open(QIODevice::WriteOnly));
    ro.close();
    ro.setPermissions(QFileDevice::ReadOwner);
    if (::geteuid() != 0) { // root may open it anyway
        EXPECT_FALSE(f.log.WriteSystemMessage("m"));
        EXPECT_EQ(f.hints.last(), "Cannot open log file \"" + f.dir.filePath("ro.log") + "\"");
    }
}

TEST(HostMonLog, ListReportIsEscapedAndWellFormed)
{
    LogFixture f(1);
    const QByteArray html = HostMonHtmlReport("Host Monitor Report", {"Host", "Comment"},
                                              {{"10.201.4.1", "a <b> & \"c\""}, {"h", "</table></html>"}},
                                              f.log.settings.colors, Eleventh);
    EXPECT_TRUE(html.contains("<title>Host Monitor Report</title>"));
    EXPECT_TRUE(html.contains(">a &lt;b&gt; &amp; &quot;c&quot;&nbsp;<"));
    EXPECT_EQ(html.count("</table>"), 1);
    const QString path = f.dir.filePath("hostmon.htm");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(html);
    out.close();
    QProcess p;
    p.start(QStandardPaths::findExecutable("xmllint"), {"--html", "--noout", path});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), "");
}
