#include "clients/whois.h"

#include "app/settings.h"
#include "platform/idna.h"
#include "platform/resolver.h"

#include <algorithm>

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
    const QString server = port == 43 ? host : platform::HostPortText(host, port);
    return QStringLiteral("----- Referral: ") + server + QStringLiteral(" -----");
}

namespace {

QString visitKey(const QString& host, quint16 port)
{
    return host.toLower() + QLatin1Char(':') + QString::number(port);
}

} // namespace

WhoisTool::WhoisTool(OutputPane& pane, QObject* parent)
    : AnswerClientTool(pane, AnswerRecord::Schema(true), parent)
{
}

bool WhoisTool::start(const WhoisRequest& request)
{
    if (running_) return refuse(QStringLiteral("A WhoIs query is already running"));
    const QString typedQuery = request.query.trimmed();
    const QString server = request.server.trimmed();
    auto refuseWithLine = [this](const QString& why) {
        AppendLine(pane_, why);
        return refuse(why);
    };
    // The query is one protocol line: a line break would start a second one.
    if (HasLineBreak(typedQuery)) return refuseWithLine(QStringLiteral("Error: The query holds a line break; nothing was sent."));
    // A domain name outside ASCII is asked by its A-labels; other text (a handle, a name with
    // spaces) is sent as typed.
    QString query = typedQuery;
    QString internationalLine;
    const bool spaces = std::any_of(typedQuery.begin(), typedQuery.end(), [](QChar c) { return c.isSpace(); });
    if (!IsWhoisAddressQuery(typedQuery) && typedQuery.contains(QLatin1Char('.')) && !spaces) {
        const platform::AsciiName ascii = platform::ToAsciiName(typedQuery);
        if (!ascii.ok()) return refuseWithLine(QStringLiteral("Error: ") + ascii.error + QStringLiteral("; nothing was sent."));
        if (ascii.converted) {
            query = QString::fromLatin1(ascii.ascii);
            internationalLine = platform::InternationalNameLine(typedQuery, ascii.ascii);
        }
    }
    QString manualHost;
    quint16 manualPort = 43;
    if (!request.autoDetect) {
        if (HasLineBreak(server))
            return refuseWithLine(QStringLiteral("Error: The server name holds a line break; nothing was sent."));
        if (!SplitWhoisServer(server, &manualHost, &manualPort) && !server.isEmpty())
            return refuseWithLine(QStringLiteral("Error: \"%1\" is not a valid server (host, host:port or [IPv6 address]:port).").arg(server));
        if (const platform::AsciiName ascii = platform::ToAsciiName(manualHost); !ascii.ok())
            return refuseWithLine(QStringLiteral("Error: ") + ascii.error + QStringLiteral("; nothing was sent."));
    }

    query_ = query;
    addressQuery_ = IsWhoisAddressQuery(query);
    haveCandidate_ = false;
    candidate_ = chosen_ = TWhoisRecord();
    host_.clear();
    port_ = 43;
    serverName_.clear();
    referrals_ = 0;
    visitedNames_.clear();
    visitedAddresses_.clear();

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

    const quint64 generation = beginRun(request);
    if (!internationalLine.isEmpty()) AppendLine(pane_, internationalLine);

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
    if (!live(generation) || notFound(ip)) return;
    visitedNames_.insert(visitKey(hostText, port));
    visitedNames_.insert(visitKey(serverName_, port));
    visitedAddresses_.insert(visitKey(ip, port));
    // The form of the line follows the server as it was named (an address: the plain form).
    connectTo(ip, QString::number(port), QString::fromUtf8(WhoisQueryLine(hostText, query_)), true);
}

QString WhoisTool::connectedLine() const
{
    return QStringLiteral("connect to ") + address_;
}

void WhoisTool::onClose()
{
    if (!live()) return;
    idle_->stop();
    DrainAnswer(*sock_, answer_.get());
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

void WhoisTool::describe(AnswerRecord& r) const
{
    r.server = serverName_;
    r.query = query_;
    r.referral = referrals_;
}
