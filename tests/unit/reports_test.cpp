// The report writers against golden files built from known results, the HTML
// they write checked by xmllint (and rendered by headless Chromium when it is
// installed), and the file writers' overwrite and append.

#include "app/reports.h"
#include "app/settings.h"
#include "scanners/portreport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

const QString Hostile = QStringLiteral("<script>alert('x')</script>");

ReportContext fixedContext()
{
    QLocale::setDefault(QLocale::c());
    ReportContext ctx;
    ctx.colors = GlobalOptions().HtmlColors.Color;
    ctx.now = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    return ctx;
}

PortScanEvent portEvent(int port, const QString& status, const QStringList& banner = {})
{
    PortScanEvent e{PortScanEvent::Port, QString(), {}};
    e.port.port = port;
    e.port.status = status;
    e.port.bannerLines = banner;
    return e;
}

// A scan's events: a host with its notes, ports (one with a banner, one
// without a number), a summary; a host that was not found; the closing line.
QList<PortScanEvent> portEvents()
{
    return {
        {PortScanEvent::Host, QStringLiteral("127.0.0.1"), {}},
        {PortScanEvent::Note, QStringLiteral("Name    : localhost"), {}},
        {PortScanEvent::Note, QStringLiteral("Ping .... Ok"), {}},
        portEvent(21, QStringLiteral("Ok !     data received.  "),
                  {QStringLiteral("220 FTP ready ") + Hostile, QStringLiteral("  second banner line & more")}),
        portEvent(22, QStringLiteral("Ok !     no data.    (port 22 - Secure Shell)")),
        portEvent(80, QStringLiteral("Ok !   ")),
        portEvent(0, QStringLiteral("Ok !")),
        {PortScanEvent::Summary, QStringLiteral("3 (of 5) open port(s) detected"), {}},
        {PortScanEvent::Host, QStringLiteral("bad.host"), {}},
        {PortScanEvent::Note, QStringLiteral("Address (bad.host) is not a valid IP address"), {}},
        {PortScanEvent::Note, QStringLiteral("Lookup in DNS .. "), {}},
        {PortScanEvent::Summary, QStringLiteral("no open ports found."), {}},
        {PortScanEvent::Closing, QStringLiteral("Done"), {}},
    };
}

PortReportNames portNames()
{
    PortReportNames n;
    n.showDescription = true;
    n.description = [](int port) {
        return port == 21 ? QStringLiteral("File Transfer <ctl>") : port == 22 ? QStringLiteral("Secure Shell") : QString();
    };
    n.name = [](int port) { return QStringLiteral("name%1").arg(port); };
    return n;
}

QList<UdpReportItem> udpItems()
{
    UdpReportItem a;
    a.address = QStringLiteral("127.0.0.1");
    a.name = QStringLiteral("localhost");
    a.replyTime = QStringLiteral("Reply time: 3 ms   ");
    a.ports = {QStringLiteral("Port 53 (domain) - reply: ") + Hostile, QStringLiteral("Port 123 (ntp)")};
    UdpReportItem b;
    b.address = QStringLiteral("127.0.0.2");
    b.replyTime = QStringLiteral("Reply time: <1 ms");
    b.ports = {QStringLiteral("Port 161 (snmp)")};
    UdpReportItem done;
    done.closing = true;
    done.text = QStringLiteral("Done");
    return {a, b, done};
}

ReportList nbList()
{
    ReportList l;
    for (const char* c : {"Host", "Status", "Resource", "Type", "Provider", "Comment", "Local Name", "dwUsage"})
        l.columns << ReportColumn{QString::fromLatin1(c), 100, 0};
    l.rows << ReportRow{{QStringLiteral("Started (at 10:00:00)")}}
           << ReportRow{{QStringLiteral("127.0.0.1 (lab-host)"), QStringLiteral("Ok"), QStringLiteral("\\\\LAB\\public"),
                         QStringLiteral("Disk"), QStringLiteral("Samba"), Hostile, QString(), QStringLiteral("2")}}
           << ReportRow{{QString(), QString(), QStringLiteral("\\\\LAB\\print$"), QStringLiteral("Disk"),
                         QStringLiteral("Samba"), QStringLiteral("Printer Drivers"), QString(), QStringLiteral("2")}}
           << ReportRow{{QStringLiteral("127.0.0.2"), QStringLiteral("No shares")}}
           << ReportRow{{QStringLiteral("Done (at 10:00:05)")}};
    return l;
}

