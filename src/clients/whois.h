#pragma once
// The WhoIs tool (RFC 3912): sends one query line to a WhoIs server, chosen by
// the user or detected from the query (the user's list, the built-in rows, the
// DNS directory, the address registry for IPv4 addresses), and writes the
// answer into its pane. A referral named in the answer is followed once per
// server. One query at a time on a TFingerSock with RawQuery set.

#include "clients/answerclient.h"
#include "clients/whoislist.h"

#include <QSet>
#include <QString>

// The settings of section "WhoIs", catalogue defaults.
struct WhoisSettings {
    QString DirectoryZone = QStringLiteral("whois-servers.net");
    QString AddressServer = QStringLiteral("whois.lacnic.net");
    bool FollowReferrals = true;
    static WhoisSettings fromOptions();
};

struct WhoisRequest {
    QString query;
    QString server;                 // without automatic detection: "host" or "host:port"
    bool autoDetect = true;
    QList<WhoisListRow> userList;   // the user's list (rows as the options page holds them)
    WhoisSettings settings;
    AnswerLimits limits;
};

// "Error: Unknown or incorrect domain." and its advice line.
QString WhoisUnknownDomainText();
// The line before the answer of a referred server.
QString WhoisReferralLine(const QString& host, quint16 port);

class WhoisTool : public AnswerClientTool<WhoisRequest> {
    Q_OBJECT
public:
    static constexpr int MaxReferrals = 3;

    explicit WhoisTool(OutputPane& pane, QObject* parent = nullptr);

    // Starts the query. False when a query is running, when the query or the
    // server text holds a line break or the server text a bad port (an error
    // line says why), or when a row of the user's list cannot be read (no pane
    // line: exception() carries the message). The closing empty line is the caller's.
    bool start(const WhoisRequest& request) override;

Q_SIGNALS:
    // Automatic detection shortened the query to the labels the server takes.
    void queryChanged(const QString& query);
    // A failure the page shows in a message box.
    void exception(const QString& message);

private:
    void candidateResolved(quint64 generation, const QString& ip);
    void lookInDirectory();
    void serverChosen();
    void lookUpServer(const QString& hostText, quint16 port);
    void serverResolved(quint64 generation, const QString& hostText, quint16 port, const QString& ip);
    void referralResolved(quint64 generation, const QString& host, quint16 port, const QString& ip);
    bool followReferral(const QString& answer);
    QString connectedLine() const override;
    void onClose() override;
    void describe(AnswerRecord& r) const override;

    QString query_;
    bool addressQuery_ = false;
    bool haveCandidate_ = false;
    TWhoisRecord candidate_;
    TWhoisRecord chosen_;
    QString host_;            // the address found by automatic detection
    quint16 port_ = 43;
    QString serverName_;      // the server of the current answer, as named
    int referrals_ = 0;
    QSet<QString> visitedNames_;     // "name:port" of the servers asked or about to be
    QSet<QString> visitedAddresses_; // "address:port" of the servers asked
};
