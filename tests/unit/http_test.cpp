// The HTTP tool: HTML to text, body decoding, the URL password mask, and
// requests to a one-connection server on loopback (body cap, abort, the pane).
#include "app/outputpane.h"
#include "clients/httptext.h"
#include "clients/qxhttp.h"

#include "eventloop_support.h"
#include "qtprint.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

TEST(HttpText, HtmlToText)
{
    const struct {
        const char* html;
        const char* text;
    } cases[] = {
        // Entities between letters, then a comment and a script block: one line.
        {"<p>a&nbsp;&amp;&nbsp;b</p><!-- note --><script>x = 1 < 2;</script>", "a & b"},
        // Three blank lines between paragraphs shrink to one empty line.
        {"<p>one</p>\r\n\r\n\r\n\r\n<p>two</p>", "one\n\ntwo"},
        // Two line breaks become one.
        {"one\n\ntwo", "one\ntwo"},
        // Tags and entities in any letter case.
        {"A<BR>B<Br>C&COPY;&Lt;&GT;", "A\nB\nC(c)<>"},
        {"<ul><li>first<li>second</ul>", "- first\n- second"},
        {"<table><tr><td>1</td><td>2</td></tr></table>", "1\n2"},
        {"&#8226;x &#149;y", "-x -y"},
        // Blocks: applet and object go with their content; an opening without
        // its end stops the pass and the rest is handled as tags.
        {"a<applet code=x>p</applet>b<object>o</object>c", "abc"},
        {"a<script>never closed", "anever closed"},
        {"a<!-- open comment <b>b</b>", "ab"},
        // A "<" without a ">" stays.
        {"1 < 2", "1 < 2"},
        // Leading blanks of every line go, trailing ones only on the last.
        {"  <p>  x  \n\t y \t", "x  \ny"},
        // "<p class=...>" is an ordinary tag: no line break.
        {"x<p class=c>y", "xy"},
        // Entities are replaced in order: "&amp;lt;" becomes "<".
        {"&amp;lt;", "<"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(HtmlToText(QString::fromUtf8(c.html)), QString::fromUtf8(c.text)) << c.html;
}

TEST(HttpText, HtmlToTextLargePage)
{
    // 200 000 paragraphs with tags and entities: cutting each tag out of the whole
    // text in place took minutes here; one copy per step takes moments.
    QString html;
    QStringList want;
    for (int i = 0; i < 200000; ++i) {
        const QString n = QString::number(i);
        html += QStringLiteral("<p>a&amp;b <i>") + n + QStringLiteral("</i>&lt;</p><!-- c -->\r\n");
        want.append(QStringLiteral("a&b ") + n + QLatin1Char('<'));
    }
    EXPECT_EQ(HtmlToText(html), want.join(QLatin1Char('\n')));
}

TEST(HttpText, DecodeBody)
{
    const struct {
        QByteArray body;
        const char* contentType;
        const char* text; // UTF-8
        const char* unknown;
    } cases[] = {
        {"caf\xc3\xa9", "text/html; charset=UTF-8", "caf\xc3\xa9", ""},
        {"caf\xe9", "text/html; charset=ISO-8859-1", "caf\xc3\xa9", ""},
        {"caf\xe9", "text/plain;charset=\"iso-8859-1\"", "caf\xc3\xa9", ""},
        {"\x93q\x94 \x80", "text/html; charset=windows-1252", "\xe2\x80\x9cq\xe2\x80\x9d \xe2\x82\xac", ""},
        {"\xa4", "text/plain; charset=iso-8859-15", "\xe2\x82\xac", ""},
        // No header charset: the page's own, then UTF-8 when valid, else Latin-1.
        {"<meta charset=\"iso-8859-1\">\xe9", "text/html", "<meta charset=\"iso-8859-1\">\xc3\xa9", ""},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\x80", "text/html",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">\xe2\x82\xac", ""},
        {"\xc3\xa9t\xc3\xa9", "", "\xc3\xa9t\xc3\xa9", ""},
        {"\xe9t\xe9", "text/plain", "\xc3\xa9t\xc3\xa9", ""},
        // The header wins over the page.
        {"<meta charset=\"iso-8859-1\">\xc3\xa9", "text/html; charset=utf-8",
         "<meta charset=\"iso-8859-1\">\xc3\xa9", ""},
        // A charset nobody knows: reported, bytes read as UTF-8.
        {"ok", "text/plain; charset=x-no-such-set", "ok", "x-no-such-set"},
    };
    for (const auto& c : cases) {
        QString unknown;
        EXPECT_EQ(DecodeHttpBody(c.body, QString::fromLatin1(c.contentType), &unknown), QString::fromUtf8(c.text))
            << c.contentType << " " << c.body.toHex().constData();
        EXPECT_EQ(unknown, QString::fromLatin1(c.unknown)) << c.contentType;
    }
}

TEST(HttpText, MaskUrlPassword)
{
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"http://user:secret@host/path", "http://user:****@host/path"},
        {"user:secret@host:8080/x", "user:****@host:8080/x"},
        {"https://user@host/", "https://user@host/"},
        {"http://host:80/a@b", "http://host:80/a@b"},
        {"http://host/?q=a:b@c", "http://host/?q=a:b@c"},
        {"http://u:p@ss@host/", "http://u:****@host/"},
        {"http://host/", "http://host/"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskUrlPassword(QString::fromLatin1(c.url)), QString::fromLatin1(c.shown));
}

TEST(HttpText, ExtraHeaders)
{
    struct Case { const char* text; const char* line; };
    const Case cases[] = {
        {"X-Lab: 1", "X-Lab: 1"},
        {"  Accept :text/plain  ", "Accept: text/plain"},
        {"X-Empty:", "X-Empty:"},           // drops a header the library would send
        {"X-Colon: a:b", "X-Colon: a:b"},
        {"X Lab: 1", nullptr},
        {"NoColon", nullptr},
        {": value", nullptr},
        {"X-(bad): 1", nullptr},
        {"X-Lab: 1\r\nX-Injected: 2", nullptr},
        {"X-Lab: a\nb", nullptr},
    };
    for (const Case& c : cases) {
        QString error;
        const QString line = HttpHeaderLine(QString::fromLatin1(c.text), &error);
        EXPECT_EQ(line, c.line ? QString::fromLatin1(c.line) : QString()) << c.text;
        EXPECT_EQ(error.isEmpty(), c.line != nullptr) << c.text;
    }
    QString error;
    EXPECT_EQ(HttpHeaderSetting(QStringLiteral("X-A: 1 | X-B:2||"), &error), (QStringList{"X-A: 1", "X-B: 2"}));
    EXPECT_TRUE(HttpHeaderSetting(QStringLiteral("X-A: 1 | bad name: 2"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(HttpText, BrowserUrl)
{
    const struct {
        const char* typed;
        const char* opened;
    } cases[] = {
        {" web.nvlab.test/x ", "http://web.nvlab.test/x"},
        {"HTTP://Host/", "HTTP://Host/"},
        {"https://host/", "https://host/"},
        {"FTP://host/pub", "FTP://host/pub"},
        {"http:host", "http://http:host"},
        {"ftp.host/", "http://ftp.host/"},
    };
    for (const auto& c : cases) EXPECT_EQ(HttpBrowserUrl(QString::fromLatin1(c.typed)), QString::fromLatin1(c.opened));
}

namespace {

// A loopback server for one connection: reads the request head, then runs
// `answer` with the connected socket. Joined by the destructor.
class OneShotServer {
public:
    explicit OneShotServer(std::function<void(int fd, const QByteArray& request)> answer)
    {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listen_, 4), 0);
        socklen_t len = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this, answer] {
            const int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            QByteArray request;
            char buf[4096];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, n);
            }
            answer(fd, request);
            ::close(fd);
        });
    }
    ~OneShotServer()
    {
        join();
        ::close(listen_);
    }
    // Waits for the connection's end (stops waiting for one that never came).
    void join()
    {
        ::shutdown(listen_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
    }
    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QLatin1String(path));
    }

