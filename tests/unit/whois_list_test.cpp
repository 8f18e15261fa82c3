// WhoIs domain servers: the choice of a server for a query, the "WhoIs.Lst"
// file, query lines, referrals and the parts of server texts.
#include "clients/whoislist.h"

#include "qtprint.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

WhoisListRow row(const char* domain, const char* server, int depth, const char* port = "43", const char* ips = "No")
{
    return WhoisListRow{QString::fromLatin1(domain), QString::fromLatin1(server), QString::fromLatin1(port),
                        QString::fromLatin1(ips), QString::number(depth), QString()};
}

TWhoisRecord builtIn(const char* domain, const char* server, int depth)
{
    return TWhoisRecord{QString::fromLatin1(domain), QString::fromLatin1(server), 43, false, depth};
}

// A dotted name of `count` labels ending in ".de": "l1.l2. ... .de".
QString labels(int count)
{
    QStringList parts;
    for (int i = 1; i < count; ++i) parts << QStringLiteral("l%1").arg(i);
    parts << QStringLiteral("de");
    return parts.join(QLatin1Char('.'));
}

struct ChoiceCase {
    const char* name;
    QString query;
    QList<WhoisListRow> user;
    QList<TWhoisRecord> builtIn;
    QString server; // empty: nothing found
    int depth = 0;
};

} // namespace

TEST(FindWhoisServer, EdgeCases)
{
    const QList<TWhoisRecord> none;
    const QList<TWhoisRecord> stock = {builtIn(".com", "builtin-com", 2), builtIn(".uk", "builtin-uk", 3),
                                       builtIn(".de", "builtin-de", 2), builtIn(".co.za", "builtin-coza", 3)};
    const QList<ChoiceCase> cases = {
        {"a depth-3 zone row takes a third-level name", "www.example.co.uk",
         {row(".co.uk", "nominet", 3)}, none, "nominet", 3},
        {"a later row with a larger depth wins", "a.b.example.com",
         {row(".com", "com-2", 2), row(".com", "com-3", 3)}, none, "com-3", 3},
        {"equal domain and depth: the first stays", "example.com",
         {row(".com", "first", 2), row(".com", "second", 2)}, none, "first", 2},
        {"the walk ends once the choice covers every label", "example.com",
         {row(".com", "com-2", 2), row(".com", "com-3", 3)}, none, "com-2", 2},
        {"a deeper zone after its parent of lower depth is taken", "ox.ac.uk",
         {row(".uk", "uk", 2), row(".ac.uk", "janet", 3)}, none, "janet", 3},
        {"a deeper zone after its parent of depth 3 is not taken", "ox.ac.uk",
         {row(".uk", "uk", 3), row(".ac.uk", "janet", 3)}, none, "uk", 3},
        {"a deeper zone before its parent is taken", "ox.ac.uk",
         {row(".ac.uk", "janet", 3), row(".uk", "uk", 3)}, none, "janet", 3},
        {"a domain inside the query but no suffix of it", "example.dev",
         {row(".de", "denic", 2)}, none, QString(), 0},
        {"letter case of the query does not matter", "WWW.Example.DE",
         {row(".de", "denic", 2)}, none, "denic", 2},
        {"user rows are matched against '.' + query", "de",
         {row(".de", "denic", 2)}, none, "denic", 2},
        {"built-in rows are matched against the query itself", "de", {}, stock, QString(), 0},
        {"built-in rows when no user row matches", "example.co.za",
         {row(".org", "pir", 2)}, stock, "builtin-coza", 3},
        {"a user row hides deeper built-in rows", "example.co.uk",
         {row(".co.uk", "user-couk", 2)}, stock, "user-couk", 2},
        {"no row at all", "example.zz", {row(".de", "denic", 2)}, stock, QString(), 0},
        {"the suffix list holds 32 entries: a 40-label name still finds its TLD", labels(40),
         {row(".de", "denic", 2)}, none, "denic", 2},
        {"a row of 33 labels lies beyond the 32 suffixes", labels(34),
         {row(qPrintable(QLatin1Char('.') + LastLabels(labels(34), 33)), "deep", 16)}, none, QString(), 0},
        {"a row of 32 labels is within them", labels(34),
         {row(qPrintable(QLatin1Char('.') + LastLabels(labels(34), 32)), "deep", 16)}, none, "deep", 16},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const WhoisServerChoice choice = FindWhoisServer(c.query, c.user, c.builtIn);
        EXPECT_TRUE(choice.error.isEmpty()) << qPrintable(choice.error);
        EXPECT_EQ(choice.found, !c.server.isEmpty());
        EXPECT_EQ(choice.record.Server, c.server);
        if (choice.found) {
            EXPECT_EQ(choice.record.MaxDepth, c.depth);
        }
    }
}

