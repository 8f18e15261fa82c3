#pragma once
// What the shell's Save, Save as HTML, Save All and Print do on a page,
// registered by the page's owner; the shell's save commands ask it.

#include "app/reports.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

class QTreeView;
class ToolPage;

// The page's row of the "Save to file" dialog; rows stand in page order.
struct SaveRow {
    const char* checkName = nullptr; // check box objectName (null: the page has no row)
    const char* caption = "";
    const char* fileName = "";       // file box objectName
    const char* fileKey = "";        // "SaveDlg" keys and defaults
    const char* fileDefault = "";
    const char* checkKey = "";
    int checkDefault = 0;
    int saveAllRank = -1;            // Save All writes the checked pages in this order
};

struct PageSaver {
    SaveRow row = {};
    // The page saves its list: Save as HTML needs rows, Save All never appends,
    // and Save as keeps the chosen name also when its dialog was cancelled.
    bool listPage = false;
    bool printsList = false;  // Print prints the list, not the pane
    bool printable = true;    // File > Print
    bool savesText = true;    // File > Save
    // Save as HTML: the report's lines (null: none, unless htmlBytes or htmlCommand).
    std::function<QStringList(ToolPage*, const ReportContext&)> htmlReport = {};
    // The page's text report (lists whose text is not a table of this layer).
    std::function<QStringList(ToolPage*)> textLines = {};
    // Save as HTML writes these bytes unchanged (HTTP's last body); null: none.
    std::function<QByteArray(ToolPage*)> htmlBytes = {};
    // Save as HTML runs this command instead (Host Monitor).
    std::function<void(ToolPage*)> htmlCommand = {};
};
bool RegisterPageSaver(int pageIndex, PageSaver saver);
const PageSaver& pageSaver(int pageIndex);

// The list of a page as the writers see it (hidden columns have width 0).
ReportList reportListOf(const QTreeView* view);
