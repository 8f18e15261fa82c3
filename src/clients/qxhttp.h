#pragma once
// The HTTP tool: one HEAD, GET or POST request (HTTP or HTTPS) made with
// libcurl's easy interface on a worker thread. The pane gets the request line,
// the reply time, the header block and the body, raw or as text, and a timing
// line; the page and the command line bind to HttpTool.

#include "app/tool.h"
#include "platform/workers.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

class OutputPane;

// The request settings (section "HTTP"), copied into the worker at start.
struct THTTPRec {
    QString URL;
    int Request = 1;         // 0 HEAD, 1 GET, 2 POST
    bool Redirect = false;   // follow redirections
    QString PostData;        // body of a POST
    QString Username;        // HTTP Basic authorization
    QString Password;
    QString ProxyHost;       // empty: no proxy
    int ProxyPort = 1080;
    QString ProxyUser;
    QString ProxyPswd;
    QString Agent = QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0)");
    int Timeout = 0;         // seconds for the whole request; 0: HttpDefaultLimitSec
    bool CookiesOn = false;  // cookies kept for the tool's session
    bool ShowTags = true;    // header block and raw body
    qint64 BodyLimit = 16 * 1024 * 1024; // bytes of body kept; the transfer ends there
    QStringList Headers;     // extra request headers, "Name: value" (HttpHeaderLine)
    QString CAFile;          // certificates trusted besides the system store's; empty: the store alone
    bool Insecure = false;   // HTTPS: the server's certificate is not checked
    bool FailOnError = false; // a status of 400 or above fails the run

    static THTTPRec fromOptions();
};

// One extra request header from "NAME:VALUE" (blanks around both trimmed):
// "Name: value", or "Name:" for an empty value (which drops a header the
// library would send). Empty with the reason in `error` for a name that is not
// an HTTP token or a text holding a line break or NUL.
QString HttpHeaderLine(const QString& text, QString* error);
// The headers of the setting HTTP/Headers: "NAME:VALUE" texts separated by "|".
QStringList HttpHeaderSetting(const QString& text, QString* error);

// The whole request is bounded even when Timeout is 0.
constexpr int HttpDefaultLimitSec = 300;
constexpr int HttpConnectLimitSec = 20;
constexpr long HttpMaxRedirects = 10;

// "HEAD", "GET" or "POST" for a Request value.
QString HttpMethodName(int request);
// The address "Launch browser" opens: the trimmed text, with "http://" in
// front unless it starts with "http:/", "https:" or "ftp://" (any case).
QString HttpBrowserUrl(const QString& text);
// The URL with the password of its user part shown as "****".
QString MaskUrlPassword(const QString& url);

// Milliseconds from the start of the request, as curl -w gives them.
struct HttpTimes {
    double dns = 0;       // name looked up
    double connect = 0;   // TCP connected (to the server or the proxy)
    double tls = 0;       // TLS handshake done (0 without TLS)
    double firstByte = 0; // first reply byte
    double total = 0;
    long redirects = 0;
};
// "Times: DNS 0.3 ms, connect 0.6 ms, TLS -, first byte 2.1 ms, total 2.4 ms"
// (with ", redirects N" when some were followed).
QString HttpTimingLine(const HttpTimes& t);

// The line after a body cut at the limit.
QString HttpCutLine(qint64 bytes);

struct HttpReply {
    bool ok = false;        // a reply came (any status)
    QString header;         // the last reply's header lines, CR LF between them
    QByteArray body;
    QString contentType;
    QString error;          // transport error, or the reason phrase of a non-2xx status
    int status = 0;
    int errorCode = 0;      // curl's code, the non-2xx status, or -1
    bool cut = false;       // body ended at BodyLimit
    bool canceled = false;
    QString effectiveUrl;
    HttpTimes times;
};

// Ends a running request from another thread at once: the flag stops curl at
// its next callback, and the sockets it has open are shut down so that a wait
// for data returns now.
class HttpAbort {
public:
    void abort();
    bool aborted() const { return aborted_.load(); }
    // For the socket callbacks of the transfer.
    int openSocket(int family, int type, int protocol);
    int closeSocket(int fd);

private:
    std::atomic<bool> aborted_{false};
    std::mutex mutex_;
    std::set<int> fds_;
};

// Cookies kept between requests of one tool (a curl share handle).
class HttpSession {
public:
    HttpSession() = default;
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;
    // Made on first use; null when the library is missing.
    void* handle();

private:
    void* share_ = nullptr;
};

// Runs the request synchronously (on the calling thread).
HttpReply DoHttpRequest(const THTTPRec& rec, HttpAbort* abort = nullptr, HttpSession* session = nullptr);

// Record "http": url, method, status, reason, bytes, cut, error, effective_url,
// redirects, dns_ms, connect_ms, tls_ms, first_byte_ms, total_ms.
// Record of one request (see the field list of netvane-cli's README table).
struct HttpResult {
    QString url;               // password masked
    QString method;
    int status = 0;            // 0: no reply
    QString reason;            // of a status outside 200-299
    qint64 bytes = -1;         // body bytes kept; -1: no reply
    bool cut = false;
    QString error;
    QString effectiveUrl;
    bool timed = false;        // the transfer ran: redirects and times are known
    HttpTimes times;
    static const RecordSchema<HttpResult>& Schema();
};

class HttpTool : public TypedTool<THTTPRec> {
    Q_OBJECT
public:
    explicit HttpTool(OutputPane& pane, QObject* parent = nullptr);
    ~HttpTool() override; // aborts a running request and waits for its worker

    bool start(const THTTPRec& request) override;
    void stop() override;
    bool isRunning() const override { return running_; }
    QStringList recordFields() const override { return RecordNames<HttpResult>(); }

    // The body of the last reply shown, and its status (0: no reply).
    QByteArray lastBody() const { return lastBody_; }
    // Whether the last request brought a reply (its body may be empty).
    bool hasPage() const { return hasPage_; }
    int lastStatus() const { return lastStatus_; }

private:
    void display(quint64 generation, const HttpReply& reply);

    OutputPane& pane_;
    std::shared_ptr<HttpAbort> abort_;
    HttpSession session_;
    platform::WorkerPool worker_{1}; // one transfer at a time; after session_, so it ends first
    THTTPRec rec_;
    QElapsedTimer started_;
    QByteArray lastBody_;
    bool hasPage_ = false;
    int lastStatus_ = 0;
    bool running_ = false;
    quint64 generation_ = 0;
};
