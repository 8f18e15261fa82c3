#include "uikit/pagesaver.h"

#include "uikit/pagedefs.h"

#include <QHeaderView>
#include <QTreeView>

#include <array>

namespace {

std::array<PageSaver, PageCount>& savers()
{
    static std::array<PageSaver, PageCount> table;
    return table;
}

} // namespace

bool RegisterPageSaver(int pageIndex, PageSaver saver)
{
    if (pageIndex < 0 || pageIndex >= PageCount) return false;
    savers()[size_t(pageIndex)] = std::move(saver);
    return true;
}

const PageSaver& pageSaver(int pageIndex)
{
    static const PageSaver none;
    if (pageIndex < 0 || pageIndex >= PageCount) return none;
    return savers()[size_t(pageIndex)];
}

ReportList reportListOf(const QTreeView* view)
{
    ReportList list;
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model) return list;
    const int columns = model->columnCount();
    for (int c = 0; c < columns; ++c) {
        ReportColumn col;
        col.caption = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        col.width = view->header()->isSectionHidden(c) ? 0 : view->header()->sectionSize(c);
        const QVariant a = model->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
        const int align = a.isValid() ? a.toInt() : 0;
        col.align = (align & Qt::AlignRight) ? 1 : (align & Qt::AlignHCenter) ? 2 : 0;
        list.columns << col;
    }
    for (int r = 0; r < model->rowCount(); ++r) {
        ReportRow row;
        for (int c = 0; c < columns; ++c) row.cells << model->index(r, c).data(Qt::DisplayRole).toString();
        list.rows << row;
    }
    return list;
}
