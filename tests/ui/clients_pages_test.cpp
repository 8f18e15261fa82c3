// The WhoIs and Finger pages on the main window, the domain edit dialog and
// the WhoIs list commands. Servers run on the loopback interface.

#include "uitestenv.h"

#include "app/settings.h"
#include "clients/ui/whoisdlg.h"
#include "clients/whoislist.h"
#include "uikit/helpLib2.h"
#include "uikit/shellhooks.h"
#include "uikit/textpane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>

using namespace uitest;

namespace {

// Answers the first line of each connection with a fixed text and closes.
class AnswerServer : public QObject {
public:
    AnswerServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    received += s->readAll();
                    if (!received.endsWith('\n')) return;
                    s->write("% answer\r\nline two\n");
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    QByteArray received;

private:
    QTcpServer server_;
};

QStringList paneLines(ToolPage* page)
{
    QStringList out;
    for (int i = 0; i < page->pane()->lineCount(); ++i) out << page->pane()->line(i);
    return out;
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// Answers each HTTP request with `reply`; with `stall` it sends only the first
// part of the body and keeps the connection open.
class HttpServer : public QObject {
public:
    explicit HttpServer(QByteArray reply) : reply_(std::move(reply))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    received += s->readAll();
                    if (!received.contains("\r\n\r\n")) return;
                    s->write(reply_);
                    if (!stall) s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, this, [this, s] {
                    closed = true;
                    s->deleteLater();
                });
            }
        });
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path); }
    QByteArray received;
    bool stall = false;
    bool closed = false;

private:
    QByteArray reply_;
    QTcpServer server_;
};

WhoisListRow row(const QString& domain, const QString& server, const QString& port, const QString& ips = "No")
{
    return WhoisListRow{domain, server, port, ips, QStringLiteral("3"), QStringLiteral("note")};
}

} // namespace

class ClientsPagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        freshSettings();
        UserWhoisList().setRows({});
    }

    void whoisManualServer()
    {
        AnswerServer server;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(WhoIsPageIndex);
        QVERIFY(page->available());
        auto* autoDetect = page->widget()->findChild<QCheckBox*>(QStringLiteral("AutoWhoIs"));
        QVERIFY(autoDetect);
        // The server box offers the public servers; it is used only without detection.
        QCOMPARE(items(page->box2()), WhoisServerChoices());
        autoDetect->setChecked(true);
        QVERIFY(!page->box2()->isEnabled());
        autoDetect->setChecked(false);
        QVERIFY(page->box2()->isEnabled());

        const QString address = QStringLiteral("127.0.0.1:%1").arg(server.port());
        page->box1()->setEditText(QStringLiteral(" a.b.example.lab "));
        page->box2()->setEditText(QStringLiteral(" ") + address);
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(server.received, QByteArray("a.b.example.lab\r\n"));
        QCOMPARE(paneLines(page), (QStringList{"connect to 127.0.0.1", "", "% answer", "line two", ""}));
        // Both boxes keep what was sent; the server box remembers it for this session.
        QCOMPARE(page->box1()->itemText(0), QStringLiteral("a.b.example.lab"));
        QCOMPARE(page->box2()->currentText(), address);
        QCOMPARE(page->box2()->itemText(0), address);
    }

    void whoisDetectionShortensTheQuery()
    {
        AnswerServer server;
        UserWhoisList().setRows({row(".lab", "127.0.0.1", QString::number(server.port()))});
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(WhoIsPageIndex);
        page->widget()->findChild<QCheckBox*>(QStringLiteral("AutoWhoIs"))->setChecked(true);
        page->box1()->setEditText(QStringLiteral("www.a.b.example.lab"));
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(server.received, QByteArray("b.example.lab\r\n"));
        QCOMPARE(page->box1()->currentText(), QStringLiteral("b.example.lab"));
        QCOMPARE(paneLines(page).mid(0, 3),
                 (QStringList{"Looking for WhoIs server ...", "connect to 127.0.0.1", ""}));
    }

    void whoisUnreadableRowShowsAMessage()
    {
        UserWhoisList().setRows({row(".lab", "127.0.0.1", QStringLiteral("4x3"))});
        auto w = initialisedWindow();
        FakeAsker fake;
        ToolPage* page = w->toolPage(WhoIsPageIndex);
        page->widget()->findChild<QCheckBox*>(QStringLiteral("AutoWhoIs"))->setChecked(true);
        page->box1()->setEditText(QStringLiteral("example.lab"));
        page->start();
        QVERIFY(waitIdle(page));
        QCOMPARE(fake.texts("error"), QStringList{"'4x3' is not a valid integer value"});
        QVERIFY(!paneLines(page).contains("connect to 127.0.0.1"));
        QVERIFY(page->startButton()->isVisibleTo(page->widget()));
    }

    void fingerStopBeforeTheLookupAnswers()
    {
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(FingerPageIndex);
        QVERIFY(page->available());
        QVERIFY(page->useList() && !page->useList()->isEnabled());
        page->box1()->setEditText(QStringLiteral(" ada@127.0.0.1 "));
        page->start();
        QVERIFY(page->isRunning());
        page->stop();
        QVERIFY(waitIdle(page));
        QTest::qWait(50); // the abandoned lookup's answer comes and is dropped
        QCOMPARE(paneLines(page), (QStringList{"Looking up 127.0.0.1 ...", "Canceled by user", ""}));
        QCOMPARE(page->box1()->itemText(0), QStringLiteral("ada@127.0.0.1"));
    }

    void httpPageShowsTheReplyAsText()
    {
        HttpServer server("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 24\r\nConnection: close\r\n\r\n"
                          "<p>first<br>second</p>\n\n");
        Options().HTTP.ShowTags = false;
        Options().HTTP.Agent = QStringLiteral("PageTest/1");
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(HttpPageIndex);
        QVERIFY(page->available());
        page->box1()->setEditText(QStringLiteral(" ") + server.url("/x") + QStringLiteral(" "));
        page->start();
        QVERIFY(page->stopButton()->isVisibleTo(page->widget()));
        QVERIFY(waitIdle(page));
        QVERIFY(server.received.startsWith("GET /x HTTP/1.1\r\n"));
        QVERIFY(server.received.contains("\r\nUser-Agent: PageTest/1\r\n"));
        const QStringList lines = paneLines(page);
        QCOMPARE(lines.size(), 8);
        QCOMPARE(lines[0], QStringLiteral("Requesting ") + server.url("/x") + QStringLiteral(" .. Ok"));
        QVERIFY(lines[1].startsWith(QStringLiteral("Reply received (reply time: ")));
        QCOMPARE(lines[2], QString(lines[1].size(), QLatin1Char('-')));
        QCOMPARE(lines.mid(3, 3), (QStringList{"first", "second", ""}));
        QVERIFY(lines[6].startsWith(QStringLiteral("Times: DNS ")));
        QCOMPARE(lines[7], QString());
        // The URL setting takes the text, and the box keeps it in its history.
        QCOMPARE(Options().HTTP.URL, server.url("/x"));
        QCOMPARE(page->box1()->itemText(0), server.url("/x"));
    }

    void httpStopDuringAStalledBody()
    {
        HttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part");
        server.stall = true;
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(HttpPageIndex);
        page->box1()->setEditText(server.url("/slow"));
        page->start();
        QTRY_VERIFY_WITH_TIMEOUT(!server.received.isEmpty(), 10000);
        page->stop();
        QVERIFY(waitIdle(page));
        QCOMPARE(paneLines(page), (QStringList{"Requesting " + server.url("/slow") + " .. ", "Canceled by user", ""}));
        // The transfer was ended, not left running: the server sees the connection close.
        QTRY_VERIFY_WITH_TIMEOUT(server.closed, 10000);
        QCOMPARE(paneLines(page).size(), 3);
    }

    void httpLaunchBrowser()
    {
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl& url) {
            opened << url;
            return true;
        });
        auto w = initialisedWindow();
        ToolPage* page = w->toolPage(HttpPageIndex);
        page->box1()->setEditText(QStringLiteral("  web.example.lab/a "));
        runShellHook(ShellHook::LaunchBrowser, *w);
        page->box1()->setEditText(QStringLiteral("HTTPS://web.example.lab/"));
        runShellHook(ShellHook::LaunchBrowser, *w);
        setUrlOpener(nullptr);
        QCOMPARE(opened, (QList<QUrl>{QUrl("http://web.example.lab/a"), QUrl("HTTPS://web.example.lab/")}));
    }

    void dialogChecksItsFields()
    {
        FakeAsker fake;
        TWhoIsServerDlg dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Domain properties"));
        QCOMPARE(dlg.PortEdit->value(), 43);
        QCOMPARE(dlg.PartsEdit->value(), 2);
        QCOMPARE(dlg.PortEdit->minimum(), 1);
        QCOMPARE(dlg.PortEdit->maximum(), 65535);
        QCOMPARE(dlg.PartsEdit->minimum(), 2);
        QCOMPARE(dlg.PartsEdit->maximum(), 16);
        QVERIFY(!dlg.SupportIPChk->isChecked());

        dlg.DomainEdit->setText(QStringLiteral("   "));
        dlg.ServerEdit->setText(QStringLiteral("whois.example"));
        dlg.OkBtnClick();
        QCOMPARE(fake.texts("error"), QStringList{"Error: Undefined domain name"});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(dlg.focusWidget(), dlg.DomainEdit);

        dlg.DomainEdit->setText(QStringLiteral(" Co.UK "));
        dlg.ServerEdit->setText(QStringLiteral("  "));
        dlg.OkBtnClick();
        QCOMPARE(fake.texts("error").last(), QStringLiteral("Error: Undefined WhoIs server"));
        QCOMPARE(dlg.focusWidget(), dlg.ServerEdit);
        QCOMPARE(dlg.DomainEdit->text(), QStringLiteral("co.uk")); // trimmed and lower case, written back

        dlg.ServerEdit->setText(QStringLiteral(" whois.nic.uk "));
        dlg.OkBtnClick();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.row(), (WhoisListRow{".co.uk", "whois.nic.uk", "43", "No", "2", ""}));
    }

    void listCommands()
    {
        FakeAsker fake;
        WhoisListModel list;
        // Add: the dialog comes with Add's preset; OK appends the row.
        fake.onExec = [](QDialog& d) {
            auto& dlg = static_cast<TWhoIsServerDlg&>(d);
            if (dlg.PortEdit->value() != 43 || dlg.PartsEdit->value() != 2 || !dlg.DomainEdit->text().isEmpty())
                return int(QDialog::Rejected);
            dlg.DomainEdit->setText(QStringLiteral("Lab"));
            dlg.ServerEdit->setText(QStringLiteral("whois.lab"));
            dlg.PortEdit->setValue(4343);
            dlg.PartsEdit->setValue(3);
            dlg.SupportIPChk->setChecked(true);
            dlg.CommentEdit->setText(QStringLiteral("lab server"));
            dlg.OkBtnClick();
            return dlg.result();
        };
        QVERIFY(WhoisListCommands::Add(nullptr, list));
        QCOMPARE(list.rows(), (QList<WhoisListRow>{{".lab", "whois.lab", "4343", "Yes", "3", "lab server"}}));
        QCOMPARE(list.headerData(WhoisListModel::IPsColumn, Qt::Horizontal).toString(), QStringLiteral("IPs Allowed"));

        // Edit: needs a selection; a bad number is shown and the dialog still opens.
        fake.records.clear();
        QVERIFY(!WhoisListCommands::Edit(nullptr, list, {}));
        QCOMPARE(fake.texts("information"), QStringList{"Please select a record"});
        list.appendRow(row(".bad", "s", QStringLiteral("4x3"), QStringLiteral("YES")));
        fake.records.clear();
        fake.onExec = [](QDialog& d) {
            auto& dlg = static_cast<TWhoIsServerDlg&>(d);
            if (!dlg.SupportIPChk->isChecked() || dlg.DomainEdit->text() != QLatin1String(".bad"))
                return int(QDialog::Rejected);
            dlg.ServerEdit->setText(QStringLiteral("fixed"));
            dlg.OkBtnClick();
            return dlg.result();
        };
        QVERIFY(WhoisListCommands::Edit(nullptr, list, {1}));
        QCOMPARE(fake.records.size(), 2);
        QCOMPARE(fake.records[0].text, QStringLiteral("'4x3' is not a valid integer value"));
        QCOMPARE(fake.records[1].kind, QStringLiteral("exec"));
        QCOMPARE(list.row(1), (WhoisListRow{".bad", "fixed", "43", "Yes", "3", "note"}));

        // Delete: one row at once, several after a question.
        list.appendRow(row(".third", "t", QStringLiteral("43")));
        fake.records.clear();
        fake.answers = {false};
        QVERIFY(!WhoisListCommands::Delete(nullptr, list, {0, 2}));
        QCOMPARE(fake.texts("confirm"), QStringList{"2 records will be deleted. Would you like to proceed?"});
        QCOMPARE(list.rowCount(), 3);
        fake.answers = {true};
        QVERIFY(WhoisListCommands::Delete(nullptr, list, {2, 0}));
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(list.row(0).domain, QStringLiteral(".bad"));
        fake.records.clear();
        QVERIFY(WhoisListCommands::Delete(nullptr, list, {0}));
        QVERIFY(fake.texts("confirm").isEmpty());
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(!WhoisListCommands::Delete(nullptr, list, {}));
        QCOMPARE(fake.texts("information"), QStringList{"Please select a record"});
    }

    void updateSendsTheListByMail()
    {
        FakeAsker fake;
        WhoisListModel list;
        list.setRows({row(".lab", "whois.lab", "43")});
        QList<QUrl> opened;
        bool mailWorks = true;
        const auto saved = WhoisListCommands::openMailLink;
        WhoisListCommands::openMailLink = [&](const QUrl& url) {
            opened << url;
            return mailWorks;
        };
        fake.answers = {false};
        QVERIFY(!WhoisListCommands::Update(nullptr, list));
        QVERIFY(opened.isEmpty());
        fake.answers = {true};
        QVERIFY(WhoisListCommands::Update(nullptr, list));
        QCOMPARE(opened, QList<QUrl>{WhoisUpdateMailUrl(list.rows())});
        mailWorks = false;
        fake.answers = {true};
        QVERIFY(!WhoisListCommands::Update(nullptr, list));
        WhoisListCommands::openMailLink = saved;
        QCOMPARE(fake.texts("error").size(), 1);
        QVERIFY(fake.texts("error").first().contains(QLatin1String(WhoisListMailAddress)));
        QVERIFY(fake.texts("confirm").first().contains(QLatin1String(WhoisListMailAddress)));
    }
};

NETVANE_UI_TEST_MAIN(ClientsPagesTest)
#include "clients_pages_test.moc"
