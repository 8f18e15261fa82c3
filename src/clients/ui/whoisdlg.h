#pragma once
// The domain edit dialog ("Domain properties") of the WhoIs server list, and
// the list's commands Add, Edit, Delete and Update as the options dialog's
// WhoIs page calls them (buttons, Insert, double-click and Space, Delete).

#include "clients/whoislist.h"
#include "uikit/DlgForm.h"

#include <QList>
#include <QUrl>

#include <functional>

class QCheckBox;
class QLineEdit;
class QSpinBox;

class TWhoIsServerDlg : public TDialogForm {
    Q_OBJECT
public:
    explicit TWhoIsServerDlg(QWidget* parent = nullptr);

    // Fills the fields from a list row: port and depth converted from decimal
    // (false with the conversion error, the other fields filled anyway),
    // addresses allowed for "yes" in any letter case.
    bool setRow(const WhoisListRow& row, QString* error);
    // The fields as a list row ("Yes"/"No" in IPs Allowed).
    WhoisListRow row() const;
    // Add's preset: empty texts, port 43, depth 2, addresses not allowed.
    void preset();

    QLineEdit* DomainEdit;
    QLineEdit* CommentEdit;
    QLineEdit* ServerEdit;
    QSpinBox* PortEdit;
    QSpinBox* PartsEdit;
    QCheckBox* SupportIPChk;

public Q_SLOTS:
    // Trims the fields and checks them; closes the dialog when they are complete.
    void OkBtnClick();
};

// The list commands. `selected` holds the indexes of the selected rows.
namespace WhoisListCommands {
// Opens the dialog with Add's preset; on OK appends a row. True when a row was added.
bool Add(QWidget* parent, WhoisListModel& list);
// "Please select a record" without a selection; else edits the first selected row.
bool Edit(QWidget* parent, WhoisListModel& list, const QList<int>& selected);
// "Please select a record" without a selection; asks before deleting several.
bool Delete(QWidget* parent, WhoisListModel& list, const QList<int>& selected);
// Offers to send the list by mail; opens the mail link (see openMailLink).
bool Update(QWidget* parent, const WhoisListModel& list);
// Opens a link with the desktop's mail program (QDesktopServices unless replaced).
extern std::function<bool(const QUrl&)> openMailLink;
} // namespace WhoisListCommands
