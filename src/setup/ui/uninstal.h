#pragma once
// The uninstall window: program group, desktop entry, uninstall record, files.

#include "setup/setupcore.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TUninstDlg : public QDialog {
    Q_OBJECT
public:
    TUninstDlg(QString setupFolder, setup::Environment env, QWidget* parent = nullptr);

    QLabel* ItemText[4];
    QLabel* ItemResult[4];
    QPushButton* StartBtn;
    QPushButton* ExitBtn;
    QPushButton* CloseBtn;
    bool everythingRemoved() const { return removed_; }

private:
    void StartBtnClick();

    QString setupFolder_;
    setup::Environment env_;
    bool removed_ = false;
};
