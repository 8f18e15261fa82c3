#pragma once
// What a page contributes to Save, Save as HTML and Save All beyond its pane
// or list, registered by the page's owner; the shell's save commands ask it.

#include <QByteArray>
#include <QStringList>

#include <functional>

class ToolPage;

struct PageSaver {
    // The page's text report (lists whose text is not a table of this layer).
    std::function<QStringList(ToolPage*)> textLines = {};
    // Save as HTML writes these bytes unchanged (HTTP's last body); null: none.
    std::function<QByteArray(ToolPage*)> htmlBytes = {};
    // Save as HTML runs this command instead (Host Monitor).
    std::function<void(ToolPage*)> htmlCommand = {};
};
bool RegisterPageSaver(int pageIndex, PageSaver saver);
const PageSaver& pageSaver(int pageIndex);
