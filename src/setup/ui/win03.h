#pragma once
// The completion dialog: desktop entry, program group, start now, capabilities.

#include "setup/setupcore.h"

#include <QDialog>

class QCheckBox;
class QLabel;

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget* parent = nullptr);
    // Shows the dialog for a finished run and carries out the choices however it closes.
    void Execute(setup::Mode mode, const QString& destination, const setup::Environment& env);

    QCheckBox* CheckBox1; // desktop entry
    QCheckBox* CheckBox2; // program group
    QCheckBox* CheckBox3; // run now
    QCheckBox* CapsBox;   // capabilities (root only)

private:
    QLabel* label1_;
    QLabel* label2_;
    QLabel* capsNote_;
};