private:
    int listen_ = -1;
    int port_ = 0;
    std::thread thread_;
};

void SendAll(int fd, const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += n;
    }
}

// Reads until the peer closes; true when it did (not a time-out).
bool WaitForClose(int fd)
{
    timeval tv{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n == 0) return true;
        if (n < 0) return false;
    }
}

} // namespace

TEST(HttpRequest, BodyIsCutAtTheLimit)
{
    const QByteArray body(3 * 1024 * 1024, 'x');
    OneShotServer server([&](int fd, const QByteArray&) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n");
        SendAll(fd, body);
    });
    THTTPRec rec;
    rec.URL = server.url("/big");
    rec.BodyLimit = 1024 * 1024;
    const HttpReply reply = DoHttpRequest(rec);
    EXPECT_TRUE(reply.ok) << reply.error.toStdString();
    EXPECT_TRUE(reply.cut);
    EXPECT_EQ(reply.body.size(), 1024 * 1024);
    EXPECT_EQ(reply.status, 200);
}

TEST(HttpRequest, AbortEndsAStalledBodyAndClosesTheConnection)
{
    std::atomic<bool> sawClose{false};
    HttpAbort abort;
    OneShotServer server([&](int fd, const QByteArray&) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nfirst part");
        // The client is aborted while it waits for the rest.
        std::thread([&abort] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            abort.abort();
        }).detach();
        sawClose = WaitForClose(fd);
    });
    THTTPRec rec;
    rec.URL = server.url("/stall");
    rec.Timeout = 120;
    const HttpReply reply = DoHttpRequest(rec, &abort);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.canceled);
    EXPECT_EQ(reply.error, QStringLiteral("Canceled by user"));
    EXPECT_TRUE(abort.aborted());
    // No socket can be opened once aborted.
    EXPECT_EQ(abort.openSocket(AF_INET, SOCK_STREAM, 0), -1);
    server.join();
    EXPECT_TRUE(sawClose.load()) << "the connection was left open";
}

