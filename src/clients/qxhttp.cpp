#include "clients/qxhttp.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "clients/answertext.h"
#include "clients/httptext.h"
#include "platform/dynlib.h"
#include "platform/idna.h"

#include <QMetaObject>
#include <QStringList>
#include <QUrl>

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

// libcurl is loaded for the first request: it and the libraries it brings
// would otherwise add to the start-up of every run.
struct CurlApi {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
    decltype(&curl_share_init) shareInit = nullptr;
    decltype(&curl_share_setopt) shareSetopt = nullptr;
    decltype(&curl_share_cleanup) shareCleanup = nullptr;
    QString error; // empty when the library and every function were found
};

const CurlApi& Curl()
{
    static const CurlApi api = [] {
        CurlApi a;
        static platform::DynLib so("libcurl.so.4", QStringLiteral("HTTP client library (libcurl)"));
        so.bind(a.globalInit, "curl_global_init");
        so.bind(a.easyInit, "curl_easy_init");
        so.bind(a.setopt, "curl_easy_setopt");
        so.bind(a.perform, "curl_easy_perform");
        so.bind(a.getinfo, "curl_easy_getinfo");
        so.bind(a.cleanup, "curl_easy_cleanup");
        so.bind(a.strerror, "curl_easy_strerror");
        so.bind(a.slistAppend, "curl_slist_append");
        so.bind(a.slistFreeAll, "curl_slist_free_all");
        so.bind(a.shareInit, "curl_share_init");
        so.bind(a.shareSetopt, "curl_share_setopt");
        so.bind(a.shareCleanup, "curl_share_cleanup");
        a.error = so.error();
        if (a.error.isEmpty()) a.globalInit(CURL_GLOBAL_DEFAULT);
        return a;
    }();
    return api;
}

// One transfer's state, shared with curl's callbacks.
struct Transfer {
    HttpAbort* abort = nullptr;
    qint64 limit = 0;
    QStringList lines; // header lines of the reply being received
    QByteArray body;
    bool cut = false;
    // A HEAD that carries a body: curl cannot be told that no body follows,
    // so the transfer is ended at the end of the reply's header.
    bool headerOnly = false;
    bool headerEnded = false;
};

// The value of the first header line named `name` (any letter case).
QString HeaderValue(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// "HTTP/1.1 404 Not Found" -> 404; 0 when the line is no status line.
int StatusOf(const QString& line)
{
    if (!line.startsWith(QLatin1String("HTTP/"))) return 0;
    return line.section(QLatin1Char(' '), 1, 1).toInt();
}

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
    if (!line.isEmpty()) {
        t->lines.append(QString::fromLatin1(line));
    } else if (t->headerOnly && !t->lines.isEmpty() && StatusOf(t->lines.first()) >= 200) {
        t->headerEnded = true;
        return 0; // ends the transfer (CURLE_WRITE_ERROR)
    }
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
    const CurlApi& api = Curl();
    curl_off_t us = 0;
    api.getinfo(curl, info, &us);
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

// The URL with its host in ASCII (IDNA 2008), the host as typed in *host and its
// A-labels in *ascii when it had a label outside ASCII; false with IDNA's reason.
bool AsciiHostUrl(const QString& url, QString* sent, QString* host, QByteArray* ascii, QString* error)
{
    *sent = url;
    const int scheme = url.indexOf(QLatin1String("://"));
    const int start = scheme < 0 ? 0 : scheme + 3;
    int end = url.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')})
        if (const int i = url.indexOf(stop, start); i >= 0 && i < end) end = i;
    const int hostStart = start + url.mid(start, end - start).lastIndexOf(QLatin1Char('@')) + 1;
    const QString hostPort = url.mid(hostStart, end - hostStart);
    if (hostPort.startsWith(QLatin1Char('['))) return true; // an IPv6 address
    *host = hostPort.left(hostPort.indexOf(QLatin1Char(':')) < 0 ? hostPort.size() : hostPort.indexOf(QLatin1Char(':')));
    const platform::AsciiName a = platform::ToAsciiName(*host);
    if (!a.ok()) {
        *error = a.error;
        return false;
    }
    if (!a.converted) return true;
    *ascii = a.ascii;
    *sent = url.left(hostStart) + QString::fromLatin1(a.ascii) + url.mid(hostStart + host->size());
    return true;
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
    QString ignored; // a bad row is refused when the setting is stored; here it is left out
    r.Headers = HttpHeaderSetting(o.Headers, &ignored);
    r.CAFile = o.CAFile.trimmed();
    return r;
}

QString HttpHeaderLine(const QString& text, QString* error)
{
    const int colon = int(text.indexOf(QLatin1Char(':')));
    const QString name = colon < 0 ? text.trimmed() : text.left(colon).trimmed();
    const QString value = colon < 0 ? QString() : text.mid(colon + 1).trimmed();
    static const QString separators = QStringLiteral("()<>@,;:\\\"/[]?={} \t");
    bool token = colon > 0 && !name.isEmpty();
    for (const QChar c : name)
        token = token && c.unicode() > 32 && c.unicode() < 127 && !separators.contains(c);
    if (!token) {
        *error = QStringLiteral("\"%1\" is not a header: NAME:VALUE, the name without blanks or separators").arg(text);
        return {};
    }
    for (const QChar c : value)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0)) {
            *error = QStringLiteral("The header %1 holds a line break or NUL: nothing was sent").arg(name);
            return {};
        }
    return value.isEmpty() ? name + QLatin1Char(':') : name + QStringLiteral(": ") + value;
}

