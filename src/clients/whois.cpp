#include "clients/whois.h"

#include "app/outputpane.h"
#include "app/settings.h"
#include "net/QxSock.h"
#include "net/names.h"

#include <QTimer>

WhoisSettings WhoisSettings::fromOptions()
{
    const auto& o = Options().WhoIs;
    WhoisSettings s;
    s.DirectoryZone = o.DirectoryZone;
    s.AddressServer = o.AddressServer;
    s.FollowReferrals = o.FollowReferrals;
    return s;
}

QString WhoisUnknownDomainText()
{
    return QStringLiteral("Error: Unknown or incorrect domain.\r\nIf you know WhoIs server for this domain, turn of "
                          "\"Server AutoDetect\" option, or add this domain to the list.");
}

QString WhoisReferralLine(const QString& host, quint16 port)
{
    const QString server = port == 43 ? host : host + QLatin1Char(':') + QString::number(port);
    return QStringLiteral("----- Referral: ") + server + QStringLiteral(" -----");
}

namespace {

QString visitKey(const QString& host, quint16 port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

WhoisTool::WhoisTool(OutputPane& pane, QObject* parent)
    : TypedTool(parent), pane_(pane), sock_(new TFingerSock(this)), stopFlag_(new StopFlag(this)),
      idle_(new QTimer(this))
{
    lookupIP = [](const QString& host, StopFlag* stop, QObject* context, std::function<void(const QString&)> done) {
        LookupIP(host, stop, context, std::move(done));
    };
    idle_->setSingleShot(true);
    connect(idle_, &QTimer::timeout, this, &WhoisTool::onIdle);
    sock_->OnFingerConnect = [this](TCustomWSocket*) { onConnect(); };
    sock_->OnData = [this](TCustomWSocket*, int) { onData(); };
    sock_->OnClose = [this](TCustomWSocket*, int) { onClose(); };
    sock_->OnError = [this](TCustomWSocket*, int, const QString& msg) { onError(msg); };
}

WhoisTool::~WhoisTool()
{
    sock_->OnFingerConnect = nullptr;
    sock_->OnData = nullptr;
    sock_->OnClose = nullptr;
    sock_->OnError = nullptr;
}

bool WhoisTool::start(const WhoisRequest& request)
{
    if (running_) return refuse(QStringLiteral("A WhoIs query is already running"));
    const QString query = request.query.trimmed();
    const QString server = request.server.trimmed();
    auto refuseWithLine = [this](const QString& why) {
        AppendLine(pane_, why);
        return refuse(why);
    };
    // The query is one protocol line: a line break would start a second one.
    if (HasLineBreak(query)) return refuseWithLine(QStringLiteral("Error: The query holds a line break; nothing was sent."));
    QString manualHost;
    quint16 manualPort = 43;
    if (!request.autoDetect) {
        if (HasLineBreak(server))
            return refuseWithLine(QStringLiteral("Error: The server name holds a line break; nothing was sent."));
        if (!SplitWhoisServer(server, &manualHost, &manualPort) && !server.isEmpty())
            return refuseWithLine(QStringLiteral("Error: \"%1\" is not a valid server (host or host:port).").arg(server));
    }

    request_ = request;
    query_ = query;
    addressQuery_ = IsWhoisAddressQuery(query);
    haveCandidate_ = false;
    candidate_ = chosen_ = TWhoisRecord();
    host_.clear();
    port_ = 43;
    serverName_.clear();
    address_.clear();
    referrals_ = 0;
    visitedNames_.clear();
    visitedAddresses_.clear();
    answer_.reset();

    if (request.autoDetect) {
        if (addressQuery_) {
            // The address registry: it takes addresses, and the query is never shortened.
            QString host;
            quint16 port = 43;
            if (!SplitWhoisServer(request.settings.AddressServer, &host, &port))
                return refuseWithLine(QStringLiteral("Error: \"%1\" is not a valid address server (WhoIs/AddressServer).")
                                          .arg(request.settings.AddressServer));
            candidate_ = TWhoisRecord{QString(), host, port, true, 0};
            haveCandidate_ = true;
        } else {
            const WhoisServerChoice choice = FindWhoisServer(query, request.userList);
            if (!choice.error.isEmpty()) {
                Q_EMIT exception(choice.error);
                return refuse(choice.error);
            }
            haveCandidate_ = choice.found;
            candidate_ = choice.record;
        }
    }

    stopped_ = false;
    stopFlag_->clear();
    running_ = true;
    const quint64 generation = ++generation_;

    if (!request.autoDetect) {
        serverName_ = manualHost;
        lookUpServer(manualHost, manualPort);
        return true;
    }
    if (haveCandidate_) {
        AppendLine(pane_, QStringLiteral("Looking for WhoIs server ..."));
        lookupIP(candidate_.Server, stopFlag_, this,
                 [this, generation](const QString& ip) { candidateResolved(generation, ip); });
    } else {
        lookInDirectory();
    }
    return true;
}

void WhoisTool::candidateResolved(quint64 generation, const QString& ip)
{
    if (!live(generation)) return;
    if (!ip.isEmpty()) {
        host_ = ip;
        port_ = candidate_.Port;
        chosen_ = candidate_;
        serverName_ = candidate_.Server;
    }
    lookInDirectory();
}

// The DNS directory names the server of a top-level domain: "<tld>.<zone>".
// It is asked when no server was found, or when the one found answers only for
// second-level names. Address queries have no top-level domain to ask for.
void WhoisTool::lookInDirectory()
{
    if (addressQuery_ || (!host_.isEmpty() && chosen_.MaxDepth >= 3)) return serverChosen();
    AppendLine(pane_, QStringLiteral("Looking for WhoIs server ..."));
    QString zone = request_.settings.DirectoryZone.trimmed();
    while (zone.startsWith(QLatin1Char('.'))) zone.remove(0, 1);
    const QString label = query_.mid(query_.lastIndexOf(QLatin1Char('.')) + 1);
    const QString name = label + QLatin1Char('.') + zone;
    const quint64 generation = generation_;
    lookupIP(name, stopFlag_, this, [this, generation, name](const QString& ip) {
        if (!live(generation)) return;
        if (!ip.isEmpty()) {
            host_ = ip;
            port_ = 43;
            chosen_ = TWhoisRecord{QString(), name, 43, false, 3};
            serverName_ = name;
        }
        serverChosen();
    });
}

void WhoisTool::serverChosen()
{
    if (host_.isEmpty()) {
        AppendLine(pane_, WhoisUnknownDomainText());
        return finish(ToolOutcome::Failed);
    }
    if (!addressQuery_) {
        const QString shortened = LastLabels(query_, chosen_.MaxDepth);
        if (shortened != query_) {
            query_ = shortened;
            Q_EMIT queryChanged(query_);
        }
    }
    lookUpServer(host_, port_);
}

void WhoisTool::lookUpServer(const QString& hostText, quint16 port)
{
    AppendLine(pane_, QStringLiteral("Looking up ") + hostText + QStringLiteral(" ..."));
    const quint64 generation = generation_;
    lookupIP(hostText, stopFlag_, this, [this, generation, hostText, port](const QString& ip) {
        serverResolved(generation, hostText, port, ip);
    });
}

void WhoisTool::serverResolved(quint64 generation, const QString& hostText, quint16 port, const QString& ip)
{
    if (!live(generation)) return;
    if (ip.isEmpty()) {
        AppendToLastLine(pane_, QStringLiteral(" not found in DNS !"));
        AppendLine(pane_, QStringLiteral("Error: Host not found in DNS."));
        return finish(ToolOutcome::Failed);
    }
    address_ = ip;
    visitedNames_.insert(visitKey(hostText, port));
    visitedNames_.insert(visitKey(serverName_, port));
    visitedAddresses_.insert(visitKey(ip, port));
    ReplaceLastLine(pane_, QStringLiteral("connecting to ") + ip);
    // The form of the line follows the server as it was named (an address: the plain form).
    sock_->User = QString::fromUtf8(WhoisQueryLine(hostText, query_));
    sock_->RawQuery = true;
    sock_->Host = ip;
    sock_->Port = QString::number(port);
    if (!sock_->Query()) {
        AppendLine(pane_, QStringLiteral("Error: ")
                              + (sock_->LastErrorText().isEmpty() ? QStringLiteral("Cannot connect")
                                                                   : sock_->LastErrorText()));
        finish(ToolOutcome::Failed);
    }
}

void WhoisTool::onConnect()
{
    if (!running_ || stopped_) return;
    ReplaceLastLine(pane_, QStringLiteral("connect to ") + address_);
    AppendLine(pane_, QString());
    answer_ = std::make_unique<AnswerText>(pane_, request_.limits.maxBytes);
    idle_->start(request_.limits.idleMs);
}

void WhoisTool::onData()
{
    const QByteArray bytes = sock_->ReceiveText();
    if (!running_ || stopped_ || !answer_) return;
    idle_->start(request_.limits.idleMs);
    if (answer_->feed(bytes)) return;
    AppendLine(pane_, AnswerCapLine(request_.limits.maxBytes));
    closeSocket();
    emitRecord(QString());
    finish(ToolOutcome::Failed);
}

void WhoisTool::onClose()
{
    if (!running_ || stopped_) return;
    idle_->stop();
    for (QByteArray more = sock_->ReceiveText(); !more.isEmpty() && answer_; more = sock_->ReceiveText())
        if (!answer_->feed(more)) break;
    if (!answer_) return finish(ToolOutcome::Completed);
    answer_->finish();
    const QString text = answer_->text();
    const bool cut = answer_->cut();
    emitRecord(QString());
    answer_.reset();
    if (cut) {
        AppendLine(pane_, AnswerCapLine(request_.limits.maxBytes));
        return finish(ToolOutcome::Failed);
    }
    if (!followReferral(text)) finish(ToolOutcome::Completed);
}

// Follows the referral of an answer to a server not asked yet in this run.
bool WhoisTool::followReferral(const QString& answer)
{
    if (!request_.settings.FollowReferrals || referrals_ >= MaxReferrals) return false;
    QString host;
    quint16 port = 43;
    if (!FindWhoisReferral(answer, &host, &port) || visitedNames_.contains(visitKey(host, port))) return false;
    ++referrals_;
    visitedNames_.insert(visitKey(host, port));
    const quint64 generation = generation_;
    lookupIP(host, stopFlag_, this,
             [this, generation, host, port](const QString& ip) { referralResolved(generation, host, port, ip); });
    return true;
}

void WhoisTool::referralResolved(quint64 generation, const QString& host, quint16 port, const QString& ip)
{
    if (!live(generation)) return;
    // Another name of a server already asked: nothing new to learn.
    if (!ip.isEmpty() && visitedAddresses_.contains(visitKey(ip, port))) return finish(ToolOutcome::Completed);
    AppendLine(pane_, QString());
    AppendLine(pane_, WhoisReferralLine(host, port));
    AppendLine(pane_, QStringLiteral("Looking up ") + host + QStringLiteral(" ..."));
    serverName_ = host;
    serverResolved(generation, host, port, ip);
}

void WhoisTool::onError(const QString& msg)
{
    if (!running_ || stopped_ || closing_) return;
    if (answer_) answer_->finish();
    AppendLine(pane_, QStringLiteral("Error: ") + msg);
    emitRecord(msg);
    finish(ToolOutcome::Failed);
}

void WhoisTool::onIdle()
{
    if (!running_ || stopped_ || !answer_) return;
    answer_->finish();
    AppendLine(pane_, AnswerIdleLine(request_.limits.idleMs));
    closeSocket();
    emitRecord(QString(), true);
    finish(ToolOutcome::Failed);
}

void WhoisTool::stop()
{
    if (!running_) return;
    stopped_ = true;
    stopFlag_->set();
    closeSocket();
    if (answer_) answer_->finish();
    AppendLine(pane_, QStringLiteral("Canceled by user"));
    emitRecord(QStringLiteral("Canceled by user"));
    finish(ToolOutcome::Stopped);
}

void WhoisTool::closeSocket()
{
    closing_ = true;
    sock_->Close();
    closing_ = false;
}

void WhoisTool::emitRecord(const QString& error, bool cut)
{
    if (!answer_) return;
    AnswerRecord r;
    r.server = serverName_;
    r.address = address_;
    r.port = sock_->Port.toInt();
    r.query = query_;
    r.referral = referrals_;
    r.bytes = answer_->bytes();
    r.cut = cut || answer_->cut();
    r.error = error;
    r.text = answer_->text();
    Q_EMIT record(r.toRecord(QStringLiteral("whois"), true));
}

void WhoisTool::finish(ToolOutcome outcome)
{
    if (!running_) return;
    running_ = false;
    idle_->stop();
    answer_.reset();
    finishLater(outcome);
}
