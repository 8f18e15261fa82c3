#include "clients/ui/whoisdlg.h"

#include "uikit/asker.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

TWhoIsServerDlg::TWhoIsServerDlg(QWidget* parent) : TDialogForm(parent)
{
    setObjectName(QStringLiteral("WhoIsServerDlg"));
    setWindowTitle(QStringLiteral("Domain properties"));
    DomainEdit = new QLineEdit;
    DomainEdit->setObjectName(QStringLiteral("DomainEdit"));
    CommentEdit = new QLineEdit;
    CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    ServerEdit = new QLineEdit;
    ServerEdit->setObjectName(QStringLiteral("ServerEdit"));
    PortEdit = new QSpinBox;
    PortEdit->setObjectName(QStringLiteral("PortEdit"));
    PortEdit->setRange(1, 65535);
    PartsEdit = new QSpinBox;
    PartsEdit->setObjectName(QStringLiteral("PartsEdit"));
    PartsEdit->setRange(2, 16);
    SupportIPChk = new QCheckBox(QStringLiteral("IP addresses are allowed in queries"));
    SupportIPChk->setObjectName(QStringLiteral("SupportIPChk"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Domain"), DomainEdit);
    form->addRow(QStringLiteral("Comment"), CommentEdit);
    form->addRow(QStringLiteral("Server"), ServerEdit);
    form->addRow(QStringLiteral("Port"), PortEdit);
    form->addRow(QStringLiteral("Max domain depth (domain level) supported"), PartsEdit);
    form->addRow(SupportIPChk);

    // OkBtnClick closes the dialog itself when the fields are right.
    setFormAndButtons(form, [this] {
        OkBtnClick();
        return false;
    });
    preset();
}

void TWhoIsServerDlg::preset()
{
    DomainEdit->clear();
    CommentEdit->clear();
    ServerEdit->clear();
    PortEdit->setValue(43);
    PartsEdit->setValue(2);
    SupportIPChk->setChecked(false);
}

bool TWhoIsServerDlg::setRow(const WhoisListRow& row, QString* error)
{
    DomainEdit->setText(row.domain);
    CommentEdit->setText(row.comments);
    ServerEdit->setText(row.server);
    SupportIPChk->setChecked(row.allowIP.trimmed().compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0);
    bool ok = true;
    for (auto [text, box] : {std::pair{row.port, PortEdit}, std::pair{row.maxDepth, PartsEdit}}) {
        bool isNumber = false;
        const int value = text.trimmed().toInt(&isNumber, 10);
        if (isNumber) {
            box->setValue(value);
        } else if (ok) {
            if (error) *error = QStringLiteral("'%1' is not a valid integer value").arg(text);
            ok = false;
        }
    }
    return ok;
}

WhoisListRow TWhoIsServerDlg::row() const
{
    return WhoisListRow{DomainEdit->text(),
                        ServerEdit->text(),
                        QString::number(PortEdit->value()),
                        SupportIPChk->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"),
                        QString::number(PartsEdit->value()),
                        CommentEdit->text()};
}

void TWhoIsServerDlg::OkBtnClick()
{
    const QString domain = DomainEdit->text().trimmed().toLower();
    const QString server = ServerEdit->text().trimmed();
    DomainEdit->setText(domain);
    ServerEdit->setText(server);
    if (domain.isEmpty()) {
        asker().error(this, QStringLiteral("Error: Undefined domain name"));
        DomainEdit->setFocus();
        return;
    }
    if (server.isEmpty()) {
        asker().error(this, QStringLiteral("Error: Undefined WhoIs server"));
        ServerEdit->setFocus();
        return;
    }
    if (!domain.startsWith(QLatin1Char('.'))) DomainEdit->setText(QLatin1Char('.') + domain);
    accept();
}

namespace WhoisListCommands {

std::function<bool(const QUrl&)> openMailLink = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

bool Add(QWidget* parent, WhoisListModel& list)
{
    TWhoIsServerDlg dlg(parent);
    dlg.preset();
    if (asker().exec(dlg) != QDialog::Accepted) return false;
    list.appendRow(dlg.row());
    return true;
}

bool Edit(QWidget* parent, WhoisListModel& list, const QList<int>& selected)
{
    if (selected.isEmpty()) {
        asker().information(parent, QStringLiteral("Please select a record"));
        return false;
    }
    const int index = *std::min_element(selected.begin(), selected.end());
    TWhoIsServerDlg dlg(parent);
    QString error;
    if (!dlg.setRow(list.row(index), &error)) asker().error(parent, error);
    if (asker().exec(dlg) != QDialog::Accepted) return false;
    list.setRow(index, dlg.row());
    return true;
}

bool Delete(QWidget* parent, WhoisListModel& list, const QList<int>& selected)
{
    if (selected.isEmpty()) {
        asker().information(parent, QStringLiteral("Please select a record"));
        return false;
    }
    if (selected.size() > 1
        && !asker().confirm(parent, QString::number(selected.size())
                                        + QStringLiteral(" records will be deleted. Would you like to proceed?")))
        return false;
    list.removeRowIndexes(selected);
    return true;
}

bool Update(QWidget* parent, const WhoisListModel& list)
{
    const QString address = QString::fromLatin1(WhoisListMailAddress);
    if (!asker().confirm(parent,
                         QStringLiteral("Would you like to send your WhoIs server list to %1, so that it can be "
                                        "merged with the lists of other users into the list shipped with the "
                                        "next version?")
                             .arg(address)))
        return false;
    if (openMailLink(WhoisUpdateMailUrl(list.rows()))) return true;
    asker().error(parent, QStringLiteral("The mail program could not be started. Please send the file \"WhoIs.Lst\" "
                                         "as an attachment to %1 with \"WhoisUpdate\" in the subject.")
                              .arg(address));
    return false;
}

} // namespace WhoisListCommands
