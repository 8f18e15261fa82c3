#pragma once
// The start-up status window and the status lines start-up steps append to it.

#include <QDialog>

class QListWidget;

class TDebugForm : public QDialog {
    Q_OBJECT
public:
    explicit TDebugForm(QWidget* parent = nullptr);
    ~TDebugForm() override;

    void addLine(const QString& line);
    QStringList lines() const;
    QListWidget* list() const { return list_; }

    // The window receiving StartupStatus lines (the newest one alive), or null.
    static TDebugForm* current();

private:
    QListWidget* list_;
};

// "[" + the current time in the user's long time format + text, appended to the
// status window when one is open; otherwise nothing happens.
void StartupStatus(const QString& text);
// The time prefix of a status line ("[12:04:31").
QString StartupTimePrefix();
