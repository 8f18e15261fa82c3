#include "clients/whoislist.h"

#include "app/boundedread.h"
#include "app/datafolder.h"
#include "platform/resolver.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace WhoisServers {
const char* const Malta = "whois.nic.org.mt";
const char* const DKHostmaster = "whois.dk-hostmaster.dk";
const char* const Denic = "whois.denic.de";
const char* const DotName = "whois.nic.name";
const char* const VerisignGrs = "whois.verisign-grs.com";
} // namespace WhoisServers

const char* const WhoisListMailAddress = "whois-list@netvane.example";
const char* const DefaultWhoisServer = "whois.iana.org";

QStringList WhoisServerChoices()
{
    // The root zone's registry, the five address registries, domain registries, registrars.
    return {QStringLiteral("whois.iana.org"),         QStringLiteral("whois.arin.net"),
            QStringLiteral("whois.ripe.net"),         QStringLiteral("whois.apnic.net"),
            QStringLiteral("whois.lacnic.net"),       QStringLiteral("whois.afrinic.net"),
            QStringLiteral("whois.verisign-grs.com"), QStringLiteral("whois.pir.org"),
            QStringLiteral("whois.nic.info"),         QStringLiteral("whois.nic.name"),
            QStringLiteral("whois.educause.edu"),     QStringLiteral("whois.denic.de"),
            QStringLiteral("whois.nic.uk"),           QStringLiteral("whois.nic.fr"),
            QStringLiteral("whois.nic.it"),           QStringLiteral("whois.eu"),
            QStringLiteral("whois.cira.ca"),          QStringLiteral("whois.jprs.jp"),
            QStringLiteral("whois.dk-hostmaster.dk"), QStringLiteral("whois.markmonitor.com"),
            QStringLiteral("whois.godaddy.com"),      QStringLiteral("whois.networksolutions.com"),
            QStringLiteral("whois.tucows.com"),       QStringLiteral("whois.gandi.net")};
}

namespace {

const QString kFileName = QStringLiteral("WhoIs.Lst");
const QString kFileVersion = QStringLiteral(";FileVer = 1.5");

bool decimal(const QString& text, int* value, QString* error)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        if (error) *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
        return false;
    }
    *value = v;
    return true;
}

} // namespace

bool WhoisRowToRecord(const WhoisListRow& row, TWhoisRecord* record, QString* error)
{
    int port = 0, depth = 0;
    if (!decimal(row.port, &port, error) || !decimal(row.maxDepth, &depth, error)) return false;
    if (port < 1 || port > 65535) {
        if (error) *error = QStringLiteral("'%1' is not a valid port number").arg(row.port);
        return false;
    }
    TWhoisRecord r;
    r.Domain = row.domain.trimmed().toLower();
    r.Server = row.server.trimmed();
    r.Port = quint16(port);
    r.AllowIP = row.allowIP.trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
    r.MaxDepth = depth;
    *record = r;
    return true;
}

WhoisListRow WhoisRecordToRow(const TWhoisRecord& record, const QString& comments)
{
    return WhoisListRow{record.Domain,
                        record.Server,
                        QString::number(record.Port),
                        record.AllowIP ? QStringLiteral("Yes") : QStringLiteral("No"),
                        QString::number(record.MaxDepth),
                        comments};
}

// ---------------------------------------------------------------- the list

WhoisListModel::WhoisListModel(QObject* parent) : QAbstractTableModel(parent) {}

int WhoisListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int WhoisListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WhoisListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    const WhoisListRow& r = rows_.at(index.row());
    switch (index.column()) {
    case DomainColumn: return r.domain;
    case ServerColumn: return r.server;
    case PortColumn: return r.port;
    case IPsColumn: return r.allowIP;
    case DepthColumn: return r.maxDepth;
    case CommentsColumn: return r.comments;
    }
    return QVariant();
}