TEST(FindWhoisServer, UnreadableRows)
{
    // A row is read when the walk reaches it: a bad number stops the search with its error.
    const WhoisServerChoice bad =
        FindWhoisServer(QStringLiteral("www.example.de"), {row(".com", "a", 2), row(".de", "b", 2, "4x3")}, {});
    EXPECT_FALSE(bad.found);
    EXPECT_EQ(bad.error, QStringLiteral("'4x3' is not a valid integer value"));
    const WhoisServerChoice depth =
        FindWhoisServer(QStringLiteral("example.de"), {WhoisListRow{".de", "b", "43", "No", "two", ""}}, {});
    EXPECT_EQ(depth.error, QStringLiteral("'two' is not a valid integer value"));
    // Once nothing deeper can be found the walk stops, and later rows are not read.
    const WhoisServerChoice stopped =
        FindWhoisServer(QStringLiteral("example.de"), {row(".de", "denic", 2), row(".com", "x", 2, "bad")}, {});
    EXPECT_TRUE(stopped.found);
    EXPECT_TRUE(stopped.error.isEmpty());
    EXPECT_EQ(stopped.record.Server, QStringLiteral("denic"));
}

TEST(WhoisRows, ReadIntoRecords)
{
    TWhoisRecord r;
    QString error;
    for (const char* yes : {"Yes", "yes", "YES", " yEs "}) {
        ASSERT_TRUE(WhoisRowToRecord(row(".DE", " whois.denic.de ", 3, "4343", yes), &r, &error));
        EXPECT_TRUE(r.AllowIP) << yes;
    }
    EXPECT_EQ(r, (TWhoisRecord{".de", "whois.denic.de", 4343, true, 3}));
    for (const char* no : {"No", "", "y", "true"}) {
        ASSERT_TRUE(WhoisRowToRecord(row(".de", "s", 2, "43", no), &r, &error));
        EXPECT_FALSE(r.AllowIP) << no;
    }
    EXPECT_FALSE(WhoisRowToRecord(row(".de", "s", 2, "70000"), &r, &error));
    EXPECT_EQ(error, QStringLiteral("'70000' is not a valid port number"));

    WhoisListModel list;
    list.setRows({row(".de", "s", 2)});
    EXPECT_FALSE(list.record(1, &r, &error));
    EXPECT_EQ(error, QStringLiteral("WhoisList: Index is out of range"));
    EXPECT_FALSE(list.record(-1, &r, &error));
    EXPECT_TRUE(list.record(0, &r, &error));
}

TEST(WhoisListFile, RoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("WhoIs.Lst"));
    WhoisListModel list;
    const QList<WhoisListRow> rows = {
        row(".co.uk", "whois.nic.uk", 3),
        WhoisListRow{".lab", "whois.lab.test", "4343", "Yes", "2", "comment with\ttab and ;semicolon"},
        WhoisListRow{".empty", "srv", "43", "No", "2", QString()},
    };
    list.setRows(rows);
    QString error;
    ASSERT_TRUE(list.save(path, &error)) << qPrintable(error);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.first(), QByteArray(";FileVer = 1.5"));
    EXPECT_EQ(lines.at(1), QByteArray(".co.uk\twhois.nic.uk\t43\tNo\t3\t"));

    WhoisListModel back;
    ASSERT_TRUE(back.load(path, &error)) << qPrintable(error);
    QList<WhoisListRow> expected = rows;
    expected[1].comments = QStringLiteral("comment with tab and ;semicolon"); // a tab would split the field
    EXPECT_EQ(back.rows(), expected);
}