ReportList snmpList()
{
    ReportList l;
    for (const char* c : {"Address", "Community", "Name", "Description", "Uptime"})
        l.columns << ReportColumn{QString::fromLatin1(c), 100, 0};
    l.columns[4].align = 1;
    l.rows << ReportRow{{QStringLiteral("127.0.0.1"), QStringLiteral("public"), QStringLiteral("lab-agent"),
                         QStringLiteral("Linux lab 6.1 ") + Hostile + QStringLiteral(" x86_64 a long description"),
                         QStringLiteral("1 day 02:03:04")}, 0}
           << ReportRow{{QStringLiteral("127.0.0.2"), QStringLiteral("private"), QStringLiteral("b")}, 1}
           << ReportRow{{QStringLiteral("Done")}, 2};
    l.hasImages = true;
    return l;
}

QStringList memoPane()
{
    return {
        QStringLiteral("-------------  CPU Info  -------------"),
        QStringLiteral("Processor : x86_64: 2 cores"),
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral("Vendor: ") + Hostile,
        QStringLiteral("--- Net-work ---"),
        QStringLiteral("A line without colon"),
        QStringLiteral("-----"),
    };
}

struct Report {
    const char* name;  // golden file name
    std::function<QStringList()> make;
    bool html;
};

QList<Report> reports()
{
    const ReportContext ctx = fixedContext();
    return {
        {"port.htm", [=] { return PortHtmlReport(portEvents(), QStringLiteral("Port Scanner Report"), portNames(), ctx); }, true},
        {"udp.htm", [=] { return UdpHtmlReport(udpItems(), QStringLiteral("UDP Scanner Report"), ctx); }, true},
        {"nbscan.htm", [=] { return NBScanHtmlReport(nbList(), ctx); }, true},
        {"list.htm", [=] { return ListViewHtmlReport(snmpList(), QStringLiteral("SNMP Scanner Report"), {0, 3}, ctx); }, true},
        {"memo.htm", [=] { return MemoHtmlReport(memoPane(), QStringLiteral("Local Info"), ctx); }, true},
        {"nbscan.txt", [] { return NBScanTextReport(nbList()); }, false},
        {"snmpscan.txt", [] { return SnmpScanTextReport(snmpList(), 24); }, false},
    };
}