TEST(HttpRequest, PostSendsItsBodyAndAnErrorStatusKeepsItsHeader)
{
    QByteArray seen;
    OneShotServer server([&](int fd, const QByteArray& head) {
        seen = head;
        const int length = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
                               .match(QString::fromLatin1(head))
                               .captured(1)
                               .toInt();
        const qsizetype have = head.size() - head.indexOf("\r\n\r\n") - 4;
        char buf[256];
        for (qsizetype got = have; got < length;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            seen.append(buf, n);
            got += n;
        }
        SendAll(fd, "HTTP/1.1 404 Not Found Here\r\nContent-Length: 4\r\nX-Extra: yes\r\n\r\ngone");
    });
    THTTPRec rec;
    rec.URL = server.url("/form");
    rec.Request = 2;
    rec.PostData = QStringLiteral("a=1&b=2");
    rec.Agent = QStringLiteral("TestAgent/1");
    const HttpReply reply = DoHttpRequest(rec);
    EXPECT_TRUE(seen.startsWith("POST /form HTTP/1.1\r\n")) << seen.constData();
    EXPECT_TRUE(seen.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    EXPECT_TRUE(seen.contains("\r\nUser-Agent: TestAgent/1\r\n"));
    EXPECT_TRUE(seen.contains("\r\nPragma: no-cache\r\n"));
    EXPECT_TRUE(seen.endsWith("\r\n\r\na=1&b=2"));
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.errorCode, 404);
    EXPECT_EQ(reply.error, QStringLiteral("Not Found Here"));
    EXPECT_EQ(reply.header, QStringLiteral("HTTP/1.1 404 Not Found Here\r\nContent-Length: 4\r\nX-Extra: yes"));
    EXPECT_EQ(reply.body, QByteArray("gone"));
}

TEST(HttpTool, PaneLinesOfAPageAsText)
{
    EnsureCoreApp();
    OneShotServer server([&](int fd, const QByteArray&) {
        const QByteArray page = "<html><body><p>Hello&nbsp;there</p></body></html>";
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size())
                        + "\r\n\r\n" + page);
    });
    MemoryPane pane;
    HttpTool tool(pane);
    std::optional<ToolOutcome> outcome;
    QObject::connect(&tool, &Tool::finished, [&](ToolOutcome o) { outcome = o; });
    THTTPRec rec;
    rec.URL = QStringLiteral("  ") + server.url("/") + QStringLiteral(" ");
    rec.ShowTags = false;
    ASSERT_TRUE(tool.start(rec));
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, ToolOutcome::Completed);
    const QStringList lines = pane.lines();
    ASSERT_EQ(lines.size(), 6) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Requesting ") + server.url("/") + QStringLiteral(" .. Ok"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Reply received \\(reply time: \\d+ ms\\)$")).match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], QString(lines[1].size(), QLatin1Char('-')));
    EXPECT_EQ(lines[3], QStringLiteral("Hello there"));
    EXPECT_EQ(lines[4], QString());
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("Times: DNS "))) << lines[5].toStdString();
    EXPECT_EQ(tool.lastBody(), QByteArray("<html><body><p>Hello&nbsp;there</p></body></html>"));
}

TEST(HttpTool, ACutBodySaysSoAndTheRunFails)
{
    EnsureCoreApp();
    OneShotServer server([&](int fd, const QByteArray&) {
        SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'y'));
    });
    MemoryPane pane;
    HttpTool tool(pane);
    std::optional<ToolOutcome> outcome;
    std::optional<ResultRecord> record;
    QObject::connect(&tool, &Tool::finished, [&](ToolOutcome o) { outcome = o; });
    QObject::connect(&tool, &Tool::record, [&](const ResultRecord& r) { record = r; });
    THTTPRec rec;
    rec.URL = server.url("/");
    rec.ShowTags = false;
    rec.BodyLimit = 1000;
    ASSERT_TRUE(tool.start(rec));
    ASSERT_TRUE(RunUntil([&] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, ToolOutcome::Failed);
    const QStringList lines = pane.lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[3], QString(1000, QLatin1Char('y')));
    EXPECT_TRUE(lines.contains(HttpCutLine(1000))) << lines.join(QLatin1Char('|')).left(300).toStdString();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->value(QStringLiteral("bytes")).toLongLong(), 1000);
    EXPECT_TRUE(record->value(QStringLiteral("cut")).toBool());
    EXPECT_EQ(tool.lastBody().size(), 1000);
}
