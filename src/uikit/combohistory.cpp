#include "uikit/combohistory.h"

#include "app/outputpane.h"

#include <QComboBox>

void AddToHistory(QComboBox* box, const QString& text)
{
    if (!box) return;
    QStringList items = comboItems(box);
    if (!AddToHistory(items, text)) return;
    const QString edit = box->currentText();
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setEditText(edit);
}

QStringList comboItems(const QComboBox* box)
{
    QStringList items;
    if (!box) return items;
    for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
    return items;
}

void appendComboItems(QComboBox* box, const QStringList& items)
{
    if (!box) return;
    const QString edit = box->currentText();
    const QSignalBlocker block(box);
    box->addItems(items);
    box->setEditText(edit);
}
