#include "app/ui/DlgForm.h"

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
}

void TDialogForm::applyHelpTexts()
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->objectName().isEmpty()) continue;
        const QString text = THelpSystem::text(objectName(), child->objectName());
        if (!text.isEmpty()) child->setWhatsThis(text);
    }
}

void TDialogForm::showEvent(QShowEvent* event)
{
    applyHelpTexts();
    if (parentWidget()) move(parentWidget()->window()->geometry().center() - rect().center());
    QDialog::showEvent(event);
}
