// Options > WhoIs: the user's list of WhoIs servers by domain, edited in a
// working copy that OK writes to "WhoIs.Lst".

#include "clients/ui/whoisdlg.h"
#include "clients/whoislist.h"
#include "uikit/asker.h"
#include "uikit/optionsheet.h"
#include "uikit/pagedefs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const OptionHelp kHelp[] = {
    {"WhoIsListView", "The WhoIs servers by domain: which server answers for which domain, its port and depth."},
    {"WhoisAddBtn", "Adds a WhoIs server."},
    {"WhoisEditBtn", "Edits the selected server."},
    {"WhoisDeleteBtn", "Deletes the selected servers."},
    {"WhoisUpdateBtn", "Sends your server list to the maintainers by mail."},
};

class WhoisSheet : public OptionSheet {
    WhoisListModel whois_;
    QTableView* view_ = nullptr;

    QList<int> selected() const
    {
        QList<int> rows;
        for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows.append(i.row());
        return rows;
    }

    void build() override
    {
        auto* row = new QHBoxLayout;
        view_ = new QTableView;
        view_->setObjectName(QStringLiteral("WhoIsListView"));
        view_->setModel(&whois_);
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        view_->verticalHeader()->hide();
        // Columns as wide as their widest entry; the comments take the rest.
        view_->horizontalHeader()->setStretchLastSection(true);
        connect(&whois_, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
        connect(&whois_, &QAbstractItemModel::rowsInserted, this, [this] { fitColumns(); });
        connect(&whois_, &QAbstractItemModel::dataChanged, this, [this] { fitColumns(); });
        row->addWidget(view_, 1);
        auto* buttons = new QVBoxLayout;
        columnButton(buttons, "WhoisAddBtn", "Add", [this] { WhoisListCommands::Add(dialog(), whois_); });
        columnButton(buttons, "WhoisEditBtn", "Edit", [this] { WhoisListCommands::Edit(dialog(), whois_, selected()); });
        columnButton(buttons, "WhoisDeleteBtn", "Delete", [this] { WhoisListCommands::Delete(dialog(), whois_, selected()); });
        columnButton(buttons, "WhoisUpdateBtn", "Update", [this] { WhoisListCommands::Update(dialog(), whois_); });
        buttons->addStretch();
        row->addLayout(buttons);
        column()->addLayout(row, 1);
    }

    void fitColumns()
    {
        for (int c = 0; c < WhoisListModel::CommentsColumn; ++c) view_->resizeColumnToContents(c);
    }

    void reread(QWidget* errorParent) override
    {
        QString error;
        if (!LoadUserWhoisList(&error)) asker().error(errorParent, error);
    }

    void load() override { whois_.setRows(UserWhoisList().rows()); }

    void store(QStringList& errors) override
    {
        UserWhoisList().setRows(whois_.rows());
        QString error;
        if (!SaveUserWhoisList(&error)) errors.append(error);
    }
};

} // namespace

NETVANE_OPTION_SHEET(WhoIsNode, {.caption = "WhoIs", .title = "WhoIs", .pageName = "WhoIsPage", .anchor = "#WhoIs",
                                 .pages = {WhoIsPageIndex}, .help = kHelp, .make = [] { return new WhoisSheet; }});
