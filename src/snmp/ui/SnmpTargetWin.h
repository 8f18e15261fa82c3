#pragma once
// "Sysinfo target": the agent System Info asks, picked from the remembered
// agents or typed as "Host[:port]".

#include "net/lookup.h"
#include "snmp/SnmpTarget.h"
#include "uikit/DlgForm.h"

class QComboBox;

class TSnmpTargetForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TSnmpTargetForm(QWidget* parent = nullptr);

    // Lists the remembered agents, newest first ("10.0.0.1", "10.0.0.1:1161").
    void setTargets(const QList<TSnmpTargetRec>& targets);
    // OK's checks: false after the message (focus on the field). A name is
    // looked up off the UI thread: false at once, the fields locked, and the
    // dialog accepted when the name is known (an error message otherwise).
    bool OkBtnClick();
    bool resolving() const { return resolving_; }
    // The chosen agent (valid after OkBtnClick returned true).
    TSnmpTargetRec target() const { return result_; }

    QComboBox* hostCombo() const { return host_; }
    QComboBox* versionCombo() const { return version_; }
    QComboBox* communityCombo() const { return community_; }

protected:
    void done(int result) override;

private:
    void hostChanged(const QString& text);
    void take(TSnmpTargetRec t);
    void setResolving(bool on);

    QComboBox* host_;
    QComboBox* version_;
    QComboBox* community_;
    QList<TSnmpTargetRec> listed_;   // in the order of host_'s list
    TSnmpTargetRec result_;
    LookupHandle lookup_;
    bool resolving_ = false;
};
