#pragma once
// WhoIs domain servers: the record, the user's list ("WhoIs.Lst") and its item
// model, the built-in rows, the choice of a server for a query
// (FindWhoisServer) and the query line each server takes.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// A domain and the server that answers for it.
struct TWhoisRecord {
    QString Domain;       // dotted suffix in lower case beginning with "." (".de", ".co.uk")
    QString Server;       // the WhoIs server's host name
    quint16 Port = 43;
    bool AllowIP = false; // the server takes IP addresses as queries
    int MaxDepth = 2;     // deepest domain level it answers for (2: example.de, 3: example.co.uk)
    bool operator==(const TWhoisRecord&) const = default;
};

// One row of the user's list as the options page shows it: the texts of the
// columns "Domain", "Server", "Port", "IPs Allowed", "Max Depth", "Comments".
struct WhoisListRow {
    QString domain;
    QString server;
    QString port;
    QString allowIP;   // "Yes" / "No"
    QString maxDepth;
    QString comments;
    bool operator==(const WhoisListRow&) const = default;
};

// A row read into a record: Port and MaxDepth as decimal numbers, AllowIP true
// for "yes" in any letter case. False with the conversion error for a bad number.
bool WhoisRowToRecord(const WhoisListRow& row, TWhoisRecord* record, QString* error);
WhoisListRow WhoisRecordToRow(const TWhoisRecord& record, const QString& comments = QString());

// The user's list of domain servers.
class WhoisListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { DomainColumn, ServerColumn, PortColumn, IPsColumn, DepthColumn, CommentsColumn, ColumnCount };

    explicit WhoisListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const QList<WhoisListRow>& rows() const { return rows_; }
    void setRows(const QList<WhoisListRow>& rows);
    WhoisListRow row(int index) const { return rows_.value(index); }
    void appendRow(const WhoisListRow& row);
    void setRow(int index, const WhoisListRow& row);
    // Removes the rows with these indexes (any order, repeats ignored).
    void removeRowIndexes(QList<int> indexes);
    // Row `index` as a record; false with "WhoisList: Index is out of range" or
    // the conversion error.
    bool record(int index, TWhoisRecord* record, QString* error) const;

    // "WhoIs.Lst": on reading, blank lines and lines starting with ";" are
    // skipped, fields are tab-separated and trimmed, the comment runs to the end
    // of the line. On writing, ";FileVer = 1.5" comes first. Load replaces the
    // rows only when the file could be read; Save writes atomically.
    bool load(const QString& path, QString* error);
    bool save(const QString& path, QString* error) const;

    static QList<WhoisListRow> parse(const QString& text);
    static QString format(const QList<WhoisListRow>& rows);

private:
    QList<WhoisListRow> rows_;
};

// The program's list, shared by the WhoIs page and the options page.
WhoisListModel& UserWhoisList();
// Loads "WhoIs.Lst" by the data-file rule into UserWhoisList(); on failure the
// list stays as it was and `error` is "Error: Cannot open file "WhoIs.Lst"".
bool LoadUserWhoisList(QString* error = nullptr);
// Loads it once (the first call); later calls do nothing.
void EnsureUserWhoisList();
// Writes UserWhoisList() to the data folder; on failure `error` is
// "Error: Cannot save file "<data folder>WhoIs.Lst"".
bool SaveUserWhoisList(QString* error = nullptr);

// The 'mailto:' link of the list's "Update" command.
extern const char* const WhoisListMailAddress;
QUrl WhoisUpdateMailUrl(const QList<WhoisListRow>& rows);

// The rows compiled into the program, used when no row of the user's list matches.
const QList<TWhoisRecord>& BuiltInWhoisServers();

// The servers the page's "Server" box offers, and its text at start.
QStringList WhoisServerChoices();
extern const char* const DefaultWhoisServer;

// The last `count` labels of a dotted name (the whole name when it has fewer).
QString LastLabels(const QString& name, int count);

// At most this many labels of a query take part in the search.
constexpr int WhoisMaxLabels = 32;

struct WhoisServerChoice {
    bool found = false;
    TWhoisRecord record;
    QString error; // a row of the user's list could not be read; nothing was chosen
};
// Chooses the server for a query: the deepest matching row of the user's list,
// else of the built-in rows (see whoislist.cpp for the rules).
WhoisServerChoice FindWhoisServer(const QString& query, const QList<WhoisListRow>& userRows,
                                  const QList<TWhoisRecord>& builtIn = BuiltInWhoisServers());

// True for an address: four decimal octets ("192.0.2.1") or an IPv6 address.
bool IsWhoisAddressQuery(const QString& query);

// Host names of the servers that take their own query forms.
namespace WhoisServers {
extern const char* const Malta;      // query + LF
extern const char* const DKHostmaster; // "--show-handles " + query
extern const char* const Denic;      // "-C UTF-8 -T dn,ace " + query
extern const char* const DotName;    // "domain = " + query
extern const char* const VerisignGrs; // "domain " + query
} // namespace WhoisServers

// The line sent for `query` to the server named `serverText` (compared in lower
// case; an address gets the plain form), UTF-8, with its line end.
QByteArray WhoisQueryLine(const QString& serverText, const QString& query);

// "host", "host:port", an IPv6 address, "[v6]:port" (platform::ParseHostPort)
// → host and port (43 when absent). False for an empty host or a bad port.
bool SplitWhoisServer(const QString& text, QString* host, quint16* port);

// A referral named in an answer: "ReferralServer: whois://host[:port][/]" or
// "Registrar WHOIS Server: host" (the first such line). False when there is none.
bool FindWhoisReferral(const QString& answer, QString* host, quint16* port);
