#include "snmp/ui/SnmpFieldWin.h"

#include "uikit/asker.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSnmpFieldDlg::TSnmpFieldDlg(QWidget* parent)
    : TDialogForm(parent)
{
    setObjectName(QStringLiteral("SnmpFieldDlg"));
    setWindowTitle(QStringLiteral("Custom request settings"));
    oid_ = new QComboBox;
    oid_->setObjectName(QStringLiteral("OIDCombo"));
    name_ = new QComboBox;
    name_->setObjectName(QStringLiteral("NameCombo"));
    for (QComboBox* box : {oid_, name_}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(260);
    }
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("OID"), oid_);
    form->addRow(QStringLiteral("Name"), name_);
    setFormAndButtons(form, [this] { return OkBtnClick(); });
    oid_->setFocus();
}

void TSnmpFieldDlg::setChoices(const QStringList& oids, const QStringList& names)
{
    oid_->clear();
    oid_->addItems(oids);
    name_->clear();
    name_->addItems(names);
}

void TSnmpFieldDlg::setField(const QString& oid, const QString& name)
{
    oid_->setEditText(oid);
    name_->setEditText(name);
}

QString TSnmpFieldDlg::oid() const
{
    return oid_->currentText().trimmed();
}

QString TSnmpFieldDlg::name() const
{
    return name_->currentText().trimmed();
}

bool TSnmpFieldDlg::OkBtnClick()
{
    oid_->setEditText(oid());
    name_->setEditText(name());
    if (oid().isEmpty()) {
        asker().warning(this, QStringLiteral("Please, provide object identifier"));
        oid_->setFocus();
        return false;
    }
    if (name().isEmpty()) {
        asker().warning(this, QStringLiteral("Please, provide name of the field"));
        name_->setFocus();
        return false;
    }
    // Both texts go to the top of their lists.
    for (QComboBox* box : {oid_, name_}) {
        const QString text = box->currentText();
        const int at = box->findText(text);
        if (at >= 0) box->removeItem(at);
        box->insertItem(0, text);
        box->setCurrentIndex(0);
    }
    return true;
}
