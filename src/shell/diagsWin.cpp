#include "shell/diagsWin.h"

#include "app/datafolder.h"
#include "app/dateformat.h"
#include "app/inifile.h"
#include "app/settings.h"
#include "uikit/asker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDiagsForm::TDiagsForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DiagsForm"));
    setWindowTitle(QStringLiteral("Warning"));
    setSizeGripEnabled(true);
    resize(480, 220);
    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit;
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(text_, 1);
    auto* bottom = new QHBoxLayout;
    dontShow_ = new QCheckBox(QStringLiteral("doesn't show this message again"));
    dontShow_->hide();
    ok_ = new QPushButton(QStringLiteral("Ok"));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(dontShow_);
    bottom->addStretch();
    bottom->addWidget(ok_);
    layout->addLayout(bottom);
    // Escape closes through reject(): the Ok button is the cancel button too.
}

void ShowSuppressibleMessage(QWidget* parent, const QString& text, bool wordWrap, bool offer, const QString& key)
{
    if (!key.isEmpty()) {
        const IniFile ini(SettingsFilePath());
        if (!ini.readBool(QStringLiteral("Environ"), key, true)) return;
    }
    TDiagsForm form(parent);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    form.textBox()->setPlainText(shown);
    form.textBox()->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    form.dontShowBox()->setVisible(offer);
    asker().exec(form);
    if (!key.isEmpty() && offer) {
        const bool showAgain = !form.dontShowBox()->isChecked();
        IniFile ini(SettingsFilePath());
        ini.writeBool(QStringLiteral("Environ"), key, showAgain);
        QString error;
        if (!ini.save(&error)) asker().error(parent, error);
        if (key == QLatin1String("ShowDateWarnMsg")) Options().Environ.ShowDateWarnMsg = showAgain;
    }
}

void CheckDateFormat(QWidget* parent, const QString& userFormat)
{
    const QLocale locale = QLocale::system();
    const QString f = userFormat.isEmpty() ? locale.dateFormat(QLocale::ShortFormat) : userFormat;
    const DateFormatCheck check = CheckDateFormat(f, locale, QDate::currentDate());
    SetShortDateFormat(check.format);
    if (!check.message.isEmpty())
        ShowSuppressibleMessage(parent, check.message, true, true, QStringLiteral("ShowDateWarnMsg"));
}