QVariant WhoisListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    static const char* const names[ColumnCount] = {"Domain", "Server", "Port", "IPs Allowed", "Max Depth", "Comments"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

void WhoisListModel::setRows(const QList<WhoisListRow>& rows)
{
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void WhoisListModel::appendRow(const WhoisListRow& row)
{
    const int at = int(rows_.size());
    beginInsertRows(QModelIndex(), at, at);
    rows_.append(row);
    endInsertRows();
}

void WhoisListModel::setRow(int index, const WhoisListRow& row)
{
    if (index < 0 || index >= rows_.size()) return;
    rows_[index] = row;
    Q_EMIT dataChanged(this->index(index, 0), this->index(index, ColumnCount - 1));
}

void WhoisListModel::removeRowIndexes(QList<int> indexes)
{
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int i : indexes) {
        if (i < 0 || i >= rows_.size()) continue;
        beginRemoveRows(QModelIndex(), i, i);
        rows_.removeAt(i);
        endRemoveRows();
    }
}

bool WhoisListModel::record(int index, TWhoisRecord* record, QString* error) const
{
    if (index < 0 || index >= rows_.size()) {
        if (error) *error = QStringLiteral("WhoisList: Index is out of range");
        return false;
    }
    return WhoisRowToRecord(rows_.at(index), record, error);
}

QList<WhoisListRow> WhoisListModel::parse(const QString& text)
{
    QList<WhoisListRow> rows;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        // Five tabs separate six fields; the comment keeps any further tabs.
        QStringList f;
        int from = 0;
        for (int i = 0; i < 5; ++i) {
            const int tab = line.indexOf(QLatin1Char('\t'), from);
            if (tab < 0) break;
            f.append(line.mid(from, tab - from));
            from = tab + 1;
        }
        f.append(line.mid(from));
        while (f.size() < 6) f.append(QString());
        rows.append(WhoisListRow{f[0].trimmed(), f[1].trimmed(), f[2].trimmed(), f[3].trimmed(), f[4].trimmed(),
                                 f[5].trimmed()});
    }
    return rows;
}

QString WhoisListModel::format(const QList<WhoisListRow>& rows)
{
    QString out = kFileVersion + QLatin1Char('\n');
    for (const WhoisListRow& r : rows) {
        // A field never spreads over lines or columns of the file.
        auto field = [](QString s) {
            s.replace(QLatin1Char('\t'), QLatin1Char(' '));
            s.replace(QLatin1Char('\r'), QLatin1Char(' '));
            s.replace(QLatin1Char('\n'), QLatin1Char(' '));
            return s;
        };
        out += QStringList{field(r.domain), field(r.server), field(r.port), field(r.allowIP), field(r.maxDepth),
                           field(r.comments)}
                   .join(QLatin1Char('\t'))
             + QLatin1Char('\n');
    }
    return out;
}

bool WhoisListModel::load(const QString& path, QString* error)
{
    QByteArray bytes;
    QString why;
    if (!ReadBoundedFile(path, &bytes, &why)) {
        // A file that cannot be opened keeps the program's own message; one that
        // opened but could not be read whole says why.
        QString text = QStringLiteral("Error: Cannot open file \"%1\"").arg(kFileName);
        if (QFileInfo(path).isReadable()) text += QStringLiteral(" (%1)").arg(why);
        if (error) *error = text;
        return false;
    }
    setRows(parse(QString::fromUtf8(bytes)));
    return true;
}

bool WhoisListModel::save(const QString& path, QString* error) const
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(format(rows_).toUtf8());
        if (file.commit()) return true;
    }
    if (error) {
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        *error = QStringLiteral("Error: Cannot save file \"%1%2\"").arg(path.left(slash + 1), kFileName);
    }
    return false;
}

WhoisListModel& UserWhoisList()
{
    static WhoisListModel* list = new WhoisListModel; // lives as long as the program
    return *list;
}

namespace {
bool g_userListLoaded = false;
}

bool LoadUserWhoisList(QString* error)
{
    g_userListLoaded = true;
    return UserWhoisList().load(FindDataFile(kFileName), error);
}

void EnsureUserWhoisList()
{
    if (!g_userListLoaded) LoadUserWhoisList();
}

bool SaveUserWhoisList(QString* error)
{
    return UserWhoisList().save(DataFolder() + kFileName, error);
}

QUrl WhoisUpdateMailUrl(const QList<WhoisListRow>& rows)
{
    QString body = QStringLiteral("\"");
    for (const WhoisListRow& r : rows) {
        body += r.domain;
        for (const QString& column : {r.server, r.port, r.allowIP, r.maxDepth, r.comments})
            body += QStringLiteral(" :: ") + column;
        body += QStringLiteral("\r\n");
    }
    body += QLatin1Char('"');
    const QByteArray link = QByteArray("mailto:") + WhoisListMailAddress + "?subject=WhoisUpdate&body="
                          + body.toUtf8().toPercentEncoding();
    return QUrl::fromEncoded(link);
}

// ---------------------------------------------------------------- choosing a server

QString LastLabels(const QString& name, int count)
{
    const QStringList labels = name.split(QLatin1Char('.'));
    if (labels.size() <= count) return name;
    if (count <= 0) return QString();
    return labels.mid(labels.size() - count).join(QLatin1Char('.'));
}

