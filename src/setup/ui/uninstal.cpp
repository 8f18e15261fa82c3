#include "setup/ui/uninstal.h"

#include "setup/ui/picture.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

TUninstDlg::TUninstDlg(QString setupFolder, setup::Environment env, QWidget* parent)
    : QDialog(parent), setupFolder_(std::move(setupFolder)), env_(std::move(env))
{
    setObjectName(QStringLiteral("UninstDlg"));
    setWindowTitle(QStringLiteral("UnInstall"));
    auto* sides = new QHBoxLayout(this);
    sides->addWidget(new SetupPicture(QSize(110, 180), this));
    auto* layout = new QVBoxLayout;
    sides->addLayout(layout, 1);
    layout->addWidget(new QLabel(QStringLiteral("This program will deinstall Netvane from your computer."), this));
    layout->addWidget(new QLabel(QStringLiteral("The following components will be removed:"), this));
    const QString texts[4] = {QStringLiteral("Program group ..."), QStringLiteral("Icon from desktop ..."),
                              QStringLiteral("Uninstall record ..."), QStringLiteral("Program && data files ...")};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        ItemText[i] = new QLabel(QString(texts[i]).replace(QStringLiteral("&&"), QStringLiteral("&")), this);
        ItemText[i]->setObjectName(QStringLiteral("Item%1Text").arg(i + 1));
        ItemResult[i] = new QLabel(this);
        ItemResult[i]->setObjectName(QStringLiteral("Item%1Result").arg(i + 1));
        ItemResult[i]->setStyleSheet(QStringLiteral("color: green;"));
        grid->addWidget(ItemText[i], i, 0);
        grid->addWidget(ItemResult[i], i, 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    StartBtn = new QPushButton(QStringLiteral("&Start"), this);
    StartBtn->setObjectName(QStringLiteral("StartBtn"));
    ExitBtn = new QPushButton(QStringLiteral("Cancel"), this);
    ExitBtn->setObjectName(QStringLiteral("ExitBtn"));
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    CloseBtn->hide();
    buttons->addStretch();
    buttons->addWidget(StartBtn);
    buttons->addWidget(ExitBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);
    resize(468, 200);

    connect(StartBtn, &QPushButton::clicked, this, &TUninstDlg::StartBtnClick);
    connect(ExitBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
}

void TUninstDlg::StartBtnClick()
{
    StartBtn->setEnabled(false);
    ExitBtn->setEnabled(false);
    setup::UninstallRun run(setupFolder_, env_);
    run.askOtherAccounts = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    const std::function<QString()> items[4] = {[&] { return run.programGroup(); }, [&] { return run.desktopIcon(); },
                                               [&] { return run.uninstallRecord(); }, [&] { return run.files(); }};
    for (int i = 0; i < 4; ++i) {
        QFont bold = ItemText[i]->font();
        bold.setBold(true);
        ItemText[i]->setFont(bold);
        const QString result = items[i]();
        bold.setBold(false);
        ItemText[i]->setFont(bold);
        ItemResult[i]->setText(result);
        const bool bad = result.contains(i < 3 ? QStringLiteral("Error") : QStringLiteral("Warning"));
        if (bad) ItemResult[i]->setStyleSheet(QStringLiteral("color: red;"));
    }
    removed_ = run.everythingRemoved();
    StartBtn->hide();
    ExitBtn->hide();
    CloseBtn->show();
}
