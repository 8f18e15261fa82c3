#include "monitors/connmodel.h"

#include "monitors/connnames.h"
#include "app/dateformat.h"
#include "monitors/connectionstool.h"
#include "monitors/connlog.h"
#include "scanners/PortList.h"

ConnectionsModel::ConnectionsModel(QObject* parent) : QAbstractTableModel(parent) {}

int ConnectionsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ConnectionsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConnectionsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return Text(index.row(), index.column());
}

QVariant ConnectionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char* const captions[ColumnCount] = {"Protocol", "", "Local Address", "Port", "",
                                                      "Remote Address", "Port", "", "Status", "Process:ID"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(captions[section]);
}

QString ConnectionsModel::Text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount) return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

const ConnEntry* ConnectionsModel::EntryAt(int row) const
{
    if (row < 0 || row >= static_cast<int>(entries_.size())) return nullptr;
    return &entries_[static_cast<std::size_t>(row)];
}

ConnectionsModel::RowTexts ConnectionsModel::TextsOf(const ConnEntry& e, ConnNameResolver* names, const TPortList* ports)
{
    const TQxCONNINFO& c = e.info;
    RowTexts t;
    t[Protocol] = c.Protocol;
    t[Status] = ConnStateName(c.State);
    t[LocalAddress] = c.LocalAddr;
    t[RemoteAddress] = c.RemoteAddr;
    if (names) {
        if (const QString n = names->Name(c.LocalAddr); !n.isEmpty()) t[LocalAddress] = n;
        if (const QString n = names->Name(c.RemoteAddr); !n.isEmpty()) t[RemoteAddress] = n;
    }
    t[LocalPort] = QString::number(c.LocalPort);
    t[RemotePort] = QString::number(c.RemotePort);
    if (ports) {
        const int side = NamedPortSide(c.LocalPort, c.RemotePort);
        if (side == 1) {
            if (const QString n = ports->PortName(c.LocalPort); !n.isEmpty()) t[LocalPort] = n;
        } else if (side == 2) {
            if (const QString n = ports->PortName(c.RemotePort); !n.isEmpty()) t[RemotePort] = n;
        }
    }
    t[Process] = e.process + QLatin1Char(':') + QString::number(e.pid);
    return t;
}

void ConnectionsModel::Update(std::vector<ConnEntry> shown, ConnNameResolver* names, const TPortList* ports)
{
    std::vector<RowTexts> rows;
    rows.reserve(shown.size());
    for (const ConnEntry& e : shown) rows.push_back(TextsOf(e, names, ports));
    entries_ = std::move(shown);
    setRows(std::move(rows));
}

void ConnectionsModel::ShowError()
{
    entries_.clear();
    RowTexts t;
    t[Protocol] = QStringLiteral("Error");
    t[Spacer0] = QStringLiteral("Cannot get connection information");
    setRows({t});
}

void ConnectionsModel::Clear()
{
    entries_.clear();
    setRows({});
}

void ConnectionsModel::setRows(std::vector<RowTexts> rows)
{
    const int oldCount = rowCount();
    const int newCount = static_cast<int>(rows.size());
    const int common = std::min(oldCount, newCount);
    // Changed rows among the kept ones, one dataChanged per run of changed rows.
    int runStart = -1;
    for (int i = 0; i <= common; ++i) {
        const bool changed = i < common && rows_[static_cast<std::size_t>(i)] != rows[static_cast<std::size_t>(i)];
        if (changed) {
            rows_[static_cast<std::size_t>(i)] = std::move(rows[static_cast<std::size_t>(i)]);
            if (runStart < 0) runStart = i;
        } else if (runStart >= 0) {
            Q_EMIT dataChanged(index(runStart, 0), index(i - 1, ColumnCount - 1), {Qt::DisplayRole});
            runStart = -1;
        }
    }
    if (newCount > oldCount) {
        beginInsertRows({}, oldCount, newCount - 1);
        for (int i = oldCount; i < newCount; ++i) rows_.push_back(std::move(rows[static_cast<std::size_t>(i)]));
        endInsertRows();
    } else if (newCount < oldCount) {
        beginRemoveRows({}, newCount, oldCount - 1);
        rows_.resize(static_cast<std::size_t>(newCount));
        endRemoveRows();
    }
}

void ConnectionsModel::NameResolved(const QString& address, const QString& name)
{
    if (name.isEmpty()) return;
    for (int i = 0; i < rowCount(); ++i) {
        RowTexts& t = rows_[static_cast<std::size_t>(i)];
        bool changed = false;
        for (int c : {static_cast<int>(LocalAddress), static_cast<int>(RemoteAddress)})
            if (t[static_cast<std::size_t>(c)] == address) {
                t[static_cast<std::size_t>(c)] = name;
                changed = true;
            }
        if (changed) Q_EMIT dataChanged(index(i, LocalAddress), index(i, RemoteAddress), {Qt::DisplayRole});
    }
}

QStringList ConnReportLines(const ConnectionsModel& model, bool portNames, const QDateTime& now)
{
    const int n = portNames ? 15 : 5;
    const QString dashes(n + 95, QLatin1Char('-'));
    QStringList lines;
    lines << QStringLiteral(" Connections report.  Created at ") + now.toString(ShortDateFormat())
                 + now.toString(QStringLiteral(" hh:mm:ss"));
    lines << dashes;
    lines << QStringLiteral("| Protocol | Local Address   ") + QStringLiteral("Port").leftJustified(n, QLatin1Char(' '))
                 + QStringLiteral(" | Remote Address  Port            | Status            | Process:PID");
    lines << dashes;
    for (int r = 0; r < model.rowCount(); ++r) {
        using M = ConnectionsModel;
        lines << ConnectionsTool::ReportLine({model.Text(r, M::Protocol), model.Text(r, M::LocalAddress),
                                              model.Text(r, M::LocalPort), model.Text(r, M::RemoteAddress),
                                              model.Text(r, M::RemotePort), model.Text(r, M::Status),
                                              model.Text(r, M::Process)},
                                             n);
    }
    lines << dashes;
    lines << QStringLiteral(" Created by Netvane (") + QLatin1String(NetvaneHomePage) + QLatin1Char(')');
    return lines;
}
