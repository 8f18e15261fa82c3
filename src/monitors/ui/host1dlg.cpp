#include "monitors/ui/host1dlg.h"

#include "net/AddrList.h"
#include "net/varsin.h"
#include "uikit/asker.h"
#include "uikit/combohistory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Linux samples of the two actions: a desktop notification and a syslog line.
const char* const DeadSamples[] = {
    "notify-send -u critical \"Host Monitor\" \"[%DateTime%] %HostName% is Dead\"",
    "logger -t netvane \"%dateTime% %hostname% dead\"",
};
const char* const AliveSamples[] = {
    "notify-send \"Host Monitor\" \"[%DateTime%] %HostName% is Alive\"",
    "logger -t netvane \"%dateTime% %hostname% alive\"",
};

QComboBox* commandCombo(const char* name, const char* const* samples, int count)
{
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumContentsLength(40);
    for (int i = 0; i < count; ++i) box->addItem(QString::fromUtf8(samples[i]));
    box->setEditText(QString());
    return box;
}

} // namespace

THostMonDlg::THostMonDlg(QWidget* parent) : TDialogForm(parent)
{
    setObjectName(QStringLiteral("HostMonDlg"));
    setWindowTitle(QStringLiteral("Properties"));
    HostEdit = new QLineEdit;
    HostEdit->setObjectName(QStringLiteral("HostEdit"));
    IPVersionCombo = new QComboBox;
    IPVersionCombo->setObjectName(QStringLiteral("IPVersionCombo"));
    IPVersionCombo->addItems({QStringLiteral("Default"), QStringLiteral("IP version 4"), QStringLiteral("IP version 6")});
    CommentEdit = new QLineEdit;
    CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
    IntervalEdit = new QSpinBox;
    IntervalEdit->setObjectName(QStringLiteral("IntervalEdit"));
    IntervalEdit->setRange(10, 1800);
    IntervalEdit->setSuffix(QStringLiteral(" sec"));
    TimeoutEdit = new QSpinBox;
    TimeoutEdit->setObjectName(QStringLiteral("TimeoutEdit"));
    TimeoutEdit->setRange(1, 600);
    TimeoutEdit->setSuffix(QStringLiteral(" sec"));
    RetriesEdit = new QSpinBox;
    RetriesEdit->setObjectName(QStringLiteral("RetriesEdit"));
    RetriesEdit->setRange(1, 10);
    RunDeadChk = new QCheckBox(QStringLiteral("Run when host status changes to 'dead'"));
    RunDeadChk->setObjectName(QStringLiteral("RunDeadChk"));
    RunDeadCombo = commandCombo("RunDeadCombo", DeadSamples, 2);
    RunAliveChk = new QCheckBox(QStringLiteral("Run when host status changes to 'alive'"));
    RunAliveChk->setObjectName(QStringLiteral("RunAliveChk"));
    RunAliveCombo = commandCombo("RunAliveCombo", AliveSamples, 2);
    connect(RunDeadChk, &QCheckBox::toggled, RunDeadCombo, &QWidget::setEnabled);
    connect(RunAliveChk, &QCheckBox::toggled, RunAliveCombo, &QWidget::setEnabled);
    connect(HostEdit, &QLineEdit::editingFinished, this, &THostMonDlg::HostEditExit);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host"), HostEdit);
    form->addRow(QStringLiteral("IP version"), IPVersionCombo);
    form->addRow(QStringLiteral("Comment"), CommentEdit);
    form->addRow(QStringLiteral("Test interval"), IntervalEdit);
    form->addRow(QStringLiteral("Timeout"), TimeoutEdit);
    form->addRow(QStringLiteral("Retries"), RetriesEdit);
    form->addRow(RunDeadChk);
    form->addRow(RunDeadCombo);
    form->addRow(RunAliveChk);
    form->addRow(RunAliveCombo);
    setFormAndButtons(form, [this] { return check(); });
    applyHelpTexts();
}

void THostMonDlg::HostEditExit()
{
    const QString text = HostEdit->text().trimmed();
    const auto literal = TVarSin::fromLiteral(text);
    if (literal && literal->isIPv4()) {
        IPVersionCombo->setCurrentIndex(1);
        IPVersionCombo->setEnabled(false);
    } else if (literal && literal->isIPv6()) {
        IPVersionCombo->setCurrentIndex(2);
        IPVersionCombo->setEnabled(false);
    } else {
        IPVersionCombo->setEnabled(true);
    }
}

