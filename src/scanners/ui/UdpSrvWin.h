#pragma once
// "UDP Service check": edits one check of the UDP check list.

#include "scanners/UdpCheck.h"
#include "uikit/DlgForm.h"

class QComboBox;
class QLineEdit;
class QSpinBox;

class TUdpSrvForm : public TDialogForm {
    Q_OBJECT
public:
    explicit TUdpSrvForm(QWidget* parent = nullptr);

    // Shows a check (its Id and Enabled are kept for check()).
    void setCheck(const TUdpCheck& check);
    TUdpCheck check() const;

    // OK's checks: false after the message when a field is missing or wrong.
    bool OkBtnClick();

private:
    void updateRange();
    TUdpCheck shown_;
    QSpinBox* port_;
    QLineEdit* name_;
    QLineEdit* description_;
    QLineEdit* packet_;
    QComboBox* filterMode_;
    QLineEdit* filterText_;
    QComboBox* display_;
    QSpinBox* from_;
    QSpinBox* till_;
};
