#include "clients/qxhttp.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "clients/answertext.h"
#include "clients/httptext.h"

#include <QMetaObject>
#include <QStringList>

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace {

void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One transfer's state, shared with curl's callbacks.
struct Transfer {
    HttpAbort* abort = nullptr;
    qint64 limit = 0;
    QStringList lines; // header lines of the reply being received
    QByteArray body;
    bool cut = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    QByteArray line(data, qsizetype(n));
    while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
    // Each reply (a redirection, "100 Continue", a proxy's CONNECT answer)
    // starts anew: the last one is shown.
    if (line.startsWith("HTTP/")) {
        t->lines.clear();
        t->body.clear();
        t->cut = false;
    }
    if (!line.isEmpty()) t->lines.append(QString::fromLatin1(line));
    return n;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const qint64 room = t->limit - t->body.size();
    if (qint64(n) > room) {
        t->body.append(data, qsizetype(room));
        t->cut = true;
        return 0; // ends the transfer (CURLE_WRITE_ERROR)
    }
    t->body.append(data, qsizetype(n));
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    return t->abort && t->abort->aborted() ? 1 : 0;
}

curl_socket_t OnOpenSocket(void* user, curlsocktype, curl_sockaddr* address)
{
    auto* t = static_cast<Transfer*>(user);
    return t->abort->openSocket(address->family, address->socktype, address->protocol);
}

int OnCloseSocket(void* user, curl_socket_t fd)
{
    auto* t = static_cast<Transfer*>(user);
    return t->abort->closeSocket(fd);
}

double Ms(CURL* curl, CURLINFO info)
{
    curl_off_t us = 0;
    curl_easy_getinfo(curl, info, &us);
    return double(us) / 1000.0;
}

// "HTTP/1.1 404 Not Found" -> "Not Found".
QString ReasonPhrase(const QStringList& lines)
{
    if (lines.isEmpty() || !lines.first().startsWith(QLatin1String("HTTP/"))) return {};
    const QStringList parts = lines.first().split(QLatin1Char(' '));
    return parts.size() > 2 ? parts.mid(2).join(QLatin1Char(' ')) : QString();
}

QString FormatMs(double ms)
{
    return QString::number(ms, 'f', ms < 10 ? 2 : 1) + QStringLiteral(" ms");
}

} // namespace

THTTPRec THTTPRec::fromOptions()
{
    const auto& o = Options().HTTP;
    THTTPRec r;
    r.URL = o.URL;
    r.Request = o.Request;
    r.Redirect = o.Redirect;
    r.PostData = o.PostData;
    r.Username = o.Username;
    r.Password = o.Password;
    r.ProxyHost = o.ProxyHost;
    r.ProxyPort = o.ProxyPort;
    r.ProxyUser = o.ProxyUser;
    r.ProxyPswd = o.ProxyPswd;
    r.Agent = o.Agent;
    r.Timeout = o.Timeout;
    r.CookiesOn = o.CookiesOn;
    r.ShowTags = o.ShowTags;
    r.BodyLimit = qint64(qMax(1, o.BodyLimit)) * 1024 * 1024;
    return r;
}

QString HttpMethodName(int request)
{
    switch (request) {
    case 0: return QStringLiteral("HEAD");
    case 2: return QStringLiteral("POST");
    default: return QStringLiteral("GET");
    }
}

QString HttpBrowserUrl(const QString& text)
{
    const QString url = text.trimmed();
    const QString head = url.left(6).toLower();
    if (head == QLatin1String("http:/") || head == QLatin1String("https:") || head == QLatin1String("ftp://"))
        return url;
    return QStringLiteral("http://") + url;
}

QString MaskUrlPassword(const QString& url)
{
    // user:password@ before the host part.
    const int scheme = url.indexOf(QLatin1String("://"));
    const int begin = scheme < 0 ? 0 : scheme + 3;
    int end = url.size();
    for (const QChar c : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int i = url.indexOf(c, begin);
        if (i >= 0 && i < end) end = i;
    }
    const int at = url.lastIndexOf(QLatin1Char('@'), end - 1);
    if (at < begin) return url;
    const int colon = url.indexOf(QLatin1Char(':'), begin);
    if (colon < 0 || colon > at) return url;
    return url.left(colon + 1) + QStringLiteral("****") + url.mid(at);
}

