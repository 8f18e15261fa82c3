#include "snmp/ui/SnmpTargetWin.h"

#include "net/lookup.h"
#include "platform/resolver.h"
#include "uikit/asker.h"

#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QRegularExpression>

#include <arpa/inet.h>

TSnmpTargetForm::TSnmpTargetForm(QWidget* parent) : TDialogForm(parent)
{
    setObjectName(QStringLiteral("SnmpTargetForm"));
    setWindowTitle(QStringLiteral("Sysinfo target"));
    host_ = new QComboBox;
    host_->setObjectName(QStringLiteral("HostCombo"));
    host_->setEditable(true);
    host_->setInsertPolicy(QComboBox::NoInsert);
    host_->setMinimumWidth(220);
    version_ = new QComboBox;
    version_->setObjectName(QStringLiteral("VerCombo"));
    version_->addItems({QStringLiteral("version 1"), QStringLiteral("version 2c")});
    version_->setCurrentIndex(1);
    community_ = new QComboBox;
    community_->setObjectName(QStringLiteral("CommCombo"));
    community_->setEditable(true);
    community_->setInsertPolicy(QComboBox::InsertAlphabetically);
    community_->addItem(QStringLiteral("public"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host[:port]"), host_);
    form->addRow(QStringLiteral("SNMP ver"), version_);
    form->addRow(QStringLiteral("Community"), community_);
    setFormAndButtons(form, [this] { return OkBtnClick(); }, QStringLiteral("#info.htm#sysinfo"));
    connect(host_, &QComboBox::editTextChanged, this, &TSnmpTargetForm::hostChanged);
    host_->setFocus();
}

void TSnmpTargetForm::setTargets(const QList<TSnmpTargetRec>& targets)
{
    host_->clear();
    listed_.clear();
    for (auto it = targets.crbegin(); it != targets.crend(); ++it) {
        listed_.append(*it);
        host_->addItem(SnmpTargetText(*it));
    }
    if (version_->currentIndex() < 0) version_->setCurrentIndex(1);
}

void TSnmpTargetForm::hostChanged(const QString& text)
{
    if (text.size() <= 6) return;
    for (int i = 0; i < listed_.size(); ++i) {
        if (host_->itemText(i) != text) continue;
        const TSnmpTargetRec& t = listed_.at(i);
        if (t.version < version_->count()) version_->setCurrentIndex(t.version);
        community_->setEditText(QString::fromUtf8(t.community));
        return;
    }
}

bool TSnmpTargetForm::OkBtnClick()
{
    if (resolving_) return false;
    const QString hostText = host_->currentText().trimmed();
    const QString community = community_->currentText().trimmed();
    host_->setEditText(hostText);
    community_->setEditText(community);
    if (hostText.isEmpty()) {
        asker().warning(this, QStringLiteral("Please provide target host name or IP"));
        host_->setFocus();
        return false;
    }
    if (community.isEmpty()) {
        asker().warning(this, QStringLiteral("Please provide community string"));
        community_->setFocus();
        return false;
    }
    TSnmpTargetRec t;
    QString host = hostText;
    t.port = 161;
    const int colon = host.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const int port = host.mid(colon + 1, 6).toInt(&ok);
        t.port = ok ? port : 161;
        host.truncate(colon);
    }
    static const QRegularExpression dotted(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    if (const auto v4 = platform::ParseIPv4Literal(host.toLatin1()); v4 && dotted.match(host).hasMatch()) {
        t.address = ntohl(*v4);
    } else {
        // The name is looked up off the UI thread; the dialog closes when it is known.
        t.hostName = host;
        setResolving(true);
        lookup_ = StartLookup(LookupQuery::forward(host), nullptr, this, [this, t](const LookupResult& r) mutable {
            setResolving(false);
            if (!r.ok() || r.entry.addresses.isEmpty() || !r.entry.addresses.first().isIPv4()) {
                asker().error(this, QStringLiteral("Unknown host: cannot resolve hostname to IP address"));
                host_->setFocus();
                return;
            }
            t.address = ntohl(r.entry.addresses.first().ipv4());
            take(t);
            accept();
        });
        return false;
    }
    take(t);
    return true;
}

void TSnmpTargetForm::take(TSnmpTargetRec t)
{
    const QString community = community_->currentText();
    t.version = quint8(qMax(0, version_->currentIndex()));
    t.community = community.toUtf8();
    if (community_->findText(community) < 0) community_->addItem(community);
    result_ = t;
}

void TSnmpTargetForm::setResolving(bool on)
{
    resolving_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{host_, version_, community_})
        w->setEnabled(!on);
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("OkBtn"))) ok->setEnabled(!on);
}

void TSnmpTargetForm::done(int result)
{
    lookup_.cancel(); // a late answer does not reopen anything
    setResolving(false);
    TDialogForm::done(result);
}
