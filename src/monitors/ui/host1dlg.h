#pragma once
// The host properties dialog of the Host Monitor ("Properties"): adds a host or
// edits one, with its schedule, the IP version and the two actions.

#include "monitors/hmonitor.h"
#include "uikit/DlgForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class THostMonDlg : public TDialogForm {
    Q_OBJECT
public:
    explicit THostMonDlg(QWidget* parent = nullptr);

    // Add mode: true with a new record (defaults plus the fields) on OK.
    bool AddHost(THMTestRec* rec);
    // Edit mode: changes the record on OK.
    bool EditHost(THMTestRec* rec);

    // The record the fields describe, from `base` (host trimmed, suffix from the
    // IP version combo when it is enabled, command lines trimmed).
    THMTestRec recordFrom(const THMTestRec& base) const;
    // Puts the record's command lines at the top of the drop-down lists.
    void rememberCommands(const THMTestRec& rec);
    // The host box's exit check: a literal address fixes the IP version.
    void HostEditExit();

    QLineEdit* HostEdit;
    QComboBox* IPVersionCombo;
    QLineEdit* CommentEdit;
    QSpinBox* IntervalEdit;
    QSpinBox* TimeoutEdit;
    QSpinBox* RetriesEdit;
    QCheckBox* RunDeadChk;
    QComboBox* RunDeadCombo;
    QCheckBox* RunAliveChk;
    QComboBox* RunAliveCombo;

private:
    bool run();
    bool check();
};
