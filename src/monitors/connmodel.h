#pragma once
// The rows of the Connections list: ten columns (protocol, spacer, local address,
// port, spacer, remote address, port, spacer, status, process:id). A refresh
// reuses the rows in place: changed cells get dataChanged in coalesced runs,
// extra rows are appended or removed at the end, so a view keeps its selection
// and scroll position. Each row keeps its entry for Drop and the copy commands.

#include "monitors/connections.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QStringList>

#include <array>
#include <vector>

class ConnNameResolver;
class TPortList;

class ConnectionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 10;
    enum Column { Protocol, Spacer0, LocalAddress, LocalPort, Spacer3, RemoteAddress, RemotePort, Spacer6, Status, Process };
    using RowTexts = std::array<QString, ColumnCount>;

    explicit ConnectionsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Fills the rows from the entries that pass (in table order). With names,
    // addresses are replaced by known names and unknown ones are asked for;
    // with ports, the port display rule names one side.
    void Update(std::vector<ConnEntry> shown, ConnNameResolver* names, const TPortList* ports);
    // One row with "Error" and "Cannot get connection information".
    void ShowError();
    void Clear();
    // A name arrived: every cell that shows the address shows the name.
    void NameResolved(const QString& address, const QString& name);

    const ConnEntry* EntryAt(int row) const;
    QString Text(int row, int column) const;
    static RowTexts TextsOf(const ConnEntry& entry, ConnNameResolver* names, const TPortList* ports);

private:
    void setRows(std::vector<RowTexts> rows);

    std::vector<RowTexts> rows_;
    std::vector<ConnEntry> entries_;
};

// The page's text report of the rows as shown (names included).
QStringList ConnReportLines(const ConnectionsModel& model, bool portNames, const QDateTime& now);