THMTestRec THostMonDlg::recordFrom(const THMTestRec& base) const
{
    THMTestRec r = base;
    r.Host = HostEdit->text().trimmed();
    r.Comment = CommentEdit->text();
    r.Interval = IntervalEdit->value();
    r.Timeout = TimeoutEdit->value();
    r.Retries = RetriesEdit->value();
    r.RunDeadCmd = RunDeadCombo->currentText().trimmed();
    r.RunAliveCmd = RunAliveCombo->currentText().trimmed();
    r.RunDead = RunDeadChk->isChecked();
    r.RunAlive = RunAliveChk->isChecked();
    if (IPVersionCombo->isEnabled()) {
        if (IPVersionCombo->currentIndex() == 1) r.Host += QStringLiteral("::ipv4");
        if (IPVersionCombo->currentIndex() == 2) r.Host += QStringLiteral("::ipv6");
    }
    return r;
}

void THostMonDlg::rememberCommands(const THMTestRec& rec)
{
    for (auto [box, text] : {std::pair{RunDeadCombo, rec.RunDeadCmd}, std::pair{RunAliveCombo, rec.RunAliveCmd}}) {
        const QString keep = box->currentText();
        AddToHistory(box, text);
        box->setEditText(keep);
    }
}

bool THostMonDlg::check()
{
    // A host with blanks or a comment holding the list's marker would not
    // survive the host list file: refused here.
    if (HostEdit->text().trimmed().isEmpty()) return true; // Cancel-like: the caller gives false
    THMTestRec r = recordFrom(THMTestRec{});
    // An address range is split into single hosts later.
    TAddrList range;
    range.SetList({HMHostWithoutSuffix(r.Host)});
    if (range.Count() > 1) r.Host = QStringLiteral("range");
    const QString why = HMRecordProblem(r);
    if (why.isEmpty()) return true;
    asker().error(this, why);
    return false;
}

bool THostMonDlg::run()
{
    if (asker().exec(*this) != QDialog::Accepted) return false;
    return !HostEdit->text().trimmed().isEmpty();
}

bool THostMonDlg::AddHost(THMTestRec* rec)
{
    const THMTestRec defaults;
    HostEdit->setEnabled(true);
    HostEdit->clear();
    CommentEdit->clear();
    IntervalEdit->setValue(defaults.Interval);
    TimeoutEdit->setValue(10);
    RetriesEdit->setValue(defaults.Retries);
    RunDeadCombo->setEditText(QString());
    RunAliveCombo->setEditText(QString());
    RunDeadChk->setChecked(false);
    RunAliveChk->setChecked(false);
    RunDeadCombo->setEnabled(false);
    RunAliveCombo->setEnabled(false);
    IPVersionCombo->setEnabled(true);
    IPVersionCombo->setCurrentIndex(0);
    HostEdit->setFocus();
    if (!run()) return false;
    *rec = recordFrom(defaults);
    return true;
}

bool THostMonDlg::EditHost(THMTestRec* rec)
{
    int family = 0;
    HostEdit->setText(HMHostWithoutSuffix(rec->Host, &family));
    HostEdit->setEnabled(false);
    IPVersionCombo->setCurrentIndex(family == 4 ? 1 : family == 6 ? 2 : 0);
    HostEditExit();
    CommentEdit->setText(rec->Comment);
    IntervalEdit->setValue(rec->Interval);
    TimeoutEdit->setValue(rec->Timeout);
    RetriesEdit->setValue(rec->Retries);
    RunDeadChk->setChecked(rec->RunDead);
    RunAliveChk->setChecked(rec->RunAlive);
    RunDeadCombo->setEnabled(rec->RunDead);
    RunAliveCombo->setEnabled(rec->RunAlive);
    RunDeadCombo->setEditText(rec->RunDeadCmd);
    RunAliveCombo->setEditText(rec->RunAliveCmd);
    CommentEdit->setFocus();
    if (!run()) return false;
    *rec = recordFrom(*rec);
    return true;
}
