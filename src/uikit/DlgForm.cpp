#include "uikit/DlgForm.h"

#include "uikit/helpLib2.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QWidget>

namespace {
QHash<QString, QString>& table()
{
    static QHash<QString, QString> texts;
    return texts;
}
} // namespace

void THelpSystem::setTexts(const QHash<QString, QString>& texts)
{
    table() = texts;
}

void THelpSystem::addTexts(const QString& dialog, const QHash<QString, QString>& texts)
{
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) table().insert(dialog + QLatin1Char('/') + it.key(), it.value());
}

QString THelpSystem::text(const QString& dialog, const QString& control)
{
    const QString own = table().value(dialog + QLatin1Char('/') + control);
    return own.isEmpty() ? table().value(QLatin1Char('/') + control) : own;
}

bool THelpSystem::isEmpty()
{
    return table().isEmpty();
}

TDialogForm::TDialogForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    whatsThisMenu_ = new QMenu(this);
    whatsThisMenu_->setObjectName(QStringLiteral("WhatsThis"));
    QAction* item = whatsThisMenu_->addAction(QStringLiteral("What's This?"));
    connect(item, &QAction::triggered, this, [this] {
        // Shown at the control's top-left corner, 15 pixels down.
        if (QWidget* w = whatsThisTarget_)
            QWhatsThis::showText(w->mapToGlobal(QPoint(0, 15)), w->whatsThis(), w);
    });
}

void TDialogForm::applyHelpTexts()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->objectName().isEmpty()) continue;
        const QString text = THelpSystem::text(objectName(), child->objectName());
        if (!text.isEmpty()) child->setWhatsThis(text);
        if (child->whatsThis().isEmpty() || child->contextMenuPolicy() != Qt::DefaultContextMenu) continue;
        // Editors keep their own menu.
        auto* combo = qobject_cast<QComboBox*>(child);
        if (qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QPlainTextEdit*>(child)
            || qobject_cast<QTextEdit*>(child) || (combo && combo->isEditable()))
            continue;
        child->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(child, &QWidget::customContextMenuRequested, this, [this, child](const QPoint& pos) {
            whatsThisTarget_ = child;
            whatsThisMenu_->popup(child->mapToGlobal(pos));
        });
    }
}

void TDialogForm::showEvent(QShowEvent* event)
{
    applyHelpTexts();
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TDialogForm::setFormAndButtons(QLayout* form, std::function<bool()> okCheck, const QString& helpAnchor)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkBtn"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    if (!helpAnchor.isEmpty()) {
        QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
        help->setObjectName(QStringLiteral("HelpBtn"));
        connect(help, &QPushButton::clicked, this, [this, helpAnchor] { ShowHelpAt(this, helpAnchor); });
    }
    connect(buttons, &QDialogButtonBox::accepted, this, [this, okCheck] {
        if (!okCheck || okCheck()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
}
