#pragma once
// "Sysinfo target": the agent System Info asks, picked from the remembered
// agents or typed as "Host[:port]".

#include "snmp/SnmpTarget.h"
#include "uikit/DlgForm.h"

class QComboBox;

class TSnmpTargetForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TSnmpTargetForm(QWidget* parent = nullptr);

    // Lists the remembered agents, newest first ("10.0.0.1", "10.0.0.1:1161").
    void setTargets(const QList<TSnmpTargetRec>& targets);
    // OK's checks and the lookup of a name; false after the message (focus on the field).
    bool OkBtnClick();
    // The chosen agent (valid after OkBtnClick returned true).
    TSnmpTargetRec target() const { return result_; }

    QComboBox* hostCombo() const { return host_; }
    QComboBox* versionCombo() const { return version_; }
    QComboBox* communityCombo() const { return community_; }

private:
    void hostChanged(const QString& text);

    QComboBox* host_;
    QComboBox* version_;
    QComboBox* community_;
    QList<TSnmpTargetRec> listed_;   // in the order of host_'s list
    TSnmpTargetRec result_;
};
