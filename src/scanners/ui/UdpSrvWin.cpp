#include "scanners/ui/UdpSrvWin.h"

#include "app/datafolder.h"
#include "uikit/asker.h"
#include "uikit/shellhooks.h"
#include "uikit/workbench.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TUdpSrvForm::TUdpSrvForm(QWidget* parent)
    : TDialogForm(parent)
{
    setObjectName(QStringLiteral("UdpSrvForm"));
    setWindowTitle(QStringLiteral("UDP Service check"));
    auto named = [](auto* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    port_ = named(new QSpinBox, "PortEdit");
    port_->setRange(1, 65535);
    name_ = named(new QLineEdit, "NameEdit");
    name_->setMaxLength(14);
    description_ = named(new QLineEdit, "DescrEdit");
    description_->setMaxLength(60);
    packet_ = named(new QLineEdit, "SendEdit");
    filterMode_ = named(new QComboBox, "FilterCombo");
    filterMode_->addItems({QStringLiteral("any reply"), QStringLiteral("reply contains"),
                           QStringLiteral("reply doesn't contain"), QStringLiteral("reply equal to"),
                           QStringLiteral("reply not equal to")});
    filterText_ = named(new QLineEdit, "FilterEdit");
    display_ = named(new QComboBox, "DisplayCombo");
    display_->addItems({QStringLiteral("reply time"), QStringLiteral("reply (as text)"),
                        QStringLiteral("reply (as binary data)")});
    from_ = named(new QSpinBox, "FromEdit");
    till_ = named(new QSpinBox, "TillEdit");
    from_->setRange(1, 2048);
    till_->setRange(1, 2048);
    connect(display_, &QComboBox::currentIndexChanged, this, &TUdpSrvForm::updateRange);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port"), port_);
    form->addRow(QStringLiteral("Service name"), name_);
    form->addRow(QStringLiteral("Description"), description_);
    form->addRow(QStringLiteral("Packet to send"), packet_);
    auto* filter = new QHBoxLayout;
    filter->addWidget(filterMode_);
    filter->addWidget(filterText_, 1);
    form->addRow(QStringLiteral("Filter"), filter);
    auto* display = new QHBoxLayout;
    display->addWidget(display_);
    display->addWidget(new QLabel(QStringLiteral("From")));
    display->addWidget(from_);
    display->addWidget(new QLabel(QStringLiteral("till")));
    display->addWidget(till_);
    form->addRow(QStringLiteral("Display"), display);
    setFormAndButtons(form, [this] { return OkBtnClick(); });

    // The design defaults describe a TFTP check.
    TUdpCheck tftp;
    tftp.Port = 69;
    tftp.Name = QStringLiteral("TFTP");
    tftp.Description = QStringLiteral("Trivial File Transfer ");
    tftp.Packet = QStringLiteral("%00%01filename%00%00netascii%00 ");
    tftp.FilterText = QStringLiteral("%02");
    setCheck(tftp);
}

void TUdpSrvForm::setCheck(const TUdpCheck& check)
{
    shown_ = check;
    port_->setValue(check.Port);
    name_->setText(check.Name);
    description_->setText(check.Description);
    packet_->setText(check.Packet);
    filterMode_->setCurrentIndex(check.FilterMode);
    filterText_->setText(check.FilterText);
    display_->setCurrentIndex(check.DisplayMode);
    from_->setValue(check.From + 1);
    till_->setValue(check.Till + 1);
    updateRange();
}

TUdpCheck TUdpSrvForm::check() const
{
    TUdpCheck c = shown_;
    c.Port = port_->value();
    c.Name = name_->text().trimmed();
    c.Description = description_->text().trimmed();
    if (c.Description.isEmpty()) c.Description = c.Name;
    c.Packet = packet_->text();
    c.FilterMode = filterMode_->currentIndex();
    c.FilterText = filterText_->text();
    c.DisplayMode = display_->currentIndex();
    c.From = from_->value() - 1;
    c.Till = till_->value() - 1;
    return c;
}

bool TUdpSrvForm::OkBtnClick()
{
    name_->setText(name_->text().trimmed());
    description_->setText(description_->text().trimmed());
    if (name_->text().isEmpty()) {
        asker().warning(this, QStringLiteral("Please, specify service name"));
        name_->setFocus();
        return false;
    }
    if (description_->text().isEmpty()) description_->setText(name_->text());
    if (packet_->text().trimmed().isEmpty()) {
        asker().warning(this, QStringLiteral("Please, provide a packet to send"));
        packet_->setFocus();
        return false;
    }
    if (from_->value() > till_->value()) {
        asker().warning(this, QStringLiteral("Field \"From\" cannot be greater than \"Till\" field"));
        from_->setFocus();
        return false;
    }
    return true;
}

void TUdpSrvForm::updateRange()
{
    const bool reply = display_->currentIndex() > 0;
    from_->setEnabled(reply);
    till_->setEnabled(reply);
}

// Start-up: the UDP check list.
NETVANE_SHELL_HOOK(ShellHook::LoadUdpChecks, [](Workbench& window) -> QString {
    QString error;
    if (!UdpChecks().Load(FindDataFile(QStringLiteral("udpcheck.lst")), &error))
        asker().error(&window, QStringLiteral("Error: Cannot load udpcheck.lst\r\n") + error);
    return QString();
});
