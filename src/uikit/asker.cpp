#include "uikit/asker.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

namespace {

QString title()
{
    return QApplication::applicationName().isEmpty() ? QStringLiteral("Netvane") : QApplication::applicationName();
}

class BoxAsker : public Asker {
public:
    void error(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, title(), text);
    }
    void warning(QWidget* parent, const QString& text) override
    {
        QMessageBox::warning(parent, title(), text);
    }
    void information(QWidget* parent, const QString& text) override
    {
        QMessageBox::information(parent, title(), text);
    }
    bool confirm(QWidget* parent, const QString& text) override
    {
        return QMessageBox::question(parent, title(), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
            == QMessageBox::Yes;
    }
    Answer yesNoCancel(QWidget* parent, const QString& text) override
    {
        switch (QMessageBox::question(parent, title(), text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      QMessageBox::Yes)) {
        case QMessageBox::Yes: return Yes;
        case QMessageBox::No: return No;
        default: return Cancel;
        }
    }
    int exec(QDialog& dialog) override { return dialog.exec(); }
};

BoxAsker realAsker;
Asker* current = &realAsker;

} // namespace

Asker& asker()
{
    return *current;
}

void setAsker(Asker* replacement)
{
    current = replacement ? replacement : &realAsker;
}
