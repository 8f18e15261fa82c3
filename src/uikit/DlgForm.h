#pragma once
// Base of the program's dialogs: centred on its parent, with What's This help
// taken from the help table (dialog name / control name → text).

#include <QDialog>
#include <QHash>

#include <functional>

class THelpSystem {
public:
    // Replaces the table; keys are "DialogObjectName/ControlObjectName".
    static void setTexts(const QHash<QString, QString>& texts);
    // Adds the texts of one dialog (control name -> text); an empty dialog
    // name gives texts for a control of that name in any dialog.
    static void addTexts(const QString& dialog, const QHash<QString, QString>& texts);
    // The dialog's own text for the control, else the text for any dialog.
    static QString text(const QString& dialog, const QString& control);
    static bool isEmpty();
};

class QLayout;
class QMenu;

class TDialogForm : public QDialog {
    Q_OBJECT
public:
    explicit TDialogForm(QWidget* parent = nullptr);

    // The pop-up menu "WhatsThis" with its one item "What's This?", offered on
    // every control that has a help text and no menu of its own.
    QMenu* whatsThisMenu() const { return whatsThisMenu_; }
    // The control the menu was last opened on.
    QWidget* whatsThisTarget() const { return whatsThisTarget_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Lays out the dialog: `form` above the buttons "OkBtn" and "CancelBtn". OK
    // closes the dialog when `okCheck` (if given) returns true.
    // With `helpAnchor`, a "&Help" button opens the help at that place.
    void setFormAndButtons(QLayout* form, std::function<bool()> okCheck = {}, const QString& helpAnchor = {});
    // Gives every named child its What's This text from the help table, and
    // the "WhatsThis" menu to those without a menu of their own.
    void applyHelpTexts();

private:
    QMenu* whatsThisMenu_ = nullptr;
    QWidget* whatsThisTarget_ = nullptr;
};
