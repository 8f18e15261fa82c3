#include "uikit/pagesaver.h"

#include "uikit/pagedefs.h"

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
