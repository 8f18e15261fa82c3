#pragma once
// "Custom request settings": one custom SNMP field (OID and name).

#include "uikit/DlgForm.h"

class QComboBox;

class TSnmpFieldDlg : public TDialogForm {
    Q_OBJECT
public:
    explicit TSnmpFieldDlg(QWidget* parent = nullptr);

    // The boxes' drop-down lists: the OIDs and names of every custom field.
    void setChoices(const QStringList& oids, const QStringList& names);
    void setField(const QString& oid, const QString& name);
    QString oid() const;
    QString name() const;

    // OK's checks: false after the message (focus on the empty box).
    bool OkBtnClick();

private:
    QComboBox* oid_;
    QComboBox* name_;
};
