#pragma once
// The warning window with its "doesn't show this message again" box, and the
// start-up date-format check that uses it.

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

class TDiagsForm : public QDialog {
    Q_OBJECT
public:
    explicit TDiagsForm(QWidget* parent = nullptr);
    QPlainTextEdit* textBox() const { return text_; }
    QCheckBox* dontShowBox() const { return dontShow_; }
    QPushButton* okButton() const { return ok_; }

private:
    QPlainTextEdit* text_;
    QCheckBox* dontShow_;
    QPushButton* ok_;
};

// Shows the text in the warning window unless Environ/key is off in the settings
// file; with `offer`, the check box is shown and its answer stored as
// Environ/key = not ticked. An empty key always shows and stores nothing.
void ShowSuppressibleMessage(QWidget* parent, const QString& text, bool wordWrap, bool offer, const QString& key);

// Adapts the short date format to `userFormat` (the system's when empty) and
// warns once (key "ShowDateWarnMsg") when it had to change it.
void CheckDateFormat(QWidget* parent, const QString& userFormat = QString());