QString goldenPath(const char* name)
{
    return QStringLiteral(NETVANE_SOURCE_DIR "/tests/unit/data/reports/") + QLatin1String(name);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(Reports, WritersMatchTheirGoldenFiles)
{
    const bool update = qEnvironmentVariableIsSet("NETVANE_UPDATE_GOLDEN");
    for (const Report& r : reports()) {
        SCOPED_TRACE(r.name);
        const QByteArray got = LinesBytes(r.make());
        if (update) {
            QFile f(goldenPath(r.name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(got);
            continue;
        }
        EXPECT_EQ(QString::fromUtf8(got).toStdString(), QString::fromUtf8(readAll(goldenPath(r.name))).toStdString());
    }
}

TEST(Reports, HostileTextComesOutEscaped)
{
    for (const Report& r : reports()) {
        if (!r.html) continue;
        SCOPED_TRACE(r.name);
        const QString html = r.make().join(QLatin1Char('\n'));
        EXPECT_FALSE(html.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
        EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;")));
        EXPECT_TRUE(html.contains(QStringLiteral("charset=utf-8")));
    }
}

// xmllint --html reports every parse error (unclosed or stray tags) on stderr.
TEST(Reports, XmllintFindsNoErrorInAnyHtmlReport)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is missing (libxml2-utils)";
    QTemporaryDir dir;
    for (const Report& r : reports()) {
        if (!r.html) continue;
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(QLatin1String(r.name));
        QString error;
        ASSERT_TRUE(WriteReportFile(path, LinesBytes(r.make()), false, &error)) << error.toStdString();
        QProcess p;
        p.start(xmllint, {QStringLiteral("--html"), QStringLiteral("--noout"), path});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(p.readAllStandardError().toStdString(), "");
    }
}

// Chromium renders each report to a picture; skipped where it is not installed.
TEST(Reports, EveryHtmlReportRendersInHeadlessChromium)
{
    QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed (scripts/packages/build.txt lists it)";
    QTemporaryDir dir;
    for (const Report& r : reports()) {
        if (!r.html) continue;
        SCOPED_TRACE(r.name);
        const QString path = dir.filePath(QLatin1String(r.name));
        ASSERT_TRUE(WriteReportFile(path, LinesBytes(r.make()), false, nullptr));
        const QString shot = path + QStringLiteral(".png");
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--user-data-dir=") + dir.filePath(QStringLiteral("profile")),
                           QStringLiteral("--window-size=900,700"), QStringLiteral("--screenshot=") + shot,
                           QStringLiteral("file://") + path});
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        const QByteArray png = readAll(shot);
        EXPECT_GT(png.size(), 1000);
        EXPECT_TRUE(png.startsWith("\x89PNG"));
    }
}

TEST(Reports, MemoSectionsAndSplits)
{
    const ReportContext ctx = fixedContext();
    const QString html = MemoHtmlReport(memoPane(), QStringLiteral("t"), ctx).join(QLatin1Char('\n'));
    // Dashes are removed from a section title, inside it too.
    EXPECT_TRUE(html.contains(QStringLiteral(">CPU Info</font>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Network</font>")));
    // Split at the first colon, neither side trimmed.
    EXPECT_TRUE(html.contains(QStringLiteral(">Processor </font>")));
    EXPECT_TRUE(html.contains(QStringLiteral("> x86_64: 2 cores</font>")));
    // Two blank lines before a line give one spacer row.
    EXPECT_EQ(html.count(QStringLiteral("> &nbsp; </font>")), 1);
}

TEST(Reports, PortRowNameFollowsTheOptions)
{
    const ReportContext ctx = fixedContext();
    struct Case {
        bool showDescription, showHostMessages;
        int showName;
        QString expected;
    } cases[] = {
        {true, true, 1, QStringLiteral("Secure Shell")},
        {false, false, 1, QStringLiteral("Secure Shell")},
        {false, true, 1, QStringLiteral("name22")},
        {false, true, 0, QString()},
    };
    for (const Case& c : cases) {
        PortReportNames n = portNames();
        n.showDescription = c.showDescription;
        n.showHostMessages = c.showHostMessages;
        n.showName = c.showName;
        const QStringList out =
            PortHtmlReport({portEvent(22, QStringLiteral("Ok !     no data.    (port 22)"))}, QStringLiteral("t"), n, ctx);
        const QString row = out.filter(QStringLiteral(">22</font>")).value(0);
        ASSERT_FALSE(row.isEmpty());
        const QString f = QStringLiteral("<font color=") + ctx.c(8) + QStringLiteral(">");
        EXPECT_TRUE(row.contains(f + c.expected + QStringLiteral("</font>"))) << row.toStdString();
        // The status keeps the blanks before the bracket.
        EXPECT_TRUE(row.endsWith(f + QStringLiteral("Ok !     no data.    "))) << row.toStdString();
    }
}

TEST(Reports, SnmpTextTableWidths)
{
    const QStringList out = SnmpScanTextReport(snmpList(), 10);
    // The description column is cut to the limit; the others fit their longest text.
    EXPECT_EQ(out.at(1), QStringLiteral("Address   |Community |Name      |Descriptio |Uptime         |"));
    EXPECT_EQ(out.at(0).size(), 9 + 9 + 9 + 10 + 14 + 5 * 2);
    EXPECT_EQ(out.at(3), QStringLiteral("127.0.0.1  public     lab-agent  Linux lab   1 day 02:03:04"));
    EXPECT_EQ(out.at(4), QStringLiteral("127.0.0.2  private    b"));
    // The last row (just "Done") is written; an empty last row is not.
    EXPECT_EQ(out.at(5), QStringLiteral("Done"));
    ReportList l = snmpList();
    l.rows << ReportRow{{QString(), QStringLiteral("  ")}};
    EXPECT_EQ(SnmpScanTextReport(l, 10).size(), out.size());
}

TEST(Reports, NBScanTextFieldsArePaddedNeverCut)
{
    ReportList l = nbList();
    l.rows[1].cells[0] = QString(40, QLatin1Char('h'));
    const QStringList out = NBScanTextReport(l);
    EXPECT_EQ(out.at(1), QString(156, QLatin1Char('-')));
    EXPECT_TRUE(out.at(3).startsWith(QString(40, QLatin1Char('h')) + QStringLiteral(" Ok              \\\\LAB")));
    EXPECT_EQ(out.size(), 2 + l.rows.size());
}

TEST(Reports, ListCsvAndJsonQuoteTheirValues)
{
    ReportList l;
    l.columns << ReportColumn{QStringLiteral("Host")} << ReportColumn{QStringLiteral("Comment")};
    l.rows << ReportRow{{QStringLiteral("a,b"), QStringLiteral("say \"hi\"")}} << ReportRow{{QStringLiteral("c")}};
    EXPECT_EQ(ListCsv(l), QStringLiteral("Host,Comment\r\n\"a,b\",\"say \"\"hi\"\"\"\r\nc,\r\n"));
    EXPECT_EQ(ListJson(l),
              QStringLiteral("[\n{\"Host\":\"a,b\",\"Comment\":\"say \\\"hi\\\"\"},\n{\"Host\":\"c\",\"Comment\":\"\"}\n]\n"));
    ResultRecord r;
    r.kind = QStringLiteral("port");
    r.add(QStringLiteral("host"), QStringLiteral("127.0.0.1")).add(QStringLiteral("port"), 22);
    EXPECT_EQ(RecordsCsv({QStringLiteral("host"), QStringLiteral("port")}, {r}), QStringLiteral("host,port\r\n127.0.0.1,22\r\n"));
    EXPECT_TRUE(RecordsJson({r}).startsWith(QStringLiteral("[\n{")));
    EXPECT_EQ(RecordsJson({}), QStringLiteral("[]\n"));
}

TEST(Reports, AppendAndOverwrite)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("a.log"));
    QString error;
    ASSERT_TRUE(AppendLinesToFile({QStringLiteral("one")}, path, &error));   // created
    ASSERT_TRUE(AppendLinesToFile({}, path, &error));                          // nothing at all
    ASSERT_TRUE(AppendLinesToFile({QStringLiteral("two"), QStringLiteral("three")}, path, &error));
    EXPECT_EQ(readAll(path), QByteArray("\r\n\r\none\r\n\r\n\r\ntwo\r\nthree\r\n"));
    ASSERT_TRUE(WriteReportFile(path, "x\r\n", true, &error));
    EXPECT_TRUE(readAll(path).endsWith("three\r\nx\r\n"));
    ASSERT_TRUE(WriteReportFile(path, "new\r\n", false, &error));
    EXPECT_EQ(readAll(path), QByteArray("new\r\n"));
}

// A write that fails half-way (the file size limit, which binds root too)
// leaves the old file whole and says why.
TEST(Reports, FailedOverwriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("keep.log"));
    ASSERT_TRUE(WriteReportFile(path, "old contents\r\n", false, nullptr));
    const QByteArray big(256 * 1024, 'n');

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool ok = WriteReportFile(path, big, false, &error);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(path), QByteArray("old contents\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.log")});
}

} // namespace