TEST(WhoisListFile, Reading)
{
    const QString text = QStringLiteral(";FileVer = 1.5\r\n"
                                        "; a comment line\r\n"
                                        "\r\n"
                                        "   \t  \n"
                                        "  .de \t whois.denic.de\t43 \t yes\t2\t German registry \n"
                                        ".mt\twhois.nic.org.mt\t43\tNo\t3\n"
                                        ".x\ts\t43\tNo\t2\tcomment\twith\ttabs\n"
                                        ".short\tonly-server\n");
    const QList<WhoisListRow> rows = WhoisListModel::parse(text);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (WhoisListRow{".de", "whois.denic.de", "43", "yes", "2", "German registry"}));
    EXPECT_EQ(rows[1].comments, QString()); // no Comments field: empty
    EXPECT_EQ(rows[2].comments, QStringLiteral("comment\twith\ttabs"));
    EXPECT_EQ(rows[3], (WhoisListRow{".short", "only-server", "", "", "", ""}));

    WhoisListModel list;
    list.setRows(rows);
    QString error;
    EXPECT_FALSE(list.load(QStringLiteral("/nonexistent/WhoIs.Lst"), &error));
    EXPECT_EQ(error, QStringLiteral("Error: Cannot open file \"WhoIs.Lst\""));
    EXPECT_EQ(list.rows(), rows); // kept
    EXPECT_FALSE(list.save(QStringLiteral("/nonexistent/folder/WhoIs.Lst"), &error));
    EXPECT_EQ(error, QStringLiteral("Error: Cannot save file \"/nonexistent/folder/WhoIs.Lst\""));
}

TEST(WhoisListFile, ShippedListReads)
{
    WhoisListModel list;
    QString error;
    ASSERT_TRUE(list.load(QStringLiteral(NETVANE_SOURCE_DIR "/data/WhoIs.Lst"), &error)) << qPrintable(error);
    ASSERT_FALSE(list.rows().isEmpty());
    for (int i = 0; i < list.rowCount(); ++i) {
        TWhoisRecord r;
        ASSERT_TRUE(list.record(i, &r, &error)) << qPrintable(error);
        EXPECT_TRUE(r.Domain.startsWith(QLatin1Char('.'))) << qPrintable(r.Domain);
        EXPECT_FALSE(r.Server.isEmpty());
        EXPECT_GE(r.MaxDepth, 2);
        EXPECT_LE(r.MaxDepth, 16);
    }
}

TEST(WhoisServers, BuiltInRows)
{
    QSet<QString> seen;
    for (const TWhoisRecord& r : BuiltInWhoisServers()) {
        EXPECT_TRUE(r.Domain.startsWith(QLatin1Char('.')) && r.Domain == r.Domain.toLower()) << qPrintable(r.Domain);
        EXPECT_FALSE(seen.contains(r.Domain)) << "listed twice: " << qPrintable(r.Domain);
        seen.insert(r.Domain);
        EXPECT_TRUE(r.MaxDepth == 2 || r.MaxDepth == 3) << qPrintable(r.Domain);
        EXPECT_EQ(r.Port, 43);
    }
    // The servers with their own query forms are the ones their domains name.
    const auto server = [](const char* query) { return FindWhoisServer(QString::fromLatin1(query), {}).record.Server; };
    EXPECT_EQ(server("example.de"), QLatin1String(WhoisServers::Denic));
    EXPECT_EQ(server("example.dk"), QLatin1String(WhoisServers::DKHostmaster));
    EXPECT_EQ(server("example.com.mt"), QLatin1String(WhoisServers::Malta));
    EXPECT_EQ(server("john.smith.name"), QLatin1String(WhoisServers::DotName));
    EXPECT_EQ(server("example.com"), QLatin1String(WhoisServers::VerisignGrs));
}

