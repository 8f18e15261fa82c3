#pragma once
// The Find dialog.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);
    QComboBox* findText() const { return findText_; }
    QCheckBox* wholeWordBox() const { return wholeWord_; }
    QCheckBox* matchCaseBox() const { return matchCase_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QComboBox* findText_;
    QCheckBox* wholeWord_;
    QCheckBox* matchCase_;
    QPushButton* find_;
    QPushButton* cancel_;
};
