#include "uikit/resultlist.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QRegularExpression>

namespace resultlist {

namespace {

QAbstractItemModel* modelOf(const QAbstractItemView* view)
{
    return view ? view->model() : nullptr;
}

QList<int> selectedRows(const QAbstractItemView* view)
{
    QList<int> rows;
    if (!view || !view->selectionModel()) return rows;
    for (const QModelIndex& index : view->selectionModel()->selectedRows(0))
        if (!index.parent().isValid()) rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

QStringList rowCells(const QAbstractItemView* view, int row)
{
    QStringList cells;
    QAbstractItemModel* model = modelOf(view);
    if (!model) return cells;
    for (int c = 0; c < model->columnCount(); ++c) cells.append(model->index(row, c).data().toString());
    return cells;
}

QString selectedRowsText(const QAbstractItemView* view)
{
    QStringList out;
    for (int row : selectedRows(view)) out.append(rowCells(view, row).join(QLatin1Char('\t')));
    return out.join(QLatin1Char('\n'));
}

bool isDottedIPv4(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255) return false;
    return true;
}

QString captionAddress(const QString& caption)
{
    const QStringList words = caption.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) return QString();
    if (isDottedIPv4(words.at(0))) return words.at(0);
    if (words.size() < 2) return QString();
    QString second = words.at(1);
    if (second.startsWith(QLatin1Char('('))) {
        second.remove(0, 1);
        if (second.endsWith(QLatin1Char(')'))) second.chop(1);
    }
    return isDottedIPv4(second) ? second : QString();
}

QString selectedAddresses(const QAbstractItemView* view)
{
    QString out;
    for (int row : selectedRows(view)) {
        const QString address = captionAddress(rowCells(view, row).value(0));
        if (!address.isEmpty()) out += address + QLatin1Char('\n');
    }
    return out.trimmed();
}

bool allowsMultiSelection(const QAbstractItemView* view)
{
    return view
        && (view->selectionMode() == QAbstractItemView::ExtendedSelection
            || view->selectionMode() == QAbstractItemView::MultiSelection);
}

void selectAllRows(QAbstractItemView* view)
{
    if (allowsMultiSelection(view)) view->selectAll();
}

SearchRows searchRows(const QAbstractItemView* view)
{
    SearchRows rows;
    QAbstractItemModel* model = modelOf(view);
    if (!model) return rows;
    rows.columns = model->columnCount();
    const int n = model->rowCount();
    rows.rows.reserve(n);
    for (int r = 0; r < n; ++r) rows.rows.append(rowCells(view, r));
    const bool anySelected = view->selectionModel() && view->selectionModel()->hasSelection();
    rows.focusedRow = anySelected && view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    return rows;
}

int search(QAbstractItemView* view, const QString& needle, bool fromStart, bool wholeWord, bool matchCase)
{
    const int row = SearchList(searchRows(view), needle, fromStart, wholeWord, matchCase);
    if (row < 0) return -1;
    const QModelIndex index = view->model()->index(row, 0);
    view->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
    return row;
}

} // namespace resultlist