// The query's suffixes s1..sn (".z", ".y.z", ...). A row that is one of them
// becomes the choice when its MaxDepth is larger than the current choice's, so
// among rows of equal depth the first stays and a later, deeper row replaces
// it; the walk ends once the choice covers every label of the query. The
// user's rows are tested against "." + query, the built-in ones against the
// query itself, and the built-in rows count only when no user row was chosen.
WhoisServerChoice FindWhoisServer(const QString& query, const QList<WhoisListRow>& userRows,
                                  const QList<TWhoisRecord>& builtIn)
{
    const QString q = query.toLower();
    const int n = std::min<int>(int(q.count(QLatin1Char('.'))) + 1, WhoisMaxLabels);
    QStringList suffix(n + 1); // suffix[k] for k = 1..n
    for (int k = 1; k <= n; ++k) suffix[k] = QLatin1Char('.') + LastLabels(q, k);

    WhoisServerChoice choice;
    int bestDepth = 0;
    auto consider = [&](const TWhoisRecord& r, const QString& haystack) {
        if (!haystack.contains(r.Domain)) return;
        for (int k = 1; k <= n; ++k) {
            if (r.Domain == suffix[k] && bestDepth < r.MaxDepth) {
                choice.found = true;
                choice.record = r;
                bestDepth = r.MaxDepth;
            }
        }
    };

    const QString dotted = QLatin1Char('.') + q;
    for (const WhoisListRow& row : userRows) {
        TWhoisRecord r;
        if (!WhoisRowToRecord(row, &r, &choice.error)) {
            choice.found = false;
            choice.record = TWhoisRecord();
            return choice;
        }
        consider(r, dotted);
        if (bestDepth >= n) break; // nothing deeper can be found
    }
    if (choice.found) return choice;
    for (const TWhoisRecord& r : builtIn) {
        consider(r, q);
        if (bestDepth >= n) break;
    }
    return choice;
}

bool IsWhoisAddressQuery(const QString& query)
{
    return platform::ParseIPv4Literal(query.toLatin1()).has_value() || platform::IsIPv6Literal(query);
}

QByteArray WhoisQueryLine(const QString& serverText, const QString& query)
{
    const QString server = serverText.trimmed().toLower();
    const QByteArray q = query.toUtf8();
    if (server == QLatin1String(WhoisServers::Malta)) return q + '\n';
    if (server == QLatin1String(WhoisServers::DKHostmaster)) return "--show-handles " + q + "\r\n";
    if (server == QLatin1String(WhoisServers::Denic)) return "-C UTF-8 -T dn,ace " + q + "\r\n";
    if (server == QLatin1String(WhoisServers::DotName)) return "domain = " + q + "\r\n";
    if (server == QLatin1String(WhoisServers::VerisignGrs)) return "domain " + q + "\r\n";
    return q + "\r\n";
}

bool SplitWhoisServer(const QString& text, QString* host, quint16* port)
{
    const platform::HostPort hp = platform::ParseHostPort(text);
    *port = hp.port.value_or(43);
    if (!hp.ok()) return false;
    *host = hp.host;
    return true;
}

namespace {

// A host name or IPv4 address as a referral may name it.
bool plausibleHost(const QString& host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?$"));
    return host.size() <= 253 && (name.match(host).hasMatch() || platform::IsIPv6Literal(host));
}

} // namespace

bool FindWhoisReferral(const QString& answer, QString* host, quint16* port)
{
    static const QLatin1String referralKey("ReferralServer:");
    static const QLatin1String registrarKey("Registrar WHOIS Server:");
    for (const QString& raw : answer.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        QString value;
        if (line.startsWith(referralKey, Qt::CaseInsensitive))
            value = line.mid(referralKey.size()).trimmed();
        else if (line.startsWith(registrarKey, Qt::CaseInsensitive))
            value = line.mid(registrarKey.size()).trimmed();
        else
            continue;
        if (value.contains(QLatin1String("://"))) {
            // Only the WhoIs protocol itself ("rwhois://", "http://" are other protocols).
            if (!value.startsWith(QLatin1String("whois://"), Qt::CaseInsensitive)) continue;
            value = value.mid(8);
        }
        const int slash = value.indexOf(QLatin1Char('/'));
        if (slash >= 0) value.truncate(slash);
        QString h;
        quint16 p = 43;
        if (!SplitWhoisServer(value, &h, &p) || !plausibleHost(h)) continue;
        *host = h;
        *port = p;
        return true;
    }
    return false;
}