QString HttpCutLine(qint64 bytes)
{
    return QStringLiteral("Body cut after %1 bytes (setting HTTP/BodyLimit): the rest was not received.").arg(bytes);
}

QString HttpTimingLine(const HttpTimes& t)
{
    QString line = QStringLiteral("Times: DNS ") + FormatMs(t.dns) + QStringLiteral(", connect ") + FormatMs(t.connect)
                   + QStringLiteral(", TLS ") + (t.tls > 0 ? FormatMs(t.tls) : QStringLiteral("-"))
                   + QStringLiteral(", first byte ") + FormatMs(t.firstByte) + QStringLiteral(", total ")
                   + FormatMs(t.total);
    if (t.redirects > 0) line += QStringLiteral(", redirects ") + QString::number(t.redirects);
    return line;
}

void HttpAbort::abort()
{
    std::lock_guard lock(mutex_);
    aborted_ = true;
    for (int fd : fds_) ::shutdown(fd, SHUT_RDWR);
}

int HttpAbort::openSocket(int family, int type, int protocol)
{
    std::lock_guard lock(mutex_);
    if (aborted_) return CURL_SOCKET_BAD;
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd >= 0) fds_.insert(fd);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

int HttpAbort::closeSocket(int fd)
{
    // Under the lock, so that abort() never shuts down a number reused meanwhile.
    std::lock_guard lock(mutex_);
    fds_.erase(fd);
    return ::close(fd);
}

HttpSession::HttpSession()
{
    InitCurl();
    CURLSH* share = curl_share_init();
    if (share) curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    share_ = share;
}

HttpSession::~HttpSession()
{
    if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

HttpReply DoHttpRequest(const THTTPRec& rec, HttpAbort* abort, HttpSession* session)
{
    InitCurl();
    HttpReply reply;
    HttpAbort ownAbort;
    Transfer t;
    t.abort = abort ? abort : &ownAbort;
    t.limit = qMax<qint64>(1, rec.BodyLimit);

    CURL* curl = curl_easy_init();
    if (!curl) {
        reply.error = QStringLiteral("Cannot start the HTTP client");
        reply.errorCode = -1;
        return reply;
    }
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = rec.URL.trimmed().toUtf8();
    const QByteArray agent = rec.Agent.toUtf8();
    const QByteArray post = rec.PostData.toUtf8();
    const QByteArray user = rec.Username.toUtf8(), password = rec.Password.toUtf8();
    const QByteArray proxy = rec.ProxyHost.trimmed().toUtf8();
    const QByteArray proxyUser = rec.ProxyUser.toUtf8(), proxyPassword = rec.ProxyPswd.toUtf8();

    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An aborted request does not wait for a name lookup that hangs: its thread ends on its own.
    curl_easy_setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.constData());
    // The whole request is bounded, also when the setting asks for no limit.
    const long totalMs = (rec.Timeout > 0 ? rec.Timeout : HttpDefaultLimitSec) * 1000L;
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, qMin<long>(totalMs, HttpConnectLimitSec * 1000L));

    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, rec.Redirect ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, HttpMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Credentials go only to the host they were given for, not to a redirection's other host.
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    if (!rec.Username.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // An empty proxy also keeps curl from taking one from the environment.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.constData());
    if (!proxy.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        curl_easy_setopt(curl, CURLOPT_PROXYPORT, long(rec.ProxyPort));
        if (!rec.ProxyUser.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    if (rec.CookiesOn) {
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""); // the cookie engine, nothing read from disk
        if (session && session->handle()) curl_easy_setopt(curl, CURLOPT_SHARE, session->handle());
    }

    curl_slist* headers = curl_slist_append(nullptr, "Pragma: no-cache");
    switch (rec.Request) {
    case 0: curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); break;
    case 2:
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(post.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, post.constData());
        if (!post.isEmpty())
            headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
        break;
    default: curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L); break;
    }
    // Post data goes with a GET too, as its body (no Content-Type: only a POST has one).
    // A HEAD sends none: the HTTP library drops the body of a request that awaits no body.
    if (rec.Request == 1 && !post.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(post.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, post.constData());
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
        headers = curl_slist_append(headers, "Content-Type:");
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &t);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, &t);

    const CURLcode rc = curl_easy_perform(curl);

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    reply.effectiveUrl = effective ? QString::fromUtf8(effective) : QString();
    reply.contentType = contentType ? QString::fromLatin1(contentType) : QString();
    reply.times.dns = Ms(curl, CURLINFO_NAMELOOKUP_TIME_T);
    reply.times.connect = Ms(curl, CURLINFO_CONNECT_TIME_T);
    reply.times.tls = Ms(curl, CURLINFO_APPCONNECT_TIME_T);
    reply.times.firstByte = Ms(curl, CURLINFO_STARTTRANSFER_TIME_T);
    reply.times.total = Ms(curl, CURLINFO_TOTAL_TIME_T);
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_COUNT, &reply.times.redirects);

    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);

    reply.status = int(status);
    if (t.abort->aborted()) {
        reply.canceled = true;
        reply.error = QStringLiteral("Canceled by user");
        reply.errorCode = int(CURLE_ABORTED_BY_CALLBACK);
        return reply;
    }
    const bool cutHere = rc == CURLE_WRITE_ERROR && t.cut;
    if (rc != CURLE_OK && !cutHere) {
        QString text = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(rc));
        if (rc == CURLE_OPERATION_TIMEDOUT && rec.Timeout <= 0)
            text += QStringLiteral(" (Timeout is 0: every request ends after %1 s)").arg(HttpDefaultLimitSec);
        reply.error = text;
        reply.errorCode = int(rc);
        return reply;
    }
    reply.ok = true;
    reply.header = t.lines.join(QStringLiteral("\r\n"));
    reply.body = std::move(t.body);
    reply.cut = t.cut;
    if (status < 200 || status > 299) {
        reply.error = ReasonPhrase(t.lines);
        if (reply.error.isEmpty()) reply.error = QStringLiteral("HTTP status %1").arg(status);
        reply.errorCode = int(status);
    }
    return reply;
}