QStringList HttpHeaderSetting(const QString& text, QString* error)
{
    QStringList out;
    for (const QString& one : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (one.trimmed().isEmpty()) continue;
        const QString line = HttpHeaderLine(one, error);
        if (line.isEmpty()) return {};
        out.append(line);
    }
    return out;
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

HttpSession::~HttpSession()
{
    if (share_) Curl().shareCleanup(static_cast<CURLSH*>(share_));
}

void* HttpSession::handle()
{
    const CurlApi& api = Curl();
    if (!share_ && api.error.isEmpty()) {
        CURLSH* share = api.shareInit();
        if (share) api.shareSetopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        share_ = share;
    }
    return share_;
}

HttpReply DoHttpRequest(const THTTPRec& rec, HttpAbort* abort, HttpSession* session)
{
    const CurlApi& api = Curl();
    HttpReply reply;
    if (!api.error.isEmpty()) {
        reply.error = api.error;
        reply.errorCode = -1;
        return reply;
    }
    HttpAbort ownAbort;
    Transfer t;
    t.abort = abort ? abort : &ownAbort;
    t.limit = qMax<qint64>(1, rec.BodyLimit);

    CURL* curl = api.easyInit();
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

    api.setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    api.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An aborted request does not wait for a name lookup that hangs: its thread ends on its own.
    api.setopt(curl, CURLOPT_QUICK_EXIT, 1L);
    api.setopt(curl, CURLOPT_URL, url.constData());
    api.setopt(curl, CURLOPT_DEFAULT_PROTOCOL, "http");
    api.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.setopt(curl, CURLOPT_USERAGENT, agent.constData());
    // The whole request is bounded, also when the setting asks for no limit.
    const long totalMs = (rec.Timeout > 0 ? rec.Timeout : HttpDefaultLimitSec) * 1000L;
    api.setopt(curl, CURLOPT_TIMEOUT_MS, totalMs);
    api.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, qMin<long>(totalMs, HttpConnectLimitSec * 1000L));

    api.setopt(curl, CURLOPT_FOLLOWLOCATION, rec.Redirect ? 1L : 0L);
    api.setopt(curl, CURLOPT_MAXREDIRS, HttpMaxRedirects);
    api.setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Credentials go only to the host they were given for, not to a redirection's other host.
    api.setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    if (!rec.Username.isEmpty()) {
        api.setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        api.setopt(curl, CURLOPT_USERNAME, user.constData());
        api.setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    // An empty proxy also keeps curl from taking one from the environment.
    api.setopt(curl, CURLOPT_PROXY, proxy.constData());
    if (!proxy.isEmpty()) {
        api.setopt(curl, CURLOPT_PROXYTYPE, long(CURLPROXY_HTTP));
        api.setopt(curl, CURLOPT_PROXYPORT, long(rec.ProxyPort));
        if (!rec.ProxyUser.isEmpty()) {
            api.setopt(curl, CURLOPT_PROXYAUTH, long(CURLAUTH_BASIC));
            api.setopt(curl, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            api.setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
        }
    }
    if (rec.CookiesOn) {
        api.setopt(curl, CURLOPT_COOKIEFILE, ""); // the cookie engine, nothing read from disk
        if (session && session->handle()) api.setopt(curl, CURLOPT_SHARE, session->handle());
    }

    curl_slist* headers = api.slistAppend(nullptr, "Pragma: no-cache");
    switch (rec.Request) {
    case 0: api.setopt(curl, CURLOPT_NOBODY, 1L); break;
    case 2:
        api.setopt(curl, CURLOPT_POST, 1L);
        api.setopt(curl, CURLOPT_POSTFIELDSIZE, long(post.size()));
        api.setopt(curl, CURLOPT_COPYPOSTFIELDS, post.constData());
        if (!post.isEmpty())
            headers = api.slistAppend(headers, "Content-Type: application/x-www-form-urlencoded");
        break;
    default: api.setopt(curl, CURLOPT_HTTPGET, 1L); break;
    }
    // Post data goes with a GET or a HEAD too, as its body (no Content-Type: only a POST
    // has one). curl drops the body of a HEAD it knows as such, so that one is sent as a
    // custom method, and its redirections are followed here.
    const bool headWithBody = rec.Request == 0 && !post.isEmpty();
    if ((rec.Request == 1 || headWithBody) && !post.isEmpty()) {
        api.setopt(curl, CURLOPT_NOBODY, 0L);
        api.setopt(curl, CURLOPT_POSTFIELDSIZE, long(post.size()));
        api.setopt(curl, CURLOPT_COPYPOSTFIELDS, post.constData());
        api.setopt(curl, CURLOPT_CUSTOMREQUEST, headWithBody ? "HEAD" : "GET");
        headers = api.slistAppend(headers, "Content-Type:");
    }
    // Extra headers last: one of the same name replaces the library's own.
    QList<QByteArray> extra;
    for (const QString& h : rec.Headers) extra.append(h.toUtf8());
    for (const QByteArray& h : extra) headers = api.slistAppend(headers, h.constData());
    if (headWithBody) {
        t.headerOnly = true;
        api.setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    }
    api.setopt(curl, CURLOPT_HTTPHEADER, headers);
    // HTTP/2 when the server offers it (over TLS, by ALPN); HTTP/1.1 otherwise.
    api.setopt(curl, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    const QByteArray caFile = rec.CAFile.toLocal8Bit();
    if (!caFile.isEmpty()) api.setopt(curl, CURLOPT_CAINFO, caFile.constData());
    if (rec.Insecure) {
        api.setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        api.setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    }

    api.setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    api.setopt(curl, CURLOPT_HEADERDATA, &t);
    api.setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    api.setopt(curl, CURLOPT_WRITEDATA, &t);
    api.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    api.setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    api.setopt(curl, CURLOPT_XFERINFODATA, &t);
    api.setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
    api.setopt(curl, CURLOPT_OPENSOCKETDATA, &t);
    api.setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
    api.setopt(curl, CURLOPT_CLOSESOCKETDATA, &t);

    CURLcode rc = api.perform(curl);
    long redirects = 0;
    double total = 0;
    while (t.headerOnly && rc == CURLE_WRITE_ERROR && t.headerEnded) {
        rc = CURLE_OK;
        long code = 0;
        api.getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
        const QString location = HeaderValue(t.lines, QStringLiteral("Location"));
        if (!rec.Redirect || code < 300 || code > 399 || location.isEmpty()) break;
        if (redirects == HttpMaxRedirects) {
            rc = CURLE_TOO_MANY_REDIRECTS;
            std::snprintf(errorBuffer, sizeof errorBuffer, "Maximum (%ld) redirects followed", HttpMaxRedirects);
            break;
        }
        ++redirects;
        total += Ms(curl, CURLINFO_TOTAL_TIME_T);
        char* here = nullptr;
        api.getinfo(curl, CURLINFO_EFFECTIVE_URL, &here);
        const QUrl from(QString::fromUtf8(here));
        const QUrl to = from.resolved(QUrl(location));
        const QByteArray target = to.toEncoded();
        // Credentials go only to the host they were given for.
        if (to.host() != from.host()) {
            api.setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_NONE));
            api.setopt(curl, CURLOPT_USERNAME, nullptr);
            api.setopt(curl, CURLOPT_PASSWORD, nullptr);
        }
        api.setopt(curl, CURLOPT_URL, target.constData());
        t.headerEnded = false;
        errorBuffer[0] = 0;
        rc = api.perform(curl);
    }

    long status = 0;
    api.getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* effective = nullptr;
    api.getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective);
    char* contentType = nullptr;
    api.getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    reply.effectiveUrl = effective ? QString::fromUtf8(effective) : QString();
    reply.contentType = contentType ? QString::fromLatin1(contentType) : QString();
    reply.times.dns = Ms(curl, CURLINFO_NAMELOOKUP_TIME_T);
    reply.times.connect = Ms(curl, CURLINFO_CONNECT_TIME_T);
    reply.times.tls = Ms(curl, CURLINFO_APPCONNECT_TIME_T);
    reply.times.firstByte = Ms(curl, CURLINFO_STARTTRANSFER_TIME_T);
    reply.times.total = total + Ms(curl, CURLINFO_TOTAL_TIME_T);
    api.getinfo(curl, CURLINFO_REDIRECT_COUNT, &reply.times.redirects);
    reply.times.redirects += redirects;

    api.cleanup(curl);
    api.slistFreeAll(headers);

    reply.status = int(status);
    if (t.abort->aborted()) {
        reply.canceled = true;
        reply.error = QStringLiteral("Canceled by user");
        reply.errorCode = int(CURLE_ABORTED_BY_CALLBACK);
        return reply;
    }
    const bool cutHere = rc == CURLE_WRITE_ERROR && t.cut;
    if (rc != CURLE_OK && !cutHere) {
        QString text = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(api.strerror(rc));
        if (rc == CURLE_OPERATION_TIMEDOUT && rec.Timeout <= 0)
            text += QStringLiteral(" (Timeout is 0: every request ends after %1 s)").arg(HttpDefaultLimitSec);
        if (rc == CURLE_PEER_FAILED_VERIFICATION)
            text += QStringLiteral(" (to trust this server, name a file with its certificate or CA in the setting "
                                   "HTTP/CAFile or with --cacert FILE; --insecure skips the check)");
        if (rc == CURLE_SSL_CACERT_BADFILE)
            text += QStringLiteral(" (the CA file \"%1\" of setting HTTP/CAFile or --cacert)").arg(rec.CAFile);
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
    // A host outside ASCII is asked for by its A-labels, converted here as for every other tool.
    THTTPRec sent = rec_;
    QString host, why;
    QByteArray ascii;
    if (!AsciiHostUrl(rec_.URL, &sent.URL, &host, &ascii, &why)) {
        AppendLine(pane_, QStringLiteral("Error: ") + why);
        return refuse(why);
    }
    lastStatus_ = 0;
    running_ = true;
    const quint64 generation = ++generation_;
    if (!ascii.isEmpty()) AppendLine(pane_, platform::InternationalNameLine(host, ascii));
    AppendLine(pane_, QStringLiteral("Requesting ") + MaskUrlPassword(rec_.URL) + QStringLiteral(" .. "));
    started_.start();
    abort_ = std::make_shared<HttpAbort>();
    // A stopped request's transfer ends at once; this one then starts.
    worker_.run(
        this, [this, rec = sent, abort = abort_](const platform::CancelToken&) {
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
    hasPage_ = reply.ok;
    lastStatus_ = reply.ok ? reply.status : 0;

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
        if (reply.times.redirects > 0 && !reply.effectiveUrl.isEmpty())
            AppendLine(pane_, QStringLiteral("Final URL: ") + MaskUrlPassword(reply.effectiveUrl));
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
    const bool failedStatus = rec_.FailOnError && reply.ok && reply.status >= 400;
    finishLater(answered && !reply.cut && !failedStatus ? ToolOutcome::Completed : ToolOutcome::Failed);
}
