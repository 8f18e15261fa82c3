#include "setup/ui/win03.h"

#include "setup/ui/picture.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

TForm3::TForm3(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Setup complete"));
    CheckBox1 = new QCheckBox(QStringLiteral("Put Netvane icon to Desktop"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("Create Netvane program group"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(QStringLiteral("Run Netvane now"), this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    label1_ = new QLabel(this);
    label2_ = new QLabel(QStringLiteral("Netvane can run under any user account"), this);
    CapsBox = new QCheckBox(QStringLiteral("Grant network capabilities to Netvane"), this);
    CapsBox->setObjectName(QStringLiteral("CapsBox"));
    capsNote_ = new QLabel(setup::kCapabilitiesNote, this);
    capsNote_->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* finish = buttons->addButton(QStringLiteral(" &Finish"), QDialogButtonBox::AcceptRole);
    finish->setObjectName(QStringLiteral("FinishBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* boxes = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                       static_cast<QWidget*>(CheckBox3), static_cast<QWidget*>(label1_), static_cast<QWidget*>(label2_),
                       static_cast<QWidget*>(CapsBox), static_cast<QWidget*>(capsNote_)})
        boxes->addWidget(w);
    boxes->addStretch();
    boxes->addWidget(buttons);
    auto* sides = new QHBoxLayout(this);
    sides->addWidget(new SetupPicture(QSize(110, 180), this));
    sides->addLayout(boxes, 1);
    resize(390, 200);
}

void TForm3::Execute(setup::Mode mode, const QString& destination, const setup::Environment& env)
{
    const bool install = mode == setup::Mode::Install;
    CheckBox1->setChecked(install);
    CheckBox2->setChecked(install);
    // As root the program is started as the user behind sudo or pkexec, never as root for them.
    CheckBox3->setChecked(!env.admin);
    label1_->setText(env.invokingUser.isEmpty()
                         ? QStringLiteral("Setup will start it as root, while")
                         : QStringLiteral("Setup will start it as %1, while").arg(env.invokingUser));
    label1_->setVisible(env.admin);
    label2_->setVisible(env.admin);
    CapsBox->setChecked(false);
    CapsBox->setVisible(env.admin);
    capsNote_->setVisible(env.admin);
    exec();

    const QString dest = setup::WithSlash(destination);
    setup::EntryChoice choice;
    choice.desktop = CheckBox1->isChecked();
    choice.group = CheckBox2->isChecked();
    QStringList failed;
    const QStringList entries = setup::CreateEntries(dest, env, choice, &failed);
    setup::RecordEntries(dest, entries);
    QStringList problems;
    if (!failed.isEmpty()) problems.append(QStringLiteral("Cannot write ") + failed.join(QStringLiteral(", ")));
    if (env.admin && CapsBox->isChecked()) {
        for (const QString& bin : {dest + setup::kProgramName, dest + QStringLiteral("netvane-cli")}) {
            if (!QFileInfo::exists(bin)) continue;
            const QString err = setup::GrantCapabilities(bin);
            if (!err.isEmpty()) problems.append(QStringLiteral("Cannot grant capabilities to %1: %2").arg(bin, err));
        }
    }
    if (CheckBox3->isChecked()) {
        QString program = dest + setup::kProgramName;
        QStringList args;
        if (env.admin && !env.invokingUser.isEmpty()) {
            args = {QStringLiteral("-u"), env.invokingUser, QStringLiteral("--"), program};
            program = QStringLiteral("runuser");
        }
        QProcess p;
        p.setProgram(program);
        p.setArguments(args);
        p.setWorkingDirectory(dest);
        if (!p.startDetached()) problems.append(QStringLiteral("Error : ") + p.errorString());
    }
    if (!problems.isEmpty())
        QMessageBox::critical(parentWidget(), QStringLiteral("Netvane Setup"), problems.join(QLatin1Char('\n')));
}