HttpTool::HttpTool(OutputPane& pane, QObject* parent) : TypedTool<THTTPRec>(parent), pane_(pane) {}

HttpTool::~HttpTool()
{
    if (abort_) abort_->abort();
    worker_.shutdown();
}

const RecordSchema<HttpResult>& HttpResult::Schema()
{
    using R = HttpResult;
    static const RecordSchema<R> schema{"http", {
        {"url", [](const R& r) -> QVariant { return r.url; }},
        {"method", [](const R& r) -> QVariant { return r.method; }},
        {"status", [](const R& r) -> QVariant { return r.status ? QVariant(r.status) : QVariant(); }},
        {"reason", [](const R& r) -> QVariant { return r.reason; }},
        {"bytes", [](const R& r) -> QVariant { return r.bytes >= 0 ? QVariant(r.bytes) : QVariant(); }},
        {"cut", [](const R& r) -> QVariant { return r.cut; }},
        {"error", [](const R& r) -> QVariant { return r.error; }},
        {"effective_url", [](const R& r) -> QVariant { return r.effectiveUrl; }},
        {"redirects", [](const R& r) -> QVariant { return r.timed ? QVariant(qint64(r.times.redirects)) : QVariant(); }},
        {"dns_ms", [](const R& r) -> QVariant { return r.timed ? QVariant(r.times.dns) : QVariant(); }},
        {"connect_ms", [](const R& r) -> QVariant { return r.timed ? QVariant(r.times.connect) : QVariant(); }},
        {"tls_ms", [](const R& r) -> QVariant { return r.timed ? QVariant(r.times.tls) : QVariant(); }},
        {"first_byte_ms", [](const R& r) -> QVariant { return r.timed ? QVariant(r.times.firstByte) : QVariant(); }},
        {"total_ms", [](const R& r) -> QVariant { return r.timed ? QVariant(r.times.total) : QVariant(); }},
    }};
    return schema;
}

