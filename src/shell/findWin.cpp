#include "shell/findWin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    auto* grid = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Find what :"));
    findText_ = new QComboBox;
    findText_->setObjectName(QStringLiteral("FindText"));
    findText_->setEditable(true);
    findText_->setInsertPolicy(QComboBox::NoInsert);
    findText_->setMinimumWidth(240);
    label->setBuddy(findText_);
    wholeWord_ = new QCheckBox(QStringLiteral("Match whole word only"));
    matchCase_ = new QCheckBox(QStringLiteral("Match case"));
    find_ = new QPushButton(QStringLiteral("&Find"));
    find_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"));
    connect(find_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(label, 0, 0);
    grid->addWidget(findText_, 0, 1);
    grid->addWidget(find_, 0, 2);
    grid->addWidget(wholeWord_, 1, 0, 1, 2);
    grid->addWidget(cancel_, 1, 2);
    grid->addWidget(matchCase_, 2, 0, 1, 2);
}