TEST(WhoisNames, LastLabels)
{
    const struct {
        const char* name;
        int count;
        const char* expected;
    } cases[] = {
        {"w.x.y.z", 3, "x.y.z"}, {"w.x.y.z", 4, "w.x.y.z"}, {"y.z", 3, "y.z"}, {"z", 2, "z"},
        {"w.x.y.z", 1, "z"},     {"a..b", 2, ".b"},         {"a.b", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastLabels(QString::fromLatin1(c.name), c.count), QString::fromLatin1(c.expected))
            << c.name << " " << c.count;
}

TEST(WhoisNames, AddressQueries)
{
    for (const char* yes : {"10.1.2.3", "0.0.0.0", "255.255.255.255", "192.000.002.001"})
        EXPECT_TRUE(IsWhoisAddressQuery(QString::fromLatin1(yes))) << yes;
    for (const char* no : {"256.1.1.1", "1.2.3", "12345", "1.2.3.4.5", "1.2.3.x", "example.com", "", "1.2.3.4 "})
        EXPECT_FALSE(IsWhoisAddressQuery(QString::fromLatin1(no))) << no;
}

TEST(WhoisQueryLine, FormsByServerName)
{
    const struct {
        const char* server;
        QByteArray line;
    } cases[] = {
        {"whois.nic.org.mt", "q.example\n"},
        {"whois.dk-hostmaster.dk", "--show-handles q.example\r\n"},
        {"WHOIS.DENIC.DE", "-C UTF-8 -T dn,ace q.example\r\n"},
        {" whois.denic.de ", "-C UTF-8 -T dn,ace q.example\r\n"},
        {"whois.nic.name", "domain = q.example\r\n"},
        {"Whois.Verisign-Grs.com", "domain q.example\r\n"},
        {"whois.iana.org", "q.example\r\n"},
        {"192.0.2.1", "q.example\r\n"},
        {"whois.denic.de.evil", "q.example\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WhoisQueryLine(QString::fromLatin1(c.server), QStringLiteral("q.example")), c.line) << c.server;
    EXPECT_EQ(WhoisQueryLine(QStringLiteral("whois.denic.de"), QStringLiteral("bücher.de")),
              QByteArray("-C UTF-8 -T dn,ace b\xc3\xbc" "cher.de\r\n"));
}

TEST(WhoisServerText, HostAndPort)
{
    const struct {
        const char* text;
        bool ok;
        const char* host;
        quint16 port;
    } cases[] = {
        {"whois.example", true, "whois.example", 43}, {" whois.example:4343 ", true, "whois.example", 4343},
        {"10.0.0.1:43", true, "10.0.0.1", 43},        {"host:0", false, "", 43},
        {"host:65536", false, "", 43},                {"host:x", false, "", 43},
        {":43", false, "", 43},                       {"", false, "", 43},
        {"::1", true, "::1", 43},
    };
    for (const auto& c : cases) {
        QString host;
        quint16 port = 0;
        EXPECT_EQ(SplitWhoisServer(QString::fromLatin1(c.text), &host, &port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(WhoisReferral, Lines)
{
    const struct {
        const char* answer;
        const char* host; // "" for none
        quint16 port;
    } cases[] = {
        {"NetRange: x\nReferralServer:  whois://whois.ripe.net\nOrgName: y\n", "whois.ripe.net", 43},
        {"ReferralServer: whois://whois.example.net:4343/\n", "whois.example.net", 4343},
        {"ReferralServer: rwhois://rwhois.example.net:4321\n", "", 43},
        {"   Registrar WHOIS Server: whois.registrar.nvlab.test\r\n", "whois.registrar.nvlab.test", 43},
        {"registrar whois server: WHOIS.Example.COM\n", "WHOIS.Example.COM", 43},
        {"Registrar WHOIS Server: \nRegistrar URL: http://x\n", "", 43},
        {"Registrar WHOIS Server: http://whois.example.com/\n", "", 43},
        {"Registrar WHOIS Server: evil host name\n", "", 43},
        {"Registrar WHOIS Server: -dash.example\n", "", 43},
        // The first usable line counts.
        {"ReferralServer: rwhois://r.example:4321\nReferralServer: whois://w.example\n", "w.example", 43},
        {"Domain Name: example.com\n", "", 43},
    };
    for (const auto& c : cases) {
        QString host;
        quint16 port = 0;
        const bool found = FindWhoisReferral(QString::fromUtf8(c.answer), &host, &port);
        EXPECT_EQ(found, *c.host != 0) << c.answer;
        if (found) {
            EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.answer;
            EXPECT_EQ(port, c.port) << c.answer;
        }
    }
}

TEST(WhoisList, UpdateMail)
{
    const QUrl url = WhoisUpdateMailUrl({row(".de", "whois.denic.de", 2), WhoisListRow{".x", "s", "43", "Yes", "3", "a & b"}});
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QString::fromLatin1(WhoisListMailAddress));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject")), QStringLiteral("WhoisUpdate"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("\".de :: whois.denic.de :: 43 :: No :: 2 :: \r\n.x :: s :: 43 :: Yes :: 3 :: a & b\r\n\""));
}