bool HttpTool::start(const THTTPRec& request)
{
    if (running_) return refuse(QStringLiteral("An HTTP request is already running"));
    rec_ = request;
    rec_.URL = request.URL.trimmed();
    if (rec_.URL.isEmpty()) {
        const QString why = QStringLiteral("Error: No URL given.");
        AppendLine(pane_, why);
        return refuse(why);
    }
    running_ = true;
    const quint64 generation = ++generation_;
    AppendLine(pane_, QStringLiteral("Requesting ") + MaskUrlPassword(rec_.URL) + QStringLiteral(" .. "));
    started_.start();
    abort_ = std::make_shared<HttpAbort>();
    // A stopped request's transfer ends at once; this one then starts.
    worker_.run(
        this, [this, rec = rec_, abort = abort_](const platform::CancelToken&) {
            return DoHttpRequest(rec, abort.get(), &session_);
        },
        [this, generation](const HttpReply& reply) { display(generation, reply); });
    return true;
}

void HttpTool::stop()
{
    if (!running_) return;
    running_ = false;
    abort_->abort();
    AppendLine(pane_, QStringLiteral("Canceled by user"));
    HttpResult r;
    r.url = MaskUrlPassword(rec_.URL);
    r.method = HttpMethodName(rec_.Request);
    r.error = QStringLiteral("Canceled by user");
    Q_EMIT record(MakeRecord(r));
    finishLater(ToolOutcome::Stopped);
}

void HttpTool::display(quint64 generation, const HttpReply& reply)
{
    // A stopped request shows nothing.
    if (generation != generation_ || !running_) return;
    running_ = false;

    const QString header = reply.ok ? reply.header : QString();
    QString unknownCharset;
    const QString raw = reply.ok ? DecodeHttpBody(reply.body, reply.contentType, &unknownCharset) : QString();
    lastBody_ = reply.ok ? reply.body : QByteArray();

    const bool answered = !header.isEmpty() || !raw.isEmpty();
    if (answered) {
        AppendToLastLine(pane_, QStringLiteral("Ok"));
        const QString line = QStringLiteral("Reply received (reply time: ") + FormatDuration(started_.elapsed())
                             + QLatin1Char(')');
        AppendLine(pane_, line);
        AppendLine(pane_, QString(line.size(), QLatin1Char('-')));
    }
    const bool success = reply.status >= 200 && reply.status <= 299;
    if (!header.isEmpty() && (rec_.Request == 0 || rec_.ShowTags || !success))
        AppendLine(pane_, VisibleControls(header) + QStringLiteral("\r\n"));
    // The server's bytes are shown, never acted on (an ESC sequence, a NUL).
    AppendLine(pane_, VisibleControls(rec_.ShowTags ? raw : HtmlToText(raw)) + QStringLiteral("\r\n"));
    if (!answered) {
        AppendLine(pane_, QStringLiteral("Error: ")
                              + (reply.error.isEmpty() ? QStringLiteral("Connection closed. No data received")
                                                       : reply.error));
    } else {
        if (reply.cut)
            AppendLine(pane_, HttpCutLine(reply.body.size()));
        if (!unknownCharset.isEmpty())
            AppendLine(pane_, QStringLiteral("Unknown charset \"%1\": the body is shown as UTF-8.").arg(unknownCharset));
        AppendLine(pane_, HttpTimingLine(reply.times));
    }

    HttpResult r;
    r.url = MaskUrlPassword(rec_.URL);
    r.method = HttpMethodName(rec_.Request);
    r.status = reply.status;
    if (reply.ok && !success) r.reason = reply.error;
    if (reply.ok) r.bytes = reply.body.size();
    r.cut = reply.cut;
    if (!reply.ok) r.error = reply.error;
    r.effectiveUrl = MaskUrlPassword(reply.effectiveUrl);
    r.timed = true;
    r.times = reply.times;
    Q_EMIT record(MakeRecord(r));
    finishLater(answered && !reply.cut ? ToolOutcome::Completed : ToolOutcome::Failed);
}
