#include "scanners/ui/PortEdit.h"

#include "scanners/PortList.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TPortDlg::TPortDlg(QWidget* parent)
    : TDialogForm(parent)
{
    setObjectName(QStringLiteral("PortDlg"));
    setWindowTitle(QStringLiteral("Port Properties"));
    port_ = new QSpinBox;
    port_->setObjectName(QStringLiteral("PortEdit"));
    port_->setRange(0, 65536);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("Edit1"));
    name_->setMaxLength(19);
    description_ = new QLineEdit;
    description_->setObjectName(QStringLiteral("Edit2"));
    description_->setMaxLength(100);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port"), port_);
    form->addRow(QStringLiteral("Name"), name_);
    form->addRow(QStringLiteral("Description"), description_);
    setFormAndButtons(form);
}

void TPortDlg::setLine(const QString& line)
{
    const int slash = line.indexOf(QLatin1Char('/'));
    if (line.trimmed().isEmpty() || slash < 0) {
        port_->setValue(0);
        name_->clear();
        description_->clear();
        protocol_ = QStringLiteral("tcp");
        return;
    }
    port_->setValue(line.left(slash).trimmed().toInt());
    // The text after the protocol: name in its first 19 characters, description from the 21st.
    int at = slash + 1;
    while (at < line.size() && line.at(at).isLetter()) ++at;
    protocol_ = line.mid(slash + 1, at - slash - 1);
    if (protocol_.isEmpty()) protocol_ = QStringLiteral("tcp");
    while (at < line.size() && line.at(at) == QLatin1Char(' ')) ++at;
    const QString rest = line.mid(at);
    name_->setText(rest.left(19).trimmed());
    description_->setText(rest.mid(20).trimmed());
}

QString TPortDlg::line() const
{
    return TPortList::BuildLine(port_->value(), protocol_, name_->text().trimmed(), description_->text().trimmed());
}
