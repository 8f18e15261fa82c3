#pragma once
// Message boxes and modal dialogs go through one replaceable object, so tests
// can answer them without running a modal loop.

#include <QString>

class QDialog;
class QWidget;

class Asker {
public:
    virtual ~Asker() = default;
    virtual void error(QWidget* parent, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& text) = 0;
    // Yes/No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& text) = 0;
    enum Answer { No = 0, Yes = 1, Cancel = -1 };
    // Yes/No/Cancel question. Askers without a Cancel button answer as confirm().
    virtual Answer yesNoCancel(QWidget* parent, const QString& text) { return confirm(parent, text) ? Yes : No; }
    // Runs a dialog modally and returns its result code.
    virtual int exec(QDialog& dialog) = 0;
};

// The asker in use (real message boxes unless replaced).
Asker& asker();
// Replaces the asker; nullptr restores the real one. Not owned.
void setAsker(Asker* replacement);
