#pragma once
// "Port Properties": edits one line of the port list.

#include "uikit/DlgForm.h"

class QLineEdit;
class QSpinBox;

class TPortDlg : public TDialogForm {
    Q_OBJECT
public:
    explicit TPortDlg(QWidget* parent = nullptr);

    // Fills the boxes from a port-list line (empty: a new tcp line).
    void setLine(const QString& line);
    // The line as the port list stores it.
    QString line() const;

    QSpinBox* portBox() const { return port_; }
    QLineEdit* nameBox() const { return name_; }
    QLineEdit* descriptionBox() const { return description_; }

private:
    QSpinBox* port_;
    QLineEdit* name_;
    QLineEdit* description_;
    QString protocol_ = QStringLiteral("tcp");
};
